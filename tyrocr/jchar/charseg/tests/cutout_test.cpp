// Line cut-out and out-box lists: the profile cut, the grouping of runs
// into lines, band shifts and the slope tolerance, bands, box filters,
// sorts, the assignment of boxes to lines, the line pitch and the
// representative size.
#include <utility>
#include <vector>

#include "charseg_fixture.h"
#include "jchar/charseg/ProfileSplit.h"
#include "velko/core/TYRException.h"

namespace {
std::vector<std::pair<int, int>> Split(std::vector<int> cells, bool reverse) {
  std::vector<std::pair<int, int>> runs;
  SplitProfile(cells.data(), static_cast<int>(cells.size()), reverse,
               [&](int a, int b) { runs.emplace_back(a, b); });
  return runs;
}
std::vector<std::pair<int, int>> Group(std::vector<_LnCoord> runs, int pitch, bool hor) {
  std::vector<std::pair<int, int>> lines;
  GroupRunsIntoLines(runs.data(), static_cast<int>(runs.size()), pitch, hor, 0,
                     [&](int nearb, int farb) { lines.emplace_back(nearb, farb); });
  return lines;
}
_OUTBOX Box(int l, int t, int w, int h) {
  return _OUTBOX{0, 0, static_cast<int16_t>(l), static_cast<int16_t>(t), static_cast<int16_t>(l + w - 1),
                 static_cast<int16_t>(t + h - 1), nullptr, nullptr};
}
using Pairs = std::vector<std::pair<int, int>>;
}  // namespace

TEST(LineCutout, ProfileIsCutAtDeepValleys) {
  EXPECT_EQ(Split({0, 8, 9, 3, 9, 8, 0}, false), (Pairs{{1, 2}, {3, 5}}));
  EXPECT_EQ(Split({0, 8, 9, 4, 9, 8, 0}, false), (Pairs{{1, 5}}));
  EXPECT_EQ(Split({5, 5, 0, 0, 7}, false), (Pairs{{0, 1}, {4, 4}}));
  // Visited from the last cell (columns right to left); runs still come as
  // lowest and highest cell, in scan order.
  EXPECT_EQ(Split({0, 8, 9, 3, 9, 8, 0}, true), (Pairs{{4, 5}, {1, 3}}));
  EXPECT_EQ(Split({}, false), Pairs{});
}

TEST(LineCutout, RunsGroupedByThePitch) {
  const std::vector<_LnCoord> hor = {{19, 0, nullptr}, {41, 22, nullptr}};
  EXPECT_EQ(Group(hor, 42, true), (Pairs{{0, 41}}));
  EXPECT_EQ(Group(hor, 20, true), (Pairs{{0, 19}, {22, 41}}));
  // Vertical runs come right to left.
  const std::vector<_LnCoord> ver = {{41, 22, nullptr}, {19, 0, nullptr}};
  EXPECT_EQ(Group(ver, 42, false), (Pairs{{0, 41}}));
  EXPECT_EQ(Group(ver, 20, false), (Pairs{{22, 41}, {0, 19}}));
}

// A line of large kanji cut at a valley into a top and a bottom run (the
// pitch measured on their parts): a glyph whole from top to bottom joins
// the runs; a scratch through two lines, a bracket, a glyph of one run and
// a glyph too short beside the length of two long lines do not.
TEST(LineCutout, RunsOneLargeGlyphSpansAreOneLine) {
  // Parts of 会 and 議 above and below the cut, along 0 to 480.
  const std::vector<GlyphSpan> parts = {{0, 100, 0, 230, true}, {110, 230, 10, 220, true}, {5, 95, 250, 480, true},
                                        {112, 228, 250, 470, true}};
  struct Case {
    const char* what;
    std::vector<GlyphSpan> more;
    size_t runs;
  } cases[] = {
      {"a glyph whole from top to bottom", {{2, 228, 500, 730, true}}, 1},
      {"a scratch as large", {{2, 228, 500, 730, false}}, 2},
      {"a bracket", {{2, 228, 500, 540, true}}, 2},
      {"a glyph of the top run", {{0, 104, 500, 730, true}}, 2},
      {"a glyph beside two long lines", {{2, 228, 500, 730, true}, {0, 100, 2900, 3000, true}}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<_LnCoord> runs = {{104, 0, nullptr}, {230, 107, nullptr}};
    std::vector<GlyphSpan> glyphs = parts;
    glyphs.insert(glyphs.end(), c.more.begin(), c.more.end());
    JoinRunsSpannedByGlyphs(runs, glyphs, 100);
    ASSERT_EQ(runs.size(), c.runs);
    if (c.runs == 1) EXPECT_EQ(Group(runs, 100, true), (Pairs{{0, 230}}));
  }
}

// What may span two runs as one glyph: strokes a scan along the line
// crosses more than once and a half, not a blot (a photograph's moon next
// to its flecks) nor a line a pixel across.
TEST(LineCutout, OnlyAGlyphsStrokesCountAsInk) {
  struct Case {
    const char* what;
    void (*draw)(MonoPage&);
    bool strokes;
  } cases[] = {
      {"a kanji-like grid of strokes",
       [](MonoPage& p) {
         for (int x : {10, 50, 90}) p.Fill(x, 10, 8, 100);
         for (int y : {10, 56, 102}) p.Fill(10, y, 88, 8);
       },
       true},
      {"a solid disc",
       [](MonoPage& p) {
         for (int y = 0; y < 101; ++y)
           for (int x = 0; x < 101; ++x)
             if ((x - 50) * (x - 50) + (y - 50) * (y - 50) <= 2500) p.Set(10 + x, 10 + y);
       },
       false},
      {"a slanted line a pixel across",
       [](MonoPage& p) {
         for (int i = 0; i < 100; ++i) p.Set(10 + i, 10 + i);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MonoPage page(200, 200);
    c.draw(page);
    _OUTBOX b = Box(10, 10, 101, 101);
    for (int y = 10; y <= 110 && b.sx == 0; ++y)
      for (int x = 10; x <= 110; ++x)
        if (page.Get(x, y)) {
          b.sx = static_cast<int16_t>(x);
          b.sy = static_cast<int16_t>(y);
          break;
        }
    EXPECT_EQ(InkIsStrokes(page.im, b, true), c.strokes);
  }
}

TEST(LineCutout, BandShiftsAndSlopeTolerance) {
  for (int i = 0; i < 4; ++i) EXPECT_EQ(BandShift(i, 4, 100, 100), 3 - i);
  const int down[] = {0, 0, 1, 2};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(BandShift(i, 4, 100, -100), down[i]);
  // Total shifts: (100 x 4 x 100 + 5000) / 10000 = 4, and -3 for -100.
  EXPECT_EQ(SlopeTolerance(100), 174);
  EXPECT_EQ(SlopeTolerance(0), 0);
}

// A controller bound to a white page; Bind sets the area and its bands.
class BandsTest : public CharSegTest {
 protected:
  void Bind(int left, int top, int width, int height, bool horizontal) {
    TYR::ITYRRect area;
    area.Set(left, top, width, height);
    seg.BindImage(&page.im, area, horizontal);
    seg.InitBands(horizontal ? width : height, horizontal ? height : width);
  }
  template <size_t N>
  static void Link(_OUTBOX (&boxes)[N]) {
    for (size_t i = 0; i + 1 < N; ++i) boxes[i].next = &boxes[i + 1];
  }
  TYRJCharSeg2 seg{4752, nullptr, nullptr, nullptr, 400};
  MonoPage page{600, 600};
};

TEST_F(BandsTest, InitBandsShrinksToTheProjectionStore) {
  TYRJCharSeg2 small(500, nullptr, nullptr, nullptr, 400);  // work 517 x 6 bands
  ASSERT_EQ(small.ProjCapacity(), 3102);
  small.InitBands(1000, 564);  // 3102 / 564 = 5.5
  EXPECT_EQ(small.BandCount(), 5);
  EXPECT_EQ(small.BandWidth(), 200);
  small.InitBands(250, 100);
  EXPECT_EQ(small.BandCount(), 3);
  EXPECT_EQ(small.BandWidth(), 100);
}

TEST_F(BandsTest, BoxFiltersInEachDirection) {
  struct Case {
    int w, h;
    bool hor, ver, projected;
  } cases[] = {
      // A short side of 2 % of the long one is the least that passes.
      {1, 2, true, false, false},   {2, 1, true, false, false},   {1, 1, false, false, false},
      {50, 1, true, true, true},    {51, 1, false, false, false}, {1, 51, false, false, false},
      {3, 3, true, true, false},    {10, 12, true, true, true},   {30, 400, false, false, true},
      {400, 30, true, false, true}, {30, 399, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    for (bool horizontal : {true, false}) {
      Bind(0, 0, 600, 600, horizontal);
      _OUTBOX b = Box(120, 130, c.w, c.h);
      if (horizontal)
        seg.HorSetOutBoxList(&b);
      else
        seg.VerSetOutBoxList(&b);
      const bool kept = horizontal ? c.hor : c.ver;
      EXPECT_EQ(seg.BandList(1) == &b, kept) << horizontal;
      const int* cells = seg.BandProjection(1);
      const int cross = horizontal ? 130 : 120;
      if (kept) {
        EXPECT_EQ(cells[cross], horizontal ? (c.projected ? 1 : 0) : 1) << horizontal;
      }
    }
  }
}

TEST_F(BandsTest, BandListsSortAndEmptyBandsEndTheArea) {
  Bind(0, 0, 400, 200, true);
  seg.Sort_y2_1();
  EXPECT_EQ(seg.BandCount(), 0);  // nothing to cut

  seg.InitBands(400, 200);
  _OUTBOX boxes[] = {Box(10, 50, 20, 20), Box(40, 10, 20, 20), Box(70, 90, 20, 20), Box(210, 5, 20, 20)};
  Link(boxes);
  seg.HorSetOutBoxList(boxes);
  seg.Sort_y2_1();
  ASSERT_EQ(seg.BandCount(), 4);
  std::vector<int> bottoms;
  for (const _OUTBOX* b = seg.BandList(0); b != nullptr; b = b->next) bottoms.push_back(b->y1);
  EXPECT_EQ(bottoms, (std::vector<int>{29, 69, 109}));
  EXPECT_EQ(seg.BandList(2), &boxes[3]);

  // Right, descending.
  _OUTBOX v[] = {Box(10, 5, 20, 20), Box(150, 30, 20, 20), Box(80, 60, 20, 20)};
  Link(v);
  Bind(0, 0, 400, 200, false);
  seg.VerSetOutBoxList(v);
  seg.Sort_x2_2();
  std::vector<int> rights;
  for (const _OUTBOX* b = seg.BandList(0); b != nullptr; b = b->next) rights.push_back(b->x1);
  EXPECT_EQ(rights, (std::vector<int>{169, 99, 29}));

  _OUTBOX* none = nullptr;
  EXPECT_FALSE(seg.Sort_x1_1(&none));
}

TEST_F(BandsTest, InCellFilingStopsAtABoxLeftOfTheArea) {
  Bind(20, 0, 380, 200, true);
  _OUTBOX boxes[] = {Box(30, 10, 20, 20), Box(5, 10, 20, 20), Box(60, 10, 20, 20)};
  Link(boxes);
  seg.HorSetOutBoxListInCell(boxes);
  EXPECT_EQ(seg.BandList(0), &boxes[0]);
  EXPECT_EQ(boxes[0].next, nullptr);  // the rest stays out
}

TEST_F(BandsTest, SpecksAboveALineAreDroppedAsDust) {
  for (int gapAbove : {3, 4}) {
    SCOPED_TRACE(gapAbove);
    Bind(0, 0, 400, 200, true);
    // A line from row 50 to 90; a 2 x 2 speck whose bottom lies gapAbove
    // rows above its top.
    _OUTBOX boxes[] = {Box(10, 49 - gapAbove, 2, 2), Box(20, 50, 30, 41)};
    Link(boxes);
    seg.HorSetOutBoxList(boxes);
    seg.Sort_y2_1();
    TYRSegLine line{};
    line.SetBounds(50, 90);
    TYRSegLineSet set{};
    set.first = &line;
    set.count = 1;
    EXPECT_EQ(seg.HorAssignBoxesToLines(&set), gapAbove >= 4 ? 1 : 2);
  }
}

TEST(SizeEstimate, RepresentativeSize) {
  std::vector<int> hist(400, 0);
  EXPECT_EQ(RepresentativeSize(0, 400, 0, hist.data()), 45);
  hist[40] = 5, hist[41] = 5;  // one cluster of 10 above half
  EXPECT_EQ(RepresentativeSize(41, 40, 2, hist.data()), 40);
  hist[20] = 30;  // the larger cluster has far fewer: the smaller wins
  EXPECT_EQ(RepresentativeSize(41, 20, 20, hist.data()), 20);
}

TEST_F(CharSegTest, EnglishModeWidensThePitchUpToTheLargestExtent) {
  StubDic dic;
  dic.english = true;
  TYRJCharSegJP seg(4752, &dic, nullptr, nullptr, 400, 0, 0);
  // Runs of extent 40 (three) and 44 (one) in two bands.
  _LnCoord r[] = {{39, 0, nullptr}, {139, 100, nullptr}, {239, 200, nullptr}, {343, 300, nullptr}};
  r[0].next = &r[1], r[2].next = &r[3];
  _LnCoord* bands[] = {&r[0], &r[2]};
  int maxExt = 0;
  EXPECT_EQ(seg.EstimateLinePitch(bands, 2, &maxExt), 44);  // 40 x 1.15 = 46, capped
  EXPECT_EQ(maxExt, 44);
  dic.english = false;
  EXPECT_EQ(seg.EstimateLinePitch(bands, 2, &maxExt), 40);
}

TEST(SizeEstimate, PitchOfACharacter) {
  EXPECT_EQ(PitchOf(10, 4, 10, 4, 10), 14);
  EXPECT_EQ(PitchOf(-1, 4, 10, 4, 10), -1);
  EXPECT_EQ(PitchOf(10, -1, 10, 4, 10), 14);
}

TEST_F(BandsTest, BaseBoxesOfALine) {
  // Two characters; a 4 x 4 speck under the first lies apart and goes.
  _OUTBOX boxes[] = {Box(0, 100, 30, 30), Box(10, 140, 4, 4), Box(40, 100, 30, 30)};
  Link(boxes);
  Bind(0, 0, 400, 200, true);
  TYRSegLine line{};
  line.outBoxes = boxes;
  ASSERT_EQ(seg.BuildBaseBoxes(&line, 44, 0, 0), 2);
  const _BSBOX* first = line.baseBoxes;
  EXPECT_EQ(first->bottom, 129);
  EXPECT_EQ(first->parts, &boxes[0]);
  EXPECT_EQ(first->parts->next, nullptr);
  EXPECT_EQ(first->next->left, 40);
  EXPECT_EQ(line.near1, 100);
  EXPECT_EQ(line.far1, 129);

  // Nothing but 4 x 4 specks: no base boxes.
  _OUTBOX specks[] = {Box(0, 100, 4, 4), Box(10, 100, 4, 4)};
  Link(specks);
  TYRSegLine dust{};
  dust.outBoxes = specks;
  EXPECT_EQ(seg.BuildBaseBoxes(&dust, 44, 0, 0), 0);
  EXPECT_EQ(dust.baseBoxes, nullptr);
}

TEST_F(BandsTest, SpecksOfAWornScanInsideTheBandJoinNoCharacter) {
  // Characters 45 pixels high (specks: at most 3 x 3). A speck over the
  // low second character, one in the gap after it and one under the third
  // stand apart and go; a dot one pixel right of the fourth (a piece of a
  // broken stroke) joins its box, and one inside the first character's box
  // stays with it.
  _OUTBOX boxes[] = {Box(0, 100, 40, 45),  Box(20, 140, 2, 2),  Box(50, 110, 40, 25), Box(60, 102, 2, 2),
                     Box(93, 120, 2, 2),   Box(100, 100, 40, 30), Box(110, 140, 3, 3), Box(150, 100, 40, 45),
                     Box(191, 120, 2, 2),  Box(200, 100, 40, 45), Box(250, 100, 40, 45)};
  Link(boxes);
  Bind(0, 0, 400, 200, true);
  TYRSegLine line{};
  line.outBoxes = boxes;
  ASSERT_EQ(seg.BuildBaseBoxes(&line, 50, 0, 0), 6);
  const _BSBOX* b = line.baseBoxes;
  EXPECT_EQ(b->parts->next, &boxes[1]);
  b = b->next;
  EXPECT_EQ(b->top, 110);  // not widened by the speck above it
  b = b->next;
  EXPECT_EQ(b->left, 100);
  EXPECT_EQ(b->bottom, 129);
  b = b->next;
  EXPECT_EQ(b->left, 150);
  EXPECT_EQ(b->right, 192);
  EXPECT_EQ(b->next->left, 200);

  // Dotted print: dots as many as the larger boxes all stay.
  _OUTBOX dotted[] = {Box(0, 100, 40, 45), Box(50, 110, 2, 2), Box(56, 110, 2, 2), Box(62, 110, 2, 2)};
  Link(dotted);
  TYRSegLine dots{};
  dots.outBoxes = dotted;
  EXPECT_EQ(seg.BuildBaseBoxes(&dots, 50, 0, 0), 4);
}

TEST_F(BandsTest, RandomPagesSegmentWithoutFault) {
  // Blots, rules and specks at random: every line found lies in the area
  // and the page comes back as it was, in both directions.
  unsigned state = 12345;
  auto next = [&](int n) {
    state = state * 1103515245u + 12345u;
    return static_cast<int>((state >> 8) % static_cast<unsigned>(n));
  };
  for (int round = 0; round < 12; ++round) {
    MonoPage p(500, 400);
    for (int k = 0; k < 120; ++k) p.Fill(next(500), next(400), 1 + next(60), 1 + next(next(2) ? 6 : 60));
    const std::vector<unsigned char> before = p.bits;
    const bool horizontal = round % 2 == 0;
    TYRJCharSeg2 s(4752, nullptr, nullptr, nullptr, 400);
    TYR::ITYRRect area;
    area.Set(next(50), next(50), 300 + next(150), 250 + next(100));
    try {
      s.InitPartCharRecog(&p.im, &area, horizontal, nullptr);
      for (const TYRSegLine* l = s.LineSet().first; l != nullptr; l = l->nextLine)
        for (const TYRSegLine* g = l; g != nullptr; g = g->nextSeg)
          for (const _BSBOX* b = g->baseBoxes; b != nullptr; b = b->next) {
            EXPECT_GE(b->left, area.Left());
            EXPECT_LT(b->right, area.Right());
            EXPECT_GE(b->top, area.Top());
            EXPECT_LT(b->bottom, area.Bottom());
          }
      s.TermPartCharRecog(false, 0);
    } catch (const TYRException& e) {
      EXPECT_TRUE(e.No() == 514 || e.No() == 516 || e.No() == 518) << e.No();
    }
    EXPECT_EQ(p.bits, before);
  }
}

TEST_F(BandsTest, DottedPrintIsSmearedWhileTheAreaIsRecognised) {
  // Screened print: isolated single pixels between the strokes.
  MonoPage p(400, 200);
  for (int i = 0; i < 6; ++i) p.Fill(20 + i * 50, 40, 40, 40);
  for (int y = 100; y < 180; y += 6)
    for (int x = 10; x < 390; x += 6) p.Set(x, y);
  const std::vector<unsigned char> before = p.bits;
  TYR::ITYRRect area;
  area.Set(0, 0, 400, 200);
  seg.InitPartCharRecog(&p.im, &area, true, nullptr);
  EXPECT_TRUE(seg.Smeared());
  EXPECT_NE(p.bits, before);
  seg.TermPartCharRecog(false, 0);
  EXPECT_FALSE(seg.Smeared());
  EXPECT_EQ(p.bits, before);  // the caller's page as it was
}

TEST_F(BandsTest, LineOfWornStrokesIsNoDoubleWidthLine) {
  // The class and expected character width of the only line on a page.
  auto lineShape = [&](const MonoPage& p) {
    TYR::ITYRRect area;
    area.Set(0, 0, p.im.width, p.im.height);
    seg.InitPartCharRecog(&p.im, &area, true, nullptr);
    const TYRSegLine* l = seg.LineSet().first;
    std::pair<int, int> shape{-1, -1};
    if (l != nullptr) shape = {l->flags & LINE_CLASSBITS, l->widthVal};
    seg.TermPartCharRecog(false, 0);
    return shape;
  };
  // Characters twice as wide as high: a double-width line.
  MonoPage wide(700, 200);
  for (int i = 0; i < 8; ++i) wide.Fill(20 + i * 68, 100, 60, 30);
  const std::pair<int, int> doubled = lineShape(wide);
  EXPECT_EQ(doubled.first, 0x6000);
  EXPECT_GE(doubled.second, 55);
  // Characters 30 pixels square, worn down to two stems and a flat bar
  // each (the thin bars of a Mincho face vanish from a worn scan), and two
  // whole ones: a line of full-width characters, not of double-width ones.
  MonoPage worn(700, 200);
  for (int i = 0; i < 12; ++i) {
    const int x = 20 + i * 34;
    if (i % 6 == 5) {
      worn.Fill(x, 100, 30, 30);
      continue;
    }
    worn.Fill(x, 100, 3, 30);
    worn.Fill(x + 9, 100, 3, 30);
    worn.Fill(x + 17, 110, 12, 6);
  }
  const std::pair<int, int> plain = lineShape(worn);
  EXPECT_NE(plain.first, 0x6000);
  EXPECT_LE(plain.second, 36);
}
