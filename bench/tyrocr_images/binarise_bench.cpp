// Binarises an A4 colour page at 300 dpi (2480 x 3508, 24 bits) through the
// engine's page image object and its default converter, and reports pages
// per second.
#include <benchmark/benchmark.h>

#include "colour_page.h"
#include "velko/core/IMem.h"
#include "velko/core/VelkoInit.h"
#include "velko/image/TYRBinary.h"
#include "velko/image/TYRDib.h"

namespace {
void BM_BinariseA4Colour(benchmark::State& state) {
  TYRInitVelko(nullptr, nullptr, 0, 0);
  IMem* mem = IMem::Create();
  BITMAPINFOHEADER* page = bench::RenderColourPage(mem);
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
