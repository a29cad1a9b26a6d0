// The grid rebuild's element model, statistics and text lines: boundary
// look-ups, chains, clustering of nearby boundaries, line alignment, and
// the join, trim and padding steps of a cell's text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grid/grid_stats.h"
#include "grid/grid_vector.h"
#include "grid/str_line.h"
#include "grid_records.h"

namespace {

using namespace zqcnv::grid;

IEVector2<int> Vector(const std::vector<int>& values) {
  IEVector2<int> v(4, true);
  for (int x : values) v.Append(x);
  return v;
}

// The characters of a line as text: '\n' for newlines, '_' for spaces.
std::string Text(const TYREStrLine& line) {
  std::string s;
  for (const TYREChar2* c = line.GetFirstChar(); c != nullptr; c = c->GetNextChar())
    s += c->IsNewline() ? '\n' : c->IsSpace() ? '_' : char(c->GetCode(0));
  return s;
}

TEST(GridModelTest, NearestBoundaryAndIntervalLookups) {
  struct Case {
    std::vector<int> values;
    int v, nearest, interval;
  } cases[] = {
      {{10, 20, 30}, 15, 0, 0},   // equally near: the lower index
      {{10, 20, 30}, 25, 1, 1},
      {{10, 20, 30}, 10, 0, -1},  // equal to the first: no interval
      {{10, 20, 30}, 5, 0, -1},
      {{10, 20, 30}, 30, 2, 2},   // at the last: the last index
      {{10, 20, 30}, 99, 2, 2},
      {{10, 10, 20}, 12, 0, 1},   // a repeated value: its first index
      {{-5, 40}, 17, 0, 0},
      {{}, 7, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v);
    IEVector2<int> unsortedView = Vector(c.values);  // looked up element by element
    EXPECT_EQ(unsortedView.FindNearest(c.v), c.nearest);
    IEVector2<int> sorted = Vector(c.values);
    sorted.Sort();  // looked up by bisection
    ASSERT_TRUE(sorted.IsSorted());
    EXPECT_EQ(sorted.FindNearest(c.v), c.nearest);
    EXPECT_EQ(sorted.FindInterval(c.v), c.interval);
  }
  // Sorting keeps all values, appending after a sort, too.
  IEVector2<int> v = Vector({30, 10, 20, 10});
  v.Sort();
  v.Append(5);
  v.Sort();
  std::vector<int> got(&v[0], &v[0] + v.Size());
  EXPECT_EQ(got, (std::vector<int>{5, 10, 10, 20, 30}));
  v.Unique();
  EXPECT_EQ(v.Size(), 4);
  IEVector2<int> empty(4, true);
  empty.Unique();
  EXPECT_EQ(empty.Size(), 1);
  IEVector2<int> fixed(4, false);
  EXPECT_THROW(fixed.Append(1), int);
}

TEST(GridModelTest, RectanglesAndChains) {
  TYRERect2 r;
  r.UniteXYWH(50, 60, 10, 10);  // a fresh rectangle adopts, not unites with (0, 0)
  EXPECT_EQ(r.GetLeft(), 50);
  EXPECT_EQ(r.GetTop(), 60);
  r.UniteXYWH(0, 100, 5, 5);
  EXPECT_EQ(r.GetLeft(), 0);
  EXPECT_EQ(r.GetBottom(), 105);
  EXPECT_EQ(r.GetRight(), 60);

  auto* a = new TYREList2;
  auto* b = new TYREList2;
  auto* c = new TYREList2;
  a->AppendChain(b);
  b->AppendChain(c);
  for (TYREList2* n : {a, b, c}) EXPECT_EQ(n->CountChain(), 3);
  EXPECT_EQ(b->CutAfter(), c);
  EXPECT_EQ(a->CountChain(), 2);
  EXPECT_EQ(a->PrependChain(c), c);  // c, a, b
  EXPECT_EQ(b->GetFirst(), c);
  EXPECT_EQ(a->AppendChain(nullptr), nullptr);
  EXPECT_EQ(a->Unlink(), b);
  EXPECT_EQ(c->GetNext(), b);
  TYREList2::DeleteChain(b);
  delete a;
}

TEST(GridModelTest, StatisticsAndClusteredBoundaries) {
  const int sizes[] = {10, 10, 10, 10, 100};
  EXPECT_EQ(Mean(sizes, 5), 28);
  EXPECT_EQ(TrimmedMean(sizes, 5), 10);  // the outlier is outside one deviation
  EXPECT_THROW(Mean(sizes, 0), int);

  struct Case {
    std::vector<int> values;
    int band;
    std::vector<int> centres;
  } cases[] = {
      {{100, 103, 200}, 0, {102, 200}},      // 3 pixels apart: one boundary
      {{100, 101, 102}, 0, {101}},           // a span below 4: one value
      {{5}, 0, {5}},
      {{100, 120, 140}, 6, {100, 120, 140}},
      {{100, 104, 140, 143, 146}, 5, {102, 143}},
      {{100, 104, 140, 143, 146}, 60, {127}},  // a band much wider than the gaps
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.values.front());
    EXPECT_EQ(ClusterCentres(c.values.data(), int(c.values.size()), c.band), c.centres);
  }
}

TEST(GridModelTest, LineAlignmentFromItsPieces) {
  GridRecords records;
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::vector<int> indent;
    int align;
  } cases[] = {
      {"one piece", {"ABCD"}, {}, TYREStrLine::kStart},
      {"left edges agree", {"ABCDEFGH", "ABC", "ABCDEF"}, {}, TYREStrLine::kStart},
      {"centred", {"ABCDEFGHIJ", "ABCDEF", "AB"}, {0, 40, 80}, TYREStrLine::kCentre},
      {"right edges agree", {"ABCDEFGHIJ", "ABCDEF", "AB"}, {0, 80, 160}, TYREStrLine::kEnd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TYREStrLine line;
    ASSERT_TRUE(line.BuildFromCandidates(records.Chain(100, 100, c.lines, 20, 20, 30, false, c.indent), 1));
    EXPECT_EQ(line.GetSegmentCount(), int(c.lines.size()));
    EXPECT_EQ(line.GetAlign(), c.align);
    if (c.lines.size() == 1) {
      EXPECT_EQ(line.AlignPosition(), 100);
    }
  }
}

TEST(GridModelTest, SplitJoinAndTrim) {
  GridRecords records;
  // "  " then a blank line, "AB " and an empty line, then "C".
  TYREStrLine line;
  ASSERT_TRUE(line.BuildFromCandidates(records.Chain(100, 100, {"  ", "AB ", "", "C"}), 1));
  line.SplitAtNewlines();
  EXPECT_EQ(line.CountChain(), 4);
  EXPECT_EQ(Text(line), "__\n");  // each piece keeps its newline
  EXPECT_EQ(Text(*line.NextLine()), "AB_\n");
  line.JoinAndTrim();
  EXPECT_EQ(line.CountChain(), 1);
  EXPECT_EQ(Text(line), "AB\nC\n");
  EXPECT_EQ(line.GetFirstChar()->GetCode(0), 'A');

  // A record without candidates is the full-width space.
  _TYR_CandInf blank{};
  TYREChar2* c = TYREChar2::FromRecord(blank, 1);
  EXPECT_EQ(c->GetCode(0), 0x8140);
  EXPECT_EQ(c->Candidate(0).field, 0xFFFE);
  EXPECT_TRUE(c->IsSpace());
  delete c;
}

TEST(GridModelTest, IndentedAndShortPiecesArePaddedWithSpaces) {
  GridRecords records;
  // Line height 20: a piece 48 pixels from the block's edge is 2.4 line
  // heights away and gets 2 spaces; the last piece has no newline and
  // gets none.
  struct Case {
    std::vector<std::string> lines;
    std::vector<int> indent;
    int align;
    const char* padded;
  } cases[] = {
      {{"ABCDEFGH", "EF", "ABCDEF", "ABC"}, {0, 48, 0, 0}, TYREStrLine::kStart, "ABCDEFGH\n__EF\nABCDEF\nABC"},
      {{"ABCDEFGH", "EF", "ABCDEF", "ABC"}, {0, 72, 40, 100}, TYREStrLine::kEnd, "ABCDEFGH\nEF__\nABCDEF\nABC"},
      // The first piece indented: the spaces become the line's first characters.
      {{"ABCD", "ABCDEFGH", "ABCDEF", "ABC"}, {60, 0, 0, 0}, TYREStrLine::kStart, "___ABCD\nABCDEFGH\nABCDEF\nABC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.padded);
    TYREStrLine line;
    ASSERT_TRUE(line.BuildFromCandidates(records.Chain(100, 100, c.lines, 20, 20, 30, false, c.indent), 1));
    ASSERT_EQ(line.GetAlign(), c.align);
    line.PadWithSpaces();
    EXPECT_EQ(Text(line), c.padded);
  }
}

}  // namespace
