// Automatic page orientation over a stand-in classifier that scores a mark
// well only when it stands upright (an L: ink left and low): pages turned
// by each quarter are found and turned back, a page that reads alike every
// way round is kept as it is, the scores count only eligible characters,
// the upright trial reads no further than it needs, and a call-back asking
// to stop between regions ends the decision with code 525.
#include <array>
#include <vector>

#include "engine/native/TYRRotateAuto.h"
#include "engine/tests/native_fixture.h"

using namespace nativetest;

namespace {
constexpr int kW = 600, kH = 400;

// Upright page: rows of L marks (a bar on the left, a foot at the bottom).
MonoPage UprightPage(int rows, int perRow, int x0 = 150, int y0 = 120) {
  MonoPage p(kW, kH);
  for (int r = 0; r < rows; ++r)
    for (int i = 0; i < perRow; ++i) {
      const int x = x0 + 36 * i, y = y0 + 40 * r;
      p.Fill(x, y, 6, 24);       // bar
      p.Fill(x, y + 18, 20, 6);  // foot
    }
  return p;
}

// The page turned by quarter turns clockwise.
MonoPage Turned(const MonoPage& p, int quarters) {
  MonoPage out = p;
  for (int q = 0; q < quarters; ++q) {
    MonoPage t(out.im.height, out.im.width);
    for (int y = 0; y < out.im.height; ++y)
      for (int x = 0; x < out.im.width; ++x)
        if (out.Get(x, y)) t.Set(out.im.height - 1 - y, x);
    out = t;
  }
  return out;
}

// Scores a mark 100 when its ink lies left of and below its centre.
void ScoreUpright(_TYRCandInf& r, const _OUTBOX& b, const TYR::tagTYR_IMAGE& im) {
  int64_t sx = 0, sy = 0, n = 0;
  for (int y = b.y0; y <= b.y1; ++y)
    for (int x = b.x0; x <= b.x1; ++x)
      if (im.bits[static_cast<size_t>(y) * im.bytesPerRow + x / 8] & (0x80 >> (x % 8))) sx += x, sy += y, ++n;
  const bool upright = n > 0 && 2 * sx < n * (b.x0 + b.x1) && 2 * sy > n * (b.y0 + b.y1);
  r.cand[0].Set(0x4E8C, upright ? 100 : 1500);
}

class RotateTest : public NativeTest {
 protected:
  void SetUp() override {
    NativeTest::SetUp();
    seg.read = ScoreUpright;
  }
  // Sets the page and a layout with one text region around its marks.
  void UsePage(const MonoPage& p) {
    SetPage(Page1(mem, p));
    StandInLayout* layout = UseLayout();
    int l = p.im.width, t = p.im.height, r = 0, b = 0;
    for (int y = 0; y < p.im.height; ++y)
      for (int x = 0; x < p.im.width; ++x)
        if (p.Get(x, y)) l = std::min(l, x), t = std::min(t, y), r = std::max(r, x + 1), b = std::max(b, y + 1);
    layout->page = {{l - 4, t - 4, r + 4, b + 4, p.im.width >= p.im.height ? 0 : 1}};
  }
};

int g_calls = 0;
int StopAtOnce(int, unsigned, void*) {
  ++g_calls;
  return 0;
}
}  // namespace

TEST_F(RotateTest, PagesTurnedByEachQuarterAreFoundAndTurnedUpright) {
  // A page turned clockwise by k quarters is turned back by 4 - k.
  const tagTYRRotateDirection expected[4] = {TYR_ROTATE_NONE, TYR_ROTATE_270, TYR_ROTATE_180, TYR_ROTATE_90};
  const MonoPage upright = UprightPage(3, 8);
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    UsePage(Turned(upright, k));
    EXPECT_EQ(engine->RotateAuto(true), expected[k]);
    // The page is upright again: as wide as the upright page.
    EXPECT_EQ(engine->GetImage()->Width(), kW);
  }
  // Recognition with rotation reports the direction.
  UsePage(Turned(upright, 2));
  tagTYRRotateDirection dir = TYR_ROTATE_NONE;
  TYR::tagITYRCandInf* chain = engine->Recognize(nullptr, true, &dir, nullptr);
  EXPECT_EQ(dir, TYR_ROTATE_180);
  engine->FreeCandInf(chain);
}

TEST_F(RotateTest, RegionsBelowThirtyPixelsAndCallBackStops) {
  // One row of marks: the region is 32 pixels high; a 29-pixel one is not
  // tried.
  UsePage(UprightPage(1, 8));
  EXPECT_EQ(engine->RotateAuto(false), TYR_ROTATE_NONE);
  StandInLayout* layout = UseLayout();
  layout->page = {{146, 116, 446, 145, 0}};
  seg.starts = 0;
  EXPECT_EQ(engine->RotateAuto(false), TYR_ROTATE_NONE);
  EXPECT_EQ(seg.starts, 0);

  // Two regions of few marks: the call-back is asked after the first.
  MonoPage two = UprightPage(1, 3, 100, 100);
  const MonoPage other = UprightPage(1, 3, 350, 250);
  for (size_t i = 0; i < two.bits.size(); ++i) two.bits[i] |= other.bits[i];
  SetPage(Page1(mem, two));
  layout = UseLayout();
  layout->page = {{96, 96, 200, 130, 0}, {346, 246, 450, 280, 0}};
  g_calls = 0;
  EXPECT_EQ(CodeOf([&] { engine->RotateAuto(false, StopAtOnce); }), 525);
  EXPECT_EQ(g_calls, 1);
}

// Marks that read alike every way round: no orientation is clearly best,
// so the page stays as it is and the caller hears the soft result 256;
// recognition with rotation reads the page as it is.
TEST_F(RotateTest, APageThatReadsAlikeEveryWayRoundIsKeptAsItIs) {
  seg.read = [](_TYRCandInf& r, const _OUTBOX&, const TYR::tagTYR_IMAGE&) { r.cand[0].Set(0x4E8C, 600); };
  const MonoPage sideways = Turned(UprightPage(3, 8), 1);
  UsePage(sideways);
  EXPECT_EQ(CodeOf([&] { engine->RotateAuto(true); }), 256);
  EXPECT_EQ(engine->GetImage()->Width(), sideways.im.width);
  tagTYRRotateDirection dir = TYR_ROTATE_180;
  TYR::tagITYRCandInf* chain = engine->Recognize(nullptr, true, &dir, nullptr);
  EXPECT_EQ(dir, TYR_ROTATE_NONE);
  engine->FreeCandInf(chain);
}

// A dirty page turned by a quarter: specks among the marks read as
// characters that fit no orientation, so many that no trial reads a region
// well (every average unreadable). The trials are made again on cleaned
// copies of the regions, without the specks, and the page is turned
// upright; a clean page is decided on its first trials alone.
TEST_F(RotateTest, ADirtyPageIsJudgedOnACleanedCopy) {
  MonoPage dirty = UprightPage(2, 8);
  for (int y = 112; y < 200; y += 9)
    for (int x = 140 + y % 7; x < 440; x += 11) dirty.Fill(x, y, 2, 2);
  UsePage(Turned(dirty, 1));
  seg.starts = 0;
  EXPECT_EQ(engine->RotateAuto(false), TYR_ROTATE_270);
  EXPECT_EQ(seg.starts, 8);  // four trials, then four on the cleaned copy
  UsePage(Turned(UprightPage(2, 8), 1));
  seg.starts = 0;
  EXPECT_EQ(engine->RotateAuto(false), TYR_ROTATE_270);
  EXPECT_EQ(seg.starts, 4);
}

// A region of 72 marks in six lines of 12: the upright trial stops after
// the fourth line, the first past 40 characters, and the three turned
// trials read those 48 characters only; the answer is that of the whole
// region.
TEST_F(RotateTest, TheUprightTrialStopsOnceItHasReadFortyCharacters) {
  const MonoPage upright = UprightPage(6, 12, 90, 100);
  std::vector<int> reads;  // characters read by each trial
  int uprightSteps = 0;     // lines the upright trial stepped
  seg.read = [&](_TYRCandInf& r, const _OUTBOX& b, const TYR::tagTYR_IMAGE& im) {
    reads.resize(seg.starts);
    ++reads.back();
    if (seg.starts == 1) uprightSteps = seg.steps;
    ScoreUpright(r, b, im);
  };
  const tagTYRRotateDirection expected[2] = {TYR_ROTATE_NONE, TYR_ROTATE_180};
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    UsePage(Turned(upright, 2 * k));
    reads.clear();
    seg.starts = seg.steps = 0;
    EXPECT_EQ(engine->RotateAuto(false), expected[k]);
    EXPECT_EQ(seg.starts, 4);
    EXPECT_EQ(reads, std::vector<int>(4, 48));
    EXPECT_EQ(uprightSteps, 4);  // not on to the region's end
  }
}

// The best orientation decides when it reads well and clearly better than
// every other; otherwise the page stays as it is, undecided.
TEST(RotateDecision, TheBestDecidesOnlyWhenItIsClearlyBest) {
  struct Case {
    std::array<int, 4> averages;  // 0, 90, 180, 270 degrees
    tagTYRRotateDirection direction;
    bool decided;
  } cases[] = {
      {{774, 1113, 1113, 1153}, TYR_ROTATE_NONE, true},   // upright, in a face the dictionaries know
      {{1302, 913, 1363, 1330}, TYR_ROTATE_270, true},    // the 90-degree trial turned with rot90, unseen face
      {{1330, 1363, 1302, 913}, TYR_ROTATE_90, true},     // and the other way round
      {{1240, 1230, 1028, 1250}, TYR_ROTATE_180, true},   // well above the old limit of 910
      {{10000, 10000, 10000, 909}, TYR_ROTATE_90, true},  // the others unreadable
      {{1000, 1070, 1300, 1300}, TYR_ROTATE_NONE, false}, // the runner-up within the margin
      {{500, 500, 900, 900}, TYR_ROTATE_NONE, false},     // a tie
      {{900, 950, 500, 500}, TYR_ROTATE_NONE, false},
      {{1160, 1500, 1500, 1500}, TYR_ROTATE_NONE, false}, // the best reads too badly
      {{10000, 10000, 10000, 10000}, TYR_ROTATE_NONE, false},
  };
  for (const Case& c : cases) {
    const TYROrientation o = ITYRRotateAuto::Decide(c.averages.data());
    EXPECT_EQ(o.direction, c.direction) << c.averages[0] << " " << c.averages[1];
    EXPECT_EQ(o.decided, c.decided) << c.averages[0] << " " << c.averages[1];
  }
}

TEST(RotateDecision, ScoresCountEligibleCharactersOfNormalWidth) {
  OnNewThread([] {
    TYR::TYREngine* e = TYR::TYREngineCreator().GetEngine(1, TYR_ENGINE_VERSION);
    auto make = [](char16_t code, int value, int left, int width) {
      auto* r = new _TYRCandInf(TYR::ITYRRect(left, 10, left + width, 30));
      r->cand[0].Set(code, static_cast<uint16_t>(value));
      return r;
    };
    // Kanji, a kana (eligible only with kana), a symbol, and a kanji twice
    // as wide as its line is high.
    _TYRCandInf* chain = make(0x4E8C, 100, 0, 20);
    IListElm::Append(chain, make(u'カ', 300, 30, 20));
    IListElm::Append(chain, make(u'・', 900, 60, 20));
    IListElm::Append(chain, make(0x4E8C, 700, 90, 40));
    int score = 0, count = 0;
    ITYRRotateAuto::CalcSimVal(chain, true, &score, &count, true);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(score, 200);
    ITYRRotateAuto::CalcSimVal(chain, true, &score, &count, false);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(score, 100);
    ITYRRotateAuto::CalcSimVal(nullptr, true, &score, &count, true);
    EXPECT_EQ(score, 10000);
    TYR2FreeCandInf(chain);
    EXPECT_EQ(TYR::TYREngineCreator::ReleaseEngine(e), 0);
  });
}
