// PDF pages through the OCR control: the regions handed to the conversion,
// their recognition and release, and the failures that end the document.
#include <filesystem>

#include "fake_ocr.h"

namespace {

// A table of one row of two cells (and a segment without a cell).
struct TwoCellTable {
  TwoCellTable() {
    top.count = 3;
    top.seg[0] = &seg[0];
    top.seg[1] = &seg[1];
    top.seg[2] = &seg[2];
    seg[0].cell = &cells[0];
    seg[1].cell = &cells[1];
    rows.count = 1;
    rows.line[0] = &top;
    table.hLines = &rows;
  }
  TYR_Cell cells[2] = {};
  TYR_line seg[3] = {};
  _TYR_lineTable top = {};
  _TYR_lineList rows = {};
  TYR_TABLECTL table = {};
};

// A page's layout: a horizontal text region, then a table of two cells.
struct TextThenTable {
  TextThenTable() {
    regions[0] = _TYR_FlatRegn{.rect = &rect, .kind = 0, .next = &regions[1]};
    regions[1] = _TYR_FlatRegn{.rect = &rect, .kind = 3};
  }
  _TYR_RECT rect{0, 0, 8, 8};
  _TYR_FlatRegn regions[2] = {};
  TwoCellTable table;
};

class OcrPdfTest : public OcrTest {
 protected:
  void Open() { ASSERT_EQ(COcrCtrl::InitSavePDF(&context_, folder_ + "/temp0.pdf", 80), 0); }
};

TEST_F(OcrPdfTest, PageWithoutRegionsIsOnePicture) {
  // Without extraction, with a soft layout answer, with an empty list.
  struct Case {
    int extract, layoutRc;
  } cases[] = {{0, 0}, {1, 0x100}, {1, 0}};
  for (const Case& c : cases) {
    fake_ = FakeOcr{};
    fake_.layoutRc = c.layoutRc;
    Open();
    QD_IM_IMAGE* page = Page(40, 30, 24, 300, 200);
    ASSERT_EQ(COcrCtrl::SavePDF(&context_, page, c.extract, 0, 4), 0);
    ASSERT_EQ(fake_.execRegions.size(), 1u);
    EXPECT_EQ(fake_.execRegions[0].kind, 2);
    EXPECT_EQ(fake_.execRegions[0].data, nullptr);
    EXPECT_EQ(fake_.execRegions[0].engineList, nullptr);
    const _TYR_RECT& r = fake_.execRects[0];
    EXPECT_EQ((std::vector<int>{r.x, r.y, r.width, r.height}), (std::vector<int>{0, 0, 40, 30}));
    // The page went over as a packed bitmap with its resolution.
    EXPECT_EQ(fake_.execHeader.biWidth, 40);
    EXPECT_EQ(fake_.execHeader.biHeight, 30);
    EXPECT_EQ(fake_.execHeader.biBitCount, 24);
    EXPECT_EQ(fake_.execHeader.biXPelsPerMeter, 11811);
    EXPECT_EQ(fake_.execHeader.biYPelsPerMeter, 7874);
    EXPECT_EQ(fake_.execPage, 4);
    EXPECT_EQ(fake_.freeRegionCalls, 0);
    EXPECT_EQ(page->data, nullptr);  // unmapped again
    COcrCtrl::TerminateSavePDF(&context_);
  }
}

TEST_F(OcrPdfTest, TextAndTableRegionsAreRecognisedAndReleased) {
  _TYR_RECT rects[5] = {{1, 1, 5, 5}, {2, 2, 5, 5}, {3, 3, 5, 5}, {4, 4, 5, 5}, {5, 5, 5, 5}};
  _TYR_FlatRegn regions[5] = {};
  const int16_t kinds[5] = {0, 1, 3, 2, 0x80};
  for (int i = 0; i < 5; ++i) {
    regions[i].rect = &rects[i];
    regions[i].kind = kinds[i];
    regions[i].next = i < 4 ? &regions[i + 1] : nullptr;
  }
  TwoCellTable table;
  fake_.layout = regions;
  fake_.table = &table.table;
  Open();
  ASSERT_EQ(COcrCtrl::SavePDF(&context_, Page(64, 64, 1), 1, 0, 0), 0);
  // Horizontal and vertical text, then the table; other kinds get nothing.
  EXPECT_EQ(fake_.procCharFlags, (std::vector<int>{1, 0}));
  ASSERT_EQ(fake_.execRegions.size(), 5u);
  EXPECT_NE(fake_.execRegions[0].data, nullptr);
  EXPECT_NE(fake_.execRegions[1].data, nullptr);
  EXPECT_EQ(fake_.execRegions[2].data, &table.table);
  EXPECT_EQ(fake_.execRegions[3].data, nullptr);
  EXPECT_EQ(fake_.execRegions[4].data, nullptr);
  // Everything went back: two text lists, two cell lists, the table and
  // the list.
  EXPECT_EQ(fake_.freedCands.size(), 4u);
  EXPECT_EQ(fake_.freeTableCalls, 1);
  EXPECT_EQ(fake_.freeRegionCalls, 1);
  EXPECT_EQ(table.cells[0].candidates, nullptr);
  for (const _TYR_FlatRegn& r : regions) EXPECT_EQ(r.data, nullptr);
}

TEST_F(OcrPdfTest, FailedRecognitionInsideARegionKeepsThePage) {
  TextThenTable page;
  fake_.layout = page.regions;
  fake_.table = &page.table.table;
  fake_.procCharRc = 0x205;
  fake_.cellRc = 0x205;  // the first cell fails: the second is not tried
  Open();
  ASSERT_EQ(COcrCtrl::SavePDF(&context_, Page(16, 16, 8), 1, 0, 0), 0);
  ASSERT_EQ(fake_.execRegions.size(), 2u);
  EXPECT_EQ(fake_.execRegions[0].data, nullptr);
  EXPECT_EQ(fake_.execRegions[1].data, &page.table.table);
  EXPECT_EQ(fake_.freeTableCalls, 1);
  EXPECT_EQ(COcrCtrl::ConvertUsers(), 1);
}

// Memory that ran short in a region's recognition fails the page as
// memory: nothing goes to the document (a page without that region's text
// would), and what the earlier regions were given goes back.
TEST_F(OcrPdfTest, ARegionOutOfMemoryFailsThePage) {
  struct Case {
    const char* name;
    int FakeOcr::*rc;
    bool withTable;
    size_t listsFreed;  // the text region's, when it was read
    int tablesFreed;
  } cases[] = {
      {"text", &FakeOcr::procCharRc, true, 0, 0},
      {"table structure", &FakeOcr::tableRc, false, 1, 0},
      {"first cell", &FakeOcr::cellRc, true, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake_ = FakeOcr{};
    reports_.codes.clear();
    TextThenTable page;
    fake_.layout = page.regions;
    fake_.table = c.withTable ? &page.table.table : nullptr;
    Open();
    fake_.*c.rc = 1;
    EXPECT_EQ(COcrCtrl::SavePDF(&context_, Page(16, 16, 8), 1, 0, 0), OCR_STS_LAYOUT);
    EXPECT_EQ(fake_.execCalls, 0);
    ASSERT_FALSE(reports_.codes.empty());
    EXPECT_EQ(reports_.codes.back(), static_cast<uint32_t>(QDIM_STS_MEMORY_ERR));
    EXPECT_EQ(COcrCtrl::ConvertUsers(), 0);
    EXPECT_EQ(COcrCtrl::EngineUsers(), 0);
    EXPECT_EQ(fake_.freedCands.size(), c.listsFreed);
    EXPECT_EQ(fake_.freeTableCalls, c.tablesFreed);
    EXPECT_EQ(fake_.freeRegionCalls, 1);
    for (const _TYR_FlatRegn& r : page.regions) EXPECT_EQ(r.data, nullptr);
  }
}

// A failed page ends the document and the engine. Memory that ran short
// (the answer 1 of the engine or the driver, or an allocation failure one
// of them let out) is reported as memory.
TEST_F(OcrPdfTest, FailedPageClosesDocumentAndEngine) {
  struct Case {
    int FakeOcr::*rc;
    int value;
    int32_t status;
    int32_t reported;  // 0: none
  } cases[] = {
      {&FakeOcr::setBmpRc, 3, OCR_STS_SETBMP_PDF, 0},
      {&FakeOcr::layoutRc, 1, OCR_STS_LAYOUT, QDIM_STS_MEMORY_ERR},
      {&FakeOcr::layoutRc, 2, OCR_STS_LAYOUT, OCR_STS_LAYOUT},
      {&FakeOcr::layoutRc, 5, OCR_STS_LAYOUT, OCR_STS_LAYOUT},
      {&FakeOcr::layoutRc, 6, OCR_STS_LAYOUT, OCR_STS_LAYOUT},
      {&FakeOcr::execRc, 0x1001005, OCR_STS_EXEC_CONVERT, OCR_STS_EXEC_CONVERT},
      {&FakeOcr::execRc, 1, OCR_STS_EXEC_CONVERT, QDIM_STS_MEMORY_ERR},
      {&FakeOcr::execThrows, 1, OCR_STS_EXEC_CONVERT, QDIM_STS_MEMORY_ERR},
  };
  for (const Case& c : cases) {
    fake_ = FakeOcr{};
    reports_.codes.clear();
    Open();
    fake_.*c.rc = c.value;
    EXPECT_EQ(COcrCtrl::SavePDF(&context_, Page(16, 16, 8), 1, 0, 0), c.status);
    EXPECT_EQ(COcrCtrl::ConvertUsers(), 0);
    EXPECT_EQ(COcrCtrl::EngineUsers(), 0);
    EXPECT_EQ(fake_.terminateCalls, 1);
    EXPECT_EQ(fake_.releaseCalls, 1);
    EXPECT_EQ(reports_.codes.empty(), c.reported == 0);
    if (c.reported != 0) EXPECT_EQ(reports_.codes.back(), static_cast<uint32_t>(c.reported));
  }
}

TEST_F(OcrPdfTest, PageLoopSteps) {
  const std::string single = folder_ + "/temp1.pdf";
  // One document per page: opened and closed around the page.
  EXPECT_EQ(SaveSinglePagePdf(&context_, Page(16, 16, 8), single, 0, 0, 80), 0);
  EXPECT_EQ(fake_.initConvertCalls, 1);
  EXPECT_EQ(fake_.terminateCalls, 1);
  // Without a page the document is closed and its file removed.
  std::ofstream(single) << "partial";
  EXPECT_EQ(SaveSinglePagePdf(&context_, nullptr, single, 0, 0, 80), OCR_STS_ROTATE_FAILED);
  EXPECT_FALSE(std::filesystem::exists(single));

  // One document per run: opened by the first page, kept open.
  fake_ = FakeOcr{};
  const std::string run = folder_ + "/temp2.pdf";
  EXPECT_EQ(AddPdfPage(&context_, Page(16, 16, 8), run, 0, 0, 0, 80), 0);
  EXPECT_EQ(AddPdfPage(&context_, Page(16, 16, 8), run, 0, 0, 1, 80), 0);
  EXPECT_EQ(fake_.initConvertCalls, 1);
  EXPECT_EQ(fake_.execCalls, 2);
  EXPECT_EQ(fake_.execPage, 1);
  EXPECT_EQ(COcrCtrl::ConvertUsers(), 1);
  std::ofstream(run) << "partial";
  EXPECT_EQ(AddPdfPage(&context_, nullptr, run, 0, 0, 2, 80), -1);
  EXPECT_EQ(fake_.terminateCalls, 1);
  EXPECT_FALSE(std::filesystem::exists(run));
}

}  // namespace
