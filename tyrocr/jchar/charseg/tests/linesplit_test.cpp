// Line splitting by character size: typical box sizes, a uniform line left
// alone, and a short run of small boxes at the start of a line cut off by
// the blank after it.

#include "charseg_fixture.h"
#include "jchar/charseg/LineSplit.h"

namespace {

using Line = BoxLine;

class LineSplitTest : public CharSegTest {};

}  // namespace

TEST_F(LineSplitTest, TypicalSizes) {
  Line narrow({{0, 100, 10, 10}, {20, 100, 8, 40}});
  EXPECT_EQ(TypicalBoxWidth(&narrow.rec), 50);
  EXPECT_EQ(TypicalBoxHeight(&narrow.rec), 60);  // one box of 40: 1.5 x 40
  Line mixed({{0, 100, 40, 40}, {50, 100, 40, 40}, {100, 100, 70, 40}});
  // Mean width 50: limit 75, the largest (70) is below it.
  EXPECT_EQ(TypicalBoxWidth(&mixed.rec), 75);
  SetLineCharSize(&mixed.rec);
  EXPECT_EQ(mixed.rec.widthVal, 70);
  EXPECT_EQ(mixed.rec.heightVal, 40);
  Line empty({{0, 0, 1, 1}});
  empty.rec.baseBoxes = nullptr;
  SetLineCharSize(&empty.rec);
  EXPECT_EQ(empty.rec.widthVal, 0);
}

TEST_F(LineSplitTest, UniformLineIsLeftAlone) {
  TYRJCharSeg2 seg(4752, nullptr, nullptr, nullptr, 400);
  Line line({{0, 100, 38, 40}, {44, 100, 38, 40}, {88, 100, 38, 40}, {132, 100, 38, 40}, {176, 100, 38, 40}});
  EXPECT_EQ(seg.MergeLineBoxes(&line.rec, 0, 0), nullptr);
  EXPECT_EQ(line.rec.nextSeg, nullptr);
  EXPECT_EQ(line.Count(&line.rec), 5);
  EXPECT_EQ(line.rec.flags, 0);
}

TEST_F(LineSplitTest, ShortRunAtTheStartIsCutByTheBlankAfterIt) {
  // Two boxes 14 high (band 14): cut when the blank after them is at least
  // (250 x 14 + 50) / 100 = 35 and below the band of 40.
  for (int blank : {35, 34}) {
    SCOPED_TRACE(blank);
    TYRJCharSeg2 seg(4752, nullptr, nullptr, nullptr, 400);
    const int x = 30 + blank;
    Line line({{0, 125, 14, 14}, {16, 125, 14, 14}, {x, 100, 38, 40}, {x + 44, 100, 38, 40}, {x + 88, 100, 38, 40}});
    TYRSegLine* rest = seg.MergeLineBoxes(&line.rec, 0, 0);
    if (blank == 35) {
      ASSERT_NE(rest, nullptr);
      EXPECT_EQ(line.rec.nextSeg, rest);
      EXPECT_EQ(line.Count(&line.rec), 2);
      EXPECT_TRUE(line.rec.flags & LINE_SHORTRUN);
      EXPECT_EQ(line.rec.near1, 125);  // the band measured again
      EXPECT_EQ(line.Count(rest), 3);
      EXPECT_EQ(rest->near1, 100);
      EXPECT_EQ(rest->heightVal, 40);
      seg.FreeLineRecord(rest);
    } else {
      EXPECT_EQ(rest, nullptr);
      EXPECT_EQ(line.Count(&line.rec), 5);
    }
  }
}
