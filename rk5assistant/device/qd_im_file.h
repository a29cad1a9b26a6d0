// Bitmap headers and image files of the device image library. Files are
// written by this library (BMP) or through libgif, libjpeg, libpng and
// libtiff, each with the image's resolution, into a work file beside the
// target that replaces it only when complete.
#pragma once
#include <cstdint>

#include "device/qd_im_image.h"
#include "platform/bitmap.h"

// Image types of QdIm_SaveImageFile.
inline constexpr int32_t QDIM_TYPE_BMP = 0;
inline constexpr int32_t QDIM_TYPE_GIF = 1;
inline constexpr int32_t QDIM_TYPE_JPEG = 2;
inline constexpr int32_t QDIM_TYPE_PNG = 3;
inline constexpr int32_t QDIM_TYPE_TIFF = 4;

// TIFF compression values of QdIm_SaveImageFile's encoder value.
inline constexpr int32_t QDIM_TIFF_LZW = 2;
inline constexpr int32_t QDIM_TIFF_CCITT3 = 3;
inline constexpr int32_t QDIM_TIFF_CCITT4 = 4;
inline constexpr int32_t QDIM_TIFF_RLE = 5;
inline constexpr int32_t QDIM_TIFF_NONE = 6;

// Allocates (with malloc; the caller frees it) a 40-byte bitmap header for
// the image followed by its palette: the grey ramp for 8 bits, black and
// white for 1 bit, none for 24.
int32_t QdIm_CreateDIBInfo(const QD_IM_IMAGE* image, BITMAPINFO** header);
// The index of the image writer for the MIME type ("image/bmp", "image/gif",
// "image/jpeg", "image/png", "image/tiff") with its id in *encoder; -1 when
// there is none.
int32_t QdIm_GetEncoderClsid(const char* mimeType, int32_t* encoder);
// Saves a mapped image to the path (UTF-8). The encoder value is the JPEG
// quality (0..100) or the TIFF compression; other types ignore it.
int32_t QdIm_SaveImageFile(const char* fileName, int32_t encoderValue, const QD_IM_IMAGE* image, int32_t type);
