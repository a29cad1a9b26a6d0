// Labels an A4 page at 300 dpi (2480 x 3508) of text rendered with FreeType
// and reports pages per second.
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>
#include "mono_page.h"

#include "preproc/mono/TYRLabel.h"
#include "velko/core/VelkoInit.h"

namespace {
using bench::kA4Height;
using bench::kA4Stride;
using bench::kA4Width;

void BM_LabelA4TextPage(benchmark::State& state) {
  TYRInitVelko(nullptr, nullptr, 0, 0);
  std::vector<unsigned char> bits = bench::RenderA4TextPage();
  tagTYR_IMAGE image;
  // The image only points into the vector, which therefore has to outlive the labeler.
  image.bits = bits.data();
  image.width = kA4Width;
  image.height = kA4Height;
  image.bytesPerRow = kA4Stride;
  // One labeler serves all iterations, so its creation stays out of the timing.
  ITYRLabel* label = ITYRLabel::CreateLabeler(nullptr, &image);
  const TYR::ITYRRect area(0, 0, kA4Width, kA4Height);
  int boxes = 0;
  for (auto _ : state) {
    _OUTBOX* first = nullptr;
    label->GetRect(area, &first);
    boxes = 0;
    for (_OUTBOX* b = first; b != nullptr; b = b->next) ++boxes;
    // Empties the labeler before the next pass; the boxes are counted first, while the list is
    // still in place.
    label->DeleteAll();
    benchmark::DoNotOptimize(first);
  }
  state.counters["boxes"] = boxes;
  state.counters["pages/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  // Deleted by hand before TYRTermVelko, while the page's bits still exist.
  delete label;
  TYRTermVelko();
}
BENCHMARK(BM_LabelA4TextPage)->Unit(benchmark::kMillisecond);
}  // namespace
