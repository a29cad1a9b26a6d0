// An A4 page at 300 dpi in colour (2480 x 3508, 24 bits): grey conversion
// and inversion.
#include <benchmark/benchmark.h>
#include <cstring>
#include "wjimage/cdib.h"
#include "dib_internal.h"

namespace {
// Times inversion on its own and after grey conversion, on a page filled with a computed byte
// pattern. The combined benchmark loads a fresh colour page in each pass, since the conversion
// works on the page held by the CDIB.
constexpr int kA4Width = 2480, kA4Height = 3508;

BITMAPINFOHEADER* ColourPage() {
  BITMAPINFOHEADER* img = AllocDIB(24, kA4Width, kA4Height);
  BYTE* p = wjimage::DibBits(img);
  for (size_t k = 0; k < img->biSizeImage; ++k) p[k] = static_cast<BYTE>((k * 7) ^ (k >> 9));
  return img;
}

void BM_GreyThenInvertA4(benchmark::State& state) {
  for (auto _ : state) {
    // Building the page is kept off the clock, but dib is destroyed at the end of the pass with
    // the clock running.
    state.PauseTiming();
    CDIB dib;
    _RESOLUTION res{300, 300, 2};
    dib.SetDIBPointer(ColourPage(), res);
    state.ResumeTiming();
    dib.GrayscaleDIB();
    dib.Invert();
    benchmark::DoNotOptimize(dib.GetOrgDIBPtr());
  }
}
BENCHMARK(BM_GreyThenInvertA4)->Unit(benchmark::kMillisecond);

void BM_InvertA4Colour(benchmark::State& state) {
  CDIB dib;
  _RESOLUTION res{300, 300, 2};
  dib.SetDIBPointer(ColourPage(), res);
  // One page serves the whole run: each pass inverts the previous pass's result.
  for (auto _ : state) {
    dib.Invert();
    benchmark::DoNotOptimize(dib.GetOrgDIBPtr());
  }
}
BENCHMARK(BM_InvertA4Colour)->Unit(benchmark::kMillisecond);
}  // namespace
