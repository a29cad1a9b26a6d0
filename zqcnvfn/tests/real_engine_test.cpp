// The driver against the real engine: the candidate conversions, the font
// estimate and the frees of a flat text region go through the engine
// library, and so do the masks of high-compression PDF pages. The
// engine-driven conversion of an engine without a page is checked for a
// clean failure (rendered pages: real_engine_pages_test.cpp).
#include <cstring>

#include "engine/TYRFlat.h"
#include "engine/TYRFlatRecords.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "writer_names.h"
#include "driver_fixture.h"
#include "pdf_fixture.h"

namespace {

class RealEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zqcnv::SetWriterNames({"libzqtxt_fixture.so", "libzqcsv_fixture_partial.so"});
    folder_ = platform::CreateUniqueFolder(platform::GetPrivateTempFolder(), "zqcnvfn-real-");
    ASSERT_EQ(TYRGetEngine(&engine_, TYR_LANG_JAPANESE, 0, nullptr, nullptr), 0);
  }
  void TearDown() override {
    if (engine_ != nullptr) TYRReleaseEngine(engine_);
    zqcnv::SetWriterNames({"libzqtxt.so", "libzqcsv.so"});
    platform::DeleteTree(folder_);
  }
  std::string folder_;
  void* engine_ = nullptr;
};

TEST_F(RealEngineTest, FlatTextRegionGoesThroughTheEngineConversions) {
  const std::u16string text = u"日本語ＡＢ";
  _TYR_CandInfW* chain = TYRCreateCandInfN(engine_, int(text.size()));
  ASSERT_NE(chain, nullptr);
  int i = 0;
  for (_TYR_CandInfW* r = chain; r != nullptr; r = r->next, ++i) {
    r->cand[0].code = text[i];
    r->x = int16_t(10 + 20 * i);
    r->y = 10;
    r->width = r->height = 18;
    r->flags = TYR_CANDFLAG_FULLWIDTH;
  }
  _TYR_RECT rect{10, 10, 100, 18};
  _TYR_FlatRegn region{.rect = &rect, .kind = 0, .data = chain};

  const std::string out = folder_ + "/out.txt";
  int handle = -1;
  ASSERT_EQ(TYRInitConvert(&handle, platform::Utf8ToUtf16(out).c_str(), ZQCNV_FORMAT_TEXT, nullptr), 0);
  _TYRCONVINF info{};
  info.charSettings[3] = ZQCNV_WIDTH_HALF;  // Latin letters to half-width
  ASSERT_EQ(TYRSetConvInfo(handle, &info), 0);
  BITMAPINFOHEADER page{};
  page.biSize = sizeof page;
  page.biWidth = 200;
  page.biHeight = 40;
  page.biBitCount = 1;
  EXPECT_EQ(TYRExecConvert(handle, engine_, &page, &region, 0), 0);

  // The engine holds no page: its layout analysis cannot run and the page
  // fails with the engine's code, leaving the job usable.
  _TYR_RECT area{0, 0, 200, 40};
  const int r = TYRDoConvertCS(handle, static_cast<TYR::TYREngine*>(engine_), &area, 1, true, 0, &page);
  EXPECT_NE(r, 0);
  EXPECT_EQ(TYRTerminateConvert(handle, nullptr), 0);
  TYRFreeCand(engine_, chain);

  std::string written;
  ASSERT_TRUE(platform::ReadWholeFile(out, &written));
  EXPECT_NE(written.find("\n日本語AB\n"), std::string::npos) << written;
}

// High compression with the engine's own pre-processing: its masks reach
// the PDF writer and go back to the engine's memory, for a colour page
// through its region list and for a bi-level page as its one image.
uint32_t InkBars(int x, int y) { return (y >= 60 && y < 100 && x >= 60 && x < 440 && (x / 10) % 3 != 2) ? 0 : 0xFFFFFF; }
uint32_t InkBarsBit(int x, int y) { return InkBars(x, y) != 0 ? 1 : 0; }

TEST_F(RealEngineTest, HighCompressionPagesGoThroughTheEnginesPreProcessing) {
  const std::u16string text = u"文書";
  _TYR_CandInfW* chain = TYRCreateCandInfN(engine_, int(text.size()));
  ASSERT_NE(chain, nullptr);
  int i = 0;
  for (_TYR_CandInfW* r = chain; r != nullptr; r = r->next, ++i) {
    r->cand[0].code = text[i];
    r->x = int16_t(60 + 40 * i);
    r->y = 60;
    r->width = r->height = 40;
  }
  _TYR_RECT rect{50, 50, 400, 60};
  _TYR_FlatRegn region{.rect = &rect, .kind = 0, .data = chain};

  const std::string out = folder_ + "/hc.pdf";
  int handle = -1;
  ASSERT_EQ(TYRInitConvert(&handle, platform::Utf8ToUtf16(out).c_str(), ZQCNV_FORMAT_PDF_HIGHCOMP, nullptr), 0);
  for (int bits : {24, 1}) {
    std::vector<uint8_t> bytes = zqtest::MakeDib(500, 200, bits, bits == 1 ? InkBarsBit : InkBars);
    reinterpret_cast<BITMAPINFOHEADER*>(bytes.data())->biXPelsPerMeter = 7874;
    reinterpret_cast<BITMAPINFOHEADER*>(bytes.data())->biYPelsPerMeter = 7874;
    GlobalDib page(bytes);
    EXPECT_EQ(TYRExecConvert(handle, engine_, page.get(), &region, bits == 24 ? 0 : 1), 0) << bits;
  }
  ASSERT_EQ(TYRTerminateConvert(handle, nullptr), 0);
  TYRFreeCand(engine_, chain);

  std::string report;
  EXPECT_TRUE(zqtest::QpdfCheck(out, &report)) << report;
  const std::string list = zqtest::RunTool({"pdfimages", "-list", out}).output;
  EXPECT_NE(list.find("ccitt"), std::string::npos) << list;
  EXPECT_NE(list.find(" 250   100  rgb"), std::string::npos) << list;  // the halved background
}

}  // namespace
