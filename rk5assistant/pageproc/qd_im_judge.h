// Page judgements of the scan engine: blank pages and monochrome pages of
// automatic colour mode, from sampled histograms of the page rectangle.
#pragma once
#include <cstdint>

#include "device/qd_im_image.h"

// Histogram kinds (24 bits; an 8-bit page always counts its grey value).
inline constexpr int32_t QDIM_HIST_Y = 0;
inline constexpr int32_t QDIM_HIST_CB = 1;
inline constexpr int32_t QDIM_HIST_CR = 2;
inline constexpr int32_t QDIM_HIST_DARK_CB = 3;
inline constexpr int32_t QDIM_HIST_DARK_CR = 4;
inline constexpr int32_t QDIM_HIST_DARK_CHROMA = 5;  // chroma of pixels whose Y is below the threshold

// Counts every step-th pixel of every step-th row of the top-down rectangle.
int32_t QdIm_MakeHistogram(const QD_IM_IMAGE* image, int32_t histogram[256], int32_t type, int32_t threshold,
                           int32_t step, int32_t left, int32_t top, int32_t right, int32_t bottom);
// Sum of the counters and the mean level (+ 0.5 truncated).
void CalcHistogramMean(const int32_t histogram[256], int64_t* total, int32_t* mean);
// The rectangle less a margin of 10 mm (at most 10 % of its size) on every
// side as inner[0..3] = left, top, right, bottom; answers the pixels of the
// margin band.
int64_t CalcJudgeArea(const QD_IM_IMAGE* image, int32_t left, int32_t top, int32_t right, int32_t bottom,
                      int32_t inner[4]);
// Blank when fewer than limit percent of the samples are darker than the
// mean less 20 and the mean is above 199; the margin band counts as white.
int32_t QdIm_JudgeWhite(const QD_IM_IMAGE* image, int32_t* blank, int32_t left, int32_t top, int32_t right,
                        int32_t bottom, double limit);
// A page that passes the histogram test is still not blank when a compact
// mark (a page number, a short line) fills 2 % of a 5 mm cell of the inner
// rectangle, so that such a page is never removed however few its dark
// pixels are.
int32_t AnalyzeWhite(const int32_t histogram[256], double limit, int32_t* blank);
// True when some 5 mm cell of the rectangle has 2 % of its samples darker
// than the level.
bool HasCompactMark(const QD_IM_IMAGE* image, int32_t step, int32_t darkBelow, int32_t left, int32_t top,
                    int32_t right, int32_t bottom);
// Monochrome when fewer than limit percent of the pixels darker than the
// threshold have a chroma of 40 or more; also when no pixel is darker than
// the threshold. 24 bits only.
int32_t QdIm_JudgeMonoNew(const QD_IM_IMAGE* image, int32_t threshold, int32_t* monochrome, int32_t left,
                          int32_t top, int32_t right, int32_t bottom, double limit);
int32_t AnalyzeMonoNew(const int32_t histogram[256], double limit, int32_t* monochrome);
