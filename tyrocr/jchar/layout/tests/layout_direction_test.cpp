// Writing direction and line merging on pages of rendered Japanese text
// (IPA Gothic glyphs drawn by ImageMagick), set horizontally and vertically.
#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "layout_fixture.h"
#include "velko/core/TYRException.h"
#include "velko/geometry/ITYRRect.h"
#include "velko/testing/RenderedGlyphs.h"

using namespace layout;

namespace {

using testglyphs::kChars;
constexpr int kLines = 8;
constexpr int kCell = 44;   // character pitch along a line
constexpr int kPitch = 72;  // line pitch
constexpr int kMargin = 60;

Page TextPage(bool vertical) {
  const int along = 2 * kMargin + kChars * kCell, across = 2 * kMargin + kLines * kPitch;
  Page p(vertical ? across : along, vertical ? along : across);
  const auto& gl = testglyphs::Glyphs();
  for (int line = 0; line < kLines; ++line)
    for (int i = 0; i < kChars; ++i) {
      const testglyphs::Glyph& g = gl[(line * 5 + i) % kChars];
      if (vertical)
        testglyphs::Draw(p, g, across - kMargin - (line + 1) * kPitch + (kPitch - kCell) / 2, kMargin + i * kCell,
                         kCell);
      else
        testglyphs::Draw(p, g, kMargin + i * kCell, kMargin + line * kPitch, kCell);
    }
  return p;
}

class DirectionTest : public LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    if (!testglyphs::Available()) GTEST_SKIP() << "ImageMagick or the IPA font is missing";
  }
};

}  // namespace

TEST_F(DirectionTest, HorizontalAndVerticalPagesAreMeasuredAndMergedIntoLines) {
  for (bool vertical : {false, true}) {
    SCOPED_TRACE(vertical ? "vertical" : "horizontal");
    Page p = TextPage(vertical);
    // The direction statistics of the reduced page.
    Page small((p.im.width + 3) / 4 + 32, (p.im.height + 3) / 4 + 1);
    tagTYR_IMAGE s = small.im;
    TYRSmallQuarterFixed(&s, &p.im);
    TYRLayout lay(TYR_LAYOUT_AUTO, false, 100);
    ASSERT_EQ(lay.BeginWork(s, R(0, 0, s.width, s.height), 300, 4), 0);
    ASSERT_NE(lay.DocInfo(), nullptr);
    EXPECT_EQ(lay.DocInfo()->direction, vertical ? 1 : 0);
    EXPECT_GE(lay.DocInfo()->charSize, 8);
    // Every line (column) is one line box spanning its characters.
    auto lines = Boxes(lay.Lists().list[kListChar]);
    EXPECT_EQ(lines.size(), static_cast<size_t>(kLines));
    for (const _BOXLIS* b : lines) {
      EXPECT_EQ(b->kind, vertical ? kKindVert : kKindHori);
      EXPECT_GT(vertical ? b->height : b->width, ((kChars - 1) * kCell) / 4);
      EXPECT_EQ(b->count, kChars);
    }
    lay.EndWork();

    // The whole analysis: the lines make one text region of that direction.
    TYR::tagTYRRegn* out = nullptr;
    TYR::ITYRRect area(0, 0, p.im.width, p.im.height);
    lay.RecogLayout(300, p.im, area, &out, nullptr);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->next, nullptr);
    EXPECT_EQ(out->kind, vertical ? kKindVert : kKindHori);
    // The cells of the text: kChars along, kLines lines kPitch apart.
    const int along0 = kMargin, along1 = kMargin + kChars * kCell;
    const int across = (kLines - 1) * kPitch + kCell;
    const int l = vertical ? p.im.width - kMargin - kLines * kPitch + (kPitch - kCell) / 2 : along0;
    const int t = vertical ? along0 : kMargin;
    const int r = vertical ? l + across : along1;
    const int b = vertical ? along1 : kMargin + across;
    EXPECT_NEAR(out->Left(), l, 6);
    EXPECT_NEAR(out->Top(), t, 6);
    EXPECT_NEAR(out->Right(), r, 6);
    EXPECT_NEAR(out->Bottom(), b, 6);
    TYR2FreeRegionInf(out);
  }
}

namespace {

// A page of large type only (150 dpi, no body text): each line's
// characters drawn centred in cells `pitch` percent of the size apart,
// lines 1.5 sizes apart, horizontally from the top left or in columns from
// the top right.
struct LargeCase {
  const char* face;
  int px;  // the type size in pixels: 36 to 72 points at 150 dpi
  int pitch;
  std::vector<std::vector<const char*>> lines;
};

// The glyphs of a case, line after line, from one label of one glyph a
// line set far apart (ImageMagick starts slowly); empty when ImageMagick
// or the face is missing.
std::vector<testglyphs::Glyph> LargeGlyphs(const LargeCase& c) {
  std::string text;
  for (const auto& line : c.lines)
    for (const char* ch : line) text += (text.empty() ? "" : "\n") + std::string(ch);
  const testglyphs::Glyph all = testglyphs::Render(text, c.face, std::to_string(c.px).c_str(), c.px);
  std::vector<testglyphs::Glyph> out;
  // Glyphs are cut where at least half the size of white rows runs across.
  int y = 0;
  auto inkRow = [&](int r) {
    for (int x = 0; x < all.w; ++x)
      if (all.px[static_cast<size_t>(r) * all.w + x]) return true;
    return false;
  };
  while (y < all.h) {
    while (y < all.h && !inkRow(y)) ++y;
    if (y == all.h) break;
    int end = y, white = 0;
    for (int r = y; r < all.h && white < c.px / 2; ++r) {
      white = inkRow(r) ? 0 : white + 1;
      if (!white) end = r + 1;
    }
    testglyphs::Glyph g;
    g.w = all.w;
    g.h = end - y;
    g.px.assign(all.px.begin() + static_cast<std::ptrdiff_t>(y) * all.w,
                all.px.begin() + static_cast<std::ptrdiff_t>(end) * all.w);
    out.push_back(std::move(g));
    y = end;
  }
  return out;
}

// Draws the case; the box of every line's ink.
std::vector<TYR::ITYRRect> LargePage(const LargeCase& c, const std::vector<testglyphs::Glyph>& glyphs, bool vertical,
                                     Page* p) {
  const int margin = 90, lineStep = c.px * 3 / 2, cell = c.px * c.pitch / 100;
  std::vector<TYR::ITYRRect> lines;
  size_t next = 0;
  for (size_t i = 0; i < c.lines.size(); ++i) {
    const int across = margin + static_cast<int>(i) * lineStep;
    int l = p->im.width, t = p->im.height, r = 0, b = 0;
    for (size_t k = 0; k < c.lines[i].size(); ++k) {
      const testglyphs::Glyph& g = glyphs[next++];
      const int along = margin + static_cast<int>(k) * cell - (c.px - cell) / 2;
      const int x = vertical ? p->im.width - across - c.px : along, y = vertical ? along : across;
      testglyphs::Draw(*p, g, x, y, c.px);
      // (Draw centres the glyph's ink in the square; the cut glyph is as high as its ink)
      int gl = g.w, gr = 0;
      for (int yy = 0; yy < g.h; ++yy)
        for (int xx = 0; xx < g.w; ++xx)
          if (g.px[static_cast<size_t>(yy) * g.w + xx]) gl = std::min(gl, xx), gr = std::max(gr, xx + 1);
      l = std::min(l, x + (c.px - (gr - gl)) / 2), r = std::max(r, x + (c.px - (gr - gl)) / 2 + gr - gl);
      t = std::min(t, y + (c.px - g.h) / 2), b = std::max(b, y + (c.px - g.h) / 2 + g.h);
    }
    lines.push_back(TYR::ITYRRect(l, t, r, b));
  }
  return lines;
}

}  // namespace

// A page holding only a few lines of large type reads in the direction it
// is set in: its regions are text of that direction, each line whole in
// one of them, and no glyph is left out as a figure or picture. (The gap
// statistics of such a page count the gaps between the pieces of each
// glyph, which stand above one another as often as beside.)
TEST_F(DirectionTest, PagesOfLargeTypeOnlyKeepTheirDirection) {
  const char* gothic = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
  const char* mincho = "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf";
  const LargeCase cases[] = {
      {gothic, 125, 100, {{"会", "議", "録"}}},
      {mincho, 150, 100, {{"会", "議", "録"}}},
      {gothic, 100, 100, {{"お", "知", "ら", "せ"}}},
      {mincho, 75, 100, {{"第", "三", "章"}, {"調", "査", "の", "結", "果"}}},
      {gothic, 125, 60, {{"M", "E", "M", "O"}}},
  };
  for (const LargeCase& c : cases) {
    size_t count = 0;
    for (const auto& line : c.lines) count += line.size();
    const std::vector<testglyphs::Glyph> glyphs = LargeGlyphs(c);
    if (glyphs.size() != count) GTEST_SKIP() << "ImageMagick or the face " << c.face << " is missing";
    for (bool vertical : {false, true}) {
      if (c.pitch < 100 && vertical) continue;  // (upright Latin down a column is no line of its own)
      SCOPED_TRACE(::testing::Message() << c.lines[0][0] << c.lines[0][1] << " at " << c.px << " px, "
                                        << (vertical ? "vertical" : "horizontal"));
      Page p(880, 1240);
      const std::vector<TYR::ITYRRect> lines = LargePage(c, glyphs, vertical, &p);
      TYRLayout lay(TYR_LAYOUT_AUTO, false, 100);
      TYR::tagTYRRegn* out = nullptr;
      lay.RecogLayout(150, p.im, TYR::ITYRRect(0, 0, p.im.width, p.im.height), &out, nullptr);
      std::vector<const TYR::tagTYRRegn*> regions;
      for (const TYR::tagTYRRegn* r = out; r; r = r->next) regions.push_back(r);
      ASSERT_FALSE(regions.empty());
      for (const TYR::tagTYRRegn* r : regions) EXPECT_EQ(r->kind, vertical ? kKindVert : kKindHori);
      for (const TYR::ITYRRect& line : lines) {
        // The region that holds the line's middle holds all of it.
        const int mx = (line.Left() + line.Right()) / 2, my = (line.Top() + line.Bottom()) / 2;
        const TYR::tagTYRRegn* r = nullptr;
        for (const TYR::tagTYRRegn* x : regions)
          if (x->Left() <= mx && mx < x->Right() && x->Top() <= my && my < x->Bottom()) r = x;
        ASSERT_NE(r, nullptr);
        const int slack = c.px / 4;
        EXPECT_LE(r->Left(), line.Left() + slack);
        EXPECT_LE(r->Top(), line.Top() + slack);
        EXPECT_GE(r->Right(), line.Right() - slack);
        EXPECT_GE(r->Bottom(), line.Bottom() - slack);
      }
      TYR2FreeRegionInf(out);
    }
  }
}

// The shape alone, on boxes as the tracer leaves them on a 200-dpi page
// (reduced by 2): the pieces of 会議録 at 60 points, set in a row and down
// a column, decide, and so do narrow digits in a row and full-width cells
// set in three lines 1.5 sizes apart (the white between the lines of such
// a grid is no gap along a column) or in short lines of ragged starts.
// Flecks of a photograph stacked in a strip, type of body size (even in
// many lines whose ends chain into a broad band across), lines of single
// glyphs and anything on a page that holds a photograph say nothing.
TEST_F(LayoutTest, FewBoxesOfLargeTypeTellTheirDirectionByTheirShape) {
  struct Box {
    int l, t, w, h;
  };
  const std::vector<Box> row = {{101, 111, 79, 36}, {212, 111, 50, 34}, {267, 111, 80, 78}, {189, 114, 21, 6},
                                {185, 125, 27, 6},  {188, 137, 22, 5},  {212, 146, 51, 44}, {188, 148, 22, 6},
                                {303, 150, 13, 14}, {106, 154, 69, 35}, {292, 156, 8, 17},  {272, 157, 8, 17},
                                {188, 159, 22, 29}};
  const std::vector<Box> column = {{648, 101, 78, 36}, {652, 144, 70, 35}, {675, 185, 50, 34}, {652, 188, 21, 5},
                                   {648, 199, 27, 6},  {651, 210, 22, 6},  {675, 220, 51, 43}, {651, 222, 22, 5},
                                   {651, 233, 22, 29}, {647, 268, 80, 78}, {682, 307, 14, 14}, {671, 313, 9, 17},
                                   {651, 314, 8, 17}};
  // (1985 in a Gothic face at 48 points: narrow digits, gaps a fifth of their height)
  const std::vector<Box> digits = {{104, 116, 17, 49}, {136, 116, 25, 50}, {168, 116, 27, 50}, {204, 116, 23, 50}};
  std::vector<Box> grid, gridDown, flecks, small, singles;
  for (int line = 0; line < 3; ++line)
    for (int k = 0; k < 3 + line; ++k) {
      grid.push_back({100 + k * 44, 100 + line * 60, 40, 40});
      gridDown.push_back({600 - line * 60, 100 + k * 44, 40, 40});
    }
  // (five short lines, each starting further in or out: across them their
  // glyphs chain into one broad band, as long as a block of lines is)
  std::vector<Box> ragged;
  const int starts[] = {0, 30, 15, 45, 8};
  for (int line = 0; line < 5; ++line)
    for (int k = 0; k < 3; ++k) ragged.push_back({100 + starts[line] + k * 34, 100 + line * 40, 30, 30});
  // (fifty lines of body type, two words each, their left ends chaining
  // into one band across: seen across, each line is a flat cell)
  std::vector<Box> body;
  for (int line = 0; line < 50; ++line) {
    const int shift = line % 2 ? 6 : 0;
    body.push_back({44 + shift, 40 + line * 19, 55, 11});
    body.push_back({104 + shift, 40 + line * 19, 61 - shift, 11});
  }
  for (int i = 0; i < 11; ++i) flecks.push_back({484 + (i * 9) % 27, 448 + 6 * i, 10, 3});
  for (const Box& b : row) small.push_back({b.l / 4, b.t / 4, std::max(1, b.w / 4), std::max(1, b.h / 4)});
  for (int i = 0; i < 3; ++i) singles.push_back({100, 100 + i * 120, 40, 80});
  // (where: 0 on white, 1 on a page with a photograph, a diagram larger
  // than any character)
  const struct {
    const char* name;
    const std::vector<Box>& boxes;
    int where, direction;
  } cases[] = {{"kanji pieces in a row", row, 0, 0},
               {"kanji pieces down a column", column, 0, 1},
               {"digits in a row", digits, 0, 0},
               {"short lines with ragged starts", ragged, 0, 0},
               {"three lines of a grid", grid, 0, 0},
               {"three columns of a grid", gridDown, 0, 1},
               {"photograph flecks", flecks, 0, -1},
               {"lines of body type", body, 0, -1},
               {"body-sized type", small, 0, -1},
               {"single glyphs", singles, 0, -1},
               {"a row beside a photograph", row, 1, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Page small(800, 600);
    TYRLayout lay(TYR_LAYOUT_AUTO, false, 100);
    lay.PrepareWork(small.im, R(0, 0, small.im.width, small.im.height), 200, 2);
    _BOXLIS photo{};
    photo.Set2(400, 200, 700, 500);
    if (c.where == 1) lay.Lists().list[kListDiag] = &photo;
    std::vector<_BOXLIS> boxes(c.boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i) {
      boxes[i] = _BOXLIS{};
      boxes[i].Set2(c.boxes[i].l, c.boxes[i].t, c.boxes[i].l + c.boxes[i].w, c.boxes[i].t + c.boxes[i].h);
      boxes[i].next = i + 1 < boxes.size() ? &boxes[i + 1] : nullptr;
      boxes[i].prev = i ? &boxes[i - 1] : nullptr;
    }
    EXPECT_EQ(lay.DirectionByShape(&boxes[0]), c.direction);
    lay.Lists().list[kListDiag] = nullptr;
    lay.EndWork();
  }
}

// A column of large type whose glyph has thin strokes far apart (二 between
// two kanji: its strokes stand half the column's width apart) is joined
// into one line, not cut at the white inside 二 into two pieces too short
// to be lines.
TEST_F(LayoutTest, AColumnOfLargeTypeJoinsAcrossTheWhiteBetweenThinStrokes) {
  Page blank(400, 400);
  TYRLayout lay(TYR_LAYOUT_AUTO, false, 100);
  lay.PrepareWork(blank.im, R(0, 0, blank.im.width, blank.im.height), 200, 2);
  const LayRect parts[] = {R(100, 100, 160, 160), R(105, 175, 155, 183), R(102, 214, 160, 221), R(100, 236, 160, 296)};
  std::vector<_BOXLIS> boxes(4);
  for (size_t i = 0; i < boxes.size(); ++i) {
    boxes[i] = _BOXLIS{};
    static_cast<LayRect&>(boxes[i]) = parts[i];
    boxes[i].kind = kKindNone;
    boxes[i].count = 1;
    boxes[i].next = i + 1 < boxes.size() ? &boxes[i + 1] : nullptr;
    boxes[i].prev = i ? &boxes[i - 1] : nullptr;
  }
  _BOXLIS* list = &boxes[0];
  EXPECT_EQ(lay.DirectionByShape(list), 1);
  lay.JoinShapeLines(&list, true);
  const auto lines = Boxes(list);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]->kind, kKindVert);
  EXPECT_EQ(lines[0]->top, 100);
  EXPECT_EQ(lines[0]->bottom, 296);
  EXPECT_EQ(lines[0]->count, 4);
  lay.EndWork();
}
