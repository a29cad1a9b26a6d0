// Diagram handling, region discrimination, nesting and reading order.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "layout_fixture.h"
#include "velko/core/TYRException.h"
#include "velko/geometry/ITYRRect.h"

using namespace layout;

namespace {

class RegionsTest : public LayoutTest {
 protected:
  TYRLayout lay{TYR_LAYOUT_AUTO, false, 100};
  Page blank{512, 512};
  _DOCINFO doc{0, 20, 3, 2};
  void SetUp() override {
    LayoutTest::SetUp();
    lay.PrepareWork(blank.im, R(0, 0, 512, 512), 300, 4);
  }
  void TearDown() override {
    lay.EndWork();
    LayoutTest::TearDown();
  }
  _BOXLIS* Line(int l, int t, int r, int b, int16_t size, int16_t kind = kKindHori) {
    _BOXLIS* x = lay.SetPixboxData(l, r, t, b, nullptr);
    x->size = size;
    x->kind = kind;
    x->black = (r - l) * (b - t);
    return x;
  }
};

std::vector<TYR::tagTYRRegn*> Analyse(TYRLayout& lay, const Page& p, int dpi = 300) {
  TYR::tagTYRRegn* out = nullptr;
  TYR::ITYRRect area(0, 0, p.im.width, p.im.height);
  lay.RecogLayout(dpi, p.im, area, &out, nullptr);
  std::vector<TYR::tagTYRRegn*> v;
  for (TYR::tagTYRRegn* r = out; r; r = r->next) v.push_back(r);
  return v;
}

}  // namespace

TEST_F(RegionsTest, LinesJoinARegionWithinTheirReach) {
  struct Case {
    const char* name;
    int gap;
    int16_t upperSize;  // a heading twice the body size when 40
    int regions;
    int lines;
  } cases[] = {
      {"12 apart join (reach 13)", 12, 20, 1, 2},
      {"13 apart join", 13, 20, 1, 2},
      {"14 apart stay apart", 14, 20, 2, 1},
      {"a heading of twice the size 3 above joins", 3, 40, 1, 3},
      {"a heading of twice the size 4 above stays", 4, 40, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lay.PrepareWork(blank.im, R(0, 0, 512, 512), 300, 4);
    _BOXLIS* list = nullptr;
    ListAppend(list, Line(0, 0, 200, c.upperSize, c.upperSize));
    ListAppend(list, Line(0, c.upperSize + c.gap, 200, c.upperSize + c.gap + 20, 20));
    _REGN* r = lay.JobHoriCharRegn(&list, nullptr, &doc);
    ASSERT_EQ(ListCount(r), c.regions);
    _REGN* top = r;
    while (top->next) top = top->next;  // the first made is last
    EXPECT_EQ(top->charInf->lines, c.lines);
    if (c.regions == 1) {
      EXPECT_EQ(top->charInf->charSize, 20);
    }
  }
}

TEST_F(RegionsTest, AnOverhangWithInkKeepsLinesApart) {
  for (bool ink : {false, true}) {
    SCOPED_TRACE(ink);
    Page p(512, 512);
    if (ink) p.Set(10, 10);  // left of the upper line, at its height
    lay.PrepareWork(p.im, R(0, 0, 512, 512), 300, 4);
    _BOXLIS* list = nullptr;
    ListAppend(list, Line(50, 0, 200, 20, 20));
    ListAppend(list, Line(0, 25, 200, 45, 20));
    EXPECT_EQ(ListCount(lay.JobHoriCharRegn(&list, nullptr, &doc)), ink ? 2 : 1);
  }
}

TEST_F(RegionsTest, UndecidedSizesAndPictureOrFigure) {
  struct Case {
    const char* name;
    int w, h;
    int16_t kind;
    int black;      // pixels filled in the region
    int16_t after;  // -2: dropped
  } cases[] = {
      {"undecided 50x50 is dropped", 50, 50, kKindNone, 2500, -2},
      {"undecided 51x50 stays and is a picture", 51, 50, kKindNone, 2550, kKindPicture},
      {"48 percent black is a picture", 10, 10, kKindNone, 48, kKindPicture},
      {"47 percent black is a figure", 10, 10, kKindNone, 47, kKindDiagram},
      {"a text region thinner than 0.06 inch is examined", 76, 4, kKindHori, 0, kKindDiagram},
      {"a text region just thick enough is not", 76, 5, kKindHori, 0, kKindHori},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Page p(512, 512);
    for (int i = 0; i < c.black; ++i) p.Set(100 + i % c.w, 100 + i / c.w);
    lay.PrepareWork(p.im, R(0, 0, 512, 512), 300, 4);
    _REGN* list = lay.SetAreaInformation(R(100, 100, 100 + c.w, 100 + c.h), nullptr);
    list->kind = c.kind;
    // The 10x10 regions test the black share alone (the size rule would drop them).
    if (c.w != 10) lay.DeleteUndecidedRegion(&list);
    if (list) lay.DiscriminateArea(list);
    if (c.after == -2) {
      EXPECT_EQ(list, nullptr);
    } else {
      ASSERT_NE(list, nullptr);
      EXPECT_EQ(list->kind, c.after);
    }
  }
}

TEST_F(RegionsTest, DiagramsDissolveDropOrReturnToCharacters) {
  Page p(256, 256);
  p.Fill(20, 30, 200, 3);  // a rule with a small mark touching it
  p.Fill(60, 33, 6, 7);
  for (int x = 0; x < 256; ++x) p.Set(x, 100), p.Set(x, 160);  // an outline as wide as the area
  for (int y = 100; y < 161; ++y) p.Set(0, y), p.Set(255, y);
  for (int x = 1; x < 255; ++x) p.Set(x, 180), p.Set(x, 240);  // one pixel narrower each side
  for (int y = 180; y < 241; ++y) p.Set(1, y), p.Set(254, y);
  p.Fill(150, 45, 1, 40);  // a comb 40x40, half black: a big character
  for (int y = 45; y < 85; y += 2) p.Fill(150, y, 40, 1);
  lay.SetMaxChar(30);
  lay.PrepareWork(p.im, R(0, 0, 256, 256), 300, 4);
  ASSERT_TRUE(lay.GetRectOfBlackpix());
  ASSERT_EQ(ListCount(lay.Lists().list[kListDiag]), 4);
  lay.DeleteDiagPixbox(&lay.Reduced());
  auto diags = Boxes(lay.Lists().list[kListDiag]);
  ASSERT_EQ(diags.size(), 1u);
  EXPECT_EQ(diags[0]->left, 1);  // the narrower outline stays
  auto rules = Boxes(lay.Lists().list[kListRuleH]);
  ASSERT_EQ(rules.size(), 1u);  // the rule of the marked rule
  EXPECT_EQ(rules[0]->width, 200);
  auto chars = Boxes(lay.Lists().list[kListChar]);
  ASSERT_EQ(chars.size(), 1u);
  EXPECT_EQ(chars[0]->kind, kKindNone);
  EXPECT_EQ(chars[0]->width, 40);
}

TEST_F(RegionsTest, ARunOfTouchingGlyphsReturnsToTheCharactersAtAnyLength) {
  // Combs (a top stroke with a stem on every other column, half black) wider
  // than half the 256-pixel area: a line of bold characters run together in
  // the reduced image, against a band too thick for its length.
  struct Case {
    const char* name;
    int w, h;
    bool character;
  } cases[] = {
      {"160x9: a run of glyphs", 160, 9, true},
      {"159x40: under four times as long as thick", 159, 40, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Page p(256, 256);
    p.Fill(40, 100, c.w, 1);
    for (int x = 40; x < 40 + c.w; x += 2) p.Fill(x, 100, 1, c.h);
    lay.PrepareWork(p.im, R(0, 0, 256, 256), 300, 4);
    ASSERT_TRUE(lay.GetRectOfBlackpix());
    ASSERT_EQ(ListCount(lay.Lists().list[kListDiag]), 1);
    lay.DeleteDiagPixbox(&lay.Reduced());
    EXPECT_EQ(ListCount(lay.Lists().list[kListChar]), c.character ? 1 : 0);
    EXPECT_EQ(ListCount(lay.Lists().list[kListDiag]), c.character ? 0 : 1);
    lay.EndWork();
  }
}

TEST_F(RegionsTest, ADenseRunOfGlyphsIsJudgedOnThePage) {
  // Sixteen glyphs of 32x36 page pixels, striped half black, set `gap` apart:
  // reduced by four they make one run, black but for the glyphs' counters,
  // wider than half the area. Gaps between glyphs on the page make it characters; a striped
  // bar without them stays a diagram.
  for (int gap : {3, 0}) {
    SCOPED_TRACE(gap);
    Page page(1024, 1024);
    for (int g = 0; g < 16; ++g) {
      const int x0 = 100 + g * (32 + gap);
      for (int y = 400; y < 436; y += 4)
        for (int x = x0; x < x0 + 32 + (gap ? 0 : 1); ++x) {
          // Two white counters of a reduced pixel's size or more in every
          // glyph, so that no reduced row runs through as a rule.
          const int a = ((x0 + 7) / 4) * 4, b = a + 12;
          if ((x >= a && x < a + 8 && y >= 404 && y < 412) || (x >= b && x < b + 8 && y >= 420 && y < 428)) continue;
          page.Fill(x, y, 1, 2);
        }
    }
    Page small(256 + 32, 256 + 1);
    tagTYR_IMAGE s = small.im;
    TYRSmallQuarterFixed(&s, &page.im);
    lay.PrepareWork(s, R(0, 0, 256, 256), 300, 4);
    ASSERT_TRUE(lay.GetRectOfBlackpix());
    ASSERT_EQ(ListCount(lay.Lists().list[kListDiag]), 1);
    lay.DeleteDiagPixbox(&page.im);
    EXPECT_EQ(ListCount(lay.Lists().list[kListChar]), gap ? 1 : 0);
    lay.EndWork();
  }
}

TEST_F(RegionsTest, NestingKeepsSmallFiguresAsParents) {
  struct Case {
    const char* name;
    LayRect figure;
    bool nested;
  } cases[] = {
      {"a figure covering text takes it as child", R(100, 100, 200, 200), true},
      {"a figure over 60 percent of the area becomes undecided", R(0, 0, 512, 400), false},
      {"a figure spanning 70 percent of the height becomes undecided", R(100, 0, 200, 360), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lay.PrepareWork(blank.im, R(0, 0, 512, 512), 300, 4);
    _REGN* list = nullptr;
    _REGN* fig = lay.SetAreaInformation(c.figure, nullptr);
    fig->kind = kKindDiagram;
    _REGN* text = lay.SetAreaInformation(R(120, 120, 180, 140), nullptr);
    text->kind = kKindHori;
    ListAppend(list, fig);
    ListAppend(list, text);
    lay.NestRegions(&list);
    if (c.nested) {
      EXPECT_EQ(ListCount(list), 1);
      EXPECT_EQ(fig->child, text);
      EXPECT_EQ(text->parent, fig);
      EXPECT_EQ(fig->kind, kKindDiagram);
    } else {
      EXPECT_EQ(ListCount(list), 2);
      EXPECT_EQ(fig->kind, kKindNone);
      EXPECT_EQ(fig->child, nullptr);
    }
  }
}

namespace {

// A line of n squares of side 40 (10 reduced) at (x, y), 48 apart.
void TextLine(Page& p, int x, int y, int n, bool vertical = false) {
  for (int i = 0; i < n; ++i) {
    if (vertical)
      p.Fill(x, y + i * 48, 40, 40);
    else
      p.Fill(x + i * 48, y, 40, 40);
  }
}

struct Golden {
  int16_t kind;
  int l, t, r, b;
};

void ExpectGolden(const std::vector<TYR::tagTYRRegn*>& v, const std::vector<Golden>& g) {
  ASSERT_EQ(v.size(), g.size());
  for (size_t i = 0; i < g.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(v[i]->kind, g[i].kind);
    EXPECT_EQ(v[i]->Left(), g[i].l);
    EXPECT_EQ(v[i]->Top(), g[i].t);
    EXPECT_EQ(v[i]->Right(), g[i].r);
    EXPECT_EQ(v[i]->Bottom(), g[i].b);
  }
}

}  // namespace

TEST_F(RegionsTest, ReadingOrderOfATwoColumnPageWithAHeading) {
  Page p(1200, 900);
  TextLine(p, 100, 60, 12);  // heading across both columns
  for (int i = 0; i < 6; ++i) {
    TextLine(p, 100, 200 + i * 80, 9);  // left column
    TextLine(p, 660, 200 + i * 80, 9);  // right column
  }
  auto v = Analyse(lay, p);
  ExpectGolden(v, {{kKindHori, 100, 60, 668, 100}, {kKindHori, 100, 200, 524, 640}, {kKindHori, 660, 200, 1084, 640}});
  TYR2FreeRegionInf(v.empty() ? nullptr : v[0]);
}

TEST_F(RegionsTest, ReadingOrderOfAVerticalPageWithAHeading) {
  Page p(900, 1200);
  TextLine(p, 780, 100, 12, true);  // heading column at the right
  for (int i = 0; i < 6; ++i) {
    TextLine(p, 620 - i * 80, 100, 9, true);  // first block, upper half
    TextLine(p, 620 - i * 80, 660, 9, true);  // second block, lower half
  }
  auto v = Analyse(lay, p);
  ExpectGolden(v, {{kKindVert, 780, 100, 820, 668}, {kKindVert, 220, 100, 660, 524}, {kKindVert, 220, 660, 660, 1084}});
  TYR2FreeRegionInf(v.empty() ? nullptr : v[0]);
}

TEST_F(RegionsTest, PhotoBlockIsAPictureAfterTheText) {
  Page p(1200, 900);
  for (int i = 0; i < 5; ++i) TextLine(p, 100, 100 + i * 80, 20);
  p.Fill(300, 560, 500, 300);  // a photograph
  auto v = Analyse(lay, p);
  ExpectGolden(v, {{kKindHori, 100, 100, 1052, 460}, {kKindPicture, 300, 560, 800, 860}});
  TYR2FreeRegionInf(v.empty() ? nullptr : v[0]);
}

TEST_F(RegionsTest, FullWidthBlackBandGivesNoReversedRegion) {
  Page p(1000, 600);
  p.Fill(0, 100, 1000, 150);  // a band across the page
  TextLine(p, 100, 400, 10);
  auto v = Analyse(lay, p);
  for (auto* r : v) EXPECT_FALSE(r->kind & kKindReversed) << r->kind;
  TYR2FreeRegionInf(v.empty() ? nullptr : v[0]);
  // In an area narrower than the largest character the inverted background
  // beside the band is character-sized: it spans the area and must not come
  // back as white-on-black text covering everything.
  Page n(360, 400);
  n.Fill(0, 160, 360, 80);
  for (int x = 40; x < 320; x += 48) {
    n.Fill(x, 60, 36, 40);
    n.Fill(x, 300, 36, 40);
  }
  TYRLayout narrow(TYR_LAYOUT_AUTO, false, 100);
  v = Analyse(narrow, n);
  ASSERT_EQ(v.size(), 3u);
  for (auto* r : v) EXPECT_EQ(r->kind, kKindHori);
  EXPECT_EQ(v[0]->Top(), 60);
  EXPECT_EQ(v[2]->Bottom(), 340);
  TYR2FreeRegionInf(v[0]);
}

TEST_F(RegionsTest, SmallTextRegionsJoinALineUpToTen) {
  for (int n : {10, 11}) {
    SCOPED_TRACE(n);
    lay.PrepareWork(blank.im, R(0, 0, 512, 512), 300, 4);
    lay.DocInfo()->charSize = 20;
    _REGN* list = nullptr;
    _REGN* line = lay.SetAreaInformation(R(100, 100, 300, 120), nullptr);
    line->kind = kKindHori;
    line->charInf = lay.InitCharInfo(20, 0);
    ListAppend(list, line);
    // Small text regions in a row above (y 40) and below (y 170), 40 apart.
    for (int i = 0; i < n; ++i) {
      const int x = 100 + (i % 6) * 40, y = i < 6 ? 40 : 170;
      _REGN* s = lay.SetAreaInformation(R(x, y, x + 10, y + 10), nullptr);
      s->kind = kKindHori;
      ListAppend(list, s);
    }
    lay.CombCharRegion(list);
    int alive = 0;
    for (_REGN* r = list; r; r = r->next) alive += r->kind != kKindNone;
    EXPECT_EQ(ListCount(list), n + 1);  // nothing is unlinked
    if (n == 10) {
      EXPECT_EQ(alive, 1);
      EXPECT_EQ(line->top, 40);
      EXPECT_EQ(line->bottom, 180);
      EXPECT_EQ(line->body.top, 40);
    } else {
      EXPECT_EQ(alive, n + 1);
      EXPECT_EQ(line->top, 100);
    }
  }
}

TEST_F(RegionsTest, WrongTextRegionsAreDropped) {
  struct Case {
    const char* name;
    LayRect r;
    int specks;  // black pixels just outside the region
    bool kept;
  } cases[] = {
      {"a short line with a clear ring stays", R(100, 100, 105, 102), 0, true},
      {"with ink around it is dropped", R(100, 100, 105, 102), 2, false},
      {"shorter than a third of its height is dropped", R(100, 100, 102, 108), 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Page p(512, 512);
    for (int i = 0; i < c.specks; ++i) p.Set(c.r.left + i, c.r.top - 1);
    lay.PrepareWork(p.im, R(0, 0, 512, 512), 300, 4);
    _REGN* q = lay.SetAreaInformation(c.r, nullptr);
    q->kind = kKindHori;
    lay.DeleteWrongCharReagion(q);
    EXPECT_EQ(q->kind, c.kept ? kKindHori : kKindNone);
  }
}

// A line the regions split in two, a pixel apart, with strokes crossing
// that pixel: the ink there is the other half's, and the half stays; with
// nothing beside it, the ink around it drops it.
TEST_F(RegionsTest, AHalfLineBesideItsOtherHalfStays) {
  for (bool otherHalf : {true, false}) {
    SCOPED_TRACE(otherHalf);
    Page p(512, 512);
    for (int y : {102, 105, 108}) p.Set(140, y);  // strokes in the column between the halves
    lay.PrepareWork(p.im, R(0, 0, 512, 512), 300, 4);
    _REGN* list = nullptr;
    _REGN* half = lay.SetAreaInformation(R(100, 100, 140, 112), nullptr);
    half->kind = kKindHori;
    ListAppend(list, half);
    if (otherHalf) {
      _REGN* other = lay.SetAreaInformation(R(141, 100, 200, 112), nullptr);
      other->kind = kKindHori;
      ListAppend(list, other);
    }
    lay.DeleteWrongCharReagion(list);
    EXPECT_EQ(half->kind, otherHalf ? kKindHori : kKindNone);
  }
}

TEST_F(RegionsTest, RuledTableIsATableOnlyWithTheTableEngine) {
  Page p(1200, 900);
  TextLine(p, 100, 60, 10);
  // A grid of 2 x 4 cells of 420 x 120 pixels, rules 4 pixels thick, a word
  // in each cell. (Cells are larger than the maximum character size, so the
  // white-on-black pass sees them as diagrams, not as characters.)
  for (int i = 0; i <= 4; ++i) p.Fill(200, 200 + i * 120, 840 + 4, 4);
  for (int j = 0; j <= 2; ++j) p.Fill(200 + j * 420, 200, 4, 480 + 4);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 2; ++j) TextLine(p, 240 + j * 420, 240 + i * 120, 3);
  ITYRTableEngine* engine = ITYRTableEngine::Create(nullptr);
  ASSERT_NE(engine, nullptr);
  for (bool withEngine : {false, true}) {
    SCOPED_TRACE(withEngine);
    TYRLayoutTbl tbl(TYR_LAYOUT_AUTO, false, 100, false, withEngine ? engine : nullptr);
    auto v = Analyse(tbl, p);
    int tables = 0;
    for (auto* r : v)
      if (r->kind == kKindTable) {
        ++tables;
        EXPECT_NEAR(r->Left(), 200, 8);
        EXPECT_NEAR(r->Top(), 200, 8);
        EXPECT_NEAR(r->Right(), 1044, 8);
        EXPECT_NEAR(r->Bottom(), 684, 8);
      }
    EXPECT_EQ(tables, withEngine ? 1 : 0);
    TYR2FreeRegionInf(v.empty() ? nullptr : v[0]);
  }
  delete engine;
}

TEST_F(RegionsTest, LineDrawingIsAFigure) {
  Page p(1200, 900);
  for (int i = 0; i < 4; ++i) TextLine(p, 100, 100 + i * 80, 20);
  // A drawing: a triangle and a circle outline, 3 pixels wide.
  for (int t = 0; t < 400; ++t) {
    p.Fill(300 + t, 800 - t / 2, 3, 3);
    p.Fill(300 + t, 800, 3, 3);
    p.Fill(700, 600 + t / 2, 3, 3);
  }
  for (int a = 0; a < 720; ++a) {
    const double r = 3.14159265358979 * a / 360.0;
    p.Fill(950 + static_cast<int>(100 * std::cos(r)), 700 + static_cast<int>(100 * std::sin(r)), 3, 3);
  }
  auto v = Analyse(lay, p);
  ExpectGolden(v, {{kKindHori, 100, 100, 1052, 380}, {kKindDiagram, 300, 600, 704, 804}, {kKindDiagram, 848, 600, 1056, 804}});
  TYR2FreeRegionInf(v.empty() ? nullptr : v[0]);
}

TEST_F(RegionsTest, SeparatorRuleCutsTheBands) {
  // Without a rule the visits start with the leftmost block that nothing
  // precedes; a free rule across the page puts the band above it first and
  // itself after the ordered regions.
  for (bool rule : {false, true}) {
    SCOPED_TRACE(rule);
    Page p(1200, 900);
    for (int i = 0; i < 3; ++i) TextLine(p, 700, 100 + i * 80, 8);  // upper block, right
    for (int i = 0; i < 3; ++i) TextLine(p, 100, 500 + i * 80, 8);  // lower block, left
    if (rule) p.Fill(50, 420, 1100, 6);
    auto v = Analyse(lay, p);
    const Golden upper{kKindHori, 700, 100, 1076, 300}, lower{kKindHori, 100, 500, 476, 700};
    if (rule)
      ExpectGolden(v, {upper, lower, {kKindRuleH, 48, 420, 1152, 428}});
    else
      ExpectGolden(v, {lower, upper});
    TYR2FreeRegionInf(v.empty() ? nullptr : v[0]);
  }
}

// A column of n squares of side 40, 48 apart, from (x, y); where flat[i]
// is set the i-th is a bar across the column (40 x 4) in the middle of its
// cell, as the kanji one or the long-vowel mark set upright stands.
void ColumnWithBars(Page& p, int x, int y, int n, const std::vector<int>& flat) {
  for (int i = 0; i < n; ++i) {
    if (std::find(flat.begin(), flat.end(), i) != flat.end())
      p.Fill(x, y + i * 48 + 18, 40, 4);
    else
      p.Fill(x, y + i * 48, 40, 40);
  }
}

// Vertical columns whose second or third character is a flat bar, the
// white above and below it about as wide as the gap to the next column:
// each column stays whole (its top is no region of its own), and of two
// blocks of columns side by side the right one is read first, though the
// left one starts a few pixels higher.
TEST_F(RegionsTest, ColumnsBrokenAtAFlatCharacterStayWholeAndBlocksReadFromTheRight) {
  Page p(1200, 900);
  for (int i = 0; i < 4; ++i) ColumnWithBars(p, 1060 - i * 76, 104, 15, {i % 2 == 0 ? 1 : 2, 9});
  for (int i = 0; i < 4; ++i) ColumnWithBars(p, 460 - i * 76, 100, 15, {1, 6});
  auto v = Analyse(lay, p);
  ASSERT_GE(v.size(), 2u);
  for (auto* r : v) {
    EXPECT_EQ(r->kind, kKindVert);
    EXPECT_GE(r->Height(), 14 * 48) << r->Left() << "," << r->Top();  // no column's top alone
  }
  EXPECT_GT(v.front()->Left(), 600);  // the right block first
  EXPECT_LT(v.back()->Right(), 600);
  TYR2FreeRegionInf(v.empty() ? nullptr : v[0]);
}

namespace {
// A thresholded photograph 25 mm high at 300 dpi, x 100-580: its dark
// ground under a wavy sky line down to y 460, cut straight on its left and
// right, and a dark disc cut off above it (y 90-130).
void ThresholdedPhotograph(Page& p) {
  for (int x = 100; x < 580; ++x) {
    const int sky = 260 + static_cast<int>(std::lround(100 * std::sin((x - 100) * 2 * M_PI / 130)));
    p.Fill(x, sky, 1, 460 - sky);
  }
  for (int y = -20; y <= 20; ++y)
    for (int x = -20; x <= 20; ++x)
      if (x * x + y * y <= 400) p.Set(250 + x, 110 + y);
}
}  // namespace

// A thresholded photograph 25 mm high at 300 dpi (its dark ground under a
// wavy sky line, a dark disc cut off above it) with two lines of characters
// 0.6 mm to its right. The photograph's ink lies in broad masses: it stays a
// picture and takes in its disc (read before as a character of its own),
// and the lines beside it stay text of their own.
TEST_F(RegionsTest, APhotographBesideTextStaysAPictureWithItsPieces) {
  Page p(1500, 560);
  ThresholdedPhotograph(p);
  for (int line = 0; line < 2; ++line)
    for (int i = 0; i < 8; ++i) {  // 田, strokes 4 pixels thick
      const int x = 587 + i * 48, y = 140 + line * 80;
      for (int k = 0; k < 3; ++k) p.Fill(x, y + k * 18, 40, 4), p.Fill(x + k * 18, y, 4, 40);
    }
  auto v = Analyse(lay, p);
  int lines = 0, pictures = 0;
  for (auto* r : v) {
    SCOPED_TRACE(std::to_string(r->kind) + ": " + std::to_string(r->Left()) + "," + std::to_string(r->Top()) + "," +
                 std::to_string(r->Right()) + "," + std::to_string(r->Bottom()));
    if (r->kind == kKindPicture) {
      ++pictures;
      EXPECT_LE(r->Left(), 100);
      EXPECT_LE(r->Top(), 90);  // the disc
      EXPECT_LE(r->Right(), 584);
    } else {
      EXPECT_EQ(r->kind, kKindHori);
      EXPECT_GE(r->Left(), 584);
      lines += r->Top() <= 140 && r->Bottom() >= 260;
    }
  }
  EXPECT_EQ(pictures, 1);
  EXPECT_EQ(lines, 1);
  TYR2FreeRegionInf(v.empty() ? nullptr : v[0]);
}

// The same photograph, its frame cut straight on the right, with a solid
// sign beside it (a bullet, a black triangle) 3 mm off that side, alone on
// its line: the sign stays text of its own, while the disc cut off above
// the photograph's wavy sky line is still a piece of it.
TEST_F(RegionsTest, ASolidSignBesideAPhotographsCutSideStaysText) {
  struct Case {
    const char* what;
    bool triangle;
  } cases[] = {{"a bullet", false}, {"a black triangle", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Page p(1500, 560);
    ThresholdedPhotograph(p);
    // the sign, 36 pixels across, its left edge 35 pixels right of the photograph
    for (int y = 0; y < 36; ++y)
      for (int x = 0; x < 36; ++x)
        if (c.triangle ? 2 * std::abs(x - 18) <= y : (x - 18) * (x - 18) + (y - 18) * (y - 18) <= 18 * 18)
          p.Set(615 + x, 300 + y);
    auto v = Analyse(lay, p);
    int pictures = 0, signs = 0;
    for (auto* r : v) {
      SCOPED_TRACE(std::to_string(r->kind) + ": " + std::to_string(r->Left()) + "," + std::to_string(r->Top()) + "," +
                   std::to_string(r->Right()) + "," + std::to_string(r->Bottom()));
      if (r->kind == kKindPicture) {
        ++pictures;
        EXPECT_LE(r->Top(), 90);  // the disc
        EXPECT_LE(r->Right(), 600);
      } else if (r->kind == kKindHori && r->Left() >= 600 && r->Left() <= 620 && r->Bottom() >= 336) {
        ++signs;
      }
    }
    EXPECT_EQ(pictures, 1);
    EXPECT_EQ(signs, 1);
    TYR2FreeRegionInf(v.empty() ? nullptr : v[0]);
  }
}

TEST_F(RegionsTest, ALargeGlyphLeftOutJoinsTheLineOfItsSizeBesideIt) {
  // Reduced boxes with the area's characters 10 high: a heading glyph left
  // out of the line merges beside the rest of its heading, two such glyphs
  // alone, and glyphs that stand too far, are of another size, are of body
  // size or have ink between them.
  struct Case {
    const char* name;
    LayRect glyph, other;
    int16_t otherKind;
    bool inkBetween;
    bool joined;
  } cases[] = {
      {"beside the line of its size", R(40, 50, 95, 100), R(100, 50, 300, 100), kKindHori, false, true},
      {"two glyphs alone become a line", R(40, 50, 85, 97), R(90, 50, 137, 97), kKindNone, false, true},
      {"a vertical heading's glyph above its column", R(50, 40, 100, 95), R(50, 100, 100, 300), kKindVert, false,
       true},
      {"more than half its size away", R(40, 50, 95, 100), R(123, 50, 300, 100), kKindHori, false, false},
      {"beside a line of another size", R(40, 50, 95, 100), R(100, 30, 300, 110), kKindHori, false, false},
      {"of body size", R(40, 50, 55, 65), R(58, 50, 300, 65), kKindHori, false, false},
      {"ink between them", R(40, 50, 95, 100), R(100, 50, 300, 100), kKindHori, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Page small(512, 512);
    if (c.inkBetween) small.Fill(97, 70, 1, 5);
    lay.PrepareWork(small.im, R(0, 0, 512, 512), 300, 4);
    lay.DocInfo()->charSize = 10;
    _BOXLIS*& chars = lay.Lists().list[kListChar];
    chars = nullptr;
    ListAppend(chars, Line(c.other.left, c.other.top, c.other.right, c.other.bottom,
                           static_cast<int16_t>(std::min(c.other.width, c.other.height)), c.otherKind));
    ListAppend(chars, Line(c.glyph.left, c.glyph.top, c.glyph.right, c.glyph.bottom,
                           static_cast<int16_t>(c.glyph.width), kKindNone));
    lay.JoinLargeGlyphs(lay.DocInfo(), nullptr);
    auto boxes = Boxes(chars);
    ASSERT_EQ(boxes.size(), c.joined ? 1u : 2u);
    if (c.joined) {
      EXPECT_EQ(boxes[0]->left, std::min(c.glyph.left, c.other.left));
      EXPECT_EQ(boxes[0]->bottom, std::max(c.glyph.bottom, c.other.bottom));
      EXPECT_EQ(boxes[0]->kind, c.otherKind == kKindVert ? kKindVert : kKindHori);
    }
  }
}

TEST_F(RegionsTest, ADenseGlyphOfTheDiagramsComesBackBesideItsLine) {
  // A reduced box 55 x 50, 85 percent black, beside a line of its size: on
  // the page an enclosed glyph of strokes 24 pixels thick (a frame with a
  // cross in it) comes back to the characters and joins the line; a solid
  // block, or the glyph with no line beside it, stays a diagram.
  for (int variant = 0; variant < 3; ++variant) {
    SCOPED_TRACE(variant == 0 ? "glyph" : variant == 1 ? "solid block" : "glyph alone");
    Page page(2048, 512), small(512, 128);
    const int l = 160, t = 200, w = 220, h = 200;
    if (variant == 1) {
      page.Fill(l, t, w, h);
    } else {
      page.Fill(l, t, w, 24), page.Fill(l, t + h - 24, w, 24), page.Fill(l, t, 24, h), page.Fill(l + w - 24, t, 24, h);
      page.Fill(l + w / 2 - 12, t, 24, h), page.Fill(l, t + h / 2 - 12, w, 24);
    }
    lay.PrepareWork(small.im, R(0, 0, 512, 128), 300, 4);
    lay.DocInfo()->charSize = 10;
    _BOXLIS*& chars = lay.Lists().list[kListChar];
    _BOXLIS*& diags = lay.Lists().list[kListDiag];
    chars = diags = nullptr;
    if (variant != 2) ListAppend(chars, Line(100, 50, 300, 100, 50));
    _BOXLIS* d = Line(40, 50, 95, 100, 50, kKindDiagram);
    d->black = 55 * 50 * 85 / 100;
    ListAppend(diags, d);
    lay.JoinLargeGlyphs(lay.DocInfo(), &page.im);
    const bool back = variant == 0;
    EXPECT_EQ(ListCount(diags), back ? 0 : 1);
    if (variant != 2) {
      ASSERT_EQ(ListCount(chars), 1);
      EXPECT_EQ(chars->left, back ? 40 : 100);
    }
  }
}
