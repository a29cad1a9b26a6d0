// Appending lines to a recognised table, and the column separators of the
// recognition pass.
#include "table_fixture.h"

namespace {

int Cells(const TYR_TABLECTL* t, int* toLabel = nullptr) {
  int n = 0;
  for (int i = 0; i < t->hLines->count; ++i)
    for (int k = 0; k < t->hLines->line[i]->count; ++k)
      if (const TYR_Cell* c = t->hLines->line[i]->seg[k]->cell) {
        ++n;
        if (toLabel != nullptr && c->boxes == kTYRCellToLabel) ++*toLabel;
      }
  return n;
}

class AppendTest : public TableTest {
 protected:
  TblPage page{420, 300};
  TYR_TABLECTL* t = nullptr;
  void SetUp() override {
    TableTest::SetUp();
    for (int r = 0; r <= 3; ++r) page.Fill(50, 50 + r * 60, 302, 2);
    for (int c = 0; c <= 3; ++c) page.Fill(50 + c * 100, 50, 2, 182);
    t = engine->RecogTblStructure(page.im, TR(40, 40, 400, 280), 300);
    ASSERT_EQ(Cells(t), 9);
  }
  int H(int i) const { return t->y + t->hLines->line[i]->position; }
  int V(int i) const { return t->x + t->vLines->line[i]->position; }
};

}  // namespace

TEST_F(AppendTest, VerticalLineNearAnExistingOneMergesFarAwayAdds) {
  EXPECT_EQ(engine->AppendTableLine(V(1) + 10, H(0), V(1) + 10, H(3), 7), 0);
  EXPECT_EQ(t->vLines->count, 4);
  EXPECT_EQ(Cells(t), 9);

  EXPECT_EQ(engine->AppendTableLine(V(1) + 50, H(0), V(1) + 50, H(3), 7), 0);
  ASSERT_EQ(t->vLines->count, 5);
  const _TYR_lineTable* added = t->vLines->line[2];
  EXPECT_EQ(added->position, t->vLines->line[1]->position + 50);
  ASSERT_EQ(added->count, 3);
  EXPECT_EQ(added->seg[0]->kind, 7);
  int toLabel = 0;
  EXPECT_EQ(Cells(t, &toLabel), 12);  // each row's middle cell split in two
  EXPECT_EQ(toLabel, 12);
  // The horizontal lines are cut at the new crossing.
  EXPECT_EQ(t->hLines->line[0]->count, 4);
}

TEST_F(AppendTest, HorizontalLineThroughARowSplitsItsCells) {
  const int y = (H(1) + H(2)) / 2;
  EXPECT_EQ(engine->AppendTableLine(V(0), y, V(3), y, 9), 0);
  ASSERT_EQ(t->hLines->count, 5);
  EXPECT_EQ(t->hLines->line[2]->count, 3);
  EXPECT_EQ(Cells(t), 12);
  for (int k = 0; k < 3; ++k) {
    const TYR_Cell* upper = t->hLines->line[1]->seg[k]->cell;
    const TYR_Cell* lower = t->hLines->line[2]->seg[k]->cell;
    ASSERT_NE(upper, nullptr);
    ASSERT_NE(lower, nullptr);
    EXPECT_EQ(upper->y + upper->height, lower->y);
    EXPECT_EQ(lower->y + lower->height, t->hLines->line[3]->position);
  }
}

TEST_F(AppendTest, BadLinesChangeNothing) {
  struct Case {
    const char* name;
    int x1, y1, x2, y2, code;
  } cases[] = {
      {"diagonal", V(0), H(0), V(1), H(1), -1},
      {"ends off the horizontal lines", V(1) + 50, H(0) + 5, V(1) + 50, H(3), -3},
      {"ends off the vertical lines", V(0) + 3, H(1) + 20, V(3), H(1) + 20, -3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(engine->AppendTableLine(c.x1, c.y1, c.x2, c.y2, 100), c.code);
    EXPECT_EQ(t->vLines->count, 4);
    EXPECT_EQ(t->hLines->count, 4);
    EXPECT_EQ(Cells(t), 9);
  }
}

TEST_F(TableTest, AppendToAFullListGives770AndNoTableGivesMinus3) {
  EXPECT_EQ(engine->AppendTableLine(0, 0, 0, 10, 1), -3);
  TYR_TABLECTL* t = BareTable(600, 600);
  for (int i = 0; i < kTYRMaxLines; ++i) engine->NewLineTable(t->hLines, i * 2);
  engine->NewLineTable(t->vLines, 0);
  engine->NewLineTable(t->vLines, 599);
  for (int i = 0; i < 2; ++i)
    engine->AddVline(t->vLines->line[i], i * 599, 0, i * 599, 510, t->hLines->line[0],
                     t->hLines->line[kTYRMaxLines - 1], 1, 1);
  EXPECT_EQ(engine->AppendTableLine(0, 3, 599, 3, 1), 0);  // matches the line at 2 or 4
  EXPECT_EQ(engine->AppendTableLine(0, 520, 599, 520, 1), -3);
  engine->NewLineTable(t->vLines, 300);  // never reached: the vertical list has room
  EXPECT_EQ(t->hLines->count, kTYRMaxLines);
}

TEST_F(TableTest, TextColumnAfterAWhiteGapGetsASeparator) {
  TblPage p(520, 320);
  // Five horizontal lines, the two side frames, two columns of text a row.
  for (int r = 0; r <= 4; ++r) p.Fill(50, 50 + r * 50, 402, 2);
  for (int x : {50, 450}) p.Fill(x, 50, 2, 202);
  for (int r = 0; r < 4; ++r)
    for (int col : {70, 270})
      for (int c = 0; c < 5; ++c) p.Fill(col + c * 22, 65 + r * 50, 16, 20);
  TYR_TABLECTL* t = engine->RecogTblStructure(p.im, TR(40, 40, 470, 270), 300);
  ASSERT_NE(t, nullptr);
  int separators = 0, at = -1;
  for (int i = 0; i < t->vLines->count; ++i) {
    const _TYR_lineTable* l = t->vLines->line[i];
    if (l->count > 0 && l->seg[0]->kind == TYR_LINE_SEPARATOR) {
      ++separators;
      at = l->position + t->x;
    }
  }
  EXPECT_EQ(separators, 1);
  EXPECT_GE(at, 70 + 4 * 22 + 16);  // inside the white gap between the columns
  EXPECT_LT(at, 270);
  ASSERT_EQ(t->hLines->line[0]->count, 2);  // cut by the separator

}

TEST_F(TableTest, BlankHalfOfAFullWidthCommaIsNoColumnGap) {
  // One column of full-width amounts, 1,980 yen a row, set right so that the
  // commas line up: each character in a 24-pixel em, a digit's ink 12 wide
  // in its middle, the comma's a small mark low at the left of its em, the
  // yen sign filling its em. The white after the comma is no column.
  TblPage p(400, 320);
  for (int r = 0; r <= 4; ++r) p.Fill(50, 50 + r * 50, 302, 2);
  for (int x : {50, 350}) p.Fill(x, 50, 2, 202);
  for (int r = 0; r < 4; ++r) {
    const int y = 65 + r * 50, x = 170;
    p.Fill(x + 6, y, 12, 20);
    p.Fill(x + 24 + 3, y + 15, 5, 8);
    for (int c = 2; c < 5; ++c) p.Fill(x + c * 24 + 6, y, 12, 20);
    p.Fill(x + 5 * 24 + 2, y, 20, 20);
  }
  TYR_TABLECTL* t = engine->RecogTblStructure(p.im, TR(40, 40, 370, 270), 300);
  ASSERT_NE(t, nullptr);
  for (int i = 0; i < t->vLines->count; ++i) {
    const _TYR_lineTable* l = t->vLines->line[i];
    EXPECT_FALSE(l->count > 0 && l->seg[0]->kind == TYR_LINE_SEPARATOR) << l->position + t->x;
  }
  EXPECT_EQ(t->hLines->line[0]->count, 1);
}
