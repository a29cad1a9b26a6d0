// Text line statistics: the line's mean edges, small characters, physical
// lines and alignment, splitting a block at line feeds, and the text.
#include <string>

#include "charseg_fixture.h"
#include "jchar/charseg/TYRStrLine.h"

namespace {

// A chain of records (code, left, top, right, bottom; right and bottom
// exclusive), linked in order; the first record is returned.
struct Rec {
  char16_t code;
  int l, t, r, b;
};
_TYRCandInf* Chain(std::initializer_list<Rec> recs, bool horizontal = true) {
  _TYRCandInf* first = nullptr;
  _TYRCandInf* last = nullptr;
  for (const Rec& x : recs) {
    auto* c = new _TYRCandInf(x.code);
    c->Set2(x.l, x.t, x.r, x.b);
    c->SetHorizontal(horizontal);
    if (last != nullptr)
      last->AddNext(c);
    else
      first = c;
    last = c;
  }
  return first;
}

class StrLineTest : public CharSegTest {};

}  // namespace

TEST_F(StrLineTest, CalcLine) {
  TYRStrLine line;
  line.CalcLine(nullptr, 0);
  EXPECT_EQ(line.Width(), 0);
  EXPECT_EQ(line.BaseLine(), 0);

  // Tops 10, 12, 14 and bottoms 30, 30, 31: three values or fewer are
  // averaged without a deviation cut.
  TYRStrLine three(Chain({{u'a', 0, 10, 20, 30}, {u'b', 25, 12, 45, 30}, {u'c', 50, 14, 70, 31}}));
  three.CalcLine(static_cast<_TYRCandInf*>(three.GetFirstElm()), 3);
  EXPECT_EQ(three.UpperLine(), 12);
  EXPECT_EQ(three.BaseLine(), 30);
  EXPECT_EQ(three.Width(), 20);
  EXPECT_EQ(three.UpperH(), 18);
  three.CalcLine(static_cast<_TYRCandInf*>(three.GetFirstElm()), 10);  // stops at the chain's end
  EXPECT_EQ(three.UpperLine(), 12);

  TYRStrLine empty(Chain({{u'a', 5, 5, 5, 5}, {u'b', 7, 7, 7, 7}}));
  empty.CalcLine(static_cast<_TYRCandInf*>(empty.GetFirstElm()), 2);
  EXPECT_EQ(empty.Width(), 0);
  EXPECT_EQ(empty.UpperLine(), 0);
  EXPECT_EQ(empty.BaseLine(), 1);
}

TEST_F(StrLineTest, SmallCharactersByTheirUpperEdge) {
  // upperLine 100, baseLine 140.
  TYRStrLine line(Chain({{u'a', 0, 100, 40, 140}, {u'b', 50, 100, 90, 140}}));
  line.CalcLine(static_cast<_TYRCandInf*>(line.GetFirstElm()), 2);
  ASSERT_EQ(line.UpperLine(), 100);
  ASSERT_EQ(line.BaseLine(), 140);
  _TYRCandInf small(u'x'), big(u'y');
  small.Set2(0, 115, 10, 140);
  big.Set2(0, 114, 10, 140);
  EXPECT_TRUE(line.IsKogaki(small));
  EXPECT_FALSE(line.IsKogaki(big));
  small.SetHorizontal(false);  // the character's own direction counts
  small.Set2(115, 0, 140, 10);
  EXPECT_TRUE(line.IsKogaki(small));
}

TEST_F(StrLineTest, PhysicalLinesAndAlignment) {
  TYRStrLine abc(Chain({{u'A', 10, 20, 30, 50}, {u'B', 30, 22, 50, 50}, {u'C', 50, 20, 70, 52}}));
  EXPECT_EQ(abc.GetNumOfLine(), 1);
  EXPECT_EQ(abc.GetAlign(), TYR_HALIGN_LEFT);
  EXPECT_EQ(abc.AlignPos(), 10);
  EXPECT_EQ(abc.LineThick(), 32);

  // A closing line feed adds no line; two in a row count one.
  TYRStrLine fed(Chain({{u'A', 10, 20, 30, 50}, {10, 0, 0, 0, 0}, {10, 0, 0, 0, 0}, {u'B', 10, 60, 30, 90},
                        {10, 0, 0, 0, 0}}));
  EXPECT_EQ(fed.GetNumOfLine(), 2);
  // Two lines alike: every statistic is as close as the others; left.
  EXPECT_EQ(fed.GetAlign(), TYR_HALIGN_LEFT);

  // Right-aligned lines: equal ends, different starts far apart.
  TYRStrLine right(Chain({{u'A', 10, 20, 200, 50}, {10, 200, 20, 201, 50}, {u'B', 150, 60, 200, 90}}));
  EXPECT_EQ(right.GetNumOfLine(), 2);
  EXPECT_EQ(right.GetAlign(), TYR_HALIGN_RIGHT);
  EXPECT_EQ(right.AlignPos(), 200);
}

TEST_F(StrLineTest, BlockSplitsAtLineFeeds) {
  auto* line = new TYRStrLine(Chain({{u'A', 0, 0, 10, 10}, {10, 10, 0, 11, 10}, {u'B', 0, 20, 10, 30},
                                     {10, 10, 20, 11, 30}, {u'C', 0, 40, 10, 50}}));
  TYRStrLine block(static_cast<_TYRCandInf*>(nullptr));
  block.AddTail(line);
  block.SplitToLine();
  ASSERT_EQ(block.Length(), 3);
  std::u16string firsts;
  for (IListElm* e = block.GetFirstElm(); e != nullptr; e = e->GetNext()) {
    auto* l = static_cast<TYRStrLine*>(e);
    auto* c = static_cast<_TYRCandInf*>(l->GetFirstElm());
    firsts += c->GetCode(0) == 10 ? u'|' : c->GetCode(0);
  }
  EXPECT_EQ(firsts, u"A||");  // every later line begins with its line feed
}

TEST_F(StrLineTest, TextOfTheLine) {
  TYRStrLine line(Chain({{u'A', 0, 0, 10, 10}, {u'B', 10, 0, 20, 10}, {u'C', 20, 0, 30, 10}}));
  char16_t buf[8] = {u'x', u'x', u'x', u'x', u'x', u'x', u'x', u'x'};
  EXPECT_EQ(line.ToStr(buf, 1), 3);
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(buf[1], u'x');
  EXPECT_EQ(line.ToStr(nullptr, 0), 3);
  EXPECT_EQ(line.ToStr(buf, 3), 3);
  EXPECT_EQ(std::u16string(buf), u"AB");
  EXPECT_EQ(line.ToStr(buf, 0), 3);
  EXPECT_EQ(std::u16string(buf), u"ABC");  // half-width records keep their form
}

TEST_F(StrLineTest, HalfWidthMarkingOfAnArea) {
  // 日本ABC日本 and a second line "AB": full-width characters 40 x 40 and
  // letters 20 x 28, 4 pixels apart.
  _TYRCandInf* chain = Chain({{u'日', 0, 0, 40, 40},
                              {u'本', 44, 0, 84, 40},
                              {u'A', 88, 12, 108, 40},
                              {u'B', 112, 12, 132, 40},
                              {u'C', 136, 12, 156, 40},
                              {u'日', 160, 0, 200, 40},
                              {u'本', 204, 0, 244, 40},
                              {10, 0, 0, 0, 0},
                              {u'A', 0, 60, 20, 88},
                              {u'B', 24, 60, 44, 88}});
  for (_TYRCandInf* c = chain; c != nullptr; c = c->GetNextCand()) c->inf |= TYR::tagITYRCandInf::kHankaku;
  MarkHalfWidth(chain);
  std::u16string marks;
  for (_TYRCandInf* c = chain; c != nullptr; c = c->GetNextCand()) marks += c->IsCR() ? u'|' : c->IsHankaku() ? u'h' : u'f';
  // The letters are half-width; the last of the chain never is.
  EXPECT_EQ(marks, u"ffhhhff|hf");
  TYRStrLine owner(chain);  // deletes the records
}

TEST_F(StrLineTest, AJapaneseCommaAfterFullWidthTextIsFullWidth) {
  // 人、費 set by a proportional face (the comma 12 wide, close on both
  // sides), then half-width katakana カ、カ and a last 日.
  _TYRCandInf* chain = Chain({{u'人', 0, 0, 40, 40},
                              {0x3001, 44, 28, 56, 40},
                              {u'費', 58, 0, 98, 40},
                              {u'カ', 102, 12, 122, 40},
                              {0x3001, 124, 32, 132, 40},
                              {u'カ', 134, 12, 154, 40},
                              {u'日', 158, 0, 198, 40}});
  MarkHalfWidth(chain);
  std::u16string marks;
  for (_TYRCandInf* c = chain; c != nullptr; c = c->GetNextCand()) marks += c->IsHankaku() ? u'h' : u'f';
  EXPECT_EQ(marks, u"fffhhhf");
  TYRStrLine owner(chain);
}
