// The A4 colour page of the image benchmarks: 2480 x 3508 at 300 dpi, 24
// bits, top-down; cream paper shaded from left to right with noise, dark
// blue 10-point text rendered with FreeType.
#pragma once
#include <algorithm>
#include <random>

#include "bench_text.h"

#include "velko/core/IMem.h"
#include "velko/image/TYRDib.h"

namespace bench {
constexpr int kPageWidth = 2480;
constexpr int kPageHeight = 3508;
constexpr const char* kPageFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

inline BITMAPINFOHEADER* RenderColourPage(IMem* mem) {
  const int kWidth = kPageWidth, kHeight = kPageHeight;
  BITMAPINFOHEADER* dib = TYRCreateDIBArea(mem, kWidth, -kHeight, 24);
  dib->biXPelsPerMeter = dib->biYPelsPerMeter = 11811;
  unsigned char* bits = GetDIBBitsPtr(dib);
  const size_t stride = TYRDibLineBytes(dib);
  std::mt19937 rng(7);
  std::normal_distribution<double> noise(0, 8);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const double shade = 240 - 40.0 * x / kWidth + noise(rng);
      unsigned char* p = bits + y * stride + 3 * x;
      p[0] = static_cast<unsigned char>(std::clamp(shade - 30, 0.0, 255.0));
      p[1] = static_cast<unsigned char>(std::clamp(shade - 10, 0.0, 255.0));
      p[2] = static_cast<unsigned char>(std::clamp(shade, 0.0, 255.0));
    }
  const int ink[3] = {80, 40, 40};
  DrawText(kPageFont, 36, U"The quick brown fox jumps over the lazy dog, 0123456789; pack my box with five dozen jugs. ",
           {150, kWidth - 200, 200, kHeight - 150, 48}, false, [&](int x, int y, int a) {
             if (x < 0 || x >= kWidth || y < 0 || y >= kHeight) return;
             unsigned char* p = bits + y * stride + 3 * x;
             for (int ch = 0; ch < 3; ++ch)
               p[ch] = static_cast<unsigned char>((p[ch] * (255 - a) + ink[ch] * a) / 255);
           });
  return dib;
}

// The same page as a bottom-up 32-bit DIB whose middle third is inverted:
// light text on a dark band (reversed text for the background binarisers).
inline BITMAPINFOHEADER* RenderReversedBandPage(IMem* mem) {
  BITMAPINFOHEADER* src = RenderColourPage(mem);
  BITMAPINFOHEADER* dib = TYRCreateDIBArea(mem, kPageWidth, kPageHeight, 32);
  dib->biXPelsPerMeter = dib->biYPelsPerMeter = 11811;
  const size_t ss = TYRDibLineBytes(src), ds = TYRDibLineBytes(dib);
  for (int y = 0; y < kPageHeight; ++y) {
    const bool band = y >= kPageHeight / 3 && y < 2 * kPageHeight / 3;
    const unsigned char* s = GetDIBBitsPtr(src) + y * ss;  // top-down: picture row y
    unsigned char* d = GetDIBBitsPtr(dib) + (kPageHeight - 1 - y) * ds;
    for (int x = 0; x < kPageWidth; ++x)
      for (int c = 0; c < 3; ++c) d[4 * x + c] = band ? 255 - s[3 * x + c] : s[3 * x + c];
  }
  TYR2MemFree(src);
  return dib;
}
}  // namespace bench
