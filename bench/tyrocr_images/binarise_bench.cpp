// Binarises an A4 colour page at 300 dpi (2480 x 3508, 24 bits) through the
// engine's page image object and its default converter, and reports pages
// per second.
#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>
#include "bench_text.h"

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
  const int ink[3] = {80, 40, 40};
  bench::DrawText(kFont, 36, U"The quick brown fox jumps over the lazy dog, 0123456789; pack my box with five dozen jugs. ",
                  {150, kWidth - 200, 200, kHeight - 150, 48}, false, [&](int x, int y, int a) {
                    if (x < 0 || x >= kWidth || y < 0 || y >= kHeight) return;
                    unsigned char* p = bits + y * stride + 3 * x;
                    for (int ch = 0; ch < 3; ++ch)
                      p[ch] = static_cast<unsigned char>((p[ch] * (255 - a) + ink[ch] * a) / 255);
                  });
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
