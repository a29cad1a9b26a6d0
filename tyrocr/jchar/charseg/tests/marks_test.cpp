// Line box marking: dust, a comma-sized lower mark, narrow-character
// counts, and the indent classes of lines.
#include <array>
#include <utility>
#include <vector>

#include "charseg_fixture.h"
#include "velko/core/TYRException.h"

namespace {

// A horizontal line (expected width and height 40, maximum extent 48).
struct Line : BoxLine {
  Line(std::initializer_list<std::array<int, 4>> spec) : BoxLine(spec) {
    rec.widthVal = rec.heightVal = 40;
    rec.maxExtent = 48;
  }
  std::vector<int> Lefts() const {
    std::vector<int> v;
    for (const _BSBOX* b = rec.baseBoxes; b != nullptr; b = b->next) v.push_back(b->left);
    return v;
  }
};

class MarksTest : public CharSegTest {
 protected:
  TYRJCharSeg2 seg{4752, nullptr, nullptr, nullptr, 400};
};

}  // namespace

TEST_F(MarksTest, DustInsideALine) {
  // A 2 x 2 box with blanks of 41 on both sides goes; with 40 it stays.
  for (int blank : {41, 40}) {
    Line line({{0, 100, 40, 40}, {40 + blank, 120, 2, 2}, {82 + 2 * blank, 100, 40, 40}});
    seg.MarkLineBoxes(&line.rec, 0, 0);
    EXPECT_EQ(line.Lefts().size(), blank == 41 ? 2u : 3u) << blank;
  }
}

TEST_F(MarksTest, CommaInTheLowerHalfIsALowerMark) {
  Line line({{0, 100, 40, 40}, {44, 130, 6, 9}, {60, 100, 40, 40}});
  seg.MarkLineBoxes(&line.rec, 0, 0);
  EXPECT_TRUE(line.boxes[1].flags & BSBOX_LOWERMARK);
  EXPECT_FALSE(line.boxes[1].flags & BSBOX_UPPERMARK);
  EXPECT_FALSE(line.boxes[0].flags & (BSBOX_LOWERMARK | BSBOX_UPPERMARK));
  // A small low box that begins within the box before it along the line,
  // or right against it, is a broken-off piece of that character, not a
  // mark; one that begins a white column past it still is.
  for (const auto& [left, mark] : std::vector<std::pair<int, bool>>{{41, true}, {40, false}, {39, false}, {34, false}}) {
    Line piece({{0, 100, 40, 40}, {left, 130, 6, 9}, {60, 100, 40, 40}});
    seg.MarkLineBoxes(&piece.rec, 0, 0);
    EXPECT_EQ((piece.boxes[1].flags & BSBOX_LOWERMARK) != 0, mark) << left;
  }
  // The same box in the upper half is an upper mark.
  Line upper({{0, 100, 40, 40}, {44, 101, 6, 9}, {60, 100, 40, 40}});
  seg.MarkLineBoxes(&upper.rec, 0, 0);
  EXPECT_TRUE(upper.boxes[1].flags & BSBOX_UPPERMARK);
}

TEST_F(MarksTest, NarrowCharacterCount) {
  // W' = 20: a box 80 wide holds 4 narrow characters while it is at most
  // 63 high (80 > 1.25 x 63).
  for (int h : {63, 64}) {
    Line line({{0, 100, 80, h}});
    seg.MarkLineBoxes(&line.rec, 0, 0);
    EXPECT_EQ(line.boxes[0].flags & BSBOX_COUNT, h == 63 ? 4 : 0) << h;
  }
}

TEST_F(MarksTest, IndentClassesFollowTheLineStarts) {
  std::vector<Line> lines;
  lines.reserve(4);
  const int starts[] = {100, 105, 145, 100};  // pitch 44: 105 keeps the class of 100
  for (int k = 0; k < 4; ++k) {
    lines.push_back(Line({{starts[k], 100 + 60 * k, 40, 40}, {starts[k] + 44, 100 + 60 * k, 40, 40}}));
    lines[k].rec.pitch = 44;
  }
  TYRSegLineSet set{};
  set.first = &lines[0].rec;
  for (int k = 0; k + 1 < 4; ++k) lines[k].rec.nextLine = &lines[k + 1].rec;
  set.count = 4;
  seg.SetIndentClasses(&set);
  EXPECT_EQ(lines[0].rec.flags & LINE_INDENT, 0);
  EXPECT_EQ(lines[1].rec.flags & LINE_INDENT, 0);
  EXPECT_EQ(lines[2].rec.flags & LINE_INDENT, 1);
  EXPECT_EQ(lines[3].rec.flags & LINE_INDENT, 0);
}

// Lines of pitch 44 (unit 44) with the given starts, 60 pixels apart.
static std::vector<int> IndentClasses(TYRJCharSeg& seg, std::vector<int> starts) {
  std::vector<Line> lines;
  lines.reserve(starts.size());
  for (size_t k = 0; k < starts.size(); ++k) {
    const int top = 100 + 60 * static_cast<int>(k);
    lines.push_back(Line({{starts[k], top, 40, 40}, {starts[k] + 44, top, 40, 40}}));
    lines[k].rec.pitch = 44;
  }
  TYRSegLineSet set{};
  set.first = &lines[0].rec;
  for (size_t k = 0; k + 1 < lines.size(); ++k) lines[k].rec.nextLine = &lines[k + 1].rec;
  set.count = static_cast<int16_t>(lines.size());
  seg.SetIndentClasses(&set);
  std::vector<int> classes;
  for (const Line& l : lines) classes.push_back(l.rec.flags & LINE_INDENT);
  return classes;
}

TEST_F(MarksTest, IndentClassesOfASlantedMarginAndOfNearbyClasses) {
  // The margin drifts 6 pixels a line (a slope the area did not report):
  // the fit over the margin lines keeps them in class 0 after the indented
  // line 6, which alone is class 1.
  std::vector<int> drifting;
  for (int k = 0; k < 10; ++k) drifting.push_back(100 + 6 * k + (k == 6 ? 44 : 0));
  EXPECT_EQ(IndentClasses(seg, drifting), (std::vector<int>{0, 0, 0, 0, 0, 0, 1, 0, 0, 0}));
  // A class whose lines come within half a unit of a larger class joins it;
  // one a near unit away stays apart.
  EXPECT_EQ(IndentClasses(seg, {100, 110, 100, 125, 100}), (std::vector<int>{0, 0, 0, 0, 0}));
  EXPECT_EQ(IndentClasses(seg, {100, 110, 100, 145, 100}), (std::vector<int>{0, 0, 0, 1, 0}));
}

TEST_F(MarksTest, RegionsOfLikeSize) {
  // Lines (top, size) one under the other.
  auto regions = [&](std::initializer_list<std::array<int, 2>> spec) {
    std::vector<TYRSegLine> lines(spec.size());
    size_t k = 0;
    for (const auto& s : spec) {
      lines[k] = TYRSegLine{};
      lines[k].SetBounds(s[0], s[0] + s[1] - 1);
      lines[k].heightVal = static_cast<int16_t>(s[1]);
      if (k > 0) lines[k - 1].nextLine = &lines[k];
      ++k;
    }
    TYRSegLineSet set{};
    set.first = &lines[0];
    set.count = static_cast<int16_t>(lines.size());
    return seg.HorSeparateRegion(&set);
  };
  EXPECT_EQ(regions({{0, 100}, {120, 80}}), 1);
  EXPECT_EQ(regions({{0, 100}, {120, 79}}), 2);
  // Equal sizes: the distance falling below 80 % of the one before splits.
  EXPECT_EQ(regions({{0, 40}, {60, 40}, {120, 40}}), 1);
  EXPECT_EQ(regions({{0, 40}, {60, 40}, {112, 40}}), 2);
  EXPECT_THROW(regions({{0, 400}}), TYRExceptionJump);
}
