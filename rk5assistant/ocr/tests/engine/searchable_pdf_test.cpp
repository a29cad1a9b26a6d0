// The OCR control with the real engine and conversion driver of the build:
// three Japanese pages (upright, upside down, turned a quarter) become one
// searchable PDF whose pages are upright and whose text layer reads as the
// pages; vertical columns and a ruled table keep their reading order. The
// pages are drawn here with FreeType; their text is the tests' own and is
// used for nothing else.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "build_engine.h"
#include "device/error_log.h"
#include "ocr/ocr_ctrl.h"
#include "platform/codepage.h"
#include "rendered_page.h"
#include "rendered_pages.h"
#include "scan/rk5_scan_context.h"
#include "test_support.h"

namespace {
using ocrtest::MakePage;
using ocrtest::UseBuildEngine;

const std::vector<std::string> kPages[3] = {
    {"本日の会議は午後三時から始まります。", "資料は事前に配布しておりますので、", "各自ご確認の上ご出席ください。"},
    {"東京都千代田区の事務所に移転しました。", "新しい電話番号は変わりません。", "今後ともよろしくお願い申し上げます。"},
    {"請求書の金額をご確認いただき、", "月末までにお振り込みください。", "ご不明な点はお問い合わせください。"},
};

TEST(SearchablePdfTest, ThreeTurnedPagesBecomeOneUprightSearchablePdf) {
  if (access(zqtest::kIpaGothic, R_OK) != 0) GTEST_SKIP() << "no IPA Gothic face";
  std::string reason;
  if (!UseBuildEngine(&reason)) GTEST_SKIP() << reason;

  zqtest::TestFolder folder;
  RK5_SCAN_CONTEXT context;
  context.logModule = ErrorLog_ModuleForPath(folder.File("Rk5Assistant"));
  const std::string pdf = folder.File("temp0.pdf");
  const int dpi = 300;
  const int turns[3] = {0, 2, 1};
  std::vector<QD_IM_IMAGE*> pages;
  for (int p = 0; p < 3; ++p) {
    zqtest::RenderedPage r;
    ASSERT_TRUE(zqtest::RenderPage(kPages[p], false, zqtest::kIpaGothic, 12, dpi, 1800, 900, &r));
    pages.push_back(MakePage(r, turns[p], dpi));
  }
  int32_t rc = 0;
  for (int p = 0; p < 3 && rc == 0; ++p) rc = AddPdfPage(&context, pages[p], pdf, 1, 1, p, 80);
  EXPECT_EQ(rc, 0) << zqtest::ReadFile(folder.File("Rk5Assistant.log"));
  if (rc == 0) EXPECT_EQ(COcrCtrl::TerminateSavePDF(&context), 0);
  COcrCtrl::Terminate(&context);
  for (QD_IM_IMAGE* page : pages) QdIm_DeleteImage(page);
  SetOcrLibrary(nullptr);
  ASSERT_EQ(rc, 0);

  // Three pages, each upright (wider than high, as drawn).
  const zqtest::ToolResult info = zqtest::RunTool({"pdfinfo", "-f", "1", "-l", "3", pdf});
  std::regex size(R"(Page +([0-9]) size: +([0-9.]+) x ([0-9.]+) pts)");
  int pageCount = 0;
  for (std::sregex_iterator it(info.output.begin(), info.output.end(), size), end; it != end; ++it, ++pageCount)
    EXPECT_GT(std::stod((*it)[2]), std::stod((*it)[3])) << "page " << (*it)[1];
  EXPECT_EQ(pageCount, 3) << info.output;
  // The text layer of each page reads exactly as the page.
  for (int p = 0; p < 3; ++p) {
    const std::string n = std::to_string(p + 1);
    const zqtest::ToolResult text = zqtest::RunTool({"pdftotext", "-enc", "UTF-8", "-f", n, "-l", n, pdf, "-"});
    std::string want;
    for (const std::string& line : kPages[p]) want += line;
    const std::u32string a = zqtest::Letters(want), b = zqtest::Letters(text.output);
    const double cer = static_cast<double>(zqtest::Distance(a, b)) / static_cast<double>(a.size());
    EXPECT_EQ(zqtest::Distance(a, b), 0u) << "page " << n << " (CER " << cer << "): " << text.output;
  }
}

// The layout's regions reach recognition and the driver with their kinds:
// a page of vertical columns reads top to bottom, right to left, and a
// ruled table keeps its cells row by row (the text layer's own order,
// pdftotext -raw). Read as horizontal text, the columns come out row-wise
// across the page.
TEST(SearchablePdfTest, VerticalColumnsAndTableCellsKeepTheirOrder) {
  if (access(zqtest::kIpaMincho, R_OK) != 0) GTEST_SKIP() << "no IPA Mincho face";
  std::string reason;
  if (!UseBuildEngine(&reason)) GTEST_SKIP() << reason;
  struct Case {
    const char* name;
    const zqtest::PageText& text;
  };
  const Case cases[] = {{"vertical", zqtest::VerticalPage()}, {"table", zqtest::TablePage()}};
  const int dpi = 300;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zqtest::TestFolder folder;
    RK5_SCAN_CONTEXT context;
    context.logModule = ErrorLog_ModuleForPath(folder.File("Rk5Assistant"));
    const std::string pdf = folder.File("temp0.pdf");
    zqtest::RenderedPage r;
    ASSERT_TRUE(zqtest::DrawPage(c.text, zqtest::kIpaMincho, 12, dpi, 1800, 1400, &r));
    QD_IM_IMAGE* page = MakePage(r, 0, dpi);
    const int32_t rc = SaveSinglePagePdf(&context, page, pdf, 1, 0, 80);
    COcrCtrl::Terminate(&context);
    QdIm_DeleteImage(page);
    ASSERT_EQ(rc, 0) << zqtest::ReadFile(folder.File("Rk5Assistant.log"));
    const std::string raw = zqtest::RunTool({"pdftotext", "-raw", "-enc", "UTF-8", pdf, "-"}).output;
    const double cer = zqtest::CharacterErrorRate(c.text, raw);
    std::printf("%s page, IPA Mincho 12 pt %d dpi, through the OCR control: CER %.2f %%\n%s\n", c.name, dpi,
                100 * cer, raw.c_str());
    // Read in order, each page errs on at most one character in fifty (its
    // full stops in their vertical forms included); read as rows, the
    // columns would err on nearly every character.
    EXPECT_LE(cer, 0.02) << raw;
  }
  SetOcrLibrary(nullptr);
}

// A sheet without text whose picture reaches every edge, scanned turned by
// a degree or more: long rules the engine measures the skew by, and specks
// along the four edges that its layout takes for text. The engine lays the
// page out and reads it straightened, and the boxes of what lies at the
// edges come back onto the page: the sheet is saved as a PDF page.
TEST(SearchablePdfTest, ASkewedSheetWithInkToItsEdgesIsSaved) {
  std::string reason;
  if (!UseBuildEngine(&reason)) GTEST_SKIP() << reason;
  constexpr int kW = 1800, kH = 1400;
  zqtest::RenderedPage r;
  r.width = kW, r.height = kH;
  r.grey.assign(static_cast<size_t>(kW) * kH, 255);
  // Ink of the sheet as drawn (u, v), turned by 1.2 degrees about the centre.
  const double a = 1.2 * M_PI / 180, c = std::cos(a), s = std::sin(a);
  auto ink = [&](int x, int y, auto inside) {
    const double u = (x - kW / 2) * c - (y - kH / 2) * s + kW / 2, v = (x - kW / 2) * s + (y - kH / 2) * c + kH / 2;
    if (inside(u, v)) r.grey[static_cast<size_t>(y) * kW + x] = 0;
  };
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      ink(x, y, [](double u, double v) { return u >= 150 && u < 1650 && v >= 200 && v < 1300 && std::fmod(v, 150) < 5; });
  unsigned seed = 3;
  auto next = [&](int n) { return seed = seed * 1103515245u + 12345u, static_cast<int>((seed >> 8) % n); };
  for (int i = 0; i < 400; ++i) {
    const int side = next(4), w = 6 + next(24), h = 6 + next(24), along = next(side < 2 ? kW : kH), in = next(40);
    const int x0 = side == 2 ? in : side == 3 ? kW - in - w : along, y0 = side == 0 ? in : side == 1 ? kH - in - h : along;
    for (int y = std::max(0, y0 - 40); y < std::min(kH, y0 + h + 40); ++y)
      for (int x = std::max(0, x0 - 40); x < std::min(kW, x0 + w + 40); ++x)
        ink(x, y, [&](double u, double v) {
          const double du = (u - x0 - w / 2.0) / (w / 2.0), dv = (v - y0 - h / 2.0) / (h / 2.0);
          return du * du + dv * dv <= 1;
        });
  }
  zqtest::TestFolder folder;
  RK5_SCAN_CONTEXT context;
  context.logModule = ErrorLog_ModuleForPath(folder.File("Rk5Assistant"));
  const std::string pdf = folder.File("temp0.pdf");
  QD_IM_IMAGE* page = MakePage(r, 0, 300);
  const int32_t rc = SaveSinglePagePdf(&context, page, pdf, 1, 0, 80);
  COcrCtrl::Terminate(&context);
  QdIm_DeleteImage(page);
  SetOcrLibrary(nullptr);
  EXPECT_EQ(rc, 0) << zqtest::ReadFile(folder.File("Rk5Assistant.log"));
  EXPECT_EQ(zqtest::GetPdfInfo(pdf).pages, 1);
}

// What the driver makes of the pages while the engine's page functions
// are not all served: the real driver and the real engine's life cycle,
// the page steps answered here (the image taken, no orientation found) and
// no text extraction, so each page goes as one picture region.
TEST(SearchablePdfTest, DriverWritesEachPageAsPictureWithoutExtraction) {
  const std::string lib = std::string(std::getenv("TYR_BINARY_DIR")) + "/lib";
  std::string missing;
  static OcrLibrary mixed = LoadOcrLibrary(lib, &missing);
  if (missing.find("cannot be loaded") != std::string::npos) GTEST_SKIP() << missing;
  void* probe = nullptr;
  const int made = mixed.GetEngine(&probe, TYR_LANG_JAPANESE, 0, nullptr, nullptr);
  if (probe != nullptr) mixed.ReleaseEngine(probe);
  if (made != 0) GTEST_SKIP() << "the engine cannot be created here: code " << std::hex << made;
  mixed.SetBmp = [](void* engine, const BITMAPINFOHEADER*, const unsigned char*) { return engine != nullptr ? 0 : 2; };
  mixed.RotateAuto = [](void*, int*, int) { return 256; };
  SetOcrLibrary(&mixed);

  zqtest::TestFolder folder;
  RK5_SCAN_CONTEXT context;
  context.logModule = ErrorLog_ModuleForPath(folder.File("Rk5Assistant"));
  const std::string pdf = folder.File("temp0.pdf");
  int32_t rc = 0;
  for (int p = 0; p < 3 && rc == 0; ++p) {
    zqtest::RenderedPage r;
    ASSERT_TRUE(zqtest::RenderPage(kPages[p], false, zqtest::kIpaGothic, 12, 200, 1200, 600, &r));
    QD_IM_IMAGE* page = MakePage(r, 0, 200);
    rc = AddPdfPage(&context, page, pdf, 0, 1, p, 80);
    QdIm_DeleteImage(page);
  }
  EXPECT_EQ(rc, 0) << zqtest::ReadFile(folder.File("Rk5Assistant.log"));
  EXPECT_EQ(COcrCtrl::TerminateSavePDF(&context), 0);
  EXPECT_EQ(COcrCtrl::Terminate(&context), 0);
  SetOcrLibrary(nullptr);
  const zqtest::PdfInfo info = zqtest::GetPdfInfo(pdf);
  EXPECT_EQ(info.pages, 3);
  EXPECT_EQ(info.pageSize.rfind("432 x 216", 0), 0u) << info.pageSize;  // 6 x 3 inches
}

}  // namespace
