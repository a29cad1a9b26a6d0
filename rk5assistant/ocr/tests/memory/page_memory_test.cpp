// A page of text lines and a ruled table read for a searchable PDF while
// one allocation fails, allocation by allocation: through the scanner
// utility's OCR control (layout, its text and table region steps, the
// conversion), and through the driver's engine-driven conversion
// (TYRDoConvertCS). The allocations fail through operator new and the
// engine's memory manager (one count) and through the C heap (see
// FailingAllocators.h). A page either comes out with the clean run's text
// or fails; a failure the engine answered as memory is reported as memory.
// Never is a page saved with less text while the call says it succeeded.
//
// CI fails the first 8 allocations of the page and some 30 spread evenly
// over the rest; the full sweep (every allocation; hours under the
// sanitizers) runs by hand, with the environment of tools/test.sh:
//   TYR_MEMORY_SWEEP=full build/asan/rk5assistant/ocr/rk5ocr_memory_tests
// Each sweep prints its figures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "FailingAllocators.h"
#include "build_engine.h"
#include "device/error_log.h"
#include "engine/TYRFlat.h"
#include "engine/TYRFlatFunctions.h"
#include "ocr/ocr_ctrl.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "rendered_page.h"
#include "rendered_pages.h"
#include "scan/rk5_scan_context.h"
#include "test_support.h"
#include "velko/core/MemFaultInjection.h"
#include "zqcnvfn/zqcnvfn.h"

namespace {

constexpr int kDpi = 200;
constexpr int kWidth = 1300;

bool FullSweep() {
  const char* mode = std::getenv("TYR_MEMORY_SWEEP");
  return mode != nullptr && std::strcmp(mode, "full") == 0;
}

// Every allocation, or in CI the first 8, some 30 spread over the rest
// and the last.
std::vector<long> Sample(long count) {
  std::vector<long> at;
  const long stride = std::max(1L, count / 30);
  for (long i = 1; i <= count; ++i)
    if (FullSweep() || i <= 8 || (i - 8) % stride == 0 || i == count) at.push_back(i);
  return at;
}

// Two lines of text, a ruled table of four rows, a line below it.
bool DrawTextAndTable(zqtest::RenderedPage* page) {
  zqtest::RenderedPage header, table, footer;
  if (!zqtest::RenderPage({"四月の売上を下の表に示します。", "会議は午後三時から始まります。"}, false, zqtest::kIpaGothic,
                          12, kDpi, kWidth, 260, &header) ||
      !zqtest::DrawPage(zqtest::TablePage(), zqtest::kIpaGothic, 12, kDpi, kWidth, 420, &table) ||
      !zqtest::RenderPage({"金額は税込みです。"}, false, zqtest::kIpaGothic, 12, kDpi, kWidth, 160, &footer))
    return false;
  page->width = kWidth;
  page->height = 0;
  for (const zqtest::RenderedPage* part : {&header, &table, &footer}) {
    page->grey.insert(page->grey.end(), part->grey.begin(), part->grey.end());
    page->height += part->height;
  }
  return true;
}

// A failing allocation through one of the two counts.
struct Seam {
  const char* name;
  bool heap;
  void Arm(long at) const { heap ? failing::FailHeapAllocationAt(at) : failing::FailAllocationAt(at); }
  long Counted() const { return heap ? failing::HeapAllocationsCounted() : velko::AllocationsCounted(); }
  bool Met() const { return heap ? failing::HeapFailureMet() : velko::InjectedFailureMet(); }
};

// One run of the page: its status and the text it saved (empty: none),
// and the allocations it made and whether the one chosen failed (read
// before the seam is disarmed).
struct Outcome {
  int status = 0;
  std::string text;
  bool memoryReported = false;
  long counted = 0;
  bool met = false;
  void Disarm(const Seam& seam) {
    counted = seam.Counted();
    met = seam.Met();
    seam.Arm(0);
  }
};
constexpr Seam kSeams[] = {{"operator new or memory manager", false}, {"C heap", true}};

// Sweeps `run` (armed around the page's work only) and checks each outcome
// against the clean one.
void Sweep(const char* what, const std::function<Outcome(const Seam&, long)>& run) {
  for (const Seam& seam : kSeams) {
    SCOPED_TRACE(std::string(what) + ", " + seam.name);
    const Outcome clean = run(seam, 0);
    const long allocations = clean.counted;
    ASSERT_EQ(clean.status, 0);
    ASSERT_GT(zqtest::Letters(clean.text).size(), 40u) << clean.text;
    long failed = 0, asMemory = 0, whole = 0;
    for (long at : Sample(allocations)) {
      const Outcome o = run(seam, at);
      const bool met = o.met;
      if (o.status == 0) {
        ++whole;
        EXPECT_EQ(o.text, clean.text) << "allocation " << at << " of " << allocations << ": saved with other text";
        continue;
      }
      ++failed;
      asMemory += o.memoryReported;
      EXPECT_TRUE(met) << "allocation " << at << ": failed with nothing failing";
    }
    std::printf("%s, %s: %ld allocations; %ld failed pages (%ld reported as memory), %ld saved whole\n", what,
                seam.name, allocations, failed, asMemory, whole);
    EXPECT_GT(failed, 0);
  }
}

class PageMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(zqtest::kIpaGothic, R_OK) != 0) GTEST_SKIP() << "no IPA Gothic face";
    ASSERT_TRUE(DrawTextAndTable(&page_));
  }
  zqtest::TestFolder folder_;
  zqtest::RenderedPage page_;
};

// The page as the scanner utility saves it into a PDF of one page, its text
// layer read back. The engine is made before and kept (a failed page
// releases it; it is made again before the next run).
TEST_F(PageMemory, TheOcrControlSavesThePageWholeOrFailsIt) {
  std::string reason;
  if (!ocrtest::UseBuildEngine(&reason)) GTEST_SKIP() << reason;
  RK5_SCAN_CONTEXT context;
  context.logModule = ErrorLog_ModuleForPath(folder_.File("Rk5Assistant"));
  struct Reports : Rk5MessageTarget {
    void Post(uint32_t, intptr_t, intptr_t) override {}
    intptr_t Send(uint32_t message, intptr_t code, intptr_t) override {
      if (message == WM_SCAN_ERROR) last = static_cast<uint32_t>(code);
      return 0;
    }
    uint32_t last = 0;
  } reports;
  context.errorWindow = &reports;
  const std::string pdf = folder_.File("temp0.pdf");
  Sweep("OCR control", [&](const Seam& seam, long at) {
    if (COcrCtrl::EngineUsers() < 1) EXPECT_EQ(COcrCtrl::Init(&context), 0);
    QD_IM_IMAGE* image = ocrtest::MakePage(page_, 0, kDpi);
    reports.last = 0;
    seam.Arm(at);
    Outcome o;
    o.status = SaveSinglePagePdf(&context, image, pdf, 1, 0, 80);
    o.Disarm(seam);
    QdIm_DeleteImage(image);
    o.memoryReported = reports.last == static_cast<uint32_t>(QDIM_STS_MEMORY_ERR);
    if (o.status == 0) o.text = zqtest::RunTool({"pdftotext", "-raw", "-enc", "UTF-8", pdf, "-"}).output;
    ::unlink(pdf.c_str());
    return o;
  });
  while (COcrCtrl::EngineUsers() > 0) COcrCtrl::Terminate(&context);
  SetOcrLibrary(nullptr);
}

// The page through TYRDoConvertCS into a searchable PDF, its text layer
// read back: the engine and the job are made before, the page's layout,
// recognition and conversion fail.
TEST_F(PageMemory, TheDriversConversionSavesThePageWholeOrFailsIt) {
  void* engine = nullptr;
  if (TYRGetEngine(&engine, TYR_LANG_JAPANESE, 0, nullptr, nullptr) != 0) GTEST_SKIP() << "no engine here";
  std::vector<uint8_t> dib = zqtest::GreyDib(page_, kDpi);
  auto* header = reinterpret_cast<BITMAPINFOHEADER*>(dib.data());
  const std::string out = folder_.File("out.pdf");
  _TYRCONVINF info;
  COcrCtrl::FillConvInfo(&info);
  Sweep("TYRDoConvertCS", [&](const Seam& seam, long at) {
    Outcome o;
    int handle = -1;
    EXPECT_EQ(TYRInitConvert(&handle, platform::Utf8ToUtf16(out).c_str(), ZQCNV_FORMAT_PDF, nullptr), 0);
    EXPECT_EQ(TYRSetConvInfo(handle, &info), 0);
    EXPECT_EQ(TYRSetBmp(engine, header, nullptr), 0);
    _TYR_RECT area{0, 0, static_cast<int16_t>(page_.width), static_cast<int16_t>(page_.height)};
    seam.Arm(at);
    o.status = TYRDoConvertCS(handle, static_cast<TYR::TYREngine*>(engine), &area, 0, true, 0, header);
    o.Disarm(seam);
    TYRSetBmp(engine, nullptr, nullptr);
    const int closed = TYRTerminateConvert(handle, nullptr);
    if (o.status == 0) EXPECT_EQ(closed, 0);
    o.memoryReported = o.status == ZQCNV_ERR_MEMORY;
    if (o.status == 0) o.text = zqtest::RunTool({"pdftotext", "-raw", "-enc", "UTF-8", out, "-"}).output;
    ::unlink(out.c_str());
    return o;
  });
  TYRReleaseEngine(engine);
}

}  // namespace
