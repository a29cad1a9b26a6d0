// Binarises an A4 colour page at 300 dpi (2480 x 3508, 24 bits) through the
// engine's page image object and its default converter, and reports pages
// per second.
#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include "velko/core/IMem.h"
#include "velko/core/VelkoInit.h"
#include "velko/image/TYRBinary.h"
#include "velko/image/TYRDib.h"

namespace {
constexpr int kWidth = 2480;
constexpr int kHeight = 3508;
const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A top-down 24-bit page: cream paper shaded from left to right with noise,
// dark blue 10-point text.
BITMAPINFOHEADER* RenderPage(IMem* mem) {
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
  FT_Library lib;
  FT_Face face;
  if (FT_Init_FreeType(&lib) != 0 || FT_New_Face(lib, kFont, 0, &face) != 0) return dib;
  FT_Set_Pixel_Sizes(face, 0, 36);
  const char* text = "The quick brown fox jumps over the lazy dog, 0123456789; pack my box with five dozen jugs. ";
  const size_t len = std::strlen(text);
  size_t k = 0;
  for (int base = 200; base < kHeight - 150; base += 48) {
    int pen = 150;
    while (pen < kWidth - 200) {
      if (FT_Load_Char(face, static_cast<unsigned char>(text[k++ % len]), FT_LOAD_RENDER) != 0) continue;
      const FT_Bitmap& bm = face->glyph->bitmap;
      const int x0 = pen + face->glyph->bitmap_left, y0 = base - face->glyph->bitmap_top;
      for (unsigned r = 0; r < bm.rows; ++r)
        for (unsigned c = 0; c < bm.width; ++c) {
          const int a = bm.buffer[r * bm.pitch + c];
          const int x = x0 + static_cast<int>(c), y = y0 + static_cast<int>(r);
          if (a == 0 || x < 0 || x >= kWidth || y < 0 || y >= kHeight) continue;
          unsigned char* p = bits + y * stride + 3 * x;
          const int ink[3] = {80, 40, 40};
          for (int ch = 0; ch < 3; ++ch) p[ch] = static_cast<unsigned char>((p[ch] * (255 - a) + ink[ch] * a) / 255);
        }
      pen += static_cast<int>(face->glyph->advance.x >> 6);
    }
  }
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  return dib;
}

void BM_BinariseA4Colour(benchmark::State& state) {
  TYRInitVelko(nullptr, nullptr, 0, 0);
  IMem* mem = IMem::Create();
  BITMAPINFOHEADER* page = RenderPage(mem);
  long long black = 0;
  for (auto _ : state) {
    TYRBinary image;
    image.SetDIB(page, nullptr, false);
    const tagTYR_IMAGE* binary = image.GetBinaryImage();
    black += binary->bits[binary->bytesPerRow * 1000 + 50];
    benchmark::DoNotOptimize(binary->bits);
  }
  benchmark::DoNotOptimize(black);
  state.counters["pages/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  TYR2MemFree(page);
  TYRTermVelko();
}
BENCHMARK(BM_BinariseA4Colour)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace
