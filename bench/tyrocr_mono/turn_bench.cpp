// Quarter and half turns of 1-bit A4 pages (rot90, rot270, rot180): a
// sparse text page and a dense halftone page. Each turn gets a fresh copy
// of the page (outside the timing), as the turns free the bits they get.
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>
#include "mono_page.h"

#include "preproc/mono/MonoOps.h"
#include "velko/core/IMem.h"
#include "velko/core/VelkoInit.h"

namespace {

enum Page { kText, kHalftone };

template <void (*Turn)(IMem*, tagTYR_IMAGE*)>
void BM_Turn(benchmark::State& state) {
  TYRInitVelko(nullptr, nullptr, 0, 0);
  const std::vector<unsigned char> page =
      state.range(0) == kText ? bench::RenderA4TextPage() : bench::RenderA4HalftonePage();
  IMem* mem = IMem::Create();
  for (auto _ : state) {
    state.PauseTiming();
    tagTYR_IMAGE image;
    image.width = bench::kA4Width;
    image.height = bench::kA4Height;
    image.bytesPerRow = bench::kA4Stride;
    image.bits = static_cast<unsigned char*>(mem->MemAllocNoInit(static_cast<unsigned>(page.size())));
    std::memcpy(image.bits, page.data(), page.size());
    state.ResumeTiming();
    Turn(mem, &image);
    benchmark::DoNotOptimize(image.bits);
    state.PauseTiming();
    TYR2MemFree(image.bits);
    state.ResumeTiming();
  }
  state.SetLabel(state.range(0) == kText ? "text page" : "halftone page");
  TYRTermVelko();
}
BENCHMARK_TEMPLATE(BM_Turn, rot90)->Arg(kText)->Arg(kHalftone)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Turn, rot270)->Arg(kText)->Arg(kHalftone)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Turn, rot180)->Arg(kText)->Arg(kHalftone)->Unit(benchmark::kMillisecond);

}  // namespace
