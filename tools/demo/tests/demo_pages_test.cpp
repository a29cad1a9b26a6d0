// lumidesk-demo over every kind of page the suite reads: bi-level G4 TIFF
// and grey and colour JPEG, A4 at 200 and 300 dpi. Each run makes its
// missing output folder, stores the page as TIFF (a bi-level page as
// ordinary G4 TIFF, whatever its width; others as class F fax TIFF) and
// writes page.pdf through the conversion driver.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/global_memory.h"
#include "rendered_page.h"
#include "test_support.h"
#include "wjimage/cdib.h"

namespace {

// Dark strokes on white, like a few lines of print at the top of the page:
// the page's kind and size are what the runs check, and every line more is
// only more for the engine to read.
uint32_t Printed(int x, int y) {
  const bool ink = (y / 40) % 3 == 0 && (x / 12) % 4 != 3 && x > 150 && y > 150 && y < 600;
  return ink ? 0 : 0xFFFFFF;
}
uint32_t PrintedIndex(int x, int y) { return Printed(x, y) != 0 ? 255 : 0; }
uint32_t PrintedBit(int x, int y) { return Printed(x, y) != 0 ? 1 : 0; }

// Writes a page file through the image library: TIFF for a bi-level page,
// JPEG otherwise.
bool WritePage(const std::string& path, int bits, int dpi, uint32_t (*drawn)(int, int) = nullptr) {
  const int w = dpi * 2480 / 300, h = dpi * 3508 / 300;
  auto pixel = drawn != nullptr ? drawn : bits == 1 ? PrintedBit : bits == 8 ? PrintedIndex : Printed;
  std::vector<uint8_t> bytes = zqtest::MakeDib(w, h, bits, pixel);
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  auto* dib = static_cast<BITMAPINFOHEADER*>(GlobalLock(mem));
  std::memcpy(dib, bytes.data(), bytes.size());
  CDIB image;
  _RESOLUTION res{dpi, dpi, 2};
  bool ok = image.SetDIBObject(dib, res) != 0;
  GlobalUnlock(mem);
  GlobalFree(mem);
  std::string file = path;
  return ok && (bits == 1 ? image.StoreFile(file.data(), 1) : image.Save(file.data(), 5, 85, 0)) == 1;
}

// A page drawn with FreeType, as the pixel function of WritePage.
const zqtest::RenderedPage* g_drawn = nullptr;
uint32_t DrawnIndex(int x, int y) { return g_drawn->grey[size_t(y) * g_drawn->width + x]; }

TEST(DemoPages, EveryPageKindBecomesAPdfPageInAFolderMadeForIt) {
  zqtest::TestFolder dir;
  struct Case {
    int bits, dpi;
    const char* file;
  };
  for (const Case& c : {Case{1, 300, "bilevel300.tif"}, Case{1, 200, "bilevel200.tif"}, Case{8, 200, "grey200.jpg"},
                        Case{8, 300, "grey300.jpg"}, Case{24, 200, "colour200.jpg"}, Case{24, 300, "colour300.jpg"}}) {
    SCOPED_TRACE(c.file);
    const std::string page = dir.File(c.file);
    ASSERT_TRUE(WritePage(page, c.bits, c.dpi));
    const std::string out = dir.File(std::string("out/") + c.file);  // neither folder exists yet
    zqtest::ToolResult run = zqtest::RunTool({DEMO_PROGRAM, out, page});
    EXPECT_NE(run.output.find("pdf: wrote"), std::string::npos) << run.output;
    const std::string pdf = out + "/page.pdf";
    std::string report;
    EXPECT_TRUE(zqtest::QpdfCheck(pdf, &report)) << report;
    const zqtest::PdfInfo info = zqtest::GetPdfInfo(pdf);
    EXPECT_EQ(info.pages, 1);
    EXPECT_EQ(info.pageSize.substr(0, 3), "595") << info.pageSize;  // A4 at the page's resolution
    const std::string tiff = zqtest::RunTool({"tiffinfo", out + "/page.tif"}).output;
    if (c.bits == 1) {  // at its own width, also beyond the fax widths
      EXPECT_NE(tiff.find(c.dpi == 300 ? "Image Width: 2480" : "Image Width: 1653"), std::string::npos) << tiff;
      EXPECT_NE(tiff.find("CCITT Group 4"), std::string::npos) << tiff;
    } else {
      EXPECT_NE(tiff.find("CCITT Group 3"), std::string::npos) << tiff;  // class F fax TIFF as before
    }
  }
}

// A run that cannot convert leaves the page.pdf of the run before and
// says why with the driver's code (here the temporary folder, which the
// driver's work folders need, is a file).
TEST(DemoPages, AFailedRunKeepsThePreviousPdfAndPrintsTheCode) {
  zqtest::TestFolder dir;
  const std::string page = dir.File("grey.jpg");
  ASSERT_TRUE(WritePage(page, 8, 200));
  const std::string out = dir.File("out");
  zqtest::ToolResult first = zqtest::RunTool({DEMO_PROGRAM, out, page});
  ASSERT_NE(first.output.find("pdf: wrote"), std::string::npos) << first.output;
  const std::string before = zqtest::ReadFile(out + "/page.pdf");
  ASSERT_FALSE(before.empty());
  const std::string notAFolder = dir.File("tmp-file");
  zqtest::WriteFile(notAFolder, "x");
  zqtest::ToolResult second = zqtest::RunTool({"env", "TMPDIR=" + notAFolder, DEMO_PROGRAM, out, page});
  EXPECT_NE(second.status, 0);
  EXPECT_NE(second.output.find("failed with 0x40000000"), std::string::npos) << second.output;
  EXPECT_EQ(second.output.find("recognition not available"), std::string::npos) << second.output;
  EXPECT_EQ(zqtest::ReadFile(out + "/page.pdf"), before);
}

// Latin letters and digits on a Japanese page keep the width they were
// printed in (the scanner utility's settings), so a reader finds "Tokyo"
// and "2025" in the PDF.
TEST(DemoPages, LatinTextIsWrittenAsPrinted) {
  if (!zqtest::Exists(zqtest::kIpaGothic)) GTEST_SKIP() << "no IPA Gothic";
  zqtest::TestFolder dir;
  zqtest::RenderedPage drawn;
  ASSERT_TRUE(zqtest::RenderPage({"東京駅の時刻表 Tokyo 2025年", "大阪と京都 Osaka 1970年"}, false, zqtest::kIpaGothic,
                                 12, 300, 2480, 3508, &drawn));
  g_drawn = &drawn;
  const std::string page = dir.File("latin.jpg");
  ASSERT_TRUE(WritePage(page, 8, 300, DrawnIndex));
  const std::string out = dir.File("out");
  zqtest::ToolResult run = zqtest::RunTool({DEMO_PROGRAM, out, page});
  ASSERT_NE(run.output.find("pdf: wrote"), std::string::npos) << run.output;
  const std::string text = zqtest::RunTool({"pdftotext", "-enc", "UTF-8", out + "/page.pdf", "-"}).output;
  EXPECT_NE(text.find("2025"), std::string::npos) << text;
  EXPECT_NE(text.find("1970"), std::string::npos) << text;
  EXPECT_EQ(text.find("２"), std::string::npos) << text;  // no full-width digit
}

}  // namespace
