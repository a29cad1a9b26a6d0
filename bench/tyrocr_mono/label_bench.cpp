// Labels an A4 page at 300 dpi (2480 x 3508) of text rendered with FreeType
// and reports pages per second.
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>
#include "bench_text.h"

#include "preproc/mono/TYRLabel.h"
#include "velko/core/VelkoInit.h"

namespace {
constexpr int kWidth = 2480;
constexpr int kHeight = 3508;
constexpr int kStride = (kWidth + 31) / 32 * 4;
const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A page of 10-point text (about 42 pixels a line) with 150-pixel margins.
std::vector<unsigned char> RenderPage() {
  std::vector<unsigned char> bits(static_cast<size_t>(kStride) * kHeight, 0);
  bench::DrawText(kFont, 36, U"The quick brown fox jumps over the lazy dog, 0123456789; pack my box with five dozen jugs. ",
                  {150, kWidth - 200, 200, kHeight - 150, 48}, true, [&](int x, int y, int) {
                    if (x >= 0 && x < kWidth && y >= 0 && y < kHeight)
                      bits[static_cast<size_t>(y) * kStride + x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
                  });
  return bits;
}

void BM_LabelA4TextPage(benchmark::State& state) {
  TYRInitVelko(nullptr, nullptr, 0, 0);
  std::vector<unsigned char> bits = RenderPage();
  tagTYR_IMAGE image;
  image.bits = bits.data();
  image.width = kWidth;
  image.height = kHeight;
  image.bytesPerRow = kStride;
  ITYRLabel* label = ITYRLabel::CreateLabeler(nullptr, &image);
  const TYR::ITYRRect area(0, 0, kWidth, kHeight);
  int boxes = 0;
  for (auto _ : state) {
    _OUTBOX* first = nullptr;
    label->GetRect(area, &first);
    boxes = 0;
    for (_OUTBOX* b = first; b != nullptr; b = b->next) ++boxes;
    label->DeleteAll();
    benchmark::DoNotOptimize(first);
  }
  state.counters["boxes"] = boxes;
  state.counters["pages/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  delete label;
  TYRTermVelko();
}
BENCHMARK(BM_LabelA4TextPage)->Unit(benchmark::kMillisecond);
}  // namespace
