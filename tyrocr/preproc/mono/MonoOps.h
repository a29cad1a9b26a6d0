// Operations on 1-bit images (tagTYR_IMAGE: rows top first, most significant
// bit first, 1 = black): quarter and half turns, row flips, inversion,
// clearing and inverting rectangles, cutting out a part, thickening and
// thinning along runs, and turning a white-on-black block into black on
// white. Rectangles are clipped to the image. The turns give the image new
// bits from the memory manager (zero-filled) and free the old ones with
// TYR2MemFree, so the bits they get must come from the run-time heap.
#pragma once
#include "platform/export.h"
#include "velko/geometry/ITYRRect.h"
#include "velko/image/TYRImageDesc.h"

class IMem;

// A quarter turn counter-clockwise: new (x, y) = old (W - 1 - y, x); rows
// padded to 4 bytes. Without bits: TYRException code 2. An allocation
// failure (code 1) leaves the image unchanged.
DLL_EXPORT void rot90(IMem* mem, tagTYR_IMAGE* image);
// A quarter turn clockwise: new (x, y) = old (y, H - 1 - x); room for the
// old width rounded up to a multiple of 8 rows.
DLL_EXPORT void rot270(IMem* mem, tagTYR_IMAGE* image);
// A half turn; the stride stays.
DLL_EXPORT void rot180(IMem* mem, tagTYR_IMAGE* image);
// Swaps row i with row rows - 1 - i.
DLL_EXPORT void SpaceInverse(unsigned char* bits, unsigned rowBytes, unsigned rows);
// Inverts every byte (bytes per row x height); returns the image.
DLL_EXPORT tagTYR_IMAGE* TyrReverseBit(tagTYR_IMAGE* image);
// Clears / inverts the pixels left <= x < right, top <= y < bottom.
DLL_EXPORT void TyrClearPartRect(tagTYR_IMAGE* image, const TYR::ITYRRect* rect);
DLL_EXPORT void TyrReversePartRect(tagTYR_IMAGE* image, const TYR::ITYRRect& rect);
// The part of source inside the rectangle into out (out owns its bits,
// free them with TYR2MemFree): 0, 2 for a null out or an empty part, or
// the code of an engine exception.
DLL_EXPORT int TYRGetPartImage(IMem* mem, tagTYR_IMAGE* out, const tagTYR_IMAGE* source, const TYR::ITYRRect* rect,
                               int alignment);
// Thickens black by n pixels around both ends of every row and column run
// of the rectangle (null: the whole image). 2 for an empty rectangle, an
// image of 1 byte per row or less or without bits; else 0. Failures pass on
// as exceptions.
DLL_EXPORT int TYR2ImageExpansion(tagTYR_IMAGE* image, const TYR::ITYRRect* rect, int n);
DLL_EXPORT int TYR2ImageExpansion1Dir(tagTYR_IMAGE* image, const TYR::ITYRRect* rect, int n, bool horizontal);
// n rounds of clearing the first and last pixel of every column run and
// then every row run. Same checks as the expansion.
DLL_EXPORT int TYR2ImageContraction(tagTYR_IMAGE* image, const TYR::ITYRRect* rect, int n);
DLL_EXPORT int TYR2ImageContraction1Dir(tagTYR_IMAGE* image, const TYR::ITYRRect* rect, int n, bool horizontal);
// Inverts the rectangle, keeping white the margins between its edges and
// the dark ground. Returns 0.
DLL_EXPORT int ImageReverseForSironuki(tagTYR_IMAGE* image, const TYR::ITYRRect& rect);

namespace mono {
// Sets (black) or clears the pixels l <= x < r, t <= y < b, clipped.
DLL_EXPORT void PaintRect(tagTYR_IMAGE& image, int l, int t, int r, int b, bool black);
}  // namespace mono
