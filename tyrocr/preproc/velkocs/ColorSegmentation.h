// Colour segmentation: the page reduced to at most 512 pixels a side,
// quantised, turned into hue, saturation and value, and searched for
// regions whose brightness or colour varies in a regular, text-like way.
// The helpers (matrix, LINES, BLOBGRAPH) live only for one call.
#pragma once
#include "platform/bitmap.h"
#include "platform/export.h"

// Blue, green, red (DIB order) to hue (mapped to 0..255 through a sine),
// saturation (0..255) and value.
DLL_EXPORT void rgbToHsv(const unsigned char& first, const unsigned char& second, const unsigned char& third,
                         double& h, double& s, double& v);

// The profile test of a blob: evenly spaced darkness peaks (at least three)
// that stand out from the valleys.
bool TYRTextLikeProfile(const double* p, int n);
