// Functions on 1-bit images that work with the converters' boxes: the
// light-on-dark judgement, the inversion of a box and the 3x3 majority
// filter.
#pragma once
#include "platform/export.h"
#include "velko/geometry/CBox.h"
#include "velko/geometry/ITYRRect.h"
#include "velko/image/TYRImageDesc.h"

class IMem;

// Whether the text of a checked box of kind 1 is light on dark (black
// pixels at least 1.25 times the white ones, and no white column or row
// across the box between its ink, as between the glyphs of a heavy face);
// any other box is not judged.
DLL_EXPORT bool JudgeReverse0(const tagTYR_IMAGE* image, const OCRBOX* box);
// Inverts the box's pixels (clipped to the image).
DLL_EXPORT void ReverseBoxImage(tagTYR_IMAGE* image, const OCRBOX* box);
DLL_EXPORT bool JudgeReverseRect(const tagTYR_IMAGE* image, const _TYR_RECT* rect);
// Keeps the pixels whose 3x3 neighbourhood (clipped to the image) holds
// more than 4 black pixels.
extern "C" DLL_EXPORT void VLKTyrNoiseFilter(IMem* mem, tagTYR_IMAGE* image);
