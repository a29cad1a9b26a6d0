// Candidate creation and group decision of the line recogniser: leading
// spaces of indented lines, merge ranges around punctuation-sized boxes,
// the size check of small marks, all-merge alternatives, and the decision
// of a group with the note on its last character.
#include "charseg_fixture.h"
#include "jchar/charseg/RecogLineStr.h"
#include "velko/cand/TYRCandInf.h"
#include "velko/core/TYRException.h"

namespace {

struct Recogniser : RecogLineStr {
  explicit Recogniser(ICandFactory* f) : RecogLineStr(2000 * 1000 / 4752, 0, 100, false, nullptr, f) {}
  ~Recogniser() override { ClearTable(); }
};

using Rec = RecogLineStr::Rec;

class CandCreateTest : public CharSegTest {
 protected:
  RecordFactory factory;
  TYRSegLineSet set{};
};

}  // namespace

TEST_F(CandCreateTest, IndentedLineStartsWithFullWidthSpaces) {
  BoxLine line({{0, 100, 30, 40}});
  line.rec.flags = 3;
  Recogniser rs(&factory);
  rs.BindLine(&set, &line.rec, true);
  EXPECT_EQ(rs.CreateTopSpace(10), 13);
  for (int p = 10; p < 13; ++p) {
    ASSERT_NE(rs.Record(p), nullptr);
    EXPECT_EQ(rs.Record(p)->GetCode(0), u' ');
    EXPECT_EQ(rs.Record(p)->GetValue(0), 0);
    EXPECT_FALSE(rs.Record(p)->IsHankaku());
    EXPECT_EQ(RecogLineStr::NextIndex(rs.Record(p)), p + 1);
  }
  line.rec.flags = 0;
  EXPECT_EQ(rs.CreateTopSpace(20), 20);
  EXPECT_EQ(rs.Record(20), nullptr);
  EXPECT_THROW(rs.CreateTopSpace(100), TYRExceptionJump);
}

TEST_F(CandCreateTest, PunctuationBoxesMergeOnlyAmongThemselves) {
  // A group of five: ordinary, ordinary, punct, punct, ordinary.
  BoxLine line({{0, 100, 10, 40}, {12, 100, 10, 40}, {24, 130, 4, 4}, {30, 130, 4, 4}, {36, 100, 10, 40}});
  line.boxes[0].flags = BSBOX_FIRST;
  line.boxes[2].flags = line.boxes[3].flags = BSBOX_LOWERMARK;
  line.boxes[4].flags = BSBOX_LAST;
  Recogniser rs(&factory);
  rs.BindLine(&set, &line.rec, true);
  ASSERT_EQ(rs.SetBox(line.rec.baseBoxes), 5);
  EXPECT_EQ(rs.GetMergeRange(0, 100), 1);
  EXPECT_EQ(rs.GetMergeRange(2, 100), 3);
  EXPECT_EQ(rs.GetMergeRange(0, 15), 0);  // the union would be 22 wide
  rs.SetCurBox(0);
  EXPECT_EQ(rs.GetMaxMergeRange(100), 4);
  EXPECT_EQ(rs.GetMaxMergeRange(30), 2);
}

TEST_F(CandCreateTest, GroupStartWithoutEndClosesBeforeTheNextStart) {
  // A segment that leaves links behind, then one whose group opened at
  // box 1 never ends before the start at box 3, and whose group opened at
  // box 4 runs to the segment's end: each closes with the box before.
  BoxLine earlier({{0, 100, 10, 40}, {12, 100, 10, 40}, {24, 100, 10, 40}, {36, 100, 10, 40},
                   {48, 100, 10, 40}, {60, 100, 10, 40}});
  earlier.boxes[0].flags = BSBOX_FIRST;
  earlier.boxes[5].flags = BSBOX_LAST;
  BoxLine line({{0, 100, 10, 40}, {12, 100, 10, 40}, {24, 100, 10, 40}, {36, 100, 10, 40},
                {48, 100, 10, 40}, {60, 100, 10, 40}});
  line.boxes[1].flags = BSBOX_FIRST;
  line.boxes[3].flags = BSBOX_FIRST;
  line.boxes[4].flags = BSBOX_LAST;
  BoxLine open({{0, 100, 10, 40}, {12, 100, 10, 40}, {24, 100, 10, 40}});
  open.boxes[1].flags = BSBOX_FIRST;
  Recogniser rs(&factory);
  struct Case {
    BoxLine* line;
    std::vector<int> links;
  };
  for (const Case& c : {Case{&line, {0, 2, 1, 4, 3, 5}}, Case{&open, {0, 2, 1}}}) {
    rs.BindLine(&set, &earlier.rec, true);
    ASSERT_EQ(rs.SetBox(earlier.rec.baseBoxes), 6);
    rs.BindLine(&set, &c.line->rec, true);
    ASSERT_EQ(rs.SetBox(c.line->rec.baseBoxes), static_cast<int>(c.links.size()));
    for (size_t b = 0; b < c.links.size(); ++b) EXPECT_EQ(rs.GroupLink(static_cast<int>(b)), c.links[b]) << b;
  }
}

TEST_F(CandCreateTest, SmallSpeckWithWideGapsIsSetApart) {
  // charWidth 40, pitch 52: gaps of at least (52 - 40) / 3 = 4 on both sides.
  BoxLine line({{0, 100, 40, 40}, {44, 120, 2, 2}, {50, 100, 40, 40}});
  line.rec.widthVal = 40, line.rec.heightVal = 40, line.rec.pitch = 52;
  Recogniser rs(&factory);
  rs.BindLine(&set, &line.rec, true);
  rs.SetBox(line.rec.baseBoxes);
  rs.SetCurBox(1);
  int small = 0, apart = 0;
  EXPECT_TRUE(rs.CheckRectSize(1, &small, &apart));
  EXPECT_EQ(apart, 1);
  // A 4-pixel mark close to its neighbours is small and refused.
  BoxLine close({{0, 100, 40, 40}, {43, 120, 4, 4}, {51, 100, 40, 40}});
  close.rec.widthVal = 40, close.rec.heightVal = 40, close.rec.pitch = 52;
  rs.BindLine(&set, &close.rec, true);
  rs.SetBox(close.rec.baseBoxes);
  rs.SetCurBox(1);
  small = apart = 0;
  EXPECT_FALSE(rs.CheckRectSize(1, &small, &apart));
  EXPECT_EQ(small, 1);
  EXPECT_EQ(apart, 0);
  // Last on its line, a lower mark after a character is its full stop (the
  // line's dust test kept it as one); a speck not marked so is set apart.
  for (const bool lower : {true, false}) {
    SCOPED_TRACE(lower ? "lower mark" : "speck");
    BoxLine end({{0, 100, 40, 40}, {46, 136, 3, 3}});
    if (lower) end.boxes[1].flags = BSBOX_LOWERMARK;
    end.rec.widthVal = 40, end.rec.heightVal = 40, end.rec.pitch = 52;
    rs.BindLine(&set, &end.rec, true);
    rs.SetBox(end.rec.baseBoxes);
    rs.SetCurBox(1);
    small = apart = 0;
    rs.CheckRectSize(1, &small, &apart);
    EXPECT_EQ(apart, lower ? 0 : 1);
  }
}

TEST_F(CandCreateTest, LowerMarkClearOfACharacterIsNotMergedWithIt) {
  // A character 40 x 40, a box marked as a lower mark, another character
  // well after it: the record that takes the mark with a character is
  // refused when the mark stands clear of it (by a third of the mark's
  // width), is squarish and is at least a sixth of the character size; a
  // stroke of a character whose bar vanished (touching, or long and thin),
  // a speck, and a tick apart from its stem whose middle stands above the
  // lower third of the line (the line is rows 100 to 139) still merge.
  struct Case {
    const char* what;
    std::array<int, 4> mark;  // x, y, width, height
    bool merges;       // with the character before it
    bool mergesAfter;  // with the character after it (80 on)
  } cases[] = {
      {"full stop clear of the kana", {46, 128, 10, 10}, false, false},
      {"comma clear of the kana", {45, 126, 9, 12}, false, false},
      {"stroke against the character", {40, 124, 3, 14}, true, true},
      {"thin stroke clear of the character", {44, 124, 3, 14}, true, true},
      {"speck clear of the character", {44, 134, 3, 3}, true, true},
      {"mark close to the character before it", {42, 128, 10, 10}, true, false},
      {"tick just below the middle of the line", {46, 120, 9, 8}, true, true},
  };
  for (const Case& c : cases) {
    BoxLine line({{0, 100, 40, 40}, c.mark, {80, 100, 40, 40}});
    line.boxes[1].flags = BSBOX_LOWERMARK;
    line.rec.widthVal = 40, line.rec.heightVal = 40, line.rec.pitch = 52;
    Recogniser rs(&factory);
    rs.BindLine(&set, &line.rec, true);
    rs.SetBox(line.rec.baseBoxes);
    int small = 0, apart = 0;
    rs.SetCurBox(0);
    EXPECT_EQ(rs.CheckRectSize(1, &small, &apart), c.merges) << c.what;
    rs.SetCurBox(1);
    EXPECT_EQ(rs.CheckRectSize(2, &small, &apart), c.mergesAfter) << c.what;
  }
}

TEST_F(CandCreateTest, MarkTakenWithTheCharacterOfAnotherCellDownAColumnIsRefused) {
  // A column of 40 x 40 characters at a pitch of 44 (x 0..39); a record
  // may reach 46 down the column (1.15 times the character size). Boxes:
  // a character, a second box, a third box (x, y, width, height).
  struct Case {
    const char* what;
    std::array<int, 4> a, b, c;
    bool firstTwo, lastTwo;  // whether boxes 0-1 and 1-2 merge
    bool horizontal = false;
  } cases[] = {
      // た。コ with the full stop set upright at the bottom left of its cell.
      {"full stop between two cells' characters", {0, 0, 40, 40}, {2, 72, 10, 10}, {4, 88, 32, 36}, false, false},
      {"a voiced mark and its kana in one cell", {28, 2, 8, 8}, {0, 8, 36, 32}, {0, 48, 40, 40}, true, true},
      {"a speck under a sixth of the size", {0, 0, 40, 40}, {2, 76, 4, 4}, {4, 88, 32, 36}, true, true},
      {"a mark touching the character", {0, 0, 40, 40}, {2, 40, 10, 10}, {4, 88, 32, 36}, true, false},
      {"across a horizontal line", {0, 100, 40, 40}, {72, 128, 10, 10}, {88, 100, 36, 40}, true, true, true},
  };
  for (const Case& c : cases) {
    BoxLine line({c.a, c.b, c.c});
    line.rec.widthVal = 40, line.rec.heightVal = 40, line.rec.pitch = 44;
    Recogniser rs(&factory);
    rs.BindLine(&set, &line.rec, c.horizontal);
    rs.SetBox(line.rec.baseBoxes);
    int small = 0, apart = 0;
    rs.SetCurBox(0);
    EXPECT_EQ(rs.CheckRectSize(1, &small, &apart), c.firstTwo) << c.what;
    rs.SetCurBox(1);
    EXPECT_EQ(rs.CheckRectSize(2, &small, &apart), c.lastTwo) << c.what;
  }
}

TEST_F(CandCreateTest, GroupDecidedToItsBestReadingWithLastCharacterNote) {
  // A group of two boxes at positions 5 and 6: two single readings (850)
  // against one merged reading (760).
  BoxLine line({{0, 100, 18, 40}, {20, 100, 18, 40}, {45, 100, 30, 40}});
  line.boxes[0].flags = BSBOX_FIRST;
  line.boxes[1].flags = BSBOX_LAST;
  line.rec.widthVal = 40, line.rec.heightVal = 40, line.rec.pitch = 45, line.rec.maxExtent = 60;
  Recogniser rs(&factory);
  rs.BindLine(&set, &line.rec, true);
  ASSERT_EQ(rs.SetBox(line.rec.baseBoxes), 3);
  rs.SetCurBox(0);
  Rec* single = rs.MakeRecord(0, 0);
  RecogLineStr::SetNextIndex(single, 0);
  single->cand[0].Set(u'a', 850);
  Rec* merged = rs.AddAllMergeCand(single);
  ASSERT_NE(merged, nullptr);
  EXPECT_EQ(RecogLineStr::NextIndex(merged), 1);
  EXPECT_EQ(merged->Right(), 38);
  merged->cand[0].Set(u'b', 760);
  rs.Record(5) = single;
  rs.SetCurBox(1);
  Rec* second = rs.MakeRecord(1, 1);
  RecogLineStr::SetNextIndex(second, 1);
  second->cand[0].Set(u'c', 850);
  rs.Record(6) = second;

  EXPECT_THROW(rs.DecideCand(5, 2), TYRExceptionJump);  // no record at box 2
  rs.DecideCand(5, 0);
  EXPECT_EQ(rs.Record(5), merged);
  EXPECT_EQ(RecogLineStr::NextIndex(merged), 7);
  EXPECT_EQ(RecogLineStr::NextIndex(single), 6);
  EXPECT_EQ(rs.Record(5)->GetState(), 5);
  EXPECT_EQ(set.lastSize, 38);
  EXPECT_EQ(set.nextGap, 45 - 37 - 1);
}
