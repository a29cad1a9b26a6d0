// Line tests, line features and the ruled-line tables.
#include "table_fixture.h"
#include "jchar/table/TableLineFeat.h"
#include "velko/core/TYRException.h"

namespace {

// Lets the tests call the line primitives directly, without a whole recognition. It therefore sets
// by hand the image, the strip values and the current table that those primitives read from the
// engine. The page is a member because the engine keeps a pointer to its image for the whole test.
class LineTest : public TableTest {
 protected:
  TblPage page{400, 200};
  TYR_TABLECTL* t = nullptr;
  void SetUp() override {
    // Must come first: it creates the engine that the following lines write to.
    TableTest::SetUp();
    engine->m_pImage = &page.im;
    engine->m_nStripLen = 10000;
    engine->m_nStripStep = 1;
    // The same size as the page, so table and page coordinates agree in the expectations below.
    t = BareTable(400, 200);
  }
};

// Expands pairs of code and length into one code per pixel: {{1, 3}, {0, 2}} becomes 1 1 1 0 0.
std::vector<int16_t> Codes(std::initializer_list<std::pair<int, int>> runs) {
  std::vector<int16_t> c;
  for (auto [code, n] : runs) c.insert(c.end(), n, static_cast<int16_t>(code));
  return c;
}

}  // namespace

TEST_F(LineTest, LineTestVerdictsAtTheirBoundaries) {
  // This row also lies in the strip 151 rows high, so that case is refused for its height and not
  // for lack of ink. The strip with x = -20 keeps 310 pixels after the cut, 300 of them black,
  // about 96 percent: enough in a long strip, while the same share in the 50-pixel strip gives
  // only 1.
  page.Fill(10, 50, 300, 1);   // 1-pixel line, 300 long
  page.Fill(10, 120, 48, 2);   // 48 of a 50-pixel strip: 96 percent
  page.Fill(10, 160, 60, 2);   // fills a 60-pixel strip
  struct Case {
    const char* name;
    tbl::Rect16 strip;
    // 0 is no line, 1 is undecided until the line features are examined, 2 is a line accepted at
    // once.
    int result;
  } cases[] = {
      {"1-pixel line over a strip longer than 66", {10, 40, 300, 20}, 2},
      {"strip 151 rows high is never a line", {10, 0, 300, 151}, 0},
      {"strip of height 0", {10, 40, 300, 0}, 0},
      {"no ink", {10, 70, 300, 20}, 0},
      {"96 percent of a short strip needs the features", {10, 110, 50, 20}, 1},
      {"a short strip filled to 100 percent is clean", {10, 150, 60, 20}, 2},
      {"strip passing the image's bottom", {10, 190, 300, 20}, 0},
      {"negative x is cut off", {-20, 40, 330, 20}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tbl::Rect16 s = c.strip;
    int centre = -1, thick = 0, fill = 0, lo = 0, hi = 0;
    EXPECT_EQ(engine->linetestX(s, &centre, &thick, &fill, &lo, &hi), c.result);
  }
  tbl::Rect16 s{10, 40, 300, 20};
  int centre, thick, fill, lo, hi;
  engine->linetestX(s, &centre, &thick, &fill, &lo, &hi);
  // The centre counts from the top of the strip: page row 50 less the strip's 40.
  EXPECT_EQ(centre, 10);
  EXPECT_EQ(thick, 1);
  EXPECT_EQ(fill, 100);
}

TEST_F(LineTest, VerticalTwinCutsAtTheImageEdge) {
  page.Fill(395, 20, 2, 150);
  // 388 + 20 = 408 passes the page width of 400. The line test refuses such a strip, while
  // GetVerLineFeat further down accepts the same one and shortens it.
  tbl::Rect16 s{388, 20, 20, 150};  // passes the right edge
  int centre, thick, fill, lo, hi;
  EXPECT_EQ(engine->linetestY(s, &centre, &thick, &fill, &lo, &hi), 0);
  // 386 + 14 = 400 just touches the edge and is accepted.
  tbl::Rect16 in{386, 20, 14, 150};
  EXPECT_EQ(engine->linetestY(in, &centre, &thick, &fill, &lo, &hi), 2);
  EXPECT_EQ(in.x + centre, 396);
  // One code for each row of the strip; 200 is the page height, so a strip inside the page fits.
  int16_t codes[200];
  tbl::Rect16 f{388, 20, 20, 150};
  EXPECT_EQ(engine->GetVerLineFeat(f, codes), 150);
  // The caller's rectangle itself is changed: 400 - 388 = 12 columns remain.
  EXPECT_EQ(f.width, 12);  // cut at the image's right edge
}

// Feeds hand-made pixel codes to the feature test. The long lines differ only around the limit:
// 240 of 300 pixels is 80 percent and passes, 230 of 300 is about 77 and fails. The short line has
// 80 of 96, about 83 percent, and still fails because of its gap of 16. In the last case the gap
// of 60 is over a quarter of the 100 pixels.
TEST_F(LineTest, FeatureTestKinds) {
  struct Case {
    const char* name;
    std::vector<int16_t> codes;
    bool line;
    int kind;
  } cases[] = {
      {"solid", Codes({{1, 200}}), true, TYR_LINE_BROKEN},
      {"dashes of 10 and gaps of 10", Codes({{1, 10}, {0, 10}, {1, 10}, {0, 10}, {1, 10}, {0, 10}, {1, 10}, {0, 10},
                                            {1, 10}, {0, 10}, {1, 10}, {0, 10}, {1, 10}, {0, 10}, {1, 10}, {0, 10},
                                            {1, 10}, {0, 10}, {1, 10}, {0, 10}}),
       true, TYR_LINE_DASHED},
      {"gap of 16 in a short line", Codes({{1, 40}, {0, 16}, {1, 40}}), false, TYR_LINE_BROKEN},
      {"gap of 60 with a long run: exactly 80 percent", Codes({{1, 120}, {0, 60}, {1, 120}}), true, TYR_LINE_BROKEN},
      {"gap of 70: below 80 percent", Codes({{1, 115}, {0, 70}, {1, 115}}), false, TYR_LINE_BROKEN},
      {"gap of other codes between runs", Codes({{1, 100}, {0, 3}, {5, 2}, {0, 3}, {1, 100}}), true, TYR_LINE_BROKEN},
      {"gap longer than a quarter", Codes({{1, 5}, {0, 5}, {1, 5}, {0, 5}, {1, 5}, {0, 60}, {1, 5}, {0, 5}, {1, 5}}),
       false, TYR_LINE_DASHED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int kind = -1;
    EXPECT_EQ(engine->TestLineFeat(c.codes.data(), static_cast<int>(c.codes.size()), &kind), c.line);
    // The kind of a refused dashed line is left unchecked.
    if (c.line || c.kind == TYR_LINE_BROKEN) EXPECT_EQ(kind, c.kind);
  }
}

TEST_F(LineTest, GapSplitsALineIntoTwoPieces) {
  // Columns 50 to 164 and 235 to 349 are black, so the gap is 70 and only 230 of 300 pixels are
  // filled. That is too few for one line, and the two stretches are added separately.
  page.Fill(50, 100, 115, 2);
  page.Fill(235, 100, 115, 2);
  _TYR_lineTable* h = engine->NewLineTable(t->hLines, 100);
  // False means that the stretch is not one whole line; the pieces have been added to h all the
  // same.
  EXPECT_FALSE(engine->Test_and_AddHline({50, 95, 300, 12}, 50, 100, 350, 100, nullptr, nullptr, h, 0));
  ASSERT_EQ(h->count, 2);
  EXPECT_EQ(h->seg[0]->kind, TYR_LINE_BROKEN);
  EXPECT_EQ(h->seg[0]->x1, 50);
  EXPECT_EQ(h->seg[0]->x2, 164);
  EXPECT_EQ(h->seg[1]->x1, 235);
  EXPECT_EQ(h->seg[1]->x2, 349);
  // The line covers rows 100 and 101, and the lower one is taken as its centre.
  EXPECT_EQ(h->seg[0]->y1, 101);
}

TEST_F(LineTest, ShortPiecesAreNoPieces) {
  page.Fill(50, 100, 50, 2);  // 50 long: not more than 50
  page.Fill(200, 100, 52, 2);
  _TYR_lineTable* h = engine->NewLineTable(t->hLines, 100);
  engine->Test_and_AddHline({50, 95, 300, 12}, 50, 100, 350, 100, nullptr, nullptr, h, 0);
  ASSERT_EQ(h->count, 1);
  EXPECT_EQ(h->seg[0]->x1, 200);
}

TEST_F(LineTest, AddingEvidence) {
  _TYR_lineTable* v = engine->NewLineTable(t->vLines, 20);
  engine->AddVline(v, 20, 10, 20, 90, nullptr, nullptr, 2, 1);
  // Overlaps the first segment 4 pixels to its right, so it is merged as further evidence: x
  // becomes the middle of 20 and 24, and the count stays 1.
  engine->AddVline(v, 24, 12, 24, 88, nullptr, nullptr, 4, 1);
  ASSERT_EQ(v->count, 1);
  EXPECT_EQ(v->seg[0]->kind, TYR_LINE_CONFIRMED);
  EXPECT_EQ(v->seg[0]->x1, 22);
  EXPECT_EQ(v->seg[0]->thickness, 3 + 4);
  engine->AddVline(v, 20, 99, 20, 150, nullptr, nullptr, 2, 1);  // 9 below the end
  EXPECT_EQ(v->count, 2);
  engine->AddVline(v, 20, 200, 20, 190, nullptr, nullptr, 2, 1);  // upside down: nothing
  EXPECT_EQ(v->count, 2);
  engine->AddVline(v, -5, 300, -5, 320, nullptr, nullptr, 2, 1);
  // A negative coordinate is raised to 0.
  EXPECT_EQ(v->seg[2]->x1, 0);
  // A segment spanning three existing ones creates and extends nothing.
  _TYR_lineTable* w = engine->NewLineTable(t->vLines, 60);
  for (int k = 0; k < 3; ++k) engine->AddVline(w, 60, k * 50, 60, k * 50 + 40, nullptr, nullptr, 2, 1);
  engine->AddVline(w, 62, 0, 62, 140, nullptr, nullptr, 2, 1);
  ASSERT_EQ(w->count, 3);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(w->seg[k]->kind, TYR_LINE_CONFIRMED);
    EXPECT_EQ(w->seg[k]->y2, k * 50 + 40);
  }
  // The lines were made at 20 and 60. 28 is close enough to the first, but 40 is 20 away from both
  // and finds none.
  EXPECT_EQ(TYRTableEngine::NearestLine(28, t->vLines), v);
  EXPECT_EQ(TYRTableEngine::NearestLine(40, t->vLines), nullptr);
}

TEST_F(LineTest, FrameSegmentTakesTheLoneLine) {
  _TYR_lineTable* h = engine->NewLineTable(t->hLines, 0);
  // The second group of four values is what the segment receives: y2 becomes 3 from there, where
  // the first group has 0.
  t->alone[0] = TYR_AloneLine{5, 0, 195, 0, 5, 2, 195, 3, 1, 2, {}};
  t->aloneCount = 1;
  engine->AddHline(h, 0, 0, 200, 0, nullptr, nullptr, 0, TYR_LINE_FRAME);
  ASSERT_EQ(h->count, 1);
  EXPECT_EQ(h->seg[0]->kind, 1);
  EXPECT_EQ(h->seg[0]->x1, 5);
  EXPECT_EQ(h->seg[0]->y2, 3);
  // The lone line is used up, so it cannot serve a second segment.
  EXPECT_EQ(t->aloneCount, 0);
}

TEST_F(LineTest, FullLinesAndListsRaise768) {
  _TYR_lineTable* v = engine->NewLineTable(t->vLines, 10);
  _TYR_lineTable* h = engine->NewLineTable(t->hLines, 10);
  // Fills both lines exactly to their limit. Segments are 5 long and start 20 apart, which keeps
  // them from merging, and the last ends at 2545, so one at 9000 needs a new entry.
  for (int k = 0; k < kTYRMaxSegments; ++k) {
    engine->AddVline(v, 10, k * 20, 10, k * 20 + 5, nullptr, nullptr, 1, 1);
    engine->AddHline(h, k * 20, 10, k * 20 + 5, 10, nullptr, nullptr, 1, 1);
  }
  struct Case {
    const char* name;
    std::function<void()> add;
    const char16_t* text;
  } cases[] = {
      {"129th vertical segment", [&] { engine->AddVline(v, 10, 9000, 10, 9005, nullptr, nullptr, 1, 1); },
       u"TYRTBF_AddVline"},
      {"129th horizontal segment", [&] { engine->AddHline(h, 9000, 10, 9005, 10, nullptr, nullptr, 1, 1); },
       u"TYRTBF_TableError"},
      {"257th line",
       [&] {
         // The list already holds v, so the last of these 256 calls asks for the 257th line.
         for (int i = 0; i < kTYRMaxLines; ++i) engine->NewLineTable(t->vLines, i);
       },
       u"TYRTBF_TableError"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.add();
      ADD_FAILURE() << "no exception";
    } catch (const TYRExceptionJump& e) {
      EXPECT_EQ(e.No(), 768);
      EXPECT_EQ(std::u16string(e.ToString()), c.text);
    }
  }
  // The refused segment left the count as it was.
  EXPECT_EQ(v->count, kTYRMaxSegments);
}

TEST(LinePieces, StretchesOfZeroCountOnlyBetweenLinePixels) {
  // Four runs of code 1 with three gaps of 0 between them, then a stretch of
  // 0 after the last run that ends at another code (or at a long blank):
  // three gaps inside the piece, so a lone line of it stays solid.
  for (int16_t after : {6, 5, 0}) {
    std::vector<int16_t> codes;
    for (int run = 0; run < 4; ++run) {
      if (run > 0) codes.insert(codes.end(), 2, 0);
      codes.insert(codes.end(), 20, 1);
    }
    codes.insert(codes.end(), after == 0 ? 20 : 3, 0);
    if (after != 0) codes.insert(codes.end(), 5, after);
    tbl::Piece pieces[10];
    ASSERT_EQ(tbl::FindPieces(codes.data(), static_cast<int>(codes.size()), pieces), 1) << after;
    EXPECT_EQ(pieces[0].start, 0);
    // The end is inclusive: four runs of 20 and three gaps of 2 make 86 pixels, 0 to 85.
    EXPECT_EQ(pieces[0].end, 85);
    EXPECT_EQ(pieces[0].zeroRuns, 3) << after;
  }
}
