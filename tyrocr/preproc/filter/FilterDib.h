// Small packed-DIB helpers shared by the image filters and the trapezoid
// detector: where the rows are, how many there are, and a new DIB shaped
// like another one. Blocks come from the given memory manager and belong to
// the caller (TYR2MemFree).
#pragma once
#include <cstdint>
#include <cstdlib>
#include "platform/bitmap.h"

class IMem;

namespace TYRFilterDib {

inline int Rows(const BITMAPINFOHEADER* d) { return std::abs(d->biHeight); }

// The caller's bits, or the rows behind the header and its colour table.
const unsigned char* Bits(const BITMAPINFOHEADER* d, const unsigned char* bits);
unsigned char* Bits(BITMAPINFOHEADER* d, unsigned char* bits);

// Bytes per stored row (the engine's row rule).
int Stride(const BITMAPINFOHEADER* d);

// A zero-filled DIB of `width` x `height` (sign kept) with `bitCount` bits,
// room for `rows` rows (at least |height|), the resolution of `like` and,
// for a bit count of 8 or less, the colour table of `like` when it has the
// same bit count (else the default gray ramp).
BITMAPINFOHEADER* NewLike(IMem* mem, const BITMAPINFOHEADER* like, int width, int height, int bitCount,
                          int rows = 0);

// Writes a debug image through the thread's logger when its level is above
// 1 and its image dumps (bit 0x20 of the level word) are on.
bool DumpsOn();
void Dump(IMem* mem, const char* name, const BITMAPINFOHEADER* dib);

// Throws code 2 with `where` unless the DIB is a non-empty image.
void Check(const BITMAPINFOHEADER* d, const char16_t* where);

}  // namespace TYRFilterDib
