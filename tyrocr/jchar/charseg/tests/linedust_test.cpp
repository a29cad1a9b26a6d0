// The dust of a dirty scan taken out of a text line before anything is
// classified: a line of specks alone goes (a dotted leader stays), and in
// a line of characters a speck goes unless it stands where a mark of its
// size does or beside a character or another speck. At 300 dpi: specks of
// up to 6 pixels, characters 40 pixels high at y 100.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jchar/charseg/LineDust.h"

namespace {

// A line of out-boxes {x, y, w, h}, linked in order.
struct OutLine {
  std::vector<_OUTBOX> boxes;
  TYRSegLine line{};
  explicit OutLine(std::vector<std::array<int, 4>> spec) {
    boxes.reserve(spec.size());
    for (const auto& s : spec)
      boxes.push_back(_OUTBOX{-1, -1, static_cast<int16_t>(s[0]), static_cast<int16_t>(s[1]),
                              static_cast<int16_t>(s[0] + s[2] - 1), static_cast<int16_t>(s[1] + s[3] - 1), nullptr,
                              nullptr});
    for (size_t i = 0; i + 1 < boxes.size(); ++i) boxes[i].next = &boxes[i + 1];
    line.outBoxes = boxes.empty() ? nullptr : &boxes[0];
  }
  // The x of the boxes left, in order.
  std::vector<int> Left() const {
    std::vector<int> xs;
    for (const _OUTBOX* b = line.outBoxes; b != nullptr; b = b->next) xs.push_back(b->x0);
    return xs;
  }
};

TEST(LineDust, ALineOfSpecksAloneGoesUnlessTheyLineUpAsALeader) {
  std::vector<const _OUTBOX*> scratch, dropped;
  OutLine specks({{10, 100, 4, 4}, {70, 93, 3, 5}, {90, 108, 5, 4}, {200, 99, 4, 4}});
  EXPECT_FALSE(DropLineDust(&specks.line, true, 300, scratch, dropped));
  EXPECT_EQ(specks.line.outBoxes, nullptr);
  EXPECT_EQ(dropped.size(), 4u);
  OutLine leader({{10, 130, 4, 4}, {32, 130, 4, 4}, {54, 131, 4, 4}, {76, 130, 4, 4}, {98, 130, 4, 4}});
  dropped.clear();
  EXPECT_TRUE(DropLineDust(&leader.line, true, 300, scratch, dropped));
  EXPECT_EQ(leader.Left().size(), 5u);
  EXPECT_TRUE(dropped.empty());
}

TEST(LineDust, ASpeckAmongCharactersStaysOnlyWhereAMarkStands) {
  // Two characters at x 0 and 88 (40 x 40 at y 100) and the speck under test.
  struct Case {
    const char* what;
    std::array<int, 4> speck;
    bool horizontal, kept;
  } cases[] = {
      {"a middle dot halfway between them on the middle of the line", {61, 117, 6, 6}, true, true},
      {"a speck off the middle", {61, 104, 5, 5}, true, false},
      {"a speck nearer one of them on the middle", {46, 118, 5, 5}, true, false},
      {"a full stop close after a character, low", {44, 133, 5, 5}, true, true},
      {"a speck close after a character, high", {44, 101, 5, 5}, true, false},
      {"a speck touching a character's box", {41, 110, 5, 5}, true, true},
      {"a speck above the characters' band", {60, 85, 5, 5}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OutLine line({{0, 100, 40, 40}, c.speck, {88, 100, 40, 40}});
    std::vector<const _OUTBOX*> scratch, dropped;
    EXPECT_TRUE(DropLineDust(&line.line, c.horizontal, 300, scratch, dropped));
    EXPECT_EQ(line.Left().size(), c.kept ? 3u : 2u);
    EXPECT_EQ(dropped.size(), c.kept ? 0u : 1u);
  }
  // Two specks together (the strokes of a voiced mark) stay; alone, each goes.
  OutLine pair({{0, 100, 40, 40}, {58, 104, 3, 5}, {63, 104, 3, 5}, {88, 100, 40, 40}});
  std::vector<const _OUTBOX*> scratch, dropped;
  EXPECT_TRUE(DropLineDust(&pair.line, true, 300, scratch, dropped));
  EXPECT_EQ(pair.Left().size(), 4u);
  // The two dots of a colon, one over the other, stay (the upper alone
  // would go: it stands off the line's middle).
  OutLine colon({{0, 100, 40, 40}, {61, 108, 5, 5}, {61, 128, 5, 5}, {88, 100, 40, 40}});
  EXPECT_TRUE(DropLineDust(&colon.line, true, 300, scratch, dropped));
  EXPECT_EQ(colon.Left().size(), 4u);
  // A full stop in a cell of its own between two narrow characters (a
  // decimal point set at a fixed pitch: 12.5) stays.
  OutLine decimal({{0, 100, 20, 40}, {33, 133, 5, 5}, {52, 100, 20, 40}});
  EXPECT_TRUE(DropLineDust(&decimal.line, true, 300, scratch, dropped));
  EXPECT_EQ(decimal.Left().size(), 3u);
  // Down a column (characters at y 0 and 88, x 100): a speck close below a
  // character stays wherever across the column it stands (the comma high
  // and right of its cell); one on the far side of the gap goes.
  for (const auto& [speck, kept] : {std::pair<std::array<int, 4>, bool>{{130, 44, 5, 5}, true}, {{101, 60, 5, 5}, false}}) {
    OutLine column({{100, 0, 40, 40}, speck, {100, 88, 40, 40}});
    dropped.clear();
    EXPECT_TRUE(DropLineDust(&column.line, false, 300, scratch, dropped));
    EXPECT_EQ(column.Left().size(), kept ? 3u : 2u);
  }
}

// On a dusty area (1) no speck stands as a full stop, nor as a dot but
// over a narrow stem; on a very dusty one (2) a speck beside a character
// or another speck is dust too. A middle dot stays on both.
TEST(LineDust, OnADustyAreaNearnessKeepsNoSpeck) {
  struct Case {
    const char* what;
    std::vector<std::array<int, 4>> specks;
    int dusty;
    size_t kept;
  } cases[] = {
      {"touching a character's box, clean", {{41, 110, 5, 5}}, 0, 1},
      {"touching a character's box, dusty", {{41, 110, 5, 5}}, 1, 1},
      {"touching a character's box, very dusty", {{41, 110, 5, 5}}, 2, 0},
      {"two specks together, very dusty", {{58, 104, 3, 5}, {63, 104, 3, 5}}, 2, 0},
      {"a full stop after a character, dusty", {{44, 133, 5, 5}}, 1, 0},
      // (a flat stroke 44-83 wide under a dot 0.4 mm above it: 宀)
      {"a dot over a wide stroke, clean", {{44, 115, 40, 25}, {60, 105, 5, 5}}, 0, 2},
      {"a dot over a wide stroke, dusty", {{44, 115, 40, 25}, {60, 105, 5, 5}}, 1, 1},
      {"a middle dot, very dusty", {{61, 117, 6, 6}}, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::array<int, 4>> spec{{0, 100, 40, 40}};
    spec.insert(spec.end(), c.specks.begin(), c.specks.end());
    spec.push_back({88, 100, 40, 40});
    OutLine line(spec);
    std::vector<const _OUTBOX*> scratch, dropped;
    EXPECT_TRUE(DropLineDust(&line.line, true, 300, scratch, dropped, c.dusty));
    EXPECT_EQ(line.Left().size(), 2 + c.kept);
  }
  // The dot over a narrow stem (an i) stays on a dusty area.
  OutLine latin({{0, 100, 40, 40}, {50, 99, 5, 5}, {50, 108, 5, 32}, {88, 100, 40, 40}});
  std::vector<const _OUTBOX*> scratch, dropped;
  EXPECT_TRUE(DropLineDust(&latin.line, true, 300, scratch, dropped, 1));
  EXPECT_EQ(latin.Left().size(), 4u);
}

// On a clean area (-1) a speck is likelier what wear left of a stroke than
// dust: it stays within 0.6 mm of a character, over or under one, and as
// the foot of a worn 、 low within half the band after its character;
// with a few specks about (0) or on a dusty area (1) each goes.
TEST(LineDust, OnACleanAreaWhatWearLeftOfAStrokeStays) {
  struct Case {
    const char* what;
    std::vector<std::array<int, 4>> boxes;  // between the characters at x 0 and 88
    size_t clean, otherwise;                // boxes left in the line
  } cases[] = {
      {"0.5 mm after a character, high", {{46, 104, 5, 5}}, 3, 2},
      // (a character whose top wore away, 1.2 mm under the end of its stroke)
      {"over a character", {{44, 118, 40, 22}, {70, 101, 5, 3}}, 4, 3},
      {"low, a third of the band after a character", {{52, 132, 5, 4}}, 3, 2},
      {"in the open, off the middle", {{61, 104, 5, 5}}, 2, 2},
  };
  for (const Case& c : cases)
    for (int dusty : {-1, 0, 1}) {
      SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(dusty));
      std::vector<std::array<int, 4>> spec{{0, 100, 40, 40}};
      spec.insert(spec.end(), c.boxes.begin(), c.boxes.end());
      spec.push_back({88, 100, 40, 40});
      OutLine line(spec);
      std::vector<const _OUTBOX*> scratch, dropped;
      EXPECT_TRUE(DropLineDust(&line.line, true, 300, scratch, dropped, dusty));
      EXPECT_EQ(line.Left().size(), dusty < 0 ? c.clean : c.otherwise);
    }
}

}  // namespace

// The dots of i and j over their stems, in a line of letters that rise no
// higher than the stems (the dots stand above the line's band): they stay
// on a clean area and go with the dust on a dusty one. Stems of 5 x 25
// (i) and 9 x 36 (j, with its descender) at y 110 (11 points), dots of 5 x 5
// five pixels over them, an m of 28 x 25.
TEST(LineDust, TheDotsOfIAndJStayOverTheirStemsAboveTheBand) {
  for (int dusty : {-1, 0, 1}) {
    SCOPED_TRACE(dusty);
    OutLine line({{0, 100, 5, 5}, {0, 110, 5, 25}, {22, 100, 5, 5}, {20, 110, 9, 36}, {40, 110, 28, 25}});
    std::vector<const _OUTBOX*> scratch, dropped;
    EXPECT_TRUE(DropLineDust(&line.line, true, 300, scratch, dropped, dusty));
    EXPECT_EQ(line.Left().size(), dusty > 0 ? 3u : 5u);
  }
}

// A row of i and j dots that the cut-out made a line of its own joins the
// line of their stems; a dot over no narrow stem (over an m, the emphasis
// dots over kanji) stays where it was, and a line holding more than specks
// gives nothing.
TEST(LineDust, ARowOfDotsJoinsTheLineOfTheirStems) {
  const std::vector<std::array<int, 4>> stems = {{0, 110, 5, 25}, {20, 110, 9, 36}, {40, 110, 28, 25}, {80, 110, 40, 40}};
  struct Case {
    const char* what;
    std::vector<std::array<int, 4>> dots;
    int joined;
    size_t left;  // boxes left in the row
  } cases[] = {
      {"dots over an i and a j", {{0, 100, 5, 5}, {22, 100, 5, 5}}, 2, 0},
      {"a dot over the m and one over a kanji", {{50, 100, 5, 5}, {95, 100, 5, 5}}, 0, 2},
      {"a dot over the i and a character beside it", {{0, 100, 5, 5}, {130, 80, 30, 30}}, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OutLine row(c.dots), next(stems);
    EXPECT_EQ(JoinDotsToNextLine(&row.line, &next.line, 300), c.joined);
    EXPECT_EQ(row.Left().size(), c.left);
    EXPECT_EQ(next.Left().size(), stems.size() + c.joined);
  }
}
