// The Latin context rules, the re-reading by class and the italic
// re-reading, with stand-ins for the classifier and the upright reader.
#include <functional>

#include "jchar/revise/ItalicRuns.h"
#include "jchar/revise/LatinContext.h"
#include "jchar/revise/ReReadByClass.h"
#include "revise_fixture.h"
#include "velko/core/TYRException.h"

namespace {

class ReRead : public ReviseTest {
 protected:
  RefusingDic dic;
  ReviseEnv Env(bool horizontal = true) {
    ReviseEnv env;
    env.horizontal = horizontal;
    env.dic = &dic;
    return env;
  }
};

TEST_F(ReRead, LatinContextRules) {
  struct Case {
    std::u16string text;
    uint16_t value;
    std::u16string want;
  } cases[] = {
      {u"a0b", 800, u"aob"},
      {u"aZb", 950, u"aZb"},
      {u"aZb", 951, u"aXb"},
      {u"JPEG", 970, u"JPEG"},
      {u"アニイ", 800, u"アニイ"},
      {u"ア二イ", 800, u"アニイ"},
      {u"ア二年", 800, u"ア二年"},
      {u"アニ年", 800, u"ア二年"},
      {u"漢ニ字", 800, u"漢二字"},
      {u"ア卜", 800, u"アト"},
      {u"1O2", 800, u"102"},
  };
  for (const Case& c : cases) {
    _TYRCandInf* chain = Chain(c.text, c.value);
    ReviseLatinContext(Env(), chain, false);
    EXPECT_EQ(Text(chain), c.want) << c.value;
  }
  // A poor J before a letter is an X only when X was offered.
  _TYRCandInf* ja = Chain(u"Ja", 970);
  ja->cand[1].Set(u'X', 990);
  ReviseLatinContext(Env(), ja, false);
  EXPECT_EQ(Text(ja), u"Xa");
  // The taken code comes first with 90 % of the old value.
  _TYRCandInf* z = Chain(u"Z", 1000);
  ReviseLatinContext(Env(), z, false);
  EXPECT_EQ(z->GetValue(0), 900);
  EXPECT_EQ(z->GetCode(1), u'Z');
  // A code the dictionary refuses is not taken.
  RefusingDic noX(u"X");
  ReviseEnv env = Env();
  env.dic = &noX;
  _TYRCandInf* kept = Chain(u"Z", 1000);
  ReviseLatinContext(env, kept, false);
  EXPECT_EQ(Text(kept), u"Z");
}

TEST_F(ReRead, CounterWords) {
  for (char16_t c : std::u16string(u"年兆万丈ヵヶこコ丁人個億千円冊分台号巻町本時度日月条枚段章畳百秒等項頭")) EXPECT_TRUE(IsCounterWord(c));
  EXPECT_FALSE(IsCounterWord(u'火'));
  EXPECT_FALSE(IsCounterWord(0));
}

// A classifier stand-in: every code has the class it is given, and the
// reading of a box is the scratch filled by `answer`.
struct ClassReader : IClassReader {
  std::function<uint32_t(char16_t)> classOf;
  std::function<void(ITYRCandInfBase&)> answer;
  bool HasMainDictionary() override { return true; }
  uint32_t GetCharClass(char16_t code) override { return classOf(code); }
  uint32_t FullTargetClasses() override { return 0x3031F; }
  bool PushUserChar() override {
    ++pushes;
    return true;
  }
  void PopUserChar() override { ++pops; }
  void SetClass(uint32_t mask) override { classes.push_back(mask); }
  int RecogByChainDic(ITYRCandInfBase& scratch, int, int) override {
    ++reads;
    answer(scratch);
    return 0;
  }
  // Every reading gives these two candidates.
  void Answer(char16_t first, uint16_t v0, char16_t second, uint16_t v1) {
    answer = [=](ITYRCandInfBase& s) {
      s.cand[0].Set(first, v0);
      s.cand[1].Set(second, v1);
    };
  }
  std::vector<uint32_t> classes;
  int pushes = 0, pops = 0, reads = 0;
};

uint32_t JapaneseClass(char16_t c) {
  if (c >= 0x3041 && c <= 0x3093) return kClassHiragana;
  if (c >= 0x30A1 && c <= 0x30F6) return kClassKatakana;
  if (c == u'栞' || c == u'袈') return kClassKanji2;
  if (c >= 0x4E00) return kClassKanji1;
  return kClassLatin1;
}

TEST_F(ReRead, ByClassRefusals) {
  ClassReader reader;
  reader.classOf = JapaneseClass;
  // A large や read as ゃ is not changed.
  reader.answer = [](ITYRCandInfBase& s) {
    s.cand[0].Set(u'ゃ', 700);
    s.cand[1].Set(u'や', 760);
  };
  _TYRCandInf* ya = Chain(u"あやい", 700);
  At(ya, 1)->cand[0].value = 850;
  RecogAgainByClass(Env(), reader, ya);
  EXPECT_EQ(Text(ya), u"あやい");
  EXPECT_EQ(reader.classes.front(), kClassHiragana);
  EXPECT_EQ(reader.pushes, 1);
  EXPECT_EQ(reader.pops, 1);

  // A record with the italic attribute is never read again.
  reader.reads = 0;
  _TYRCandInf* italic = Chain(u"や", 850);
  italic->eff = 0x02;
  RecogAgainByClass(Env(), reader, italic);
  EXPECT_EQ(reader.reads, 0);
  // Nor is a record that came from the italic re-reading.
  _TYRCandInf* upright = Chain(u"や", 850);
  upright->inf = static_cast<uint16_t>(upright->inf | kItalicReadBit);
  RecogAgainByClass(Env(), reader, upright);
  EXPECT_EQ(reader.reads, 0);

  // Distances below 730 and fixed, sure records are not read either.
  _TYRCandInf* good = Chain(u"や", 700);
  RecogAgainByClass(Env(), reader, good);
  EXPECT_EQ(reader.reads, 0);
}

TEST_F(ReRead, ByClassReadsKanaAndTiedKanji) {
  ClassReader reader;
  reader.classOf = JapaneseClass;
  reader.answer = [](ITYRCandInfBase& s) {
    s.cand[0].Set(u'わ', 700);
    s.cand[1].Set(u'れ', 800);
  };
  _TYRCandInf* kana = Chain(u"ね", 850);
  RecogAgainByClass(Env(), reader, kana);
  EXPECT_EQ(kana->GetCode(0), u'わ');
  EXPECT_EQ(kana->GetValue(0), 850);
  EXPECT_EQ(kana->GetValue(1), 850 + 100 * 850 / 700);
  EXPECT_TRUE(kana->IsFix());  // value1 - value0 above 90

  // A second-group kanji with tied first-group candidates at ranks 2 and 3
  // is read with the class narrowed to the first group; the new code must
  // be one of those two.
  auto tied = [&](char16_t answer) {
    _TYRCandInf* k = Chain(u"栞", 850);
    k->cand[1].Set(u'葉', 860);
    k->cand[2].Set(u'茎', 860);
    k->cand[3].Set(u'花', 900);
    reader.answer = [answer](ITYRCandInfBase& s) {
      s.cand[0].Set(answer, 700);
      s.cand[1].Set(u'木', 760);
    };
    reader.classes.clear();
    RecogAgainByClass(Env(), reader, k);
    EXPECT_EQ(reader.classes, std::vector<uint32_t>{kClassKanji1});
    return k->GetCode(0);
  };
  EXPECT_EQ(tied(u'茎'), u'茎');
  EXPECT_EQ(tied(u'花'), u'栞');  // rank 4 is not tied

  // A worn 日 the word step put first (本日, its mark set and the record
  // confirmed) keeps it; without the mark the narrower reading decides.
  reader.answer = [](ITYRCandInfBase& s) {
    s.cand[0].Set(u'目', 700);
    s.cand[1].Set(u'日', 760);
  };
  for (bool marked : {true, false}) {
    _TYRCandInf* day = Chain(u"本日", 850);
    day->cand[0].value = 700;  // a clear 本 is not read again
    At(day, 1)->cand[1].Set(u'目', 850);
    At(day, 1)->inf = static_cast<uint16_t>(0x8000 | (marked ? kPostMark : 0));
    RecogAgainByClass(Env(), reader, day);
    EXPECT_EQ(Text(day), marked ? u"本日" : u"本目");
  }
  // The same for a 日 the word step confirmed unchanged as part of 日程
  // (the in-word mark, which callers never see), though doubtful.
  for (bool inWord : {true, false}) {
    _TYRCandInf* day = Chain(u"日程", 850);
    day->cand[1].Set(u'目', 850);
    day->SetFix(true);
    day->SetInWord(inWord);
    At(day, 1)->cand[0].value = 700;
    At(day, 1)->SetFix(true);
    RecogAgainByClass(Env(), reader, day);
    EXPECT_EQ(Text(day), inWord ? u"日程" : u"目程");
  }
}

// A worn kanji in doubt (a rival close behind) keeps its reading when the
// narrower contour reading, only a little surer, prefers a code the mesh
// reading put far behind or not at all (者 whose bars faded, read 各); a
// code within a tenth of the first value (品 behind a worn 晶) is taken, and
// a far one when the contour reading is clearly sure.
TEST_F(ReRead, ByClassChangesKanjiOnlyToNearTiesOrWhenClearlySure) {
  ClassReader reader;
  reader.classOf = JapaneseClass;
  struct Case {
    char16_t listed;  // the mesh reading's third candidate, behind 片 at 860
    uint16_t listedValue;
    char16_t first, answer;
    uint16_t answerSecond;  // the contour reading's second value (first 2000)
    char16_t want;
  } cases[] = {
      {u'各', 1274, u'者', u'各', 2100, u'者'},
      {u'冊', 1286, u'者', u'各', 2100, u'者'},  // 各 not among the candidates
      {u'冊', 1286, u'者', u'各', 2249, u'者'},
      {u'冊', 1286, u'者', u'各', 2250, u'各'},  // 2000 + 2000 / 8
      {u'品', 870, u'晶', u'品', 2100, u'品'},
      {u'品', 897, u'晶', u'品', 2100, u'品'},  // 816 + 81
      {u'品', 898, u'晶', u'品', 2100, u'晶'},
  };
  for (const Case& c : cases) {
    _TYRCandInf* k = Chain(std::u16string(1, c.first), 816, 24, 24);
    k->cand[1].Set(u'片', 860);
    k->cand[2].Set(c.listed, c.listedValue);
    reader.answer = [&c](ITYRCandInfBase& s) {
      s.cand[0].Set(c.answer, 2000);
      s.cand[1].Set(u'考', c.answerSecond);
    };
    RecogAgainByClass(Env(), reader, k);
    EXPECT_EQ(k->GetCode(0), c.want) << static_cast<int>(c.first) << " " << c.listedValue << " " << c.answerSecond;
  }
}

// A worn character lies far from every class; how far its first candidate
// leads the second, not its distance, tells whether it is in doubt. A clear
// 者 keeps its reading though the narrower reading offers 祥; a 匹 barely
// ahead of its rival is read again.
TEST_F(ReRead, ByClassLeavesAClearLeadAlone) {
  ClassReader reader;
  reader.classOf = JapaneseClass;
  reader.Answer(u'祥', 700, u'符', 800);
  struct Case {
    char16_t first, second;
    uint16_t v0, v1;
    char16_t want;
  } cases[] = {
      {u'者', u'片', 880, 1000, u'者'},  // leads by more than a twelfth
      {u'者', u'片', 880, 954, u'者'},   // by a twelfth
      {u'匹', u'四', 960, 1030, u'祥'},  // by less
  };
  for (const Case& c : cases) {
    _TYRCandInf* r = Chain(std::u16string(1, c.first), c.v0);
    r->cand[1].Set(c.second, c.v1);
    r->SetFix(true);
    RecogAgainByClass(Env(), reader, r);
    EXPECT_EQ(r->GetCode(0), c.want) << c.v1;
  }
}

// A poorly read character gets the statistical reading's kana and kanji
// within a tenth of its first value; a near reading, a clear kana or kanji,
// a letter among letters, a digit and the marks whose size decides them
// get none.
TEST_F(ReRead, PoorReadingsAreOfferedTheClassReading) {
  ClassReader reader;
  reader.classOf = JapaneseClass;
  reader.Answer(u'さ', 2000, u'き', 2100);  // き scales to a twentieth behind
  struct Case {
    std::u16string text;  // the record read is the second
    char16_t second;
    uint16_t v0, v1;
    std::u16string want;  // its candidates afterwards
  } cases[] = {
      {u"の⊃", u'占', 1000, 1250, u"⊃さき占"},  // a sign read for a worn kana
      {u"の危", u'凡', 986, 988, u"危さ凡き"},   // a kanji in doubt: by value
      {u"の⊃", u'き', 1000, 1010, u"⊃さき"},     // a code already there stays once
      {u"のの", u'め', 900, 1100, u"のめ"},      // a clear kana
      {u"の⊃", u'占', 700, 900, u"⊃占"},         // a near reading
      {u"aUb", u'u', 1000, 1010, u"Uu"},        // a letter of a Latin word
      {u"hこ b", u'e', 1000, 1010, u"こe"},     // a kana read on a line of Latin words
      {u"の「", u'占', 1000, 1250, u"「占"},      // a bracket
      {u"月1", u'l', 1000, 1010, u"1l"},        // a digit
      {u"の。", u'占', 1000, 1250, u"。占"},      // a full stop
  };
  for (const Case& c : cases) {
    _TYRCandInf* chain = Chain(c.text, c.v0);
    _TYRCandInf* r = At(chain, 1);
    r->cand[1].Set(c.second, c.v1);
    OfferClassCandidates(Env(), reader, chain);
    std::u16string got;
    for (int i = 0; i < TYR::tagITYRCandInf::kCands && r->GetCode(i) != 0; ++i) got += r->GetCode(i);
    EXPECT_EQ(got, c.want) << c.v0;
  }
  EXPECT_EQ(reader.classes.back(), kClassHiragana | kClassKatakana | kClassKanji1);
  EXPECT_EQ(reader.pushes, reader.pops);
  // A narrow reader's values come scaled to the record's first value.
  _TYRCandInf* chain = Chain(u"の⊃", 1000);
  _TYRCandInf* r = At(chain, 1);
  r->cand[1].Set(u'占', 1250);
  OfferClassCandidates(Env(), reader, chain);
  EXPECT_EQ(r->GetValue(1), 1000);
  EXPECT_EQ(r->GetValue(2), 1050);
}

// The upright reader stand-in: gives the chain `make` builds, or throws.
struct UprightReader : IItalicReader {
  std::function<_TYRCandInf*()> make;
  bool fail = false;
  int failCode = 3;  // an engine fault; 1 the memory failure
  int failFrom = 1;  // the first call that fails
  int calls = 0;
  int lastSlant = -1;
  TYR::ITYRRect lastRect;
  _TYRCandInf* ReadUpright(const TYR::ITYRRect& rect, int slant) override {
    ++calls;
    lastSlant = slant;
    lastRect = rect;
    if (fail && calls >= failFrom) throw TYRException(failCode);
    return make ? make() : nullptr;
  }
};

class ItalicRuns : public ReRead {
 protected:
  // An unowned chain (the step may free its records).
  _TYRCandInf* Reading(const std::u16string& text, uint16_t value) {
    _TYRCandInf* c = Chain(text, value);
    owned_.pop_back();
    return c;
  }
};

TEST_F(ItalicRuns, RunsThatAreNeverReadAgain) {
  UprightReader reader;
  reader.make = [&] { return Reading(u"ab", 700); };
  bool italic = false;
  _TYRCandInf* chain = Chain(u"xyz", 950);
  EXPECT_EQ(ReadItalicRuns(italic, 14, reader, chain), chain);  // flag off: unchanged
  EXPECT_FALSE(italic);
  EXPECT_EQ(reader.calls, 0);

  italic = true;
  _TYRCandInf* sure = Chain(u"xyz", 800);
  EXPECT_EQ(ReadItalicRuns(italic, 14, reader, sure), sure);
  EXPECT_FALSE(italic);
  _TYRCandInf* worst809 = Chain(u"しっつ", 809);  // never sure, never bad enough
  italic = true;
  ReadItalicRuns(italic, 14, reader, worst809);
  EXPECT_EQ(reader.calls, 0);

  // A run narrower and lower than the smallest character is left alone.
  _TYRCandInf* small = Chain(u"xy", 950, 5, 10);
  italic = true;
  ReadItalicRuns(italic, 14, reader, small);
  EXPECT_EQ(reader.calls, 0);
}

TEST_F(ItalicRuns, ReadingsThatAreRefused) {
  UprightReader reader;
  bool italic = true;
  // Mean distance 881 is refused even against an old mean of 950.
  reader.make = [&] { return Reading(u"ab", 881); };
  _TYRCandInf* chain = Chain(u"xyz", 950);
  EXPECT_EQ(Text(ReadItalicRuns(italic, 14, reader, chain)), u"xyz");
  EXPECT_EQ(reader.calls, 1);
  // A reading of two lines is refused.
  reader.make = [&] { return Reading(u"a\nb", 700); };
  italic = true;
  EXPECT_EQ(Text(ReadItalicRuns(italic, 14, reader, chain)), u"xyz");
  // An engine fault while a run is read leaves the run as it was.
  reader.fail = true;
  italic = true;
  EXPECT_EQ(Text(ReadItalicRuns(italic, 14, reader, chain)), u"xyz");
}

TEST_F(ItalicRuns, AcceptedReadingReplacesTheRun) {
  UprightReader reader;
  reader.make = [&] {
    _TYRCandInf* c = Reading(u"ab/\n", 700);
    c->cand[1].Set(u'/', 720);
    return c;
  };
  bool italic = true;
  _TYRCandInf* chain = Chain(u"漢xyz", 950);
  chain->cand[0].value = 500;  // sure
  _TYRCandInf* result = ReadItalicRuns(italic, 14, reader, chain);
  EXPECT_EQ(result, chain);
  EXPECT_EQ(Text(result), u"漢ab/");
  EXPECT_EQ(reader.lastSlant, 21 * 35 / 100);  // raised by one pixel at the top
  EXPECT_EQ(reader.lastRect.Left(), 22);
  const _TYRCandInf* a = At(result, 1);
  EXPECT_EQ(a->Left(), 10 + 22);  // moved by the run rectangle
  EXPECT_EQ(a->Top(), 100 + 99);
  EXPECT_EQ(a->GetCode(1), 0);  // "/" left the candidates
  EXPECT_NE(a->inf & kItalicReadBit, 0);
}

// A failed allocation while a run is read ends the step with the chain as
// it stands (the run replaced before stays, under its new head) and says
// so: the correction then fails the reading instead of keeping one that
// lost its re-readings.
TEST_F(ItalicRuns, AFailedAllocationEndsTheStepAndSaysSo) {
  UprightReader reader;
  reader.make = [&] { return Reading(u"ab", 700); };
  reader.fail = true;
  reader.failCode = 1;
  reader.failFrom = 2;
  bool italic = true, outOfMemory = false;
  _TYRCandInf* chain = Chain(u"xy漢xy漢xy", 950);
  At(chain, 2)->cand[0].value = 500;  // sure: the runs end there
  At(chain, 5)->cand[0].value = 500;
  _TYRCandInf* result = ReadItalicRuns(italic, 14, reader, chain, &outOfMemory);
  Own(chain, result);
  EXPECT_TRUE(outOfMemory);
  EXPECT_EQ(reader.calls, 2);  // the third run is not read
  EXPECT_EQ(Text(result), u"ab漢xy漢xy");
  // Another engine fault is no lack of memory: the run stays, the walk goes on.
  reader.failCode = 3;
  reader.calls = 0;
  italic = true;
  outOfMemory = false;
  _TYRCandInf* other = Chain(u"xy漢xy", 950);
  At(other, 2)->cand[0].value = 500;
  result = ReadItalicRuns(italic, 14, reader, other, &outOfMemory);
  Own(other, result);
  EXPECT_FALSE(outOfMemory);
  EXPECT_EQ(Text(result), u"ab漢xy");
}

TEST_F(ItalicRuns, RunAtTheChainHeadGivesANewHead) {
  UprightReader reader;
  reader.make = [&] { return Reading(u"ab", 700); };
  bool italic = true;
  _TYRCandInf* chain = Chain(u"xyz", 950);
  _TYRCandInf* result = ReadItalicRuns(italic, 14, reader, chain);
  Own(chain, result);
  EXPECT_EQ(Text(result), u"ab");
}

}  // namespace
