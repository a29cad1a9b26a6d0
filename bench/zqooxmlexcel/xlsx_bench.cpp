// The spreadsheet writer beside the page's recognition: BM_PageRecognition
// reads an order sheet (a heading, a few lines and a ruled table of 6
// columns and 30 rows) into the driver's region records; BM_SaveWorkbook
// writes the page's document model as a workbook, in layout mode (0) and
// in table mode after the grid rebuild (1). Writing is meant to cost well
// under a tenth of the recognition.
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
#include "platform/files.h"
#include "platform/folders.h"
#include "zq/zqcnvmng.h"
#include "zqaplrgn/zq_aplrgn.h"
#include "zqdocument/document.h"
#include "zqdocument/page.h"

namespace {

// Draws an order sheet in memory and times two stages on it: recognising the page, and saving the
// document model made from it as a workbook. Both benchmarks share one engine, built on first use
// and kept with its page until the process ends. The save benchmark recognises, converts and, for
// argument 1, rebuilds the grid before its timed loop, so that only the writer is measured. Its
// workbook goes into a fresh folder, which is deleted once the file size has been read.
constexpr const char* kFace = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
constexpr int kDpi = 300, kWidth = 2480, kHeight = 3508;
constexpr int kColumns = 6, kRows = 30;

// The order sheet as a bottom-up 8-bit grey DIB.
std::vector<uint8_t> OrderSheet() {
  std::vector<uint8_t> grey(size_t(kWidth) * kHeight, 255);
  auto plot = [&](int x, int y, int value) {
    // Glyph pixels off the page or lighter than half coverage are dropped; the others become full
    // black, so the text has no grey edges.
    if (x < 0 || y < 0 || x >= kWidth || y >= kHeight || value < 128) return;
    grey[size_t(y) * kWidth + x] = 0;
  };
  bench::DrawText(kFace, 80, U"御注文書", bench::TextBlock{900, 1600, 200, 300, 100}, true, plot);
  const std::u32string lines = U"下記の通り注文いたします。納期は来月末日、納品先は本社倉庫とします。"
                               U"お支払いは月末締め翌月末払いとさせていただきます。";
  bench::DrawText(kFace, 40, lines, bench::TextBlock{150, 2330, 420, 420 + 3 * 62, 62}, true, plot);
  const std::u32string words[] = {U"鉛筆", U"手帳", U"封筒", U"定規", U"帳簿", U"画鋲"};
  const std::u32string digits = U"0123456789";
  // Six columns of 360 and thirty rows of 80 end at x = 2310 and y = 3200, inside the 2480 by 3508
  // page. Larger counts or cells must keep to that.
  const int left = 150, top = 800, cellW = 360, cellH = 80;
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      // Even columns hold a word, odd ones three digits ending in 0: row 2, column 1 gives digits
      // 3 and 5, hence "350". Row 9 starts with a 0.
      std::u32string cell = c % 2 == 0 ? words[(r + c) % 6]
                                       : std::u32string{digits[(r + 1) % 10], digits[(r * 7 + c) % 10], U'0'};
      const bench::TextBlock block{left + c * cellW + 60, left + c * cellW + cellW - 20, top + r * cellH + 60,
                                   top + r * cellH + 61, cellH};
      bench::DrawText(kFace, 40, cell, block, true, plot);
    }
  }
  bench::DrawRules(grey, kWidth, left, top, kColumns, kRows, cellW, cellH);
  return bench::GreyDib(grey, kWidth, kHeight, kDpi);
}

// The engine with the page set, made once.
bench::PageEngine& TheEngine() {
  // Built on the first call, which both benchmarks make before their timed loops, so drawing the
  // sheet and starting the engine are not counted.
  static bench::PageEngine e(OrderSheet(), TYR_SHIPPED_DIC_DIR);
  return e;
}

void BM_PageRecognition(benchmark::State& state) {
  bench::PageEngine& e = TheEngine();
  if (e.engine == nullptr) return state.SkipWithError("no engine");
  for (auto _ : state) {
    // A new page object in each pass, so that no pass can reuse records held by the one before.
    zqtest::RecognisedPage page(e.engine, kWidth, kHeight);
    benchmark::DoNotOptimize(page.Records(kDpi));
  }
}
BENCHMARK(BM_PageRecognition)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SaveWorkbook(benchmark::State& state) {
  bench::PageEngine& e = TheEngine();
  if (e.engine == nullptr) return state.SkipWithError("no engine");
  const bool tableMode = state.range(0) == 1;
  zqtest::RecognisedPage page(e.engine, kWidth, kHeight);
  _APL_REGN* records = page.Records(kDpi);
  _TYR_ConvInf settings{};
  CZqDocDocument doc;
  CZqAplrgn converter;
  if (converter.AplrgnToZqDoc(0, &doc, records, CSize(kWidth, kHeight), &settings, 0) != 0)
    return state.SkipWithError("the page cannot be converted");
  // Works on the document just filled and on the same records, so it has to follow AplrgnToZqDoc.
  if (tableMode && zqcnv::ConvertPageToGridTable(&doc, records, kWidth, kHeight, &settings) != 0)
    return state.SkipWithError("the grid rebuild failed");
  const std::string folder = platform::CreateUniqueFolder(platform::GetPrivateTempFolder(), "xlsx-bench-");
  const std::string out = folder + "/page.xlsx";
  _ZqCNVMNGINFO info{};
  std::snprintf(info.tempFolder, sizeof info.tempFolder, "%s/", folder.c_str());
  info.flags = tableMode ? 0 : ZQCNVMNG_FLAG_CELL_MERGE;
  for (auto _ : state) {
    // A failed save leaves the loop by break, not by return, so that the folder is still deleted
    // below.
    if (ZqCNVMNGSaveXLSXFromZqDoc(out.c_str(), &doc, &info, nullptr, 0) != ZQCNVMNG_OK) {
      state.SkipWithError("the workbook cannot be saved");
      break;
    }
  }
  state.counters["regions"] = doc.GetPage(0) != nullptr ? doc.GetPage(0)->GetRegionCount() : 0;
  std::string written;
  // Each pass writes to the same path, so this is the size of the last workbook.
  platform::ReadWholeFile(out, &written);
  state.counters["bytes"] = double(written.size());
  platform::DeleteTree(folder);
}
BENCHMARK(BM_SaveWorkbook)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
