// Cell recognition through a stand-in segmenter that reads one record per
// box it is given.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "jchar/table/TYRCellRecog.h"
#include "table_fixture.h"
#include "velko/cand/tagITYRCandInf.h"
#include "velko/core/TYRException.h"
#include "velko/core/TYRThreadBlock.h"
#include "velko/debug/TYRDebug.h"

namespace {

// Checks TYRCellRecog on a small drawn page, with a segmenter that turns each box it receives into
// one candidate. Its counters show whether a call got as far as segmentation, and its fixed
// answers can be recognised in the results. The fixture provides the page, a current table and one
// cell; the tests own the returned lists and release them with FreeList.
class StandInSegmenter : public ITYRCellSegmenter {
 public:
  std::vector<TYR::ITYRRect> boxes;  // the boxes of the last start
  int starts = 0, lineRects = 0;
  bool started = false;
  void InitPartCharRecog(const TYR::tagTYR_IMAGE*, const TYR::ITYRRect*, bool, _OUTBOX* chain) override {
    ++starts;
    boxes.clear();
    for (; chain != nullptr; chain = chain->next) {
      TYR::ITYRRect r;
      // Box corners are inclusive while the rectangle's right and bottom are exclusive, hence the
      // + 1: pixels 20 to 39 become 20 to 40.
      r.Set2(chain->x0, chain->y0, chain->x1 + 1, chain->y1 + 1);
      boxes.push_back(r);
    }
    started = true;
  }
  int PartCharRecog(int* line) override {
    *line = started ? 0 : -1;
    started = false;
    return 0;
  }
  TYR::tagITYRCandInf* TermPartCharRecog(bool build, int) override {
    if (!build || boxes.empty()) return nullptr;
    TYR::tagITYRCandInf* first = nullptr;
    // link points at the slot to fill next, which keeps the candidates in box order without a
    // special case for the first.
    TYR::tagITYRCandInf** link = &first;
    for (const TYR::ITYRRect& r : boxes) {
      auto* c = new TYR::tagITYRCandInf(r);
      *link = c;
      link = &c->next;
    }
    return first;
  }
  int GetLineSlope() override { return 17; }
  // The tests draw around this limit of 14: a 10 x 12 mark is below it both ways, a 14 x 3 stroke
  // reaches it in width.
  int MinCharSize() override { return 14; }
  void SetCandLineRect(TYR::tagITYRCandInf*, bool, const TYR::ITYRRect*) override { ++lineRects; }
};

void FreeList(TYR::tagITYRCandInf* c) {
  while (c != nullptr) {
    // The successor is read before the delete, because the node is gone afterwards.
    TYR::tagITYRCandInf* n = c->next;
    delete c;
    c = n;
  }
}

class CellRecogTest : public TableTest {
 protected:
  TblPage page{200, 100};
  StandInSegmenter seg;
  std::unique_ptr<TYRCellRecog> recog;
  TYR_Cell cell{};
  void SetUp() override {
    TableTest::SetUp();
    recog = std::make_unique<TYRCellRecog>(nullptr, engine, &seg);
    engine->m_pImage = &page.im;
    // RecogCell needs a current table; without one it throws 770, as the last bad call below
    // shows.
    BareTable(200, 100);
    cell.width = 150;
    cell.height = 60;
    cell.ulx = cell.llx = 2;
    cell.urx = cell.lrx = 148;
    cell.uly = cell.ury = 2;
    cell.lly = cell.lry = 58;
    // 2 stands for a direction not yet decided; the first test expects recognition to replace it
    // with 0.
    cell.direction = 2;
  }
};

}  // namespace

TEST_F(CellRecogTest, ReadsTheCellsCharacters) {
  page.Fill(20, 20, 20, 20);
  page.Fill(50, 20, 20, 20);
  int slope = -1;
  TYR::tagITYRCandInf* list = recog->RecogCell(page.im, &cell, &slope);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(seg.boxes.size(), 2u);
  EXPECT_EQ(list->Left(), 20);
  EXPECT_EQ(slope, 17);
  // Two characters, but one line, so the line rectangle is set once.
  EXPECT_EQ(seg.lineRects, 1);
  EXPECT_EQ(cell.direction, 0);  // decided once
  EXPECT_EQ(cell.boxes, 0);
  FreeList(list);
}

TEST_F(CellRecogTest, EmptyCellSpeckAndBadCalls) {
  EXPECT_EQ(recog->RecogCell(page.im, &cell, nullptr), nullptr);  // empty cell
  EXPECT_EQ(seg.starts, 0);
  page.Fill(30, 30, 10, 12);  // below the minimum character size both ways
  EXPECT_EQ(recog->RecogCell(page.im, &cell, nullptr), nullptr);
  EXPECT_EQ(seg.starts, 0);
  // The boxes made for the call must be gone from the cell even when nothing was read.
  EXPECT_EQ(cell.boxes, 0);
  page.Fill(60, 30, 14, 3);  // a 14 x 3 stroke is read
  TYR::tagITYRCandInf* list = recog->RecogCell(page.im, &cell, nullptr);
  EXPECT_NE(list, nullptr);
  FreeList(list);

  struct Case {
    const char* name;
    std::function<void()> call;
    int code;
  } cases[] = {
      {"null cell", [&] { recog->RecogCell(page.im, nullptr, nullptr); }, 2},
      {"null boxes", [&] { recog->RecogInCell(nullptr, nullptr, true, nullptr); }, 2},
      {"no current table",
       [&] {
         // This case stays last, since it clears the table that the fixture set up.
         engine->ClearTblInf();
         recog->RecogCell(page.im, &cell, nullptr);
       },
       770},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.call();
      ADD_FAILURE() << "no exception";
    } catch (const TYRException& e) {
      EXPECT_EQ(e.No(), c.code);
    }
  }
}

namespace {
// A logger that records the debug images it is asked to save.
class ImageLog : public TYRDebug {
 public:
  mutable std::vector<std::pair<std::string, TYR::ITYRRect>> saved;
  void Save(IMem*, const char* path, const TYR::tagTYR_IMAGE* image) const override {
    TYR::ITYRRect r;
    // Only the image size is kept, as a rectangle at the origin, so the test can compare width and
    // height but not position.
    r.Set(0, 0, image->width, image->height);
    saved.emplace_back(path, r);
  }
};
}  // namespace

TEST_F(CellRecogTest, CellImageSavedAtLevelFourWithImagesOn) {
  page.Fill(20, 20, 20, 20);
  page.Fill(50, 25, 20, 20);
  ImageLog log;
  // The logger pointer is shared and log lives only in this test, so the old pointer must be put
  // back before the test returns.
  ITYRDebug* const own = TYRThreadBlock::m_pLogger;
  TYRThreadBlock::m_pLogger = &log;
  // 0x23 has the image bit with level 3, 0x04 has level 4 without the bit, and 0x24 has both.
  for (int word : {0x23, 0x04, 0x24}) {
    log.SetLevel(word);
    FreeList(recog->RecogCell(page.im, &cell, nullptr));
  }
  TYRThreadBlock::m_pLogger = own;
  ASSERT_EQ(log.saved.size(), 1u);  // only at level 4 with bit 0x20
  EXPECT_NE(log.saved[0].first.find("CelChr"), std::string::npos) << log.saved[0].first;
  // The two squares cover columns 20 to 69 and rows 20 to 44, which makes 50 x 25.
  EXPECT_EQ(log.saved[0].second.Width(), 50);  // the characters' bounding box
  EXPECT_EQ(log.saved[0].second.Height(), 25);
}
