// Histogram and luminance helpers shared by the image processing parts
// inside the library (not exported).
#pragma once
#include <cstdint>
#include "wjimage/histogram.h"

namespace wjimage {
// red[i] = trunc(i * 0.31f), green[i] = trunc(i * 0.59f), blue[i] = trunc(i * 0.11f).
void MakeLuminanceTables(int* red, int* green, int* blue);
void MakeLuminanceTablesFloat(float* red, float* green, float* blue);
// Lowest and highest bins with a nonzero count (0, 0 for an empty histogram).
void GetHistogramRange(const uint32_t* histogram, int* low, int* high);
// Mean bin over first <= i < end; 0 when the range holds no count.
int GetHistogramMean(const uint32_t* histogram, int first, int end);
// The largest count.
uint32_t GetHistogramPeak(const uint32_t* histogram);
// Gamma table: i < 255: trunc(255 * (i/255)^(1/gamma) + 0.5); entry 255 is 255.
void MakeGammaTable(double gamma, int* table);
// A new zero-filled histogram (null when memory is short).
uint32_t* NewHistogram();
}  // namespace wjimage
