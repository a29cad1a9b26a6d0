// The reduction and enlargement kernels of the zoomed display copy. Every
// kernel divides n pixels among m (or m among n) by the even spread of the
// remainder, rows as columns, and returns a new packed DIB (owned by the
// caller) or null with the last error set.
#pragma once
#include <cstdint>
#include <vector>
#include "platform/bitmap.h"

namespace wjimage {

// Block lengths of the even spread: n pixels among m blocks (n >= m), q = n / m
// each and the n mod m extra ones to the blocks i with i * unit >= s, s growing
// by m * unit / r per extra one. unit is 65536, or 256 for the sample kernel.
std::vector<uint32_t> SpreadBlocks(uint32_t n, uint32_t m, uint32_t unit = 65536);

// Two-colour reduction by zoom mode: 0 sample, 1 row OR, 2 block OR, 3 grey
// average (8-bit result). Null for another mode, a zero or larger size.
BITMAPINFOHEADER* ReduceMono(const BITMAPINFOHEADER* image, int width, int height, int mode);
// Reduction of any other image: the first pixel of each block.
BITMAPINFOHEADER* ReduceOther(const BITMAPINFOHEADER* image, int width, int height);
// Enlargement by pixel replication (each side at least the source's).
BITMAPINFOHEADER* EnlargeMono(const BITMAPINFOHEADER* image, int width, int height);
BITMAPINFOHEADER* EnlargeOther(const BITMAPINFOHEADER* image, int width, int height);

// A 1-bit image: the kernels' two-colour test.
bool IsMonoImage(const BITMAPINFOHEADER* image);

}  // namespace wjimage
