// Small routines on 1-bit images for the layout analysis, the pattern
// dictionary and the italic re-reading of text lines: circumscribed
// rectangles, bit copies and reductions of a rectangle, padding, shearing
// and slanted cut-outs, the black extent of a rectangle and horizontal
// smearing. Rectangles are clipped to the image where a routine reads it.
// The routines that make an image return one self-contained block (the
// descriptor followed by its rows, the bits pointing behind it, rows padded
// to 32 pixels); one TYR2MemFree of the block releases it.
#pragma once
#include <cstdint>
#include "platform/export.h"
#include "velko/geometry/ITYRRect.h"
#include "velko/image/TYRImageDesc.h"

class IMem;
class TYRRect;

// The circumscribed rectangle of the black pixels of the area, written into
// the area; false (the area unchanged) when there is none.
extern "C" DLL_EXPORT bool TyrGetCircumRect(const tagTYR_IMAGE* image, TYR::ITYRRect* area);
// The rectangle's rows packed into out, (width + 7) / 8 bytes each, the
// last byte cut to the rectangle; returns the bytes per output row.
DLL_EXPORT int TyrGetRectBits(unsigned char* out, const tagTYR_IMAGE* image, const TYR::ITYRRect* rect);
// The rectangle reduced by `factor` (1 to 8): an output pixel is black when
// any pixel of its block is. Rows of 16-bit words ORed into the caller's
// cleared buffer (pixels in byte order, most significant bit first);
// returns the bytes per output row (0 for a factor below 1).
DLL_EXPORT int TyrReduceRectBits(uint16_t* out, const tagTYR_IMAGE* image, const TYR::ITYRRect* rect, int factor);
// A new image n bytes wider, the source to the right of n white bytes.
DLL_EXPORT tagTYR_IMAGE* TyrPadImageLeft(IMem* mem, const tagTYR_IMAGE* image, int n);
// Shifts row r left by trunc((H - 1 - r) / ((H - 1) / slant) + 0.5) pixels
// (the top row by slant, the bottom row not at all), white coming in.
DLL_EXPORT void TyrShearImageRows(int slant, tagTYR_IMAGE* image);
// The rectangle cut out into a new image of width + slant pixels (on the
// rectangle's memory manager), each row moved right so that the top row
// moves by slant and the bottom row not at all. A negative slant counts as 0.
DLL_EXPORT tagTYR_IMAGE* TyrCutSlantRect(TYRRect* rect, const tagTYR_IMAGE* image, int slant);
// Over all rows of the image and the rectangle's columns: the x of the
// leftmost black pixel minus 1 / the x of the rightmost; -1 when none.
DLL_EXPORT int TyrGetLeftBlackX(const tagTYR_IMAGE* image, const TYR::ITYRRect* rect);
DLL_EXPORT int TyrGetRightBlackX(const TYR::ITYRRect* rect, const tagTYR_IMAGE* image);
// ORs each pixel of the rectangle with the pixel before it in its byte and
// the last pixel of a byte with the first of the next (when the rectangle
// continues); pixels of the first byte left of the rectangle turn white,
// those of the last byte right of it stay. Returns the image.
DLL_EXPORT tagTYR_IMAGE* TyrSmearRectHori(IMem* mem, tagTYR_IMAGE* image, const TYR::ITYRRect* rect);
// Copies count pixels from bit startBit of src to dst, each moved left by
// shift (right when negative); pixels that would land before dst are lost.
DLL_EXPORT void TyrCopyBitRun(const unsigned char* src, unsigned char* dst, int startBit, int count, int shift);
// The index of the least significant set bit, 32 for 0.
DLL_EXPORT int LowestSetBit(uint32_t value);
