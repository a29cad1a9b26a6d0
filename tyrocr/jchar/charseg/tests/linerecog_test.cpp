// The line entry and the layout of a decided segment: the line end after
// a line's last segment, refused box lists and areas, the half-width mark
// of new records, dot leaders, the spaces between characters and their
// layout, the pitch measures and the size decision along a path, and the
// line rectangles of the result chain.
#include <vector>

#include "charseg_fixture.h"
#include "jchar/charseg/RecogLineStr.h"
#include "velko/cand/TYRCandInf.h"
#include "velko/core/TYRException.h"
#include "velko/cand/TYRFreeCandInf.h"
#include "velko/testing/MonoPage.h"

namespace {

using Rec = RecogLineStr::Rec;

struct Recogniser : RecogLineStr {
  explicit Recogniser(ICandFactory* f) : RecogLineStr(2000 * 1000 / 4752, 0, 100, false, nullptr, f) {}
  ~Recogniser() override { ClearTable(); }
  using RecogLineStr::m_EndRec;
};

// Accepts the two leader characters and kanji only.
struct LeaderDic : ITYRDicCore {
  LeaderDic() : ITYRDicCore(1) {}
  int GetIndexTgt(char16_t c) override { return IsTargetChar(c) ? 0 : -1; }
  bool IsTargetChar(char16_t c) override { return c == 0x2025 || c == 0x2026 || c >= 0x4E00; }
};

class LineRecogTest : public CharSegTest {
 protected:
  RecordFactory factory;
  TYRSegLineSet set{};
  Rec* MakeRec(int left, int right, char16_t code, int next, uint16_t inf = 0) {
    auto* r = static_cast<Rec*>(factory.Create());
    r->Set2(left, 100, right, 140);
    r->cand[0].Set(code, 800);
    r->inf = inf;
    RecogLineStr::SetNextIndex(r, next);
    return r;
  }
};

}  // namespace

TEST_F(LineRecogTest, LastSegmentOfALineEndsWithOneLineEnd) {
  BoxLine line({{0, 100, 40, 40}, {50, 100, 40, 40}});
  line.rec.widthVal = line.rec.heightVal = 40, line.rec.pitch = 50, line.rec.maxExtent = 60;
  MonoPage page(200, 200);
  Recogniser rs(&factory);
  rs.SetImage(&page.im, 300);
  set.horizontal = true, set.first = set.current = &line.rec;
  int characters = -1;
  const int end = rs.Recog(&characters, &set, 0);
  // Without a classifier both boxes read as spaces: no character counted.
  EXPECT_EQ(characters, 0);
  ASSERT_GE(end, 1);
  const Rec* cr = rs.Record(end - 1);
  ASSERT_NE(cr, nullptr);
  EXPECT_TRUE(cr->IsCR());
  EXPECT_EQ(cr->GetValue(0), 0);
  EXPECT_EQ(RecogLineStr::NextIndex(cr), end);
  rs.ClearTable();
  // A segment that another segment of the line follows gets no line end.
  BoxLine more({{200, 100, 40, 40}});
  line.rec.nextSeg = &more.rec;
  const int end2 = rs.Recog(&characters, &set, 0);
  for (int p = 0; p < end2; ++p)
    if (rs.Record(p) != nullptr) EXPECT_FALSE(rs.Record(p)->IsCR());
  rs.ClearTable();
  // An empty box list is refused.
  line.rec.baseBoxes = nullptr;
  try {
    rs.Recog(&characters, &set, 10);
    ADD_FAILURE() << "no throw";
  } catch (const TYRExceptionJump& e) {
    EXPECT_EQ(e.No(), 516);
    EXPECT_EQ(std::u16string(e.ToString()), u"RecogLineStr::Recog");
  }
}

TEST_F(LineRecogTest, AreasTooSmallOrEmptyAreRefused) {
  StubDic dic;
  TYRJCharSeg2 seg(4752, &dic, nullptr, &factory, 400);
  seg.SetDPI(300);  // minimum character size 14
  MonoPage page(200, 200);
  const TYR::ITYRRect small(10, 10, 23, 23), flat(10, 10, 100, 10);
  try {
    seg.InitPartCharRecog(&page.im, &small, true, nullptr);
    ADD_FAILURE() << "no throw";
  } catch (const TYRWarning& w) {
    EXPECT_EQ(w.No(), 514);
    EXPECT_EQ(std::u16string(w.ToString()), u"recognized area is too small");
  }
  try {
    seg.InitPartCharRecog(&page.im, &flat, true, nullptr);
    ADD_FAILURE() << "no throw";
  } catch (const TYRException& e) {
    EXPECT_EQ(e.No(), 2);
  }
  // A blank area of good size holds no line.
  const TYR::ITYRRect blank(10, 10, 150, 150);
  try {
    seg.InitPartCharRecog(&page.im, &blank, true, nullptr);
    ADD_FAILURE() << "no throw";
  } catch (const TYRWarning& w) {
    EXPECT_EQ(w.No(), 514);
  }
  int progress = 0;
  EXPECT_THROW(seg.PartCharRecog(&progress), TYRException);  // nothing bound
  EXPECT_EQ(seg.TermPartCharRecog(true, 0), nullptr);
}

TEST_F(LineRecogTest, NewRecordsAreMarkedHalfWidthByTheirPitch) {
  // Plain horizontal line of pitch 50; boxes 20 wide with gaps of 11.
  BoxLine line({{0, 100, 20, 40}, {31, 100, 20, 40}});
  line.rec.pitch = 50;
  Recogniser rs(&factory);
  rs.BindLine(&set, &line.rec, true);
  rs.SetBox(line.rec.baseBoxes);
  struct Case {
    int width;
    uint16_t flags, lineClass;
    int lastBox;
    bool marked;
  } cases[] = {
      {29, 0, 0, 1, true},          // 58 %
      {30, 0, 0, 1, false},         // 60 %
      {20, 0x0040, 0, 0, false},    // (11 + 20) x 100 / 50 = 62
      {20, 0x0040, 0x8000, 0, true},
      {20, 0x0040, 0, 1, false},    // no box after it
      {20, 0x0040, 0x8000, 1, true},
      {60, 0x0100, 0x8000, 1, true},  // full pitch in a half-width line
      {10, 0x0100, 0, 1, false},
      {10, 0x0080, 0, 1, false},
      {10, 0, 0x6000, 1, false},    // double-width lines mark nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " " << c.flags << " " << c.lineClass);
    line.rec.flags = c.lineClass;
    Rec* r = MakeRec(0, c.width, u'a', 0, c.flags);
    int16_t measure[2] = {-1, -1};
    rs.HorDecideNewHankaku(r, measure, c.lastBox);
    EXPECT_EQ(r->IsHankaku(), c.marked);
    if (c.lineClass != 0x6000) EXPECT_EQ(measure[0], c.width);
    delete r;
  }
  // A mark once set stays.
  line.rec.flags = 0;
  Rec* r = MakeRec(0, 40, u'a', 0, TYR::tagITYRCandInf::kHankaku);
  int16_t measure[2] = {-1, -1};
  rs.HorDecideNewHankaku(r, measure, 1);
  EXPECT_TRUE(r->IsHankaku());
  delete r;
}

TEST_F(LineRecogTest, DotLeadersAreReadWithoutTheClassifier) {
  // Five dots 4 pixels square, 10 apart, in a line of pitch 25: two
  // characters long, so pairs ('‥'); four dots are no leader.
  BoxLine line({{0, 120, 4, 4}, {10, 120, 4, 4}, {20, 120, 4, 4}, {30, 120, 4, 4}, {40, 120, 4, 4}, {60, 100, 20, 40}});
  line.rec.pitch = 25;
  LeaderDic dic;
  Recogniser rs(&factory);
  rs.SetDicCore(&dic);
  rs.BindLine(&set, &line.rec, true);
  ASSERT_EQ(rs.SetBox(line.rec.baseBoxes), 6);
  EXPECT_EQ(rs.CheckSanTen(10, 1), -1);  // boxes 1 to 4 only
  EXPECT_EQ(rs.CheckSanTen(10, 0), 5);
  const int at[] = {10, 12, 14};
  const int ends[] = {12, 14, 15};
  const int lefts[] = {0, 20, 30};
  for (int i = 0; i < 3; ++i) {
    const Rec* r = rs.Record(at[i]);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->GetCode(0), 0x2025);
    EXPECT_EQ(r->GetCode(1), 0x2026);
    EXPECT_TRUE(r->IsFix());
    EXPECT_EQ(r->GetState(), 5);
    EXPECT_EQ(RecogLineStr::NextIndex(r), ends[i]);
    EXPECT_EQ(r->Left(), lefts[i]);
  }
  EXPECT_EQ(rs.Record(11), nullptr);
  EXPECT_EQ(set.segFirstBox, &line.boxes[5]);
}

TEST_F(LineRecogTest, WideGapsBetweenCharactersBecomeSpaces) {
  // charWidth 40, pitch 40: a gap of 40 gives two half-width spaces, 39
  // none.
  BoxLine line({{0, 100, 40, 40}});
  line.rec.pitch = 40;
  Recogniser rs(&factory);
  rs.BindLine(&set, &line.rec, true);
  rs.SetCharSize(40, 40);
  Rec* q = MakeRec(0, 40, 0x6587, 1);
  Rec* p = MakeRec(80, 120, 0x66F8, 2);
  EXPECT_EQ(rs.CountSpacesH(p, q, -1, false), 2);
  p->Set2(79, 100, 119, 140);
  EXPECT_EQ(rs.CountSpacesH(p, q, -1, false), 0);
  // In a Latin run a gap from the word gap on is one space.
  EXPECT_EQ(rs.CountSpacesH(p, q, 30, true), 1);
  delete p;
  delete q;
}

TEST_F(LineRecogTest, SegmentLayoutMakesRoomForTheSpaces) {
  // Two decided kanji 40 apart at positions 5 and 6: the second moves up
  // by two slots and one full-width space takes the lower one.
  BoxLine line({{0, 100, 40, 40}, {80, 100, 40, 40}});
  line.rec.pitch = 40, line.rec.widthVal = line.rec.heightVal = 40;
  Recogniser rs(&factory);
  rs.BindLine(&set, &line.rec, true);
  ASSERT_EQ(rs.SetBox(line.rec.baseBoxes), 2);
  rs.Record(5) = MakeRec(0, 40, 0x6587, 6, 0x0102);
  rs.Record(6) = MakeRec(80, 120, 0x66F8, 7);
  EXPECT_EQ(rs.MoveCand(5, 2), 4);
  ASSERT_NE(rs.Record(5), nullptr);
  EXPECT_EQ(rs.Record(5)->GetCode(0), 0x6587);
  EXPECT_EQ(rs.Record(5)->inf & 0x0FFF, 0);  // the working bits go
  EXPECT_EQ(RecogLineStr::NextIndex(rs.Record(5)), 6);
  const Rec* space = rs.Record(6);
  ASSERT_NE(space, nullptr);
  EXPECT_TRUE(space->IsSpace());
  EXPECT_FALSE(space->IsHankaku());
  EXPECT_EQ(RecogLineStr::NextIndex(space), 8);
  EXPECT_EQ(rs.Record(7), nullptr);
  ASSERT_NE(rs.Record(8), nullptr);
  EXPECT_EQ(rs.Record(8)->GetCode(0), 0x66F8);
  EXPECT_EQ(RecogLineStr::NextIndex(rs.Record(8)), 9);
}

TEST_F(LineRecogTest, SmallMarkSetApartIsDropped) {
  BoxLine line({{0, 100, 40, 40}, {44, 120, 2, 2}, {50, 100, 40, 40}});
  line.rec.pitch = 52, line.rec.widthVal = line.rec.heightVal = 40;
  Recogniser rs(&factory);
  rs.BindLine(&set, &line.rec, true);
  ASSERT_EQ(rs.SetBox(line.rec.baseBoxes), 3);
  rs.Record(0) = MakeRec(0, 40, 0x6587, 1);
  rs.Record(1) = MakeRec(44, 46, u'.', 2, 0x0200);
  rs.Record(2) = MakeRec(50, 90, 0x66F8, 3);
  const int n = rs.MoveCand(0, 3);
  std::u16string read;
  for (int p = 0; p < n;) {
    const Rec* r = rs.Record(p);
    ASSERT_NE(r, nullptr) << p;
    read += r->GetCode(0);
    ASSERT_GT(RecogLineStr::NextIndex(r), p);
    p = RecogLineStr::NextIndex(r);
  }
  EXPECT_TRUE(read == u"\u6587\u66F8");
}

TEST_F(LineRecogTest, PitchOfACandidateBetweenItsNeighbours) {
  // Three boxes 40 wide, gaps of 10, line pitch 50: the middle one's pitch
  // is 40 + 5 + 5 = 50, that is 100 %.
  BoxLine line({{0, 100, 40, 40}, {50, 100, 40, 40}, {100, 100, 40, 40}});
  line.rec.pitch = 50, line.rec.maxExtent = 60, line.rec.widthVal = line.rec.heightVal = 40;
  Recogniser rs(&factory);
  rs.BindLine(&set, &line.rec, true);
  rs.SetBox(line.rec.baseBoxes);
  int pitch[2], gaps[4];
  rs.SetCurBox(1);
  rs.CandPitch1(1, pitch, gaps);
  EXPECT_EQ(pitch[0], -1);  // no record ends before box 1: no width there
  Rec* before = MakeRec(0, 40, 0x6587, 0);
  rs.m_EndRec[1] = before;
  rs.CandPitch1(1, pitch, gaps);
  EXPECT_EQ(pitch[0], 40 + 5 + 5);
  EXPECT_EQ(pitch[1], 100);
  EXPECT_EQ(gaps[0], 0);
  EXPECT_EQ(gaps[2], 10);  // the pixels strictly between
  EXPECT_EQ(gaps[3], 100);  // of the line's mean gap 50 - 40
  rs.m_EndRec[1] = nullptr;
  delete before;
}

TEST_F(LineRecogTest, SizeDecisionAlongThePath) {
  BoxLine line({{0, 100, 40, 40}});
  line.rec.pitch = 50;
  Recogniser rs(&factory);
  rs.BindLine(&set, &line.rec, true);
  // Three letters in a plain line, the middle one 55 % of the pitch.
  rs.Record(0) = MakeRec(0, 40, u'a', 1, 0x0004);
  rs.Record(1) = MakeRec(40, 55, u'b', 2, 0x0004);
  rs.Record(2) = MakeRec(55, 95, u'c', 3, 0x0004);
  EXPECT_EQ(rs.DecideCandSize(0), 2);
  for (int p = 0; p < 3; ++p) EXPECT_TRUE(rs.Record(p)->IsHankaku()) << p;
  rs.ClearTable();
  // A double-width line: a character of 210 % loses the mark.
  line.rec.flags = 0x6000;
  rs.Record(0) = MakeRec(0, 105, 0x6587, 1, TYR::tagITYRCandInf::kHankaku);
  rs.DecideCandSize(0);
  EXPECT_FALSE(rs.Record(0)->IsHankaku());
  // A path that does not advance is refused.
  RecogLineStr::SetNextIndex(rs.Record(0), 0);
  EXPECT_THROW(rs.DecideCandSize(0), TYRExceptionJump);
}

TEST_F(LineRecogTest, LineRectanglesOfTheResultChain) {
  // Line 1: a space, two characters and its line end; line 2: one
  // character without a line end.
  std::vector<_TYRCandInf*> recs;
  auto add = [&](int l, int t, int r, int b, char16_t code) {
    auto* c = new _TYRCandInf(code);
    c->Set2(l, t, r, b);
    if (!recs.empty()) recs.back()->AddNext(c);
    recs.push_back(c);
  };
  add(0, 0, 0, 0, u' ');
  add(50, 10, 90, 50, 0x6587);
  add(95, 12, 130, 48, 0x66F8);
  add(0, 0, 0, 0, 10);
  add(60, 70, 100, 110, 0x753B);
  const TYR::ITYRRect area(20, 5, 300, 200);
  TYRJCharSeg2 seg(4752, nullptr, nullptr, &factory, 400);
  seg.SetCandLineRect(recs[0], true, &area);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(recs[i]->lineRect.x, 20) << i;  // stretched to the area
    EXPECT_EQ(recs[i]->lineRect.y, 10);
    EXPECT_EQ(recs[i]->lineRect.width, 110);
    EXPECT_EQ(recs[i]->lineRect.height, 40);
  }
  EXPECT_EQ(recs[4]->lineRect.x, 60);
  EXPECT_EQ(recs[4]->lineRect.width, 40);
  recs[1]->inf = 0x8001;
  TYRJCharSeg::ClearCandMarks(recs[0]);
  EXPECT_EQ(recs[1]->inf, 0x8000);
  for (auto* c : recs) delete c;
}

TEST_F(LineRecogTest, RandomPagesAreReadWithoutFault) {
  // Blots, rules and specks at random, read through the whole driver in
  // both directions: the steps end, the chain ends with a line end and the
  // page comes back as it was. The values of each blot are drawn last
  // first and first first, the two orders in which compilers evaluate the
  // arguments of one call; the second order's fifth page has a last line
  // whose last segment is left out after its first was read.
  for (const bool lastFirst : {true, false}) {
    SCOPED_TRACE(lastFirst ? "last value first" : "first value first");
    unsigned state = 4242;
    auto next = [&](int n) {
      state = state * 1103515245u + 12345u;
      return static_cast<int>((state >> 8) % static_cast<unsigned>(n));
    };
    // Four draws in the order chosen; `last` is drawn by its own function.
    auto draw = [&](int& a, int na, int& b, int nb, int& c, int nc, int& d, const auto& last) {
      if (lastFirst) {
        d = last();
        c = next(nc);
        b = next(nb);
        a = next(na);
      } else {
        a = next(na);
        b = next(nb);
        c = next(nc);
        d = last();
      }
    };
    for (int round = 0; round < 16; ++round) {
      SCOPED_TRACE(round);
      MonoPage p(500, 400);
      for (int k = 0; k < 150; ++k) {
        int x, y, width, height;
        draw(x, 500, y, 400, width, 50, height, [&] { return next(next(2) ? 6 : 50); });
        p.Fill(x, y, 1 + width, 1 + height);
      }
      const std::vector<unsigned char> before = p.bits;
      TYRJCharSeg2 seg(4752, nullptr, nullptr, &factory, 400);
      int left, top, width, height;
      draw(left, 50, top, 50, width, 150, height, [&] { return next(100); });
      TYR::ITYRRect area;
      area.Set(left, top, 300 + width, 250 + height);
      try {
        seg.InitPartCharRecog(&p.im, &area, round % 2 == 0, nullptr);
        int progress = 0, steps = 0;
        while (progress >= 0 && steps++ < 500) seg.PartCharRecog(&progress);
        EXPECT_EQ(progress, -1);
        TYR::tagITYRCandInf* chain = seg.TermPartCharRecog(true, 0);
        if (chain != nullptr) {
          const TYR::tagITYRCandInf* tail = chain;
          while (tail->next != nullptr) tail = tail->next;
          EXPECT_TRUE(tail->IsCR());
          TYR2FreeCandInf(chain);
        }
      } catch (const TYRException& e) {
        EXPECT_EQ(e.No(), 514);
      }
      EXPECT_EQ(p.bits, before);
    }
  }
}

TEST_F(LineRecogTest, CancelLinesAreTakenOutOfHorizontalText) {
  // Six squares struck through by a 3-pixel stroke across the whole line.
  auto makePage = [] {
    MonoPage p(500, 200);
    for (int i = 0; i < 6; ++i) p.Fill(50 + i * 60, 80, 40, 40);
    p.Fill(40, 99, 380, 3);
    return p;
  };
  auto boxesOfFirstLine = [](TYRJCharSeg2& seg) {
    int n = 0;
    for (const TYRSegLine* g = seg.LineSet().first; g != nullptr; g = g->nextSeg)
      n += BoxLine::Count(g);
    return n;
  };
  const TYR::ITYRRect area(0, 0, 500, 200);
  for (bool mode : {false, true}) {
    SCOPED_TRACE(mode);
    MonoPage p = makePage();
    TYRJCharSeg2 seg(4752, nullptr, nullptr, nullptr, 400);
    seg.SetCancelLine(mode);
    seg.InitPartCharRecog(&p.im, &area, true, nullptr);
    ASSERT_NE(seg.LineSet().first, nullptr);
    EXPECT_EQ(boxesOfFirstLine(seg), mode ? 6 : 1);
    // The squares keep their ink, the stroke between them goes.
    EXPECT_TRUE(p.Get(70, 100));
    EXPECT_EQ(p.Get(95, 100), !mode);
    seg.TermPartCharRecog(false, 0);
  }
}

