// Histograms and luminance tables shared by the image processing parts.
// A histogram is 256 32-bit counters in a zero-filled locked movable
// global block (1024 bytes) owned by the caller (FreeHistogram).
#pragma once
#include <cstdint>
#include "platform/export.h"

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
uint32_t* NewHistogram();
DLL_EXPORT void FreeHistogram(uint32_t* histogram);
}  // namespace wjimage
