// Test pages of the 1-bit benchmarks: an A4 page at 300 dpi (2480 x 3508,
// rows padded to 4 bytes) of 10-point text rendered with FreeType, and a
// dense page of random halftone dots (about half black).
#pragma once
#include <cstddef>
#include <random>
#include <vector>

#include "bench_text.h"

namespace bench {

constexpr int kA4Width = 2480;
constexpr int kA4Height = 3508;
constexpr int kA4Stride = (kA4Width + 31) / 32 * 4;

// About 42 pixels a line, 150-pixel margins.
inline std::vector<unsigned char> RenderA4TextPage() {
  const char* const font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  std::vector<unsigned char> bits(static_cast<size_t>(kA4Stride) * kA4Height, 0);
  DrawText(font, 36, U"The quick brown fox jumps over the lazy dog, 0123456789; pack my box with five dozen jugs. ",
           {150, kA4Width - 200, 200, kA4Height - 150, 48}, true, [&](int x, int y, int) {
             if (x >= 0 && x < kA4Width && y >= 0 && y < kA4Height)
               bits[static_cast<size_t>(y) * kA4Stride + x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
           });
  return bits;
}

inline std::vector<unsigned char> RenderA4HalftonePage() {
  std::vector<unsigned char> bits(static_cast<size_t>(kA4Stride) * kA4Height, 0);
  std::mt19937 rng(60);
  for (int y = 0; y < kA4Height; ++y)
    for (int xb = 0; xb < kA4Width / 8; ++xb) bits[static_cast<size_t>(y) * kA4Stride + xb] = static_cast<unsigned char>(rng());
  return bits;
}

}  // namespace bench
