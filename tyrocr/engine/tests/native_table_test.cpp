// Tables on a page: a ruled 4 x 5 table's structure with the colours of its
// rules and cells, its cells read in order through a stand-in segmenter,
// the colour analysis of a white-on-black table, and cell recognition
// without a current table.
#include <array>
#include <cstring>

#include "engine/TYRFlatFunctions.h"
#include "engine/tests/native_fixture.h"
#include "jchar/table/ITYRTableEngine.h"

using namespace nativetest;

namespace {
constexpr int kX0 = 50, kY0 = 50, kCellW = 80, kCellH = 60, kRule = 3, kRows = 4, kCols = 5;
const std::u16string kCellText = u"日本語表組文字認識試験行列番号完了記入欄";

unsigned ColourOf(const uint8_t* bytes) {
  unsigned c;
  std::memcpy(&c, bytes, sizeof c);
  return c;
}
int R(unsigned c) { return c & 0xFF; }
int G(unsigned c) { return (c >> 8) & 0xFF; }
int B(unsigned c) { return (c >> 16) & 0xFF; }

bool OnRule(int x, int y) {
  const bool inX = x >= kX0 && x < kX0 + kCols * kCellW + kRule;
  const bool inY = y >= kY0 && y < kY0 + kRows * kCellH + kRule;
  if (!inX || !inY) return false;
  return (y - kY0) % kCellH < kRule || (x - kX0) % kCellW < kRule;
}
// The cell (row, column) of a page point inside the grid.
std::array<int, 2> CellAt(int x, int y) { return {(y - kY0) / kCellH, (x - kX0) / kCellW}; }
bool InMark(int x, int y) {
  if (x < kX0 || y < kY0) return false;
  const int cx = (x - kX0) % kCellW, cy = (y - kY0) % kCellH;
  const auto [row, col] = CellAt(x, y);
  return row < kRows && col < kCols && cx >= 30 && cx < 44 && cy >= 22 && cy < 36;
}

std::vector<TYR_Cell*> CellsInOrder(TYR_TABLECTL* t) {
  std::vector<TYR_Cell*> cells;
  for (int i = 0; i < t->hLines->count; ++i)
    for (int j = 0; j < t->hLines->line[i]->count; ++j)
      if (TYR_Cell* c = t->hLines->line[i]->seg[j]->cell) cells.push_back(c);
  return cells;
}

std::vector<TYR_line*> Segments(_TYR_lineList* list) {
  std::vector<TYR_line*> out;
  for (int i = 0; i < list->count; ++i)
    for (int j = 0; j < list->line[i]->count; ++j) out.push_back(list->line[i]->seg[j]);
  return out;
}

class NativeTableTest : public NativeTest {
 protected:
  void SetUp() override {
    NativeTest::SetUp();
    // The stand-in reads a mark as the text of its cell.
    seg.read = [](_TYRCandInf& r, const _OUTBOX& b, const TYR::tagTYR_IMAGE&) {
      const auto [row, col] = CellAt(b.x0, b.y0);
      r.cand[0].Set(kCellText[row * kCols + col], 100);
    };
  }
  // Red rules, one light yellow cell (row 1, column 2), a black mark in
  // every cell.
  void ColouredTable() {
    SetPage(Page24(mem, 600, 400, [](int x, int y) -> unsigned {
      if (OnRule(x, y)) return 0x0000C0;
      if (InMark(x, y)) return 0;
      const auto [row, col] = CellAt(x, y);
      if (x >= kX0 && y >= kY0 && row == 1 && col == 2) return 0x80FFFF;
      return 0xFFFFFF;
    }));
  }
  const TYR::ITYRRect area{30, 30, 480, 330};
};
}  // namespace

TEST_F(NativeTableTest, RuledTableGivesItsCellsInOrderWithColoursAndText) {
  ColouredTable();
  TYR_TABLECTL* t = engine->RecogTblStructure(&area);
  ASSERT_NE(t, nullptr);
  const std::vector<TYR_Cell*> cells = CellsInOrder(t);
  ASSERT_EQ(cells.size(), static_cast<size_t>(kRows * kCols));
  for (size_t i = 0; i < cells.size(); ++i) {
    const int row = static_cast<int>(i) / kCols, col = static_cast<int>(i) % kCols;
    SCOPED_TRACE(i);
    EXPECT_NEAR(t->x + cells[i]->x, kX0 + col * kCellW, kRule + 1);
    EXPECT_NEAR(t->y + cells[i]->y, kY0 + row * kCellH, kRule + 1);
    const unsigned bg = ColourOf(cells[i]->colour);
    if (row == 1 && col == 2) {
      EXPECT_GT(R(bg), 0xE0);
      EXPECT_GT(G(bg), 0xE0);
      EXPECT_NEAR(B(bg), 0x80, 0x10);
    } else {
      EXPECT_EQ(bg, 0xFFFFFFu);
    }
  }
  for (_TYR_lineList* list : {t->hLines, t->vLines})
    for (TYR_line* s : Segments(list)) {
      const unsigned c = ColourOf(s->colour);
      EXPECT_GT(R(c), 0x90);
      EXPECT_LT(G(c), 0x40);
      EXPECT_LT(B(c), 0x40);
    }
  engine->FreeTblInf(t);

  // Without the colour flag the colours stay as the table engine left them.
  engine->SetColorFlag(false);
  t = engine->RecogTblStructure(&area);
  for (TYR_Cell* c : CellsInOrder(t)) EXPECT_EQ(ColourOf(c->colour), 0u);
  engine->FreeTblInf(t);
  engine->Reset();
  EXPECT_TRUE(engine->GetColorFlag());

  // The table road of page recognition reads the cells in order.
  ColouredTable();
  TYR::tagITYRCandInf* chain = engine->TableProc(&area, false);
  std::u16string text;
  for (TYR::tagITYRCandInf* r = chain; r != nullptr; r = r->next)
    if (!r->IsCR() && r->GetCode(0) != 0) text += r->GetCode(0);
  EXPECT_EQ(text, kCellText);
  engine->FreeCandInf(chain);
  TYRCandLine* lines = engine->TableProcToLine(&area, true);
  int count = 0;
  for (TYRCandLine* l = lines; l != nullptr;) {
    TYRCandLine* next = l->GetNextLine();
    ++count;
    delete l;
    l = next;
  }
  EXPECT_EQ(count, kRows * kCols);
}

TEST_F(NativeTableTest, WhiteOnBlackTableGetsWhiteRulesAndBlackCells) {
  // The colour analysis of a bi-level page with the table taken as
  // reversed: present rules white, cells black where nothing is sampled.
  MonoPage p(600, 400);
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 600; ++x)
      if (OnRule(x, y) || InMark(x, y)) p.Set(x, y);
  SetPage(Page1(mem, p));
  engine->SetColorFlag(false);
  TYR_TABLECTL* t = engine->RecogTblStructure(&area);
  ASSERT_NE(t, nullptr);
  // One segment left without ink (a frame segment) becomes background.
  TYR_line* absent = Segments(t->hLines).front();
  absent->kind = TYR_LINE_FRAME;
  EXPECT_EQ(engine->SetColorHyou(&t, nullptr, true), 0);
  for (_TYR_lineList* list : {t->hLines, t->vLines})
    for (TYR_line* s : Segments(list)) EXPECT_EQ(ColourOf(s->colour), s == absent ? 0u : 0xFFFFFFu);
  EXPECT_EQ(engine->SetColorHyou(&t, nullptr, false), 0);
  for (_TYR_lineList* list : {t->hLines, t->vLines})
    for (TYR_line* s : Segments(list)) EXPECT_EQ(ColourOf(s->colour), s == absent ? 0xFFFFFFu : 0u);
  engine->FreeTblInf(t);
}

TEST_F(NativeTableTest, CellRecognitionNeedsACurrentTable) {
  ColouredTable();
  TYR_Cell cell{};
  cell.width = 10;
  cell.height = 10;
  std::u16string text;
  EXPECT_EQ(CodeOf([&] { engine->RecogCell(&cell); }), 770);
  EXPECT_EQ(CodeOf([&] { engine->RecogCell(nullptr); }), 2);
  TYR_TABLECTL* t = engine->RecogTblStructure(&area);
  TYR_Cell* first = CellsInOrder(t).front();
  TYR::tagITYRCandInf* chain = engine->RecogCell(first);
  std::u16string read;
  for (TYR::tagITYRCandInf* r = chain; r != nullptr; r = r->next)
    if (!r->IsCR() && r->GetCode(0) != 0) read += r->GetCode(0);
  EXPECT_EQ(read, kCellText.substr(0, 1));
  engine->FreeCandInf(chain);
  engine->FreeTblInf(t);
}

// The flat cell recognition hands the caller the list its cell keeps; the
// caller frees each list once, directly or with the table, in any mix: no
// list is freed twice or left behind (the sanitizers watch), even when the
// cell is read again while the caller still holds its first list.
TEST_F(NativeTableTest, FlatCellListsAreFreedOnceWhicheverWayTheyGo) {
  ColouredTable();
  auto* handle = static_cast<TYR::TYREngine*>(engine);
  const struct {
    int reads;
    bool freeFirst, freeSecond;  // directly, before the table
  } plans[] = {{1, true, false}, {1, false, false}, {2, true, true}, {2, false, false}, {2, true, false}, {2, false, true}};
  for (const auto& plan : plans) {
    SCOPED_TRACE(testing::Message() << plan.reads << plan.freeFirst << plan.freeSecond);
    TYR_TABLECTL* t = engine->RecogTblStructure(&area);
    ASSERT_NE(t, nullptr);
    TYR_Cell* first = CellsInOrder(t).front();
    _TYR_CandInfW* out[2] = {};
    for (int i = 0; i < plan.reads; ++i) {
      ASSERT_EQ(TYRRecogCell(handle, first, 0, &out[i]), 0);
      ASSERT_NE(out[i], nullptr);
      EXPECT_EQ(first->candidates, out[i]);
      EXPECT_EQ(out[i]->cand[0].code, kCellText[0]);
      EXPECT_EQ(first->direction, 0);
    }
    if (plan.freeFirst) TYRFreeCand(handle, out[0]);
    if (plan.freeSecond) TYRFreeCand(handle, out[1]);
    if (plan.freeFirst && plan.reads == 1) EXPECT_EQ(first->candidates, nullptr);
    TYRFreeTblInf(handle, t);
  }
}
