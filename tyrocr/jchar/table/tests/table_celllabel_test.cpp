// Cell labelling between the ruled lines of a cell.
#include <memory>
#include <vector>

#include "table_fixture.h"

namespace {

class CellLabelTest : public TableTest {
 protected:
  TblPage page{300, 120};
  TYR_TABLECTL* t = nullptr;
  std::unique_ptr<ITYRLabel> label;
  TYR_Cell cell{};
  void SetUp() override {
    TableTest::SetUp();
    engine->m_pImage = &page.im;
    engine->m_nStripLen = 30;  // pieces of 60
    t = BareTable(300, 120);
    label.reset(ITYRLabel::CreateLabeler(nullptr, &page.im));
  }
  // A cell from (x, y) of size w x h with its inner corners 1 inside.
  void Cell(int x, int y, int w, int h) {
    cell = TYR_Cell{};
    cell.x = static_cast<int16_t>(x);
    cell.y = static_cast<int16_t>(y);
    cell.width = static_cast<int16_t>(w);
    cell.height = static_cast<int16_t>(h);
    cell.ulx = cell.llx = static_cast<int16_t>(x + 1);
    cell.urx = cell.lrx = static_cast<int16_t>(x + w - 1);
    cell.uly = cell.ury = static_cast<int16_t>(y + 1);
    cell.lly = cell.lry = static_cast<int16_t>(y + h - 1);
  }
  std::vector<const _OUTBOX*> Label() {
    engine->LabelOneCell(&cell, label.get());
    std::vector<const _OUTBOX*> v;
    for (auto* b = reinterpret_cast<const _OUTBOX*>(cell.boxes); b != nullptr; b = b->next) v.push_back(b);
    return v;
  }
};

}  // namespace

TEST_F(CellLabelTest, CharacterStraddlingAPieceBorderIsOneBox) {
  // Pieces of a flat cell start 2 in (the inner corner 1 in, plus 1) and are
  // inner width / n + 1 wide, the inner width being the cell's less 5.
  struct Case {
    int width, pieces;
  } cases[] = {{60, 2}, {120, 3}};  // exactly 2 x L and 4 x L wide (L = 30)
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    page = TblPage(300, 120);
    engine->m_pImage = &page.im;
    label.reset(ITYRLabel::CreateLabeler(nullptr, &page.im));
    Cell(0, 0, c.width, 40);
    const int border = 2 + (c.width - 5) / c.pieces + 1;
    page.Fill(border - 6, 10, 14, 20);  // across the first piece border
    auto boxes = Label();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]->x0, border - 6);
    EXPECT_EQ(boxes[0]->x1, border + 7);
    EXPECT_EQ(boxes[0]->y0, 10);
    EXPECT_EQ(boxes[0]->y1, 29);
  }
}

TEST_F(CellLabelTest, TallCellFollowsStackedPieces) {
  Cell(0, 0, 40, 118);
  page.Fill(10, 55, 20, 14);  // across the first stacked border (row 62)
  auto boxes = Label();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0]->y0, 55);
  EXPECT_EQ(boxes[0]->y1, 68);
}

TEST_F(CellLabelTest, CornerFragmentGoesInkedCharacterStays) {
  Cell(0, 0, 50, 50);
  // An L of the frame at the upper-left corner: 6 x 6, lower-right quarter empty.
  page.Fill(2, 2, 6, 1);
  page.Fill(2, 2, 1, 6);
  auto boxes = Label();
  EXPECT_TRUE(boxes.empty());
  page.Fill(3, 3, 5, 5);  // the same box inked in its lower-right quarter
  boxes = Label();
  EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(CellLabelTest, ThinBoxAtTheLeftEdgeGoesInTheMiddleStays) {
  Cell(0, 0, 50, 50);
  page.Fill(2, 10, 3, 20);   // touches the left edge
  page.Fill(25, 10, 3, 20);  // in the middle
  auto boxes = Label();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0]->x0, 25);
}

TEST_F(CellLabelTest, SizeFilter) {
  struct Case {
    int w, h;
    bool kept;
  } cases[] = {{500, 20, true}, {500, 5, false}, {2, 1, false}, {3, 1, true}, {401, 401, false}, {400, 400, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    _OUTBOX b{0, 0, 0, 0, static_cast<int16_t>(c.w - 1), static_cast<int16_t>(c.h - 1), nullptr, nullptr};
    EXPECT_EQ(TYRTableEngine::RemoveLargeAndSmallBox(&b) != nullptr, c.kept);
  }
}

TEST_F(CellLabelTest, LongLoneLineTakesItsDotsShortOneNothing) {
  Cell(0, 0, 200, 60);
  for (int x = 10; x < 190; x += 8) page.Fill(x, 30, 3, 2);  // a dotted line
  page.Fill(50, 10, 10, 12);                                  // a character
  t->alone[0] = TYR_AloneLine{10, 30, 190, 30, 10, 30, 190, 30, 2, 2, {}};
  t->aloneCount = 1;
  auto boxes = Label();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0]->x0, 50);
  t->alone[0].x2 = t->alone[0].mx2 = 100;  // 90 long: removes nothing
  EXPECT_GT(Label().size(), 10u);
}
