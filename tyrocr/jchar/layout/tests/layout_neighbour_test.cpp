// Neighbour tests and the careful line merge.
#include <algorithm>

#include "layout_fixture.h"

using namespace layout;

namespace {

class NeighbourTest : public LayoutTest {
 protected:
  TYRLayout lay{TYR_LAYOUT_AUTO, false, 100};
  Page blank{1024, 1024};
  void SetUp() override {
    LayoutTest::SetUp();
    lay.PrepareWork(blank.im, R(0, 0, 1024, 1024), 300, 4);
    lay.DocInfo()->charSize = 10;
  }
  void TearDown() override {
    lay.EndWork();
    LayoutTest::TearDown();
  }
  _BOXLIS* Box(int l, int t, int r, int b, int16_t kind, int16_t size) {
    _BOXLIS* x = lay.SetPixboxData(l, r, t, b, nullptr);
    x->kind = kind;
    x->size = size;
    x->black = (r - l) * (b - t);
    return x;
  }
};

}  // namespace

TEST_F(NeighbourTest, GatewayAndTablesDecidePairs) {
  struct Case {
    const char* name;
    int16_t kindL, kindR;
    int heightL, heightR, sizeL;
    int gap, d;
    bool neighbour;  // a large horizontal line below R
    tagTYRLayoutMode mode;
    bool join;
  } cases[] = {
      {"own lines just under d join at once", 0, 0, 3, 3, 3, 9, 10, false, TYR_LAYOUT_AUTO, true},
      {"own lines at d meet the three-sizes limit", 0, 0, 3, 3, 3, 10, 10, false, TYR_LAYOUT_AUTO, false},
      {"two vertical lines in horizontal text are refused", 1, 1, 10, 10, 10, 2, 10, false, TYR_LAYOUT_AUTO, false},
      {"single boxes of similar size join beyond 3d", -1, -1, 20, 15, 20, 15, 5, false, TYR_LAYOUT_AUTO, true},
      {"single boxes of sizes apart by more than 2 do not", -1, -1, 20, 9, 20, 15, 5, false, TYR_LAYOUT_AUTO, false},
      {"a big neighbour allows 3d + 1 in layout mode 1", 0, -1, 20, 20, 20, 31, 10, true, TYR_LAYOUT_HORI, true},
      {"but not in automatic mode", 0, -1, 20, 20, 20, 31, 10, true, TYR_LAYOUT_AUTO, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lay.SetLayoutMode(c.mode);
    _BOXLIS* l = Box(100, 100, 200, 100 + c.heightL, c.kindL, static_cast<int16_t>(c.sizeL));
    _BOXLIS* r = Box(200 + c.gap, 100, 300 + c.gap, 100 + c.heightR, c.kindR, static_cast<int16_t>(c.heightR));
    _BOXLIS* dr = c.neighbour ? Box(200 + c.gap, 130, 600, 150, kKindHori, 20) : nullptr;
    EXPECT_EQ(lay.CheckHoriNeighbor(l, r, nullptr, nullptr, nullptr, dr, c.d), c.join);
    // The vertical tests read the same pair turned a quarter.
    _BOXLIS* lv = Box(100, 100, 100 + c.heightL, 200, c.kindL < 0 ? c.kindL : 1 - c.kindL, static_cast<int16_t>(c.sizeL));
    _BOXLIS* rv = Box(100, 200 + c.gap, 100 + c.heightR, 300 + c.gap, c.kindR < 0 ? c.kindR : 1 - c.kindR,
                      static_cast<int16_t>(c.heightR));
    _BOXLIS* drv = c.neighbour ? Box(130, 200 + c.gap, 150, 600, kKindVert, 20) : nullptr;
    lay.SetLayoutMode(c.mode == TYR_LAYOUT_HORI ? TYR_LAYOUT_VERT : c.mode);
    EXPECT_EQ(lay.CheckVertNeighbor(lv, rv, nullptr, nullptr, nullptr, drv, c.d), c.join);
    lay.SetLayoutMode(TYR_LAYOUT_AUTO);
  }
}

TEST_F(NeighbourTest, LineWalkJoinsAndKeepsEveryBox) {
  // Three single boxes of one line and a box alone far below.
  _BOXLIS* list = nullptr;
  for (int i = 0; i < 3; ++i) ListAppend(list, Box(100 + i * 14, 100, 112 + i * 14, 112, kKindNone, 12));
  ListAppend(list, Box(500, 600, 512, 612, kKindNone, 12));
  lay.MergeHoriOneLine(&list, 7);
  auto b = Boxes(list);
  ASSERT_EQ(b.size(), 2u);
  // The list runs against the sort order: the far box (larger left) first.
  EXPECT_EQ(b[0]->left, 500);
  EXPECT_EQ(b[1]->width, 40);
  EXPECT_EQ(b[1]->kind, kKindHori);
  EXPECT_EQ(b[1]->count, 3);

  // One box: unchanged. More boxes than the arrays hold: none is lost.
  _BOXLIS* one = Box(10, 10, 20, 20, kKindNone, 10);
  _BOXLIS* single = one;
  lay.MergeVertOneLine(&single, 7);
  EXPECT_EQ(single, one);
  _BOXLIS* many = nullptr;
  for (int i = 0; i < kMaxPairs + 5; ++i) ListPushHead(many, Box((i % 100) * 10, (i / 100) * 6, (i % 100) * 10 + 2, (i / 100) * 6 + 2, kKindNone, 2));
  lay.MergeHoriOneLine(&many, 1);
  EXPECT_EQ(ListCount(many), kMaxPairs + 5);
}

TEST_F(NeighbourTest, VerticalWalkLeavesLongHorizontalLinesAlone) {
  for (int pieces : {4, 5}) {
    SCOPED_TRACE(pieces);
    lay.PrepareWork(blank.im, R(0, 0, 1024, 1024), 300, 4);
    lay.DocInfo()->charSize = 10;
    _BOXLIS* list = nullptr;
    ListAppend(list, Box(100, 100, 112, 160, kKindVert, 12));         // a vertical line
    _BOXLIS* h = Box(100, 163, 124, 175, kKindHori, 12);                // a short horizontal line below it
    h->count = static_cast<int16_t>(pieces);
    ListAppend(list, h);
    lay.MergeVertOneLine(&list, 7);
    EXPECT_EQ(ListCount(list), pieces >= 5 ? 2 : 1);
  }
}

TEST_F(NeighbourTest, CandidateRecordedAsANeighbourTakesPartAsOne) {
  // L grew down over R after R had been recorded as the box below it. As
  // L's recorded lower neighbour R takes part in the neighbour test, and the
  // rule for a line with a box below it refuses the pair; without the
  // record the two single boxes join.
  for (bool recorded : {true, false}) {
    SCOPED_TRACE(recorded);
    lay.PrepareWork(blank.im, R(0, 0, 1024, 1024), 300, 4);
    lay.DocInfo()->charSize = 10;
    _BOXLIS* l = Box(76, 95, 96, 128, kKindNone, 29);
    _BOXLIS* r = Box(95, 118, 112, 129, kKindNone, 11);
    lay.BoxArray()[0] = l;
    lay.BoxArray()[1] = r;
    int16_t* pairs = lay.NeighbourPairs();
    std::fill(pairs, pairs + 4, static_cast<int16_t>(-1));
    if (recorded) pairs[1] = 1;  // L's second (lower) neighbour is slot 1
    EXPECT_EQ(lay.CheckMergeHoriLine(0, 1, 7, 2), !recorded);
  }
}
