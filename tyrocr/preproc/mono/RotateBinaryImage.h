// Turns a 1-bit image by an angle about its centre into a second image of
// the same size (forward mapping in 16.16 fixed point; what falls outside
// the frame is lost).
#pragma once
#include "platform/export.h"
#include "velko/image/TYRImageDesc.h"

// The destination takes the source's sizes and needs bits for the source's
// height x bytes per row; it is cleared first. Returns 1 (0 when either
// image has no bits).
DLL_EXPORT int RotateBinaryImage(const tagTYR_IMAGE* source, tagTYR_IMAGE* destination, double sine, double cosine);
