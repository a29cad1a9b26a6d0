// Small kana by size, the reference distance, the vertical digit re-reading
// and the correction sequence with stand-ins for the controller's services.
#include <functional>
#include <new>
#include <string>

#include "jchar/CJapanese.h"
#include "jchar/revise/MiddleDots.h"
#include "jchar/revise/ResultCorrection.h"
#include "jchar/revise/SmallKana.h"
#include "jchar/revise/VerticalLatin.h"
#include "revise_fixture.h"
#include "velko/core/TYRException.h"

namespace {

class ResultCorrection : public ReviseTest {
 protected:
  RefusingDic dic;
  _TYRCandInf* Unowned(const std::u16string& text, uint16_t value) {
    _TYRCandInf* c = Chain(text, value);
    owned_.pop_back();
    return c;
  }
  // Two letters read from a turned run of a column, side by side.
  _TYRCandInf* TurnedLetters(const std::u16string& text) {
    _TYRCandInf* c = Unowned(text, 700);
    c->Set(0, 0, 10, 20);
    At(c, 1)->Set(12, 0, 10, 20);
    return c;
  }
};

TEST_F(ResultCorrection, SmallKanaBySize) {
  ReviseEnv env;
  env.dic = &dic;
  // ゃ of 10 x 10 (area 100); や of area 110 is small, of area 120 is not.
  _TYRCandInf* chain = Chain(u"ゃやや");
  chain->Set(0, 0, 10, 10);
  At(chain, 1)->Set(20, 0, 10, 11);
  At(chain, 1)->SetFix(true);
  At(chain, 2)->Set(40, 0, 10, 12);
  ReviseSmallKanaBySize(env, chain);
  EXPECT_EQ(Text(chain), u"ゃゃや");
  EXPECT_FALSE(At(chain, 1)->IsFix());
  // No small form in the result: nothing changes.
  _TYRCandInf* none = Chain(u"やつ");
  ReviseSmallKanaBySize(env, none);
  EXPECT_EQ(Text(none), u"やつ");
}

TEST_F(ResultCorrection, AverageDistanceAgainstAReference) {
  CJapanese page;
  _TYRCandInf* chain = Chain(u"aXc", 600);
  At(chain, 1)->cand[0].value = 0;  // X read as x at distance 0: out of the divisor
  EXPECT_EQ(getAveSimValue2(&page, chain, L"axc", 3), 600);
  EXPECT_EQ(getAveSimValue2(&page, chain, L"abc", 3), (600 + 1000 + 600) / 3);
  EXPECT_EQ(getAveSimValue2(&page, chain, L"axcd", 4), (600 + 600 + 1000000) / 3);
  EXPECT_EQ(getAveSimValue2(&page, chain, L"x", 0), 0);
}

struct DigitStandIn : IDigitReader {
  std::function<_TYRCandInf*()> make;
  bool narrowed = true;
  int pushes = 0, pops = 0, reads = 0;
  bool PushDigits() override {
    ++pushes;
    return narrowed;
  }
  void PopDigits() override { ++pops; }
  _TYRCandInf* RecogSubImage(const TYR::ITYRRect&) override {
    ++reads;
    return make ? make() : nullptr;
  }
};

TEST_F(ResultCorrection, DigitsSetAcrossAVerticalColumn) {
  DigitStandIn reader;
  reader.make = [&] { return Unowned(u"12\n", 820); };
  _TYRCandInf* chain = Chain(u"漢U", 820, 20, 20);
  chain->cand[0].value = 500;
  _TYRCandInf* result = RecogVerticalDigits(false, 0x1F, 14, reader, chain);
  EXPECT_EQ(Text(result), u"漢12");
  EXPECT_EQ(reader.pushes, 1);
  EXPECT_EQ(reader.pops, 1);

  struct Case {
    std::u16string reading;
    uint16_t value;
  } refused[] = {
      {u"1", 700},       // a single record
      {u"1\n2", 700},    // two lines
      {u"12", 921},      // a record above 920
      {u"12", 851},      // mean above the old value (820, plus 30 for n)
  };
  int accepted = 0;
  for (const Case& c : refused) {
    reader.make = [&] { return Unowned(c.reading, c.value); };
    _TYRCandInf* one = Chain(u"n", 820, 20, 20);
    _TYRCandInf* out = RecogVerticalDigits(false, 0x1F, 14, reader, one);
    Own(one, out);
    accepted += Text(out) != u"n" ? 1 : 0;
  }
  EXPECT_EQ(accepted, 0);
  reader.make = [&] { return Unowned(u"12", 850); };
  _TYRCandInf* n = Chain(u"n", 820, 20, 20);
  _TYRCandInf* read = RecogVerticalDigits(false, 0x1F, 14, reader, n);
  Own(n, read);
  EXPECT_EQ(Text(read), u"12");
  // Speed mode and missing digit targets leave the chain.
  reader.reads = 0;
  _TYRCandInf* speed = Chain(u"U", 900, 20, 20);
  EXPECT_EQ(RecogVerticalDigits(true, 0x1F, 14, reader, speed), speed);
  EXPECT_EQ(RecogVerticalDigits(false, 0x1B, 14, reader, speed), speed);
  EXPECT_EQ(reader.reads, 0);
}

// Services with every step recorded; one step may throw.
struct Services : ResultServices {
  ITYRDicCore* dic = nullptr;
  bool horizontal = true, italic = true, saved = false;
  std::string steps;
  std::string throwAt;
  void Step(const char* name) {
    steps += name;
    steps += ' ';
    if (throwAt == name) throw TYRException(3);
  }
  ReviseEnv Env() override {
    ReviseEnv env;
    env.horizontal = horizontal;
    env.dic = dic;
    return env;
  }
  bool SpeedMode() override { return false; }
  bool ZulDicMode() override { return false; }
  bool IsEnglishMode() override { return false; }
  int MinCharSize() override { return 14; }
  uint32_t FullTargetClasses() override { return 0x3031F; }
  IRevisePost* Post() override { return nullptr; }
  bool& ItalicFlag() override { return italic; }
  bool SaveModes() override {
    Step("save");
    saved = true;
    return true;
  }
  void RestoreModes() override {
    Step("restore");
    saved = false;
    italic = true;
  }
  void MarkHalfWidth(_TYRCandInf*) override { Step("half"); }
  void ClearCandMarks(_TYRCandInf*) override { Step("marks"); }
  void RecogSquareKanji(_TYRCandInf*) override { Step("square"); }
  void ReviseKanjiByLookAlike(_TYRCandInf*) override { Step("lookalike"); }
  struct Turned : ITurnedRunReader {
    explicit Turned(Services* owner) : s(owner) {}
    Services* s;
    bool PushAlphabet() override {
      s->Step("vlatin");
      return true;
    }
    void PopAlphabet() override {}
    int PageWidth() override { return 1000; }
    int PageHeight() override { return 1000; }
    bool ReadTurned(const TYR::ITYRRect&, ILatinReader*, _TYRCandInf*& reading) override {
      reading = nullptr;
      return true;
    }
  } turned{this};
  ITurnedRunReader* TurnedRunReader() override { return &turned; }
  void DeleteNotSpecifiedClass(_TYRCandInf*) override { Step("classes"); }
  IItalicReader* italicReader = nullptr;
  IItalicReader* ItalicReader() override { return italicReader; }
  IDigitReader* digitReader = nullptr;
  IDigitReader* DigitReader() override { return digitReader; }
  IClassReader* ClassReader() override { return nullptr; }
  ILatinReader* LatinReader() override { return nullptr; }
};

// A proportional face sets the middle dot and the comma in half a cell, and
// after a digit or percent sign any face may, so that the cell measure flags
// them half-width: written so (U+FF65, U+FF64), a search for the mark finds
// nothing. They are full-width but among half-width katakana; the Latin
// middle dot between letters is left as it is.
TEST_F(ResultCorrection, JapaneseMarksAreFullWidthButAmongHalfWidthKatakana) {
  const struct {
    std::u16string text, want;
    std::string halfIn, halfOut;  // one character a record, 'h': half-width flag
  } cases[] = {
      {u"データ·ファイル", u"データ・ファイル", "...h....", "........"},
      {u"メール・電話", u"メール・電話", "...h..", "......"},
      {u"10%、送料", u"10%、送料", "hhhh..", "hhh..."},
      {u"少なく、川", u"少なく、川", "...h.", "....."},
      {u"した。\n次", u"した。\n次", "..h..", "....."},
      // (half-width katakana as the engine holds them: full-width codes, flagged)
      {u"デタ・ファ", u"デタ・ファ", "hhhhh", "hhhhh"},
      {u"A·B", u"A·B", "hhh", "hhh"},
  };
  for (const auto& c : cases) {
    _TYRCandInf* chain = Chain(c.text);
    int i = 0;
    for (_TYRCandInf* r = chain; r != nullptr; r = r->GetNextCand(), ++i) r->SetHankaku(c.halfIn[i] == 'h');
    WriteKatakanaMiddleDots(chain);
    EXPECT_EQ(Text(chain), c.want);
    EXPECT_EQ(Widths(chain), c.halfOut) << Widths(chain);
  }
}

TEST_F(ResultCorrection, SequenceAndEngineFaults) {
  Services s;
  s.dic = &dic;
  _TYRCandInf* chain = Chain(u"1O5");
  EXPECT_EQ(CorrectResult(s, chain, true), chain);
  EXPECT_EQ(s.steps, "half marks square lookalike save restore classes ");
  EXPECT_EQ(Text(chain), u"105");  // the context rules ran
  EXPECT_TRUE(s.italic);

  Services v;
  v.horizontal = false;
  _TYRCandInf* column = Chain(u"あ");
  CorrectResult(v, column, false);
  EXPECT_EQ(v.steps, "marks square lookalike save vlatin restore classes ");

  // An engine fault ends the sequence; the chain stays with the area's text.
  Services f;
  f.dic = &dic;
  f.throwAt = "lookalike";
  _TYRCandInf* faulty = Chain(u"1O5");
  EXPECT_EQ(CorrectResult(f, faulty, true), faulty);
  EXPECT_EQ(f.steps, "half marks square lookalike ");
  EXPECT_EQ(Text(faulty), u"1O5");
  // A fault inside the saved modes gives the modes back first.
  Services g;
  g.horizontal = false;
  g.throwAt = "vlatin";
  _TYRCandInf* kept = Chain(u"あい");
  EXPECT_EQ(Text(CorrectResult(g, kept, true)), u"あい");
  EXPECT_FALSE(g.saved);

  // A re-reading that runs out of memory fails the reading (the chain is
  // freed), the modes given back first.
  struct NoMemory : IItalicReader {
    _TYRCandInf* ReadUpright(const TYR::ITYRRect&, int) override { throw TYRException(1); }
  } noMemory;
  Services m;
  m.italicReader = &noMemory;
  _TYRCandInf* unsure = Chain(u"xyz", 950);
  Own(unsure, nullptr);  // the correction frees it
  try {
    CorrectResult(m, unsure, true);
    ADD_FAILURE() << "no failure";
  } catch (const TYR::ITYRException& e) {
    EXPECT_EQ(e.No(), 1);
  }
  EXPECT_FALSE(m.saved);

  // So does one in a column's re-readings: the Latin runs are not read.
  DigitStandIn digits;
  digits.make = []() -> _TYRCandInf* { throw TYRException(1); };
  Services vm;
  vm.horizontal = false;
  vm.digitReader = &digits;
  _TYRCandInf* digit = Chain(u"U", 820, 20, 20);
  Own(digit, nullptr);
  try {
    CorrectResult(vm, digit, true);
    ADD_FAILURE() << "no failure";
  } catch (const TYR::ITYRException& e) {
    EXPECT_EQ(e.No(), 1);
  }
  EXPECT_EQ(vm.steps, "marks square lookalike save restore ");
  EXPECT_EQ(digits.pushes, digits.pops);

  Services empty;
  EXPECT_EQ(CorrectResult(empty, nullptr, true), nullptr);
  EXPECT_EQ(empty.steps, "");
}

}  // namespace

namespace {

TEST(TurnedRuns, RecordsMapBackIntoThePage) {
  // A part cut at (100, 200), 30 wide and 90 tall, turned counter-clockwise:
  // the turned image is 90 wide and 30 tall. A record at x 0..9, y 5..24
  // of the turned image stands at the top of the column.
  TYR::ITYRRect r;
  r.Set(0, 5, 10, 20);
  MapTurnedBack(r, 100, 200, 30);
  EXPECT_EQ(r.Left(), 100 + 30 - 5 - 20);
  EXPECT_EQ(r.Top(), 200);
  EXPECT_EQ(r.Width(), 20);
  EXPECT_EQ(r.Height(), 10);
}

struct TurnedStandIn : ITurnedRunReader {
  std::function<_TYRCandInf*()> make;
  bool cut = true;
  int pushes = 0, pops = 0, reads = 0;
  TYR::ITYRRect lastRect;
  bool PushAlphabet() override {
    ++pushes;
    return true;
  }
  void PopAlphabet() override { ++pops; }
  int PageWidth() override { return 1000; }
  int PageHeight() override { return 1000; }
  bool ReadTurned(const TYR::ITYRRect& rect, ILatinReader*, _TYRCandInf*& reading) override {
    ++reads;
    lastRect = rect;
    reading = cut && make ? make() : nullptr;
    return cut;
  }
};

TEST_F(ResultCorrection, LatinRunOfAVerticalColumn) {
  TurnedStandIn reader;
  reader.make = [&] { return TurnedLetters(u"ab\n"); };
  // A column: 漢, then two marked doubtful records, then 字.
  _TYRCandInf* chain = Chain(u"漢のか字", 900);
  for (int i = 0; i < 4; ++i) At(chain, i)->Set(50, 10 + 22 * i, 20, 20);
  chain->cand[0].value = 500;  // read well: the mark does not spread to it
  At(chain, 3)->cand[0].value = 500;
  At(chain, 1)->SetCenterOfRect(kEngRunMark);
  At(chain, 2)->SetCenterOfRect(kEngRunMark);
  _TYRCandInf* result = RecogVerticalLatinRuns(false, 0x1F, nullptr, reader, chain);
  EXPECT_EQ(result, chain);
  EXPECT_EQ(Text(result), u"漢ab字");
  EXPECT_EQ(reader.lastRect.Top(), 31);  // grown by a pixel
  EXPECT_EQ(At(result, 1)->Top(), reader.lastRect.Top());
  EXPECT_EQ(reader.pushes, reader.pops);
  // A reading worse than the run is refused; a failed cut ends the step.
  reader.make = [&] { return Unowned(u"ab", 950); };
  _TYRCandInf* kept = Chain(u"のか", 900);
  kept->SetCenterOfRect(kEngRunMark);
  At(kept, 1)->SetCenterOfRect(kEngRunMark);
  EXPECT_EQ(Text(RecogVerticalLatinRuns(false, 0x1F, nullptr, reader, kept)), u"のか");
  reader.cut = false;
  EXPECT_EQ(Text(RecogVerticalLatinRuns(false, 0x1F, nullptr, reader, kept)), u"のか");
  EXPECT_EQ(reader.pushes, reader.pops);
  // Speed mode or Latin classes not all targeted: nothing.
  reader.reads = 0;
  RecogVerticalLatinRuns(true, 0x1F, nullptr, reader, kept);
  RecogVerticalLatinRuns(false, 0x0F, nullptr, reader, kept);
  EXPECT_EQ(reader.reads, 0);
}

// A failed allocation in a column's re-reading ends the step with the chain
// as it stands (the run read before replaced) and says so, whether the
// memory manager (code 1) or operator new failed; the reader's modes are
// given back.
TEST_F(ResultCorrection, AColumnsReReadingsEndOnAFailedAllocation) {
  const std::function<void()> failures[] = {[] { throw TYRException(1); }, [] { throw std::bad_alloc(); }};
  for (const auto& fail : failures) {
    DigitStandIn digits;
    digits.make = [&] {
      if (digits.reads > 1) fail();
      return Unowned(u"12", 820);
    };
    _TYRCandInf* column = Chain(u"U漢UU", 820, 20, 20);
    At(column, 1)->cand[0].value = 500;  // read well: not read again
    bool outOfMemory = false;
    _TYRCandInf* read = RecogVerticalDigits(false, 0x1F, 14, digits, column, &outOfMemory);
    Own(column, read);
    EXPECT_TRUE(outOfMemory);
    EXPECT_EQ(Text(read), u"12漢UU");
    EXPECT_EQ(digits.reads, 2);  // the last U is not read
    EXPECT_EQ(digits.pops, 1);

    TurnedStandIn turned;
    turned.make = [&] {
      if (turned.reads > 1) fail();
      return TurnedLetters(u"ab");
    };
    // Two runs of marked records, 漢 between them read well.
    _TYRCandInf* runs = Chain(u"のか漢のか", 900);
    for (int i = 0; i < 5; ++i) At(runs, i)->Set(50, 10 + 22 * i, 20, 20);
    At(runs, 2)->cand[0].value = 500;
    for (int i : {0, 1, 3, 4}) At(runs, i)->SetCenterOfRect(kEngRunMark);
    outOfMemory = false;
    read = RecogVerticalLatinRuns(false, 0x1F, nullptr, turned, runs, &outOfMemory);
    Own(runs, read);
    EXPECT_TRUE(outOfMemory);
    EXPECT_EQ(Text(read), u"ab漢のか");
    EXPECT_EQ(turned.reads, 2);
    EXPECT_EQ(turned.pushes, turned.pops);
  }
}

}  // namespace
