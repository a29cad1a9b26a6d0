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
#include "test_support.h"
#include "wjimage/cdib.h"

namespace {

uint32_t Printed(int x, int y) {  // dark strokes on white, like lines of print
  const bool ink = (y / 40) % 3 == 0 && (x / 12) % 4 != 3 && x > 150 && y > 150;
  return ink ? 0 : 0xFFFFFF;
}
uint32_t PrintedIndex(int x, int y) { return Printed(x, y) != 0 ? 255 : 0; }
uint32_t PrintedBit(int x, int y) { return Printed(x, y) != 0 ? 1 : 0; }

// Writes a page file through the image library: TIFF for a bi-level page,
// JPEG otherwise.
bool WritePage(const std::string& path, int bits, int dpi) {
  const int w = dpi * 2480 / 300, h = dpi * 3508 / 300;
  auto pixel = bits == 1 ? PrintedBit : bits == 8 ? PrintedIndex : Printed;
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

}  // namespace
