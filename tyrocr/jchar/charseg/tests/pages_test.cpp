// Whole areas of rendered Japanese text (10.5 points, 300 dpi): every line
// cut out once and in order with one base box per character, ruby lines
// removed unless ruby is read, a dotted leader marked, and the slope of
// turned text lines measured.
#include <cmath>

#include "charseg_fixture.h"
#include "preproc/mono/RotateBinaryImage.h"
#include "rendered_pages.h"
#include "velko/cand/TYRFreeCandInf.h"

namespace {

// Characters whose strokes overlap both ways: one base box each.
const char* const kLines[] = {"日本文東田中人大木手山口目火水", "本文東田中人大木手山口目火水日",
                              "文東田中人大木手山口目火水日本", "東田中人大木手山口目火水日本文",
                              "田中人大木手山口目火水日本文東"};
constexpr int kLeft = 60, kTop = 60, kPitch = 88;

// Five lines of 15 characters, ruby over words of lines 1 and 3, and a
// sixth line "日本" + 12 leader dots + "東京".
MonoPage HorizontalPage() {
  MonoPage p(900, 700);
  for (int k = 0; k < 5; ++k) pages::Text(p, kLines[k], kLeft, kTop + k * kPitch, false);
  for (int k : {1, 3}) pages::Text(p, "にほんご", kLeft + 44, kTop + k * kPitch - 26, false, "5.25", 22);
  const int y = kTop + 5 * kPitch;
  pages::Text(p, "日本", kLeft, y, false);
  for (int i = 0; i < 12; ++i) p.Fill(kLeft + 96 + 15 * i, y + 20, 5, 5);
  pages::Text(p, "東京", kLeft + 96 + 15 * 12 + 12, y, false);
  return p;
}

// Five columns of 15 characters, right to left.
MonoPage VerticalPage() {
  MonoPage p(700, 900);
  for (int k = 0; k < 5; ++k) pages::Text(p, kLines[k], 700 - kLeft - 44 - k * kPitch, kTop, true);
  return p;
}

int CountBoxes(const TYRSegLine* l) {
  int n = 0;
  for (const _BSBOX* b = l->baseBoxes; b != nullptr; b = b->next) ++n;
  return n;
}

TYR::ITYRRect Whole(const MonoPage& p) {
  TYR::ITYRRect r;
  r.Set(10, 10, p.im.width - 20, p.im.height - 20);
  return r;
}

class PagesTest : public CharSegTest {
 protected:
  void SetUp() override {
    CharSegTest::SetUp();
    if (!pages::Available()) GTEST_SKIP() << "ImageMagick or the IPA font is missing";
  }
};

}  // namespace

TEST_F(PagesTest, HorizontalLinesAreCutOutOnceInOrder) {
  MonoPage p = HorizontalPage();
  StubDic dic;  // reads the leader characters
  TYRJCharSeg2 seg(4752, &dic, nullptr, nullptr, 400);
  const TYR::ITYRRect area = Whole(p);
  seg.InitPartCharRecog(&p.im, &area, true, nullptr);
  const TYRSegLineSet& set = seg.LineSet();
  EXPECT_NEAR(set.slope, 0, 17);
  ASSERT_EQ(set.count, 6);  // the two ruby lines are gone
  int k = 0;
  for (const TYRSegLine* l = set.first; l != nullptr; l = l->nextLine, ++k) {
    SCOPED_TRACE(k);
    const int y = kTop + k * kPitch;
    EXPECT_GE(l->near1, y);
    EXPECT_LE(l->far1, y + 43);
    EXPECT_EQ(l->nextSeg, nullptr);
    EXPECT_EQ(CountBoxes(l), k < 5 ? 15 : 16);
    if (k < 5) {
      int i = 0;
      for (const _BSBOX* b = l->baseBoxes; b != nullptr; b = b->next, ++i) {
        EXPECT_GE(b->left, kLeft + 44 * i);
        EXPECT_LE(b->right, kLeft + 44 * i + 43);
        EXPECT_NE(b->parts, nullptr);
      }
    }
  }
  EXPECT_EQ(k, 6);
  // The leader: its dots are grouped, first and last boxes marked.
  const TYRSegLine* leader = set.first;
  while (leader->nextLine != nullptr) leader = leader->nextLine;
  int firsts = 0, lasts = 0;
  const _BSBOX* b = leader->baseBoxes->next->next;  // the first dot
  EXPECT_TRUE(b->flags & BSBOX_FIRST);
  EXPECT_TRUE(b->flags & BSBOX_DOTCHAR);
  for (int i = 0; i < 12; ++i, b = b->next) firsts += (b->flags & BSBOX_FIRST) != 0, lasts += (b->flags & BSBOX_LAST) != 0;
  EXPECT_EQ(firsts, 4);  // groups of three dots
  EXPECT_EQ(lasts, 4);
  EXPECT_EQ(leader->baseBoxes->flags & (BSBOX_FIRST | BSBOX_LAST), 0);
  // Without a candidate factory each step walks one line; the step of the
  // last one ends the recognition.
  int line = 0, steps = 0;
  do {
    seg.PartCharRecog(&line);
    ++steps;
  } while (line >= 0);
  EXPECT_EQ(steps, 6);
  EXPECT_EQ(seg.TermPartCharRecog(true, 0), nullptr);
}

TEST_F(PagesTest, RubyLinesStayWhenRubyIsRead) {
  MonoPage p = HorizontalPage();
  TYRJCharSeg2 seg(4752, nullptr, nullptr, nullptr, 400);
  seg.SetRuby(true);
  const TYR::ITYRRect area = Whole(p);
  seg.InitPartCharRecog(&p.im, &area, true, nullptr);
  EXPECT_EQ(seg.LineSet().count, 8);
  int k = 0;
  for (const TYRSegLine* l = seg.LineSet().first; l != nullptr; l = l->nextLine, ++k)
    if (k == 1 || k == 4) {  // the ruby lines, each right above its text line
      EXPECT_LE(l->far1 - l->near1, 22) << k;
      EXPECT_LT(l->far1, l->nextLine->near1) << k;
      EXPECT_GT(l->far1, l->nextLine->near1 - 15) << k;
    }
  seg.TermPartCharRecog(false, 0);
}

// Signs about half the text's height or less (an arrow, a cross) printed on
// lines of their own between two lines, a line's pitch apart: no ruby (no
// base line close under them), they stay as lines of one character.
TEST_F(PagesTest, ALoneSmallSignBetweenLinesIsNoRuby) {
  for (const char* sign : {"→", "⇒", "×"}) {
    SCOPED_TRACE(sign);
    MonoPage p(900, 400);
    pages::Text(p, kLines[0], kLeft, kTop, false);
    pages::Text(p, sign, kLeft, kTop + kPitch, false);
    pages::Text(p, kLines[1], kLeft, kTop + 2 * kPitch, false);
    TYRJCharSeg2 seg(4752, nullptr, nullptr, nullptr, 400);
    const TYR::ITYRRect area = Whole(p);
    seg.InitPartCharRecog(&p.im, &area, true, nullptr);
    const TYRSegLineSet& set = seg.LineSet();
    EXPECT_EQ(set.count, 3);
    if (set.count == 3) EXPECT_EQ(CountBoxes(set.first->nextLine), 1);
    seg.TermPartCharRecog(false, 0);
  }
}

TEST_F(PagesTest, VerticalColumnsAreCutOutRightToLeft) {
  MonoPage p = VerticalPage();
  TYRJCharSeg2 seg(4752, nullptr, nullptr, nullptr, 400);
  const TYR::ITYRRect area = Whole(p);
  seg.InitPartCharRecog(&p.im, &area, false, nullptr);
  const TYRSegLineSet& set = seg.LineSet();
  ASSERT_EQ(set.count, 5);
  int k = 0;
  for (const TYRSegLine* l = set.first; l != nullptr; l = l->nextLine, ++k) {
    SCOPED_TRACE(k);
    const int x = 700 - kLeft - 44 - k * kPitch;
    EXPECT_GE(l->near1, x);
    EXPECT_LE(l->far1, x + 43);
    EXPECT_EQ(CountBoxes(l), 15);
    int i = 0;
    for (const _BSBOX* b = l->baseBoxes; b != nullptr; b = b->next, ++i) {
      EXPECT_GE(b->top, kTop + 44 * i);
      EXPECT_LE(b->bottom, kTop + 44 * i + 43);
    }
  }
  seg.TermPartCharRecog(false, 0);
}

TEST_F(PagesTest, TurnedLinesGiveTheirSlope) {
  for (bool vertical : {false, true}) {
    const MonoPage up = vertical ? VerticalPage() : HorizontalPage();
    for (double deg : {-1.0, 0.5, 1.5}) {
      SCOPED_TRACE(testing::Message() << (vertical ? "vertical " : "horizontal ") << deg);
      MonoPage p(up.im.width, up.im.height);
      const double a = deg * M_PI / 180;
      RotateBinaryImage(&up.im, &p.im, std::sin(a), std::cos(a));
      TYRJCharSeg2 seg(4752, nullptr, nullptr, nullptr, 400);
      const TYR::ITYRRect area = Whole(p);
      seg.InitPartCharRecog(&p.im, &area, !vertical, nullptr);
      const double expected = (vertical ? -1 : 1) * std::tan(a) * 10000;
      EXPECT_NEAR(seg.GetLineSlope(), expected, 17.5);  // 0.1 degree
      EXPECT_EQ(seg.LineSet().count, vertical ? 5 : 6);
      seg.TermPartCharRecog(false, 0);
    }
  }
}

TEST_F(PagesTest, PagesAreReadLineByLineThroughTheDriver) {
  // Without a classifier every reading is a space reading, which drives the
  // recogniser through its alternatives and splits on every box; each line
  // still comes back, ended by its line end, within the area.
  for (bool vertical : {false, true}) {
    for (double deg : {0.0, 1.0}) {
      SCOPED_TRACE(testing::Message() << (vertical ? "vertical " : "horizontal ") << deg);
      const MonoPage up = vertical ? VerticalPage() : HorizontalPage();
      MonoPage p(up.im.width, up.im.height);
      const double a = deg * M_PI / 180;
      RotateBinaryImage(&up.im, &p.im, std::sin(a), std::cos(a));
      const std::vector<unsigned char> before = p.bits;
      RecordFactory factory;
      TYRJCharSeg2 seg(4752, nullptr, nullptr, &factory, 400);
      const TYR::ITYRRect area = Whole(p);
      seg.InitPartCharRecog(&p.im, &area, !vertical, nullptr);
      const int lines = seg.LineSet().count;
      int progress = 0, steps = 0, last = 0;
      while (progress >= 0 && steps++ < 100) {
        seg.PartCharRecog(&progress);
        if (progress >= 0) {
          EXPECT_GE(progress, last);
          last = progress;
        }
      }
      EXPECT_EQ(progress, -1);
      TYR::tagITYRCandInf* chain = seg.TermPartCharRecog(true, 0);
      ASSERT_NE(chain, nullptr);
      int ends = 0, records = 0;
      const TYR::tagITYRCandInf* tail = chain;
      for (const TYR::tagITYRCandInf* c = chain; c != nullptr; c = c->next, ++records) {
        tail = c;
        ends += c->IsCR();
        if (c->Width() > 0) {
          EXPECT_GE(c->Left(), area.Left());
          EXPECT_LE(c->Right(), area.Right());
        }
      }
      EXPECT_TRUE(tail->IsCR());
      EXPECT_EQ(ends, lines);
      EXPECT_GT(records, 2 * lines);
      TYR2FreeCandInf(chain);
      EXPECT_EQ(p.bits, before);
    }
  }
}
