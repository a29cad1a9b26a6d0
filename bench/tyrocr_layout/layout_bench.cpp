// Layout analysis of an A4 page at 300 dpi (2480 x 3508) of horizontal
// Japanese text (10.5 points, IPA Gothic, rendered with FreeType) in two
// columns with a ruled line and a picture block; reports pages per second.
#include <vector>

#include <benchmark/benchmark.h>
#include "bench_text.h"

#include "jchar/layout/TYRLayout.h"
#include "jchar/layout/TYRRegn.h"
#include "velko/core/TYRException.h"
#include "velko/core/VelkoInit.h"
#include "velko/geometry/ITYRRect.h"

namespace {
constexpr int kWidth = 2480;
constexpr int kHeight = 3508;
// Rows are padded to whole 32-bit words: (2480 + 31) / 32 = 78 words, or 312 bytes, of which 310
// hold pixels.
constexpr int kStride = (kWidth + 31) / 32 * 4;
const char* const kFont = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
const char32_t kText[] = U"文字認識の技術は紙の書類を電子化するために広く使われている。画像から行と段落を見つけ、読む順序を決める。";

// The leftmost pixel of a byte is its highest bit, so x = 10 sets 0x20 in byte 1 of the row.
// Pixels off the page are dropped, which keeps the drawing callbacks inside the buffer.
void SetPixel(std::vector<unsigned char>& bits, int x, int y) {
  if (x >= 0 && x < kWidth && y >= 0 && y < kHeight)
    bits[static_cast<size_t>(y) * kStride + x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
}

std::vector<unsigned char> RenderPage() {
  std::vector<unsigned char> bits(static_cast<size_t>(kStride) * kHeight, 0);
  const int columns[2][2] = {{200, 1180}, {1300, 2280}};
  for (const auto& col : columns)
    bench::DrawText(kFont, 44, kText, {col[0], col[1] - 44, 900, kHeight - 250, 72}, true,
                    [&](int x, int y, int) { SetPixel(bits, x, y); });
  // A picture block and a ruled line above the text.
  for (int y = 250; y < 700; ++y)
    for (int x = 200; x < 1100; ++x)
      if ((x * 7 + y * 3) % 5 != 0) SetPixel(bits, x, y);
  // Six rows thick and as wide as both columns, in the gap between the picture block, which ends
  // at row 699, and the text area from row 900.
  for (int y = 780; y < 786; ++y)
    for (int x = 200; x < 2280; ++x) SetPixel(bits, x, y);
  return bits;
}

void BM_LayoutA4TextPage(benchmark::State& state) {
  TYRInitVelko(nullptr, nullptr, 0, 0);
  std::vector<unsigned char> bits = RenderPage();
  tagTYR_IMAGE image;
  image.bits = bits.data();
  image.width = kWidth;
  image.height = kHeight;
  image.bytesPerRow = kStride;
  TYRLayout lay(TYR_LAYOUT_AUTO, false, 100);
  const TYR::ITYRRect area(0, 0, kWidth, kHeight);
  int regions = 0;
  for (auto _ : state) {
    // Starts null for each page, so a TYRWarning thrown before a list is stored counts as 0
    // regions.
    TYR::tagTYRRegn* out = nullptr;
    try {
      lay.RecogLayout(300, image, area, &out, nullptr);
    } catch (const TYRWarning&) {
    }
    // Reset per page, so the counter shows the last page's regions and not a sum.
    regions = 0;
    for (TYR::tagTYRRegn* r = out; r; r = r->next) ++regions;
    // Counting and freeing the list are part of the measured time.
    TYR2FreeRegionInf(out);
  }
  state.counters["regions"] = regions;
  state.counters["pages/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  TYRTermVelko();
}
BENCHMARK(BM_LayoutA4TextPage)->Unit(benchmark::kMillisecond);
}  // namespace
