// The grid rebuild of a spreadsheet page beside the page's recognition:
// BM_PageRecognition reads the page (layout, text regions, the table and
// its cells) into the driver's region records; BM_GridRebuild lays those
// records out on one grid and writes it into a document model. The
// rebuild is meant to cost well under a tenth of the recognition.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench_engine.h"
#include "bench_page.h"
#include "bench_text.h"
#include "engine/TYRFlat.h"
#include "grid/grid_convert.h"
#include "grid_recognition.h"
#include "zqdocument/document.h"
#include "zqdocument/page.h"
#include "zqdocument/table.h"

namespace {

constexpr const char* kFace = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
constexpr int kDpi = 300, kWidth = 2480, kHeight = 3508;
constexpr int kColumns = 10, kRows = 20;

// An A4 page as a bottom-up 8-bit grey DIB: 30 lines of running text
// (about 1,600 characters), then a ruled table whose cells hold two
// characters each.
std::vector<uint8_t> DensePage(int* characters) {
  std::vector<uint8_t> grey(size_t(kWidth) * kHeight, 255);
  auto plot = [&](int x, int y, int value) {
    if (x < 0 || y < 0 || x >= kWidth || y >= kHeight || value < 128) return;
    grey[size_t(y) * kWidth + x] = 0;
  };
  const std::u32string prose =
      U"日本の多くの地域では春になると桜が咲き人々は公園に集まって花見を楽しみます。"
      U"気象庁は毎年開花の予想を発表し新聞やテレビがその情報を伝えています。";
  *characters = 0;
  const bench::TextBlock text{150, 2330, 200, 200 + 30 * 62, 62};
  bench::DrawText(kFace, 40, prose, text, true, [&](int x, int y, int v) { plot(x, y, v); });
  *characters += 30 * ((2330 - 150) / 40);
  const std::u32string digits = U"一二三四五六七八九十";
  const int left = 150, top = 2200, cellW = 218, cellH = 60;
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      const std::u32string cell{digits[(r + c) % 10], digits[(r * 3 + c) % 10]};
      const bench::TextBlock block{left + c * cellW + 60, left + c * cellW + 140, top + r * cellH + 46,
                                   top + r * cellH + 47, cellH};
      bench::DrawText(kFace, 40, cell, block, true, [&](int x, int y, int v) { plot(x, y, v); });
      *characters += 2;
    }
  }
  bench::DrawRules(grey, kWidth, left, top, kColumns, kRows, cellW, cellH);
  return bench::GreyDib(grey, kWidth, kHeight, kDpi);
}

// The engine with the page set, made once.
struct Engine {
  static bench::PageEngine& Get() {
    static bench::PageEngine e(DensePage(&characters), TYR_SHIPPED_DIC_DIR);
    return e;
  }
  static inline int characters = 0;
};

void BM_PageRecognition(benchmark::State& state) {
  bench::PageEngine& e = Engine::Get();
  if (e.engine == nullptr) return state.SkipWithError("no engine");
  size_t regions = 0;
  for (auto _ : state) {
    zqtest::RecognisedPage page(e.engine, kWidth, kHeight);
    benchmark::DoNotOptimize(page.Records(kDpi));
    regions = page.Regions().size();
  }
  state.counters["characters"] = Engine::characters;
  state.counters["regions"] = double(regions);
}
BENCHMARK(BM_PageRecognition)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GridRebuild(benchmark::State& state) {
  bench::PageEngine& e = Engine::Get();
  if (e.engine == nullptr) return state.SkipWithError("no engine");
  zqtest::RecognisedPage page(e.engine, kWidth, kHeight);
  _APL_REGN* records = page.Records(kDpi);
  _TYR_ConvInf settings{};
  settings.option2 = 0x2;
  int rows = 0, columns = 0;
  for (auto _ : state) {
    CZqDocDocument doc;
    doc.AddPage();
    if (zqcnv::ConvertPageToGridTable(&doc, records, kWidth, kHeight, &settings) != 0)
      return state.SkipWithError("the grid rebuild failed");
    auto* table = dynamic_cast<CZqDocRegionTable*>(doc.GetPage(0)->GetRegion(0));
    rows = table->GetRows();
    columns = table->GetColumns();
  }
  state.counters["rows"] = rows;
  state.counters["columns"] = columns;
}
BENCHMARK(BM_GridRebuild)->Unit(benchmark::kMillisecond);

}  // namespace
