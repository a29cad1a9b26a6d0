// Packed-DIB helpers of the engine: how a DIB block is measured (colour
// table, pixel rows, the engine's row rule), how the engine makes new DIBs
// (default palettes, 40-byte headers), RLE decoding, conversion to 24 bits
// and line drawing. A packed DIB is one block: BITMAPINFOHEADER (biSize
// bytes), colour table, pixel rows. Blocks made here come from the given
// memory manager and are given back with TYR2MemFree; none is kept.
#pragma once
#include <cstddef>
#include <cstdint>
#include "platform/bitmap.h"
#include "platform/export.h"

class IMem;

// Colour entries the engine reads behind the header: 3 masks for a 16-bit
// bit-field DIB, else biClrUsed, else 2^bits for 1, 4 and 8 bits, else 0.
DLL_EXPORT uint32_t GetDIBColorEntries(const BITMAPINFOHEADER* dib);
// Bytes of the colour table (12 for 16-bit bit fields, 4 x biClrUsed, 0 for
// bit counts with any of the bits 0xF2 set, else 4 x 2^bits).
DLL_EXPORT uint32_t GetDIBPaletteSize(const BITMAPINFOHEADER* dib);
// The colour table (null when the DIB has none or for null).
DLL_EXPORT RGBQUAD* GetDIBPalettePtr(const BITMAPINFOHEADER* dib);
// The first stored pixel row (null for null).
DLL_EXPORT unsigned char* GetDIBBitsPtr(const BITMAPINFOHEADER* dib);
// The engine's row rule: unpadded rows when biSizeImage says so exactly,
// else rows padded to 4 bytes.
DLL_EXPORT uint32_t TYRDibLineBytes(const BITMAPINFOHEADER* dib);
// biPlanes x row bytes x |biHeight|.
DLL_EXPORT uint64_t GetDIBImageSize(const BITMAPINFOHEADER* dib);
// biSize + colour-table bytes + pixel-area bytes.
DLL_EXPORT uint64_t GetDIBTotalSize(const BITMAPINFOHEADER* dib);
// Whether a DIB's header, colour table and pixel area fit in `bytes` bytes
// and its fields are sane (width and height non-zero and below 2^20 in
// magnitude, biSize at least 40, a known depth). Readers of outside data
// call this before they touch the rows.
DLL_EXPORT bool TYRDibFits(const BITMAPINFOHEADER* dib, uint64_t bytes);

// Fills a 40-byte header and, for 1 to 16 bits, the colour table behind
// it: the given palette's entries (2, 16, 256 or 3 masks) or the default
// one (white/black, gray ramps, 5-6-5 masks).
DLL_EXPORT void SetBitmapInfo(BITMAPINFOHEADER* dib, int width, int height, int bitCount, int ppm,
                              const void* palette);
// Header and colour table only (zeroed block), 7874 pixels per metre.
DLL_EXPORT BITMAPINFOHEADER* TYRCreateDIBHeader(IMem* mem, int width, int height, int bitCount,
                                                const void* palette = nullptr);
// Header, colour table and zeroed pixel rows.
DLL_EXPORT BITMAPINFOHEADER* TYRCreateDIBArea(IMem* mem, int width, int height, int bitCount,
                                              const void* palette = nullptr);
// Bytes TYRCreateDIBHeader takes for a bit count.
DLL_EXPORT uint32_t TYRDibHeaderBytes(int bitCount);

// Decodes RLE8 (compression 1) or RLE4 (2) data into the header's own pixel
// rows; other compressions do nothing. dataBytes bounds the reads.
DLL_EXPORT void DecodeBMPRLE(BITMAPINFOHEADER* dib, const unsigned char* data, size_t dataBytes);
// A new 24-bit DIB of the same picture and orientation; null for a 24-bit
// source.
DLL_EXPORT BITMAPINFOHEADER* TYRConvertDepth24(IMem* mem, const BITMAPINFOHEADER* dib,
                                               const unsigned char* bits = nullptr);
// Draws a line of one byte value into an 8-bit DIB (points are x, memory
// row; the end point on the longer axis is excluded).
DLL_EXPORT void DrawLineDIB(BITMAPINFOHEADER* dib, unsigned char value, int x0, int y0, int x1, int y1);

// Luminance darkness order of two colour entries: true when a is darker
// than b (587 G + 299 R + 114 B).
inline bool TYRIsDarker(const RGBQUAD& a, const RGBQUAD& b) {
  return 587 * a.rgbGreen + 299 * a.rgbRed + 114 * a.rgbBlue < 587 * b.rgbGreen + 299 * b.rgbRed + 114 * b.rgbBlue;
}
// Pixels per metre as read from a file or handed in: 0 (unknown, as a
// missing value) unless it is positive and at most kTYRMaxPpm (100,000
// dots per inch). NaN and infinities are unknown too.
constexpr int32_t kTYRMaxPpm = 3937008;
DLL_EXPORT int32_t TYRPlausiblePpm(double ppm);
// Size of a block the engine allocates, refusing anything above 2 GB with
// code 1 (the memory manager takes 32-bit sizes).
unsigned TYRDibBlockSize(uint64_t bytes);
