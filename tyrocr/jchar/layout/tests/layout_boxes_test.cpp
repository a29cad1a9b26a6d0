// Black-pixel boxes, ruled-line extraction, box merges and pixel tests.
#include <array>
#include <vector>

#include "layout_fixture.h"
#include "velko/geometry/ITYRRect.h"

using namespace layout;

namespace {

struct Shape {
  const char* name;
  int w, h;
  int list;  // where the component lands
};

class BoxesTest : public LayoutTest {
 protected:
  TYRLayout lay{TYR_LAYOUT_AUTO, false, 100};
  void Trace(const Page& p) {
    lay.PrepareWork(p.im, R(0, 0, p.im.width, p.im.height), 300, 4);
    ASSERT_TRUE(lay.GetRectOfBlackpix());
  }
  void TearDown() override {
    lay.EndWork();
    LayoutTest::TearDown();
  }
};

}  // namespace

TEST_F(BoxesTest, ShapesSortIntoTheirListsAtTheSizeBoundaries) {
  const Shape cases[] = {
      {"2 pixels are tiny", 2, 1, kListTiny},
      {"3 pixels are classified by shape", 3, 1, kListChar},
      {"30x5 (ratio 6) is no line", 30, 5, kListChar},
      {"60x5 (ratio 12, thin, long) is a horizontal line", 60, 5, kListRuleH},
      {"5x60 is a vertical line", 5, 60, kListRuleV},
      {"25x1 (ratio 25) is a line", 25, 1, kListRuleH},
      {"24x2 (ratio 12, not over 25 long) is no line", 24, 2, kListChar},
      {"60x6 (ratio 10) is no line", 60, 6, kListChar},
      {"100x100 at the maximum is a character", 100, 100, kListChar},
      {"101x101 is a diagram", 101, 101, kListDiag},
      {"150x6 (ratio 25) is a line whatever its thickness", 150, 6, kListRuleH},
  };
  for (const Shape& c : cases) {
    SCOPED_TRACE(c.name);
    Page p(256, 256);
    p.Fill(10, 10, c.w, c.h);
    Trace(p);
    for (int l = 0; l < 5; ++l) {
      const auto b = Boxes(lay.Lists().list[l]);
      if (l != c.list) {
        EXPECT_TRUE(b.empty()) << "list " << l;
        continue;
      }
      ASSERT_EQ(b.size(), 1u);
      EXPECT_EQ(b[0]->left, 10);
      EXPECT_EQ(b[0]->top, 10);
      EXPECT_EQ(b[0]->width, c.w);
      EXPECT_EQ(b[0]->height, c.h);
      EXPECT_EQ(b[0]->black, c.w * c.h);
      EXPECT_EQ(b[0]->size, std::min(c.w, c.h));
    }
    lay.EndWork();
  }
}

TEST_F(BoxesTest, ConnectivityDiagonalsArchesAndAreaEdges) {
  Page p(128, 64);
  // Two blocks touching only at a corner: one box.
  p.Fill(2, 2, 4, 4);
  p.Fill(6, 6, 4, 4);
  // An arch open at the bottom: two legs joined at the top.
  p.Fill(30, 10, 3, 20);
  p.Fill(45, 10, 3, 20);
  p.Fill(30, 8, 18, 2);
  // A comb with many teeth joined by its spine at the top.
  p.Fill(60, 5, 40, 2);
  for (int x = 60; x < 100; x += 4) p.Fill(x, 7, 2, 10);
  Trace(p);
  auto chars = Boxes(lay.Lists().list[kListChar]);
  ASSERT_EQ(chars.size(), 3u);
  std::sort(chars.begin(), chars.end(), [](auto a, auto b) { return a->left < b->left; });
  EXPECT_EQ(chars[0]->left, 2);
  EXPECT_EQ(chars[0]->right, 10);
  EXPECT_EQ(chars[0]->black, 32);
  EXPECT_EQ(chars[1]->left, 30);
  EXPECT_EQ(chars[1]->right, 48);
  EXPECT_EQ(chars[1]->top, 8);
  EXPECT_EQ(chars[1]->bottom, 30);
  EXPECT_EQ(chars[1]->black, 3 * 20 * 2 + 36);
  EXPECT_EQ(chars[2]->black, 80 + 10 * 20);
  lay.EndWork();

  // An area that starts and ends inside a byte ignores the pixels outside.
  Page q(64, 16);
  q.Fill(0, 0, 64, 16);
  lay.PrepareWork(q.im, R(3, 2, 13, 9), 300, 4);
  ASSERT_TRUE(lay.GetRectOfBlackpix());
  auto all = Boxes(lay.Lists().list[kListChar]);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0]->left, 3);
  EXPECT_EQ(all[0]->right, 13);
  EXPECT_EQ(all[0]->top, 2);
  EXPECT_EQ(all[0]->bottom, 9);
  EXPECT_EQ(all[0]->black, 70);
}

TEST_F(BoxesTest, RuledLinesFromLongRuns) {
  struct Case {
    const char* name;
    int w, h;
    bool hori;
    bool found;
  } cases[] = {
      {"26x2 is a rule", 26, 2, true, true},     {"25x1 runs are too short", 25, 1, true, false},
      {"100x9 (ratio 11) is none", 100, 9, true, false}, {"108x9 (ratio 12) is a rule", 108, 9, true, true},
      {"2x26 is a vertical rule", 2, 26, false, true},   {"9x100 is none", 9, 100, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Page p(256, 256);
    p.Fill(20, 20, c.w, c.h);
    lay.PrepareWork(p.im, R(0, 0, 256, 256), 300, 4);
    _BOXLIS* rules = c.hori ? lay.GetHoriRuledLine() : lay.GetVertRuledLine();
    ASSERT_EQ(rules != nullptr, c.found);
    if (rules) {
      EXPECT_EQ(rules->next, nullptr);
      EXPECT_EQ(rules->kind, c.hori ? kKindRuleH : kKindRuleV);
      EXPECT_EQ(rules->width, c.w);
      EXPECT_EQ(rules->height, c.h);
    }
    lay.EndWork();
  }

  // A plus sign gives one rule to each extractor; a rule that thickens into
  // a block is cut where the runs change length by more than two.
  Page p(256, 256);
  p.Fill(20, 100, 200, 3);
  p.Fill(100, 20, 3, 200);
  p.Fill(20, 200, 100, 2);
  p.Fill(20, 202, 40, 30);
  lay.PrepareWork(p.im, R(0, 0, 256, 256), 300, 4);
  auto h = Boxes(lay.GetHoriRuledLine());
  auto v = Boxes(lay.GetVertRuledLine());
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0]->left, 100);
  EXPECT_EQ(v[0]->height, 200);
  ASSERT_EQ(h.size(), 2u);
  std::sort(h.begin(), h.end(), [](auto a, auto b) { return a->top < b->top; });
  EXPECT_EQ(h[0]->width, 200);
  EXPECT_EQ(h[0]->height, 3);
  EXPECT_EQ(h[1]->top, 200);
  EXPECT_EQ(h[1]->height, 2);  // the block below did not join
}

TEST_F(BoxesTest, RulePiecesJoinWithinTheirDistances) {
  struct Case {
    const char* name;
    bool vert;
    int gap;     // along the rule
    int offset;  // across: how far the second piece misses the first
    bool join;
  } cases[] = {
      {"24 apart join", false, 24, 0, true},    {"25 apart stay", false, 25, 0, false},
      {"across miss of 2 joins", false, 0, 2, true}, {"across miss of 3 stays", false, 0, 3, false},
      {"vertical 24 apart join", true, 24, 0, true}, {"vertical 25 apart stay", true, 25, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Page p(8, 8);
    lay.PrepareWork(p.im, R(0, 0, 8, 8), 300, 4);
    _BOXLIS* a = c.vert ? lay.SetPixboxData(10, 12, 10, 110, nullptr) : lay.SetPixboxData(10, 110, 10, 12, nullptr);
    _BOXLIS* b = c.vert ? lay.SetPixboxData(12 + c.offset, 14 + c.offset, 110 + c.gap, 210 + c.gap, nullptr)
                        : lay.SetPixboxData(110 + c.gap, 210 + c.gap, 12 + c.offset, 14 + c.offset, nullptr);
    _BOXLIS* list = nullptr;
    ListPushHead(list, b);
    ListPushHead(list, a);
    if (c.vert)
      lay.MergeVertRuledline(&list);
    else
      lay.MergeHoriRuledline(&list);
    EXPECT_EQ(ListCount(list), c.join ? 1 : 2);
    lay.EndWork();
  }
}

TEST_F(BoxesTest, OverlapMergeNeedsMoreThanOneCommonColumn) {
  for (int overlap : {1, 2}) {
    SCOPED_TRACE(overlap);
    Page p(128, 64);
    // A hook (bounding box x 10..19, y 10..30) and a block beside its
    // hollow whose bounding box shares `overlap` columns; the pixels never touch.
    p.Fill(10, 10, 2, 21);
    p.Fill(10, 10, 10, 2);
    p.Fill(20 - overlap, 20, 8, 10);
    lay.PrepareWork(p.im, R(0, 0, 128, 64), 300, 4);
    ASSERT_TRUE(lay.GetRectOfBlackpix());
    ASSERT_EQ(ListCount(lay.Lists().list[kListChar]), 2);
    lay.MergeOverlapCharBox();
    EXPECT_EQ(ListCount(lay.Lists().list[kListChar]), overlap == 1 ? 2 : 1);
    lay.EndWork();
  }
}

TEST_F(BoxesTest, MergedBoxCountSaturates) {
  // A box made of very many components keeps a large positive count: a
  // wrapped (negative) count would read as "few pieces" in the line tests.
  _BOXLIS a{}, b{};
  a.Set2(0, 0, 10, 10);
  b.Set2(5, 5, 20, 20);
  a.count = 30000;
  b.count = 30000;
  TYRLayout::MergeBox(&a, &b);
  EXPECT_EQ(a.count, 32767);
  EXPECT_EQ(a.right, 20);
}

TEST_F(BoxesTest, ReductionsKeepEveryBlackPixelAndIgnoreThePadding) {
  Page src(37, 9);
  src.Set(0, 0);
  src.Set(36, 8);
  src.Set(13, 4);
  // Padding bits beyond the width must not count.
  src.bits[4] = 0xFF;  // pixels 32..39 of row 0: 32..36 real, 37..39 padding
  auto get = [](const tagTYR_IMAGE& d, int x, int y) {
    return (d.bits[static_cast<size_t>(y) * d.bytesPerRow + x / 8] >> (7 - x % 8)) & 1;
  };
  for (int f : {2, 4}) {
    SCOPED_TRACE(f);
    Page dst(64, 16);
    tagTYR_IMAGE d = dst.im;
    if (f == 2)
      TYRSmallHalfFixed(&d, &src.im);
    else
      TYRSmallQuarterFixed(&d, &src.im);
    EXPECT_EQ(d.width, (37 + f - 1) / f);
    EXPECT_EQ(d.height, (9 + f - 1) / f);
    EXPECT_EQ(d.bytesPerRow, 4);
    for (int y = 0; y < d.height; ++y)
      for (int x = 0; x < d.width; ++x) {
        bool any = false;
        for (int j = y * f; j < std::min(9, y * f + f); ++j)
          for (int i = x * f; i < std::min(37, x * f + f); ++i) any |= src.Get(i, j);
        EXPECT_EQ(get(d, x, y), any) << x << "," << y;
      }
    // Nothing beyond the reduced width.
    EXPECT_FALSE(get(d, d.width, 0));
  }
}

TEST_F(BoxesTest, PixelTestsAndCrossingCounts) {
  Page p(64, 32);
  p.Fill(4, 4, 2, 10);
  p.Fill(10, 4, 2, 10);
  p.Fill(16, 4, 2, 10);
  EXPECT_EQ(CountBlackPixInRect(p.im, R(0, 0, 64, 32)), 60);
  EXPECT_EQ(CountBlackPixInRect(p.im, R(5, 4, 11, 5)), 2);
  EXPECT_FALSE(CheckBlackPixInRect(6, p.im, 0, 10, 32));
  EXPECT_TRUE(CheckBlackPixInRect(6, p.im, 0, 11, 32));
  EXPECT_FALSE(CheckBlackPixInRect(10, p.im, 10, 10, 20));  // empty
  lay.PrepareWork(p.im, R(0, 0, 64, 32), 300, 4);
  EXPECT_EQ(lay.RowCrossingCount(R(0, 0, 64, 32)), 30);  // 3 runs in every black row
  EXPECT_EQ(lay.ColumnCrossingCount(R(0, 0, 64, 32)), 10);
  ClearRectPix(p.im, R(0, 0, 11, 32));
  EXPECT_EQ(CountBlackPixInRect(p.im, R(0, 0, 64, 32)), 30);
}

TEST_F(BoxesTest, ReverseRectTurnsExactlyTheClippedRectangle) {
  // Rectangles within one byte, across byte edges, byte-aligned, over the
  // whole row, clipped at every side, and empty; the page's 45 columns
  // leave padding bits in the last byte of each row.
  const struct {
    int l, t, r, b;
  } cases[] = {{3, 1, 6, 4},    {0, 0, 8, 2},     {5, 2, 19, 7},  {8, 3, 32, 5},  {7, 0, 9, 9},
               {0, 0, 45, 12},  {-5, -2, 50, 20}, {40, 4, 99, 6}, {12, 5, 12, 9}, {30, 8, 20, 3}};
  for (const auto& c : cases) {
    Page p(45, 12);
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 45; ++x)
        if ((x * 7 + y * 3) % 5 < 2) p.Set(x, y);
    const std::vector<unsigned char> before = p.bits;
    ReverseRect(p.im, c.l, c.t, c.r, c.b);
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < p.im.bytesPerRow * 8; ++x) {
        const bool inside = x >= c.l && x < c.r && y >= c.t && y < c.b && x < 45;
        const bool was = (before[static_cast<size_t>(y) * p.im.bytesPerRow + x / 8] >> (7 - x % 8)) & 1;
        ASSERT_EQ(p.Get(x, y), inside ? !was : was) << c.l << "," << c.t << "," << c.r << "," << c.b << " at " << x
                                                    << "," << y;
      }
  }
}

namespace {

// A row of n character squares of side `side`, `gap` pixels apart.
Page Row(int n, int side, int gap, bool vertical) {
  Page p(256, 256);
  for (int i = 0; i < n; ++i) {
    const int a = 10 + i * (side + gap);
    if (vertical)
      p.Fill(20, a, side, side);
    else
      p.Fill(a, 20, side, side);
  }
  return p;
}

}  // namespace

TEST_F(BoxesTest, PixelBoxMergeJoinsALineAndHonoursModesAndGaps) {
  struct Case {
    const char* name;
    bool vertical;
    tagTYRLayoutMode mode;
    bool blackInGap;
    int boxes;   // boxes left
    int16_t kind;  // kind of the first box
  } cases[] = {
      {"horizontal row becomes a line", false, TYR_LAYOUT_AUTO, false, 1, kKindHori},
      {"vertical column becomes a line", true, TYR_LAYOUT_AUTO, false, 1, kKindVert},
      {"a horizontal run in vertical mode stays undecided", false, TYR_LAYOUT_VERT, false, 1, kKindNone},
      {"a vertical run in horizontal mode stays undecided", true, TYR_LAYOUT_HORI, false, 1, kKindNone},
      {"a black pixel in a gap parts the line", false, TYR_LAYOUT_AUTO, true, 2, kKindHori},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Page p = Row(6, 10, 3, c.vertical);
    if (c.blackInGap) p.Set(10 + 3 * 13 - 2, 20);  // between the third and fourth square, touching neither
    lay.SetLayoutMode(c.mode);
    Trace(p);
    lay.DocInfo()->charSize = 10;
    lay.DocInfo()->lineGap = 7;
    _BOXLIS** chars = &lay.Lists().list[kListChar];
    if (c.vertical)
      lay.MergeVertPixbox(chars, 0, 10, 7);
    else
      lay.MergeHoriPixbox(chars, 0, 10, 7);
    auto b = Boxes(*chars);
    ASSERT_EQ(static_cast<int>(b.size()), c.boxes);
    std::sort(b.begin(), b.end(), [](auto x, auto y) { return x->left + x->top < y->left + y->top; });
    EXPECT_EQ(b[0]->kind, c.kind);
    if (c.boxes == 1) {
      EXPECT_EQ(b[0]->count, 6);
      EXPECT_EQ(c.vertical ? b[0]->height : b[0]->width, 6 * 10 + 5 * 3);
    }
    lay.EndWork();
  }
}

TEST_F(BoxesTest, DirectionStatisticsDecideByPiecesOrGapModes) {
  // Boxes made directly: `wide` boxes 20x8 with `wideCount` pieces each and
  // `tall` boxes 8x20, all far apart (no gaps measured).
  struct Case {
    const char* name;
    int wide, wideCount, tall, tallCount;
    tagTYRLayoutMode mode;
    int direction;
  } cases[] = {
      {"more than 50 boxes: pieces decide (horizontal)", 60, 5, 40, 3, TYR_LAYOUT_AUTO, 0},
      {"more than 50 boxes: pieces decide (vertical)", 60, 1, 40, 3, TYR_LAYOUT_AUTO, 1},
      {"piece sums beyond 16 bits (dense page) still decide", 60, 1100, 40, 100, TYR_LAYOUT_AUTO, 0},
      {"few boxes, no gaps: equal strengths, equal modes give horizontal", 30, 5, 20, 1, TYR_LAYOUT_AUTO, 0},
      {"layout mode 2 forces vertical", 60, 5, 40, 1, TYR_LAYOUT_VERT, 1},
      {"layout mode 1 forces horizontal", 10, 1, 60, 5, TYR_LAYOUT_HORI, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Page p(1024, 1024);
    lay.SetLayoutMode(c.mode);
    lay.PrepareWork(p.im, R(0, 0, 1024, 1024), 300, 4);
    _BOXLIS* list = nullptr;
    int i = 0;
    auto add = [&](int w, int h, int count) {
      // One box every 50 pixels on a diagonal grid, so no two share a row or column band.
      const int x = (i % 20) * 50, y = (i / 20) * 50 + (i % 20) * 2;
      ++i;
      _BOXLIS* b = lay.SetPixboxData(x, x + w, y, y + h, nullptr);
      b->count = static_cast<int16_t>(count);
      b->black = w * h;
      ListPushHead(list, b);
    };
    for (int k = 0; k < c.wide; ++k) add(20, 8, c.wideCount);
    for (int k = 0; k < c.tall; ++k) add(8, 20, c.tallCount);
    _DOCINFO* doc = lay.SetAutoDocInfo(&list);
    EXPECT_EQ(doc->direction, c.direction);
    int marked[3] = {0, 0, 0};
    for (_BOXLIS* b = list; b; b = b->next) ++marked[b->kind + 1];
    if (c.mode == TYR_LAYOUT_HORI) {
      EXPECT_EQ(marked[2], 0);  // no vertical line marked
    }
    if (c.mode == TYR_LAYOUT_VERT) {
      EXPECT_EQ(marked[1], 0);
    }
    lay.EndWork();
    lay.SetLayoutMode(TYR_LAYOUT_AUTO);
  }
}

TEST_F(BoxesTest, GapModesOfNearEqualStrengthLeaveTheDirectionToTheShorterGap) {
  // Ten lines of twelve 10x10 characters set in a square grid: every line 8
  // below the last, the characters of a line 2 to 5 (or 2 to 8) apart, the
  // same in every line. The line pitch is the more regular, so its mode
  // holds more votes; the gap along the lines is the shorter.
  struct Case {
    const char* name;
    std::vector<int> gaps;  // cycled along a line
    bool transposed;        // the same page set in columns
    int direction;
  } cases[] = {
      {"lines: 90 votes against 108 is no lead, the shorter gap decides", {2, 3, 4, 5}, false, 0},
      {"columns: the same", {2, 3, 4, 5}, true, 1},
      {"a mode with 1.8 times the votes still decides", {2, 4, 6, 8}, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Page p(512, 512);
    lay.PrepareWork(p.im, R(0, 0, 512, 512), 300, 4);
    _BOXLIS* list = nullptr;
    for (int line = 0; line < 10; ++line) {
      int along = 4;
      for (int i = 0; i < 12; ++i) {
        const int across = 4 + line * 18;
        const int x = c.transposed ? across : along, y = c.transposed ? along : across;
        _BOXLIS* b = lay.SetPixboxData(x, x + 10, y, y + 10, nullptr);
        b->count = 1;
        b->black = 60;
        ListPushHead(list, b);
        along += 10 + c.gaps[i % c.gaps.size()];
      }
    }
    _DOCINFO* doc = lay.SetAutoDocInfo(&list);
    EXPECT_EQ(doc->direction, c.direction);
    lay.EndWork();
  }
}

TEST_F(BoxesTest, GivenDirectionRaisesTheLineGapAndCharacterSizeFloor) {
  Page p(64, 64);
  lay.PrepareWork(p.im, R(0, 0, 64, 64), 300, 4);
  // Two rows of two 10x10 boxes 3 apart, the rows 5 apart. Every measure
  // votes for the value and its two neighbours and takes the largest of equal
  // modes: gaps 4 and 6, size 11.
  _BOXLIS* list = nullptr;
  for (int y : {0, 15})
    for (int x : {0, 13}) ListPushHead(list, lay.SetPixboxData(x, x + 10, y, y + 10, nullptr));
  _DOCINFO* v = lay.SetVertDocInfo(&list);
  EXPECT_EQ(v->direction, 1);
  EXPECT_EQ(v->lineGap, 7);  // a measured 4 is raised
  EXPECT_EQ(v->charGap, 6);
  _DOCINFO* h = lay.SetHoriDocInfo(&list);
  EXPECT_EQ(h->lineGap, 7);  // a measured 6 is raised
  EXPECT_EQ(h->charGap, 4);
  EXPECT_EQ(h->charSize, 11);
  lay.SetMaxChar(6);
  EXPECT_EQ(lay.AverageCharBoxSize(list), 8);
}

TEST_F(BoxesTest, DiagramLikenessAndPairTestWithReversedAreas) {
  Page p(256, 128);
  p.Fill(10, 10, 40, 40);  // one big component: a photograph
  for (int y = 70; y < 110; y += 10)
    for (int x = 10; x < 50; x += 10) p.Fill(x, y, 6, 6);  // similar small components: characters
  p.Fill(100, 10, 40, 40);
  p.Fill(104, 14, 3, 3);  // a big component and a speck beside a hole: still one big part
  lay.PrepareWork(p.im, R(0, 0, 256, 128), 300, 4);
  EXPECT_TRUE(lay.CheckCharToDiag(lay.SetPixboxData(10, 50, 10, 50, nullptr)));
  EXPECT_FALSE(lay.CheckCharToDiag(lay.SetPixboxData(10, 46, 70, 106, nullptr)));
  EXPECT_TRUE(lay.CheckCharToDiag(lay.SetPixboxData(150, 190, 10, 50, nullptr)));  // no component
  EXPECT_TRUE(lay.PairTest(R(0, 0, 5, 5), R(10, 10, 15, 15)));
  lay.EndWork();

  // Through the driver: a row of squares, half of it inside a reversed area,
  // gives two lines instead of one.
  Page q(800, 200);
  for (int i = 0; i < 12; ++i) q.Fill(40 + i * 56, 80, 44, 44);
  for (bool withArea : {false, true}) {
    SCOPED_TRACE(withArea);
    std::vector<LayRect> areas{R(360, 60, 760, 140)};
    TYRLayout l2(TYR_LAYOUT_AUTO, false, 100);
    l2.SetReverseMode(false);
    TYR::tagTYRRegn* out = nullptr;
    TYR::ITYRRect area(0, 0, 800, 200);
    l2.RecogLayout(300, q.im, area, &out, withArea ? &areas : nullptr);
    int n = 0;
    for (TYR::tagTYRRegn* r = out; r; r = r->next) ++n;
    EXPECT_EQ(n, withArea ? 2 : 1);
    TYR2FreeRegionInf(out);
  }
}

TEST_F(BoxesTest, RuleStacksBecomeFramesAtTheAreaEdgeAndJustOverAQuarter) {
  Page p(256, 256);
  lay.PrepareWork(p.im, R(0, 0, 256, 256), 300, 4);
  // Five aligned rules (left 50, 2 rows every 10 rows) up to right edge r.
  auto stack = [&](int right) {
    lay.Lists().list[kListRuleH] = nullptr;
    for (int i = 0; i < 5; ++i) {
      _BOXLIS* r = lay.SetPixboxData(50, right, 20 + 10 * i, 22 + 10 * i, nullptr);
      ASSERT_NE(r, nullptr);
      r->kind = kKindRuleH;
      ListPushHead(lay.Lists().list[kListRuleH], r);
    }
  };
  // Rules reaching the area's last column (250) still make a frame.
  stack(250);
  _BOXLIS* frames = nullptr;
  lay.RuleFrames(250, false, frames);
  ASSERT_NE(frames, nullptr);
  EXPECT_EQ(frames->next, nullptr);
  EXPECT_EQ(frames->left, 50);
  EXPECT_EQ(frames->right, 250);
  EXPECT_EQ(frames->bottom, 62);

  // A frame covering 1581 of the stack's 6300 pixels (250.95 per mille)
  // takes the stack in; one pixel row less (1530, 242.9) does not.
  for (int rows : {31, 30}) {
    SCOPED_TRACE(rows);
    stack(200);
    frames = lay.SetPixboxData(50, 101, 20, 20 + rows, nullptr);
    ASSERT_NE(frames, nullptr);
    lay.RuleFrames(250, false, frames);
    if (rows == 31) {
      EXPECT_EQ(frames->next, nullptr);
      EXPECT_EQ(frames->right, 200);
      EXPECT_EQ(frames->bottom, 62);
    } else {
      ASSERT_NE(frames->next, nullptr);
      EXPECT_EQ(frames->next->right, 101);
    }
  }
}

TEST_F(BoxesTest, AThinStrokeStandsInARowOnlyBesideAGlyphOfItsLength) {
  // The stroke is 10x40 at 100,100 (reduced pixels); other boxes around it.
  struct Case {
    const char* name;
    std::vector<std::array<int, 4>> others;  // left, top, right, bottom
    bool inRow;
  } cases[] = {
      {"a glyph of its height 15 to the left", {{55, 100, 85, 140}}, true},
      {"a glyph of three quarters its height to the right", {{125, 110, 155, 140}}, true},
      {"a dot 5 above does not make a column", {{55, 100, 85, 140}, {100, 88, 110, 95}}, true},
      {"a glyph shorter than three quarters", {{55, 112, 85, 140}}, false},
      {"a glyph further than the stroke's length", {{20, 100, 55, 140}}, false},
      {"glyphs of its column nearer than the next column's", {{55, 100, 85, 140}, {98, 50, 112, 90}, {98, 150, 112, 190}}, false},
      {"the next column nearer than the glyphs of its own", {{88, 100, 98, 140}, {95, 160, 115, 200}}, true},
      {"nothing beside it", {{95, 150, 115, 190}}, false},
  };
  Page p(256, 256);
  for (const Case& c : cases)
    for (bool turned : {false, true}) {
      // Turned a quarter: a flat stroke in a column.
      SCOPED_TRACE(::testing::Message() << c.name << (turned ? " (turned)" : ""));
      lay.PrepareWork(p.im, R(0, 0, 256, 256), 300, 4);
      auto box = [&](int l, int t, int r, int b) {
        return turned ? lay.SetPixboxData(t, b, l, r, nullptr) : lay.SetPixboxData(l, r, t, b, nullptr);
      };
      _BOXLIS* list = nullptr;
      _BOXLIS* stroke = box(100, 100, 110, 140);
      ListPushHead(list, stroke);
      for (const auto& o : c.others) ListPushHead(list, box(o[0], o[1], o[2], o[3]));
      EXPECT_EQ(TYRLayout::StandsInRowAcross(list, stroke, !turned), c.inRow);
      // A box not twice as long as wide is no stroke.
      EXPECT_FALSE(TYRLayout::StandsInRowAcross(list, box(100, 100, 125, 140), !turned));
      lay.EndWork();
    }
}

TEST_F(BoxesTest, LoneDigitsInLargeLinesLeaveTheDirectionToTheLines) {
  // The boxes of three 60-pt Latin lines at 200 dpi, halved ("SHEET 1",
  // "Chapter 1 begins", "Room 1 and 2"): proportional letters whose gaps
  // vary, and each line's lone digit a stroke as tall as the capitals. The
  // strokes are no characters run together down a column: the page stays
  // horizontal; turned a quarter (flat strokes in columns) it stays vertical.
  const std::vector<std::array<int, 4>> boxes = {
      {63, 47, 111, 111},   {121, 48, 169, 109},  {182, 48, 226, 109},  {238, 48, 282, 109},  {287, 48, 335, 109},
      {368, 48, 389, 109},  {63, 165, 116, 230},  {125, 166, 160, 228}, {592, 166, 600, 176}, {452, 166, 491, 230},
      {386, 167, 407, 228}, {259, 171, 280, 230}, {655, 182, 691, 230}, {611, 182, 646, 228}, {543, 182, 581, 246},
      {497, 182, 537, 230}, {333, 182, 354, 228}, {284, 182, 324, 230}, {216, 182, 256, 246}, {169, 182, 210, 230},
      {592, 183, 600, 228}, {468, 283, 508, 347}, {67, 283, 116, 345},  {312, 284, 333, 345}, {539, 284, 579, 345},
      {377, 299, 419, 347}, {426, 299, 461, 345}, {217, 299, 275, 345}, {168, 299, 208, 347}, {121, 299, 161, 347},
  };
  Page p(1024, 1024);
  for (bool turned : {false, true}) {
    SCOPED_TRACE(turned ? "columns" : "lines");
    lay.PrepareWork(p.im, R(0, 0, 1024, 1024), 200, 2);
    _BOXLIS* list = nullptr;
    for (const auto& b : boxes) {
      _BOXLIS* x = turned ? lay.SetPixboxData(b[1], b[3], b[0], b[2], nullptr)
                          : lay.SetPixboxData(b[0], b[2], b[1], b[3], nullptr);
      x->count = 1;
      x->black = (b[2] - b[0]) * (b[3] - b[1]) / 3;
      ListPushHead(list, x);
    }
    EXPECT_EQ(lay.SetAutoDocInfo(&list)->direction, turned ? 1 : 0);
    lay.EndWork();
  }
}
