// Line string recogniser: base boxes with their group links, box splitting
// at projection valleys, the choice of the box to split, the status and
// marks of records taken from the recognition queue, and the best path
// through the alternative readings of a group.
#include <vector>

#include "charseg_fixture.h"
#include "jchar/charseg/RecogLineStr.h"
#include "velko/cand/TYRCandInf.h"
#include "velko/core/TYRException.h"

namespace {

// A recogniser for lines of a 2000-pixel page (box capacity 73) with a
// record table of 100 positions and no classifier.
struct Recogniser : RecogLineStr {
  Recogniser() : RecogLineStr(2000 * 1000 / 4752, 0, 100, false, nullptr, nullptr) {}
  ~Recogniser() override { ClearTable(); }
  using RecogLineStr::m_bHorizontal;
  using RecogLineStr::m_EndRec;
  using RecogLineStr::ReopenGroup;
};

using Rec = RecogLineStr::Rec;

Rec* MakeRec(int left, int right, char16_t code, int value, int nextIndex) {
  auto* r = new _TYRCandInf();
  r->Set2(left, 100, right, 140);
  r->cand[0].Set(code, static_cast<uint16_t>(value));
  r->cand[1].Set(0, 0);
  RecogLineStr::SetNextIndex(r, nextIndex);
  return r;
}

void Chain(Rec* head, std::initializer_list<Rec*> alts) {
  for (Rec* a : alts) RecogLineStr::SetAlt(head, a), head = a;
}

class RecogLineTest : public CharSegTest {};

}  // namespace

TEST_F(RecogLineTest, SetBoxLinksGroupsAndSingles) {
  // single, group of three, single
  BoxLine line({{0, 100, 30, 40}, {40, 100, 10, 40}, {55, 100, 10, 40}, {70, 100, 10, 40}, {90, 100, 30, 40}});
  line.boxes[1].flags = BSBOX_FIRST;
  line.boxes[3].flags = BSBOX_LAST;
  Recogniser rs;
  rs.BindLine(nullptr, &line.rec, true);
  ASSERT_EQ(rs.SetBox(line.rec.baseBoxes), 5);
  const int expected[5] = {0, 3, -1, 1, 4};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(rs.GroupLink(i), expected[i]) << i;
  EXPECT_EQ(rs.BaseBox(5), nullptr);
  EXPECT_EQ(rs.SetBox(nullptr), 0);
}

TEST_F(RecogLineTest, SetBoxSplitsTwoCharacterBoxAtItsValley) {
  // Two 30x40 blocks one blank column apart in one box suspected of two
  // characters: two pieces linked as one group.
  MonoPage page(300, 200);
  page.Fill(10, 100, 30, 40);
  page.Fill(41, 100, 30, 40);
  BoxLine line({{10, 100, 61, 40}, {100, 100, 30, 40}});
  line.boxes[0].flags = 2;
  page.Fill(100, 100, 30, 40);
  Recogniser rs;
  rs.SetImage(&page.im, 300);
  rs.BindLine(nullptr, &line.rec, true);
  ASSERT_EQ(rs.SetBox(line.rec.baseBoxes), 3);
  const _BSBOX* a = rs.BaseBox(0);
  const _BSBOX* b = rs.BaseBox(1);
  EXPECT_EQ(a->flags & 0x0100, 0x0100);
  EXPECT_EQ(a->left, 10);
  EXPECT_EQ(a->right, 39);
  EXPECT_EQ(b->left, 41);
  EXPECT_EQ(b->right, 70);
  EXPECT_EQ(a->next, b);
  EXPECT_EQ(rs.GroupLink(0), 1);
  EXPECT_EQ(rs.GroupLink(1), 0);
  EXPECT_EQ(rs.BaseBox(2), &line.boxes[1]);
  EXPECT_EQ(rs.GroupLink(2), 2);
}

TEST_F(RecogLineTest, BoxesTooNarrowOrSingleAreNotSplit) {
  MonoPage page(300, 200);
  page.Fill(10, 100, 10, 40);
  page.Fill(50, 100, 40, 40);
  BoxLine line({{10, 100, 10, 40}, {50, 100, 40, 40}});
  line.boxes[0].flags = 2;  // 10 pixels at 300 dpi: too narrow
  line.boxes[1].flags = 1;  // one character
  Recogniser rs;
  rs.SetImage(&page.im, 300);
  rs.BindLine(nullptr, &line.rec, true);
  ASSERT_EQ(rs.SetBox(line.rec.baseBoxes), 2);
  EXPECT_EQ(rs.HorSeparateBaseBox(0), 0);
  EXPECT_EQ(rs.HorSeparateBaseBox(1), 1);
}

TEST_F(RecogLineTest, SplitProjectionCutsDeepestValleyOnly) {
  Recogniser rs;
  rs.SetImage(nullptr, 300);
  std::vector<int> shortProfile = {9, 9, 9, 9, 9, 0, 9, 9, 9, 9};
  rs.SplitProjection(shortProfile.data(), 10, 5, 6);
  EXPECT_EQ(shortProfile[5], 0);  // untouched: no valley scanned
  std::vector<int> p(40, 20);
  p[12] = 8, p[13] = 4, p[14] = 8;  // valley at 13
  p[26] = 15;                        // valley above 60 % of the peak
  rs.SplitProjection(p.data(), 40, 20, 6);
  int zeros = 0;
  for (int v : p) zeros += v == 0;
  EXPECT_EQ(p[13], 0);
  EXPECT_EQ(zeros, 1);
}

TEST_F(RecogLineTest, SepaBoxChoice) {
  {
    BoxLine line({{0, 100, 40, 40}});
    Recogniser rs;
    rs.BindLine(nullptr, &line.rec, true);
    rs.SetBox(line.rec.baseBoxes);
    rs.SetCharSize(1, 40);
    EXPECT_EQ(rs.HorGetSepaBoxNo(0), -1);  // half of 1 is 0
  }
  {
    // A narrow stroke proposed for two characters is refused.
    BoxLine line({{0, 80, 20, 60}});
    Recogniser rs;
    rs.BindLine(nullptr, &line.rec, true);
    rs.SetBox(line.rec.baseBoxes);
    rs.SetCharSize(20, 60);
    EXPECT_EQ(rs.HorGetSepaBoxNo(0), -1);
  }
  {
    // A half-width box with a much wider neighbour proposes the neighbour.
    BoxLine line({{0, 100, 20, 40}, {22, 100, 60, 40}});
    Recogniser rs;
    rs.BindLine(nullptr, &line.rec, true);
    rs.SetBox(line.rec.baseBoxes);
    rs.SetCharSize(40, 40);
    EXPECT_EQ(rs.HorGetSepaBoxNo(0), 1);
    EXPECT_EQ(line.boxes[1].flags & BSBOX_COUNT, 3);
    EXPECT_EQ(line.boxes[0].flags & BSBOX_COUNT, 0);
  }
  {
    // Box widths count in half characters: one character marks 2, two
    // characters 4.
    BoxLine line({{0, 100, 40, 40}, {50, 100, 80, 40}});
    Recogniser rs;
    rs.BindLine(nullptr, &line.rec, true);
    rs.SetBox(line.rec.baseBoxes);
    rs.SetCharSize(40, 40);
    EXPECT_EQ(rs.HorGetSepaBoxNo(0), 0);
    EXPECT_EQ(rs.HorGetSepaBoxNo(1), 1);
    EXPECT_EQ(line.boxes[0].flags & BSBOX_COUNT, 2);
    EXPECT_EQ(line.boxes[1].flags & BSBOX_COUNT, 4);
  }
  EXPECT_EQ(RecogLineStr::GetBoxGapH(nullptr, nullptr), -1);
}

TEST_F(RecogLineTest, QueueStatusAndMarks) {
  struct Case {
    int s0, s1;
    char16_t code;
    int status;
    uint16_t mark;
  } cases[] = {
      {766, 0, u'\u3042', 2, 0},    {843, 919, u'A', 1, 4},       {842, 918, u'7', 2, 4},
      {890, 966, u'(', 1, 0x10},    {890, 900, u'\u3013', 0, 0x10}, {950, 990, u'\u3012', 0, 0},
  };
  Recogniser rs;
  for (const Case& c : cases) {
    Rec* r = MakeRec(0, 40, c.code, c.s0, 0);
    if (c.s1 != 0) r->cand[1].Set(u'x', static_cast<uint16_t>(c.s1));
    rs.Queue().Put(r, 7);
    Rec* out = nullptr;
    int box = -1;
    EXPECT_EQ(rs.PopRecogQueue(&out, &box), c.status) << c.s0 << "/" << c.s1;
    EXPECT_EQ(out, r);
    EXPECT_EQ(box, 7);
    EXPECT_EQ(r->inf & 0x1F, c.status | c.mark) << c.s0;
    delete r;
  }
  Rec* out = nullptr;
  int box = 0;
  EXPECT_THROW(rs.GetRecogQueue(&out, &box), TYRExceptionJump);
}

TEST_F(RecogLineTest, TooLargeOrUnclassifiedRecordsReadAsSpaces) {
  TYRSegLine line{};
  line.SetBounds(100, 140);
  line.heightVal = 40;
  line.widthVal = 40;
  Recogniser rs;
  rs.BindLine(nullptr, &line, true);
  Rec* r = MakeRec(0, rs.MaxCharSize() - 1, u'A', 10, 0);
  EXPECT_FALSE(rs.RecogNowHor(r));
  EXPECT_EQ(r->GetCode(0), 32);
  EXPECT_EQ(r->GetValue(0), 1050);
  EXPECT_EQ(r->GetValue(1), 950);
  EXPECT_EQ(r->GetCenter(), (140 - 100 + 1 - 20) * 100 / 40);
  delete r;
  Rec* fits = MakeRec(0, rs.MaxCharSize() - 2, u'A', 10, 0);
  EXPECT_TRUE(rs.RecogNowHor(fits));
  delete fits;
}

TEST_F(RecogLineTest, BetterPathByMeanWithOverlapAndKanjiRules) {
  Recogniser rs;
  // Shared first record, then one record of 800 against two of 740.
  Rec* s = MakeRec(0, 40, u'a', 740, 1);
  Rec* one = MakeRec(41, 80, u'b', 800, 3);
  Rec* two1 = MakeRec(41, 60, u'c', 500, 2);  // compared as 740
  Rec* two2 = MakeRec(61, 80, u'd', 740, 3);
  Rec* a[] = {s, one};
  Rec* b[] = {s, two1, two2};
  EXPECT_TRUE(rs.IsBetterPath(a, 2, b, 3));
  EXPECT_EQ(two1->GetValue(0), 740);
  // Starting at the exclusive right edge of the previous record costs 69:
  // 809 + 809 over two against 800.
  two1->Set2(40, 100, 60, 140);
  two2->Set2(60, 100, 80, 140);
  EXPECT_FALSE(rs.IsBetterPath(a, 2, b, 3));
  // A record without candidates counts 1200.
  Rec* none = MakeRec(40, 80, 0, 100, 3);
  Rec* c[] = {s, none};
  EXPECT_FALSE(rs.IsBetterPath(a, 2, c, 2));
  EXPECT_EQ(none->GetValue(0), 1200);
  for (Rec* r : {s, one, two1, two2, none}) delete r;

  // Five records without kanji get 50 off against a path with a kanji.
  std::vector<Rec*> kana, kanji;
  for (int i = 0; i < 5; ++i) {
    kana.push_back(MakeRec(i * 40, i * 40 + 30, u'\u3042', 800, i + 1));
    kanji.push_back(MakeRec(i * 40, i * 40 + 30, i == 0 ? u'\u4E8C' : u'\u3042', 795, i + 1));
  }
  EXPECT_TRUE(rs.IsBetterPath(kanji.data(), 5, kana.data(), 5));
  for (Rec* r : kana) delete r;
  for (Rec* r : kanji) delete r;
}

TEST_F(RecogLineTest, DecidedPathBecomesTheHeads) {
  // Positions 0..2: at 0 a single box reading (to 1) and a merged one (to
  // 3, the better); at 1 a reading to 2, at 2 one to 3.
  Recogniser rs;
  Rec* single = MakeRec(0, 30, u'a', 850, 1);
  Rec* merged = MakeRec(0, 70, u'b', 760, 3);
  Chain(single, {merged});
  rs.Record(0) = single;
  rs.Record(1) = MakeRec(31, 50, u'c', 850, 2);
  rs.Record(2) = MakeRec(51, 70, u'd', 850, 3);
  Rec* path[RecogLineStr::kPathLength] = {};
  rs.CheckPath(rs.Record(0), path, 3);
  EXPECT_EQ(path[0], merged);
  EXPECT_EQ(path[1], nullptr);
  rs.CheckCharInf(0, path, 3);
  EXPECT_EQ(rs.Record(0), merged);
  EXPECT_EQ(RecogLineStr::Alt(merged), single);
  EXPECT_EQ(RecogLineStr::Alt(single), nullptr);
  // A path that stops before the end abandons the group.
  Rec* shortPath[RecogLineStr::kPathLength] = {};
  EXPECT_THROW(rs.CheckCharInf(0, shortPath, 3), TYRExceptionJump);
}

TEST_F(RecogLineTest, LongGroupsAreSearchedInWindows) {
  // 25 single-box positions, each with a better two-box alternative over
  // boxes 2k, 2k+1: the windows together must give the merged reading.
  Recogniser rs;
  const int n = 24;
  for (int p = 0; p < n; ++p) {
    Rec* single = MakeRec(p * 20, p * 20 + 18, u'a', 850, p + 1);
    rs.Record(p) = single;
    if (p % 2 == 0) Chain(single, {MakeRec(p * 20, p * 20 + 38, u'b', 760, p + 2)});
  }
  Rec* path[RecogLineStr::kPathLength] = {};
  rs.CheckPath(rs.Record(0), path, n);
  int count = 0, at = 0;
  for (; path[count] != nullptr; ++count) {
    EXPECT_EQ(path[count]->GetCode(0), u'b') << count;
    at = RecogLineStr::NextIndex(path[count]);
  }
  EXPECT_EQ(count, n / 2);
  EXPECT_EQ(at, n);
  rs.CheckCharInf(0, path, n);
  for (int p = 0; p < n; p += 2) EXPECT_EQ(rs.Record(p)->GetCode(0), u'b');
}

TEST_F(RecogLineTest, SplitDuringRecognitionShiftsTheTablesBehindIt) {
  // Boxes: A, B (two blocks one blank column apart, suspected of two
  // characters), C. C's record waits in the queue.
  MonoPage page(300, 200);
  page.Fill(0, 100, 30, 40);
  page.Fill(40, 100, 30, 40);
  page.Fill(71, 100, 30, 40);
  page.Fill(120, 100, 30, 40);
  BoxLine line({{0, 100, 30, 40}, {40, 100, 61, 40}, {120, 100, 30, 40}});
  Recogniser rs;
  rs.SetImage(&page.im, 300);
  rs.BindLine(nullptr, &line.rec, true);
  ASSERT_EQ(rs.SetBox(line.rec.baseBoxes), 3);
  Rec* c = MakeRec(120, 150, u'c', 800, 2);
  rs.Record(2) = c;
  rs.Queue().Put(c, 2);
  line.boxes[1].flags = 2;
  rs.SetSepaBox(0, 1, 1);
  ASSERT_EQ(rs.BoxCount(), 4);
  EXPECT_EQ(rs.BaseBox(1)->right, 69);
  EXPECT_EQ(rs.BaseBox(2)->left, 71);
  EXPECT_EQ(rs.BaseBox(3), &line.boxes[2]);
  EXPECT_EQ(rs.BaseBox(4), nullptr);
  EXPECT_EQ(rs.Record(3), c);
  EXPECT_EQ(rs.Record(2), nullptr);
  EXPECT_EQ(RecogLineStr::NextIndex(c), 3);
  EXPECT_EQ(rs.Queue().jobs[0].position, 3);
  EXPECT_EQ(rs.GroupLink(1), 2);
  EXPECT_EQ(rs.GroupLink(2), 1);
  EXPECT_EQ(rs.GroupLink(3), 3);
  EXPECT_EQ(rs.NextBox(), 3);
  // A box that cannot be split loses its suspected count.
  line.boxes[0].flags = 2;
  rs.SetSepaBox(0, 0, 0);
  EXPECT_EQ(line.boxes[0].flags & BSBOX_COUNT, 0);
  EXPECT_EQ(rs.BoxCount(), 4);
}

TEST_F(RecogLineTest, ReopeningTheGroupBeforeASplitBoxKeepsEveryRecordEndOnTheLine) {
  // Box 1 was split into boxes 1 and 2; the group of box 0 opens again.
  // Its record ends at box 0: named by position (11, after the line's
  // start 10) once the group was decided, by box number (0) before.
  for (const bool decided : {true, false}) {
    BoxLine line({{0, 100, 30, 40}, {40, 100, 14, 40}, {56, 100, 14, 40}});
    Recogniser rs;
    rs.BindLine(nullptr, &line.rec, true);
    ASSERT_EQ(rs.SetBox(line.rec.baseBoxes), 3);
    const int start = 10;
    Rec* a = MakeRec(0, 30, u'a', 800, decided ? start + 1 : 0);
    a->SetState(decided ? 5 : 1);
    rs.Record(start) = a;
    rs.ReopenGroup(start, 1, 2);
    EXPECT_EQ(RecogLineStr::NextIndex(a), 0) << decided;
    for (Rec* x = rs.Record(start); x != nullptr; x = RecogLineStr::Alt(x)) {
      EXPECT_GE(RecogLineStr::NextIndex(x), 0) << decided;
      EXPECT_LT(RecogLineStr::NextIndex(x), 3) << decided;
    }
  }
}

TEST_F(RecogLineTest, ExhaustedStepBudgetCompletesThePathAlongTheHeads) {
  // A step budget of one call ends the search at once: the path is still
  // completed from the heads, so the group is kept.
  Recogniser rs;
  const int n = 6;
  for (int p = 0; p < n; ++p) {
    Rec* single = MakeRec(p * 20, p * 20 + 18, u'a', 850, p + 1);
    rs.Record(p) = single;
    if (p % 2 == 0) Chain(single, {MakeRec(p * 20, p * 20 + 38, u'b', 760, p + 2)});
  }
  const int64_t saved = RecogLineStr::s_nStepLimit;
  RecogLineStr::s_nStepLimit = 1;
  Rec* path[RecogLineStr::kPathLength] = {};
  rs.CheckPath(rs.Record(0), path, n);
  RecogLineStr::s_nStepLimit = saved;
  rs.CompletePath(0, path, n);
  int count = 0, at = 0;
  for (; path[count] != nullptr; ++count) at = RecogLineStr::NextIndex(path[count]);
  EXPECT_EQ(at, n);
  EXPECT_EQ(count, n);
  EXPECT_NO_THROW(rs.CheckCharInf(0, path, n));
}

TEST_F(RecogLineTest, APathThatStopsAtAnEmptyPositionNeverWinsOverOneThatReachesTheEnd) {
  // Position 0 reads "X" over two boxes up to position 2, which holds no
  // record (a dead end, valued 1200), or a poor "a" followed by "b" to the
  // end. The means alone favour the dead end; taking it would lose the boxes
  // after it and the rest of the line.
  Recogniser rs;
  Rec* x = MakeRec(0, 38, u'X', 1200, 2);
  Chain(x, {MakeRec(0, 18, u'a', 1552, 1)});
  rs.Record(0) = x;
  rs.Record(1) = MakeRec(20, 48, u'b', 870, 3);
  Rec* path[RecogLineStr::kPathLength] = {};
  rs.CheckPath(rs.Record(0), path, 3);
  ASSERT_NE(path[0], nullptr);
  ASSERT_NE(path[1], nullptr);
  EXPECT_EQ(path[0]->GetCode(0), u'a');
  EXPECT_EQ(path[1]->GetCode(0), u'b');
  EXPECT_EQ(RecogLineStr::NextIndex(path[1]), 3);
}
