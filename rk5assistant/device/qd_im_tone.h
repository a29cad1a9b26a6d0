// Tone tables of the device image library: gamma, brightness and contrast
// curves united into one 768-byte table (entry 3 x v + c for input level v,
// column 0 red, 1 green, 2 blue) and applied to page images.
#pragma once
#include <cstdint>

#include "device/qd_im_image.h"

inline constexpr int QDIM_TONE_TABLE_SIZE = 768;

// Makes the gamma, brightness and contrast curves and unites them.
int32_t QdIm_MakeTableWithParam(const double baseGammas[3], const double gammas[3], int32_t brightness,
                                int32_t contrast, uint8_t table[QDIM_TONE_TABLE_SIZE]);
// curves[c][v] = 255 x ((g / 255) ^ (1 / gamma_c)) with g = 255 x ((v / 255) ^ (1 / base_c)).
int32_t MakeGammaTable(const double baseGammas[3], const double gammas[3], double curves[3][256]);
// Brightness -127..127 as a 256-entry curve.
int32_t MakeBrightnessTable(double curve[256], int32_t brightness);
// Contrast -127..127 as a 256-entry curve.
int32_t MakeContrastTable(double curve[256], int32_t contrast);
// Samples the quadratic Bezier curve (x0,y0) (x1,y1) (x2,y2) at 20 points.
void MakeBezierTable(double x0, double y0, double x1, double y1, double x2, double y2, double xs[20],
                     double ys[20]);
// The curve's y at x by linear interpolation between the bracketing samples.
double BezierValue(const double xs[20], const double ys[20], double x);
// For every level and column: the gamma value through brightness then
// contrast (contrast >= 0) or contrast then brightness; + 0.5 truncated.
void UniteTable(const double contrastCurve[256], const double gammaCurves[3][256], const double brightnessCurve[256],
                bool contrastNotNegative, uint8_t table[QDIM_TONE_TABLE_SIZE]);
// 8 bits: v becomes table[3 v]; 24 bits: stored byte i becomes table[3 v + 2 - i].
int32_t QdIm_TransImageWithTable(QD_IM_IMAGE* image, const uint8_t table[QDIM_TONE_TABLE_SIZE]);
int32_t QdIm_TransImageWithParam(QD_IM_IMAGE* image, const double baseGammas[3], const double gammas[3],
                                 int32_t brightness, int32_t contrast);
// The table's output for input level 114: the luminance of the three columns
// with 24 bits, else column 0. The scan engine's paper detection level.
int32_t QdIm_TransYWithTable(const uint8_t table[QDIM_TONE_TABLE_SIZE], int32_t bits, int32_t* level);
