// Small value types of the image interface: file types, the binarisation
// kind of the image factory and the 4-byte colour record of the colour
// converters.
#pragma once
#include <cstdint>
// tagTYRRotateDirection (quarter turns) lives with the rectangles.
#include "velko/geometry/ITYRRect.h"

enum tagTYRImageFileType : int {
  TYR_IMAGE_TIFF = 1,       // CCITT group 4 for 1-bit pages
  TYR_IMAGE_BMP = 2,
  TYR_IMAGE_JPEG = 5,
  TYR_IMAGE_TIFF_RAW = 6,   // uncompressed
  TYR_IMAGE_TIFF_RAW2 = 7,  // uncompressed
};

enum __ITYRImageType : int { TYR_IMAGE_TYPE_DEFAULT = 0 };

// A colour to drop in binarisation: blue, green, red (DIB pixel order) and
// a fourth byte that only the HSV converter reads.
struct _TYR_DROPCOLOR {
  uint8_t b = 0;
  uint8_t g = 0;
  uint8_t r = 0;
  uint8_t threshold = 0;  // fixed whole-image threshold of VelkoHSV, 0 = automatic
};
static_assert(sizeof(_TYR_DROPCOLOR) == 4);
