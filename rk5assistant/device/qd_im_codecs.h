// The image-file writers behind QdIm_SaveImageFile. Each writes a whole
// mapped image, top row first, to an open file and answers true on success;
// the caller owns the file and closes it.
#pragma once
#include <cstdint>
#include <cstdio>

#include "device/qd_im_file.h"
#include "device/qd_im_image.h"

// The stored row that holds the top-down row y.
inline const uint8_t* QdIm_TopRow(const QD_IM_IMAGE& image, int32_t y) {
  return image.data + static_cast<size_t>(image.height - 1 - y) * QdIm_RowBytes(image.width, image.bits);
}
// Pixels per metre for a resolution in dots per inch, rounded.
int32_t QdIm_DotsPerMetre(float dpi);

bool QdIm_WriteBmp(FILE* file, const QD_IM_IMAGE& image);
bool QdIm_WriteGif(FILE* file, const QD_IM_IMAGE& image);
bool QdIm_WriteJpeg(FILE* file, const QD_IM_IMAGE& image, int32_t quality);
bool QdIm_WritePng(FILE* file, const QD_IM_IMAGE& image);
// compression is one of the QDIM_TIFF_* values.
bool QdIm_WriteTiff(int fd, const QD_IM_IMAGE& image, int32_t compression);
