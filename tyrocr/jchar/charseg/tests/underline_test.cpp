// Underline removal: the size boundary of the boxes examined, characters
// joined by a rule falling apart with the rule gone, and a rule too thick
// to count left in place.
#include <vector>

#include "charseg_fixture.h"

namespace {

// The base boxes of the page's lines (the whole page one area).
int Boxes(TYRJCharSeg& seg, MonoPage& p, std::vector<_BSBOX>* out = nullptr, bool horizontal = true) {
  TYR::ITYRRect area;
  area.Set(0, 0, p.im.width, p.im.height);
  seg.InitPartCharRecog(&p.im, &area, horizontal, nullptr);
  int n = 0;
  for (const TYRSegLine* l = seg.LineSet().first; l != nullptr; l = l->nextLine)
    for (const _BSBOX* b = l->baseBoxes; b != nullptr; b = b->next, ++n)
      if (out != nullptr) out->push_back(*b);
  seg.TermPartCharRecog(false, 0);
  return n;
}

// Two 4-pixel blobs standing on a full-width rule 2 pixels thick: a box
// `h` pixels high and 24 wide.
MonoPage SmallUnderline(int h) {
  MonoPage p(200, 100);
  p.Fill(50, 40, 4, h - 2);
  p.Fill(66, 40, 4, h - 2);
  p.Fill(50, 40 + h - 2, 24, 2);
  return p;
}

class UnderlineTest : public CharSegTest {};

}  // namespace

TEST_F(UnderlineTest, BoxesFromEightPixelsHighAreExamined) {
  for (int h : {7, 8}) {
    SCOPED_TRACE(h);
    MonoPage p = SmallUnderline(h);
    const std::vector<unsigned char> before = p.bits;
    TYRJCharSeg2 seg(4752, nullptr, nullptr, nullptr, 400);
    EXPECT_EQ(Boxes(seg, p), h == 8 ? 2 : 1);
    EXPECT_EQ(p.bits, before);  // every blanked byte is back
  }
}

TEST_F(UnderlineTest, UnderlinedWordFallsApartIntoItsCharacters) {
  MonoPage p(400, 120);
  for (int i = 0; i < 4; ++i) {
    const int x = 40 + i * 32;
    p.Fill(x, 30, 22, 2), p.Fill(x, 54, 22, 2), p.Fill(x, 30, 2, 26), p.Fill(x + 20, 30, 2, 26);  // a frame
    p.Fill(x + 10, 56, 2, 6);                                                                        // its stem
  }
  p.Fill(34, 62, 130, 2);  // the rule joins them
  TYRJCharSeg2 seg(4752, nullptr, nullptr, nullptr, 400);
  std::vector<_BSBOX> boxes;
  ASSERT_EQ(Boxes(seg, p, &boxes), 4);
  for (size_t i = 0; i < boxes.size(); ++i) {
    EXPECT_EQ(boxes[i].left, 40 + 32 * static_cast<int>(i));
    EXPECT_EQ(boxes[i].right, 61 + 32 * static_cast<int>(i));
    EXPECT_LT(boxes[i].bottom, 62);  // no part of the rule
  }
}

TEST_F(UnderlineTest, RuleThickerThanHalfTheBoxStays) {
  MonoPage p(200, 100);
  p.Fill(50, 40, 24, 8);  // all rows full: the "rule" is the whole box
  const std::vector<unsigned char> before = p.bits;
  TYRJCharSeg2 seg(4752, nullptr, nullptr, nullptr, 400);
  EXPECT_EQ(Boxes(seg, p), 1);
  EXPECT_EQ(p.bits, before);
}

TEST_F(UnderlineTest, SideLineOfAVerticalWordIsRemoved) {
  // Three frames 36 wide stacked in a column, each with a stem to a side
  // line 2 pixels wide on their right: one box 44 wide and 110 high.
  for (int width : {36, 30}) {  // 30: the box is 38 wide, never examined
    SCOPED_TRACE(width);
    MonoPage p(200, 200);
    for (int i = 0; i < 3; ++i) {
      const int y = 40 + i * 38;
      p.Fill(50, y, width, 2), p.Fill(50, y + 32, width, 2), p.Fill(50, y, 2, 34), p.Fill(48 + width, y, 2, 34);
      p.Fill(50 + width, y + 16, 6, 2);  // the stem
    }
    p.Fill(56 + width, 40, 2, 110);  // the side line
    const std::vector<unsigned char> before = p.bits;
    TYRJCharSeg2 seg(4752, nullptr, nullptr, nullptr, 400);
    std::vector<_BSBOX> boxes;
    EXPECT_EQ(Boxes(seg, p, &boxes, false), width == 36 ? 3 : 1);
    if (width == 36) {
      for (const _BSBOX& b : boxes) EXPECT_LT(b.right, 56 + width);  // the side line is gone
    }
    EXPECT_EQ(p.bits, before);
  }
}
