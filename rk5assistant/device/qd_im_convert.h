// Shared unit and colour functions of the device image library, the
// bit-depth conversions and binarisation. Every operation works on a mapped
// record whose view holds all its rows; pixels are stored bottom-up.
#pragma once
#include <cstdint>

#include "device/qd_im_image.h"

// mm / 25.4 x dpi in single precision, rounded half away from zero.
int32_t MmToPixel(double mm, double dpi);
// value + 0.5 truncated for values >= 0, value - 0.5 truncated otherwise.
int32_t RoundHalfAway(double value);
// Y, Cb, Cr and chroma of a pixel, each + 0.5 and truncated to a byte.
uint8_t CalcY(int red, int green, int blue);
uint8_t CalcCb(int red, int green, int blue);
uint8_t CalcCr(int red, int green, int blue);
uint8_t CalcChroma(int red, int green, int blue);

// 24 to 8 bits in place: grey = 0.114 B + 0.587 G + 0.299 R + 0.5 truncated.
int32_t QdIm_ReductionBit24to8(QD_IM_IMAGE* image);
// 8 to 1 bit in place: 255 gives a white bit (1), any other value black.
int32_t QdIm_ReductionBit8to1(QD_IM_IMAGE* image);
// 8 to 24 bits: writes each grey value three times into the work record's
// view, then exchanges the two records' data and buffer sizes.
int32_t QdIm_IncreaseBit8to24(QD_IM_IMAGE* image, QD_IM_IMAGE* work);
// The same with the files exchanged as well: the result is in image, the
// work record keeps the old buffer. Both records must be mapped.
int32_t QdIm_IncreaseBit8to24FM(QD_IM_IMAGE* image, QD_IM_IMAGE* work);
// Every byte of a pixel becomes 0 when its grey level is below the
// threshold (0..255), else 255; 8 or 24 bits, the depth is kept.
int32_t QdIm_TransBW(QD_IM_IMAGE* image, int32_t threshold);
