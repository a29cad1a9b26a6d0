// Code page objects, their box workers and the Japanese kana rules.
#include <gtest/gtest.h>

#include "jchar/CJapanese.h"
#include "velko/cand/TYRCandInf.h"
#include "velko/core/IMem.h"
#include "velko/testing/EngineTest.h"

namespace {

// Checks how code page numbers map to classes, how box workers pick their rules, and how the
// static kana rules answer. Objects come from CodePageBase::Create or straight from a constructor,
// and GetWorker then supplies a worker that must be given a box through SetRecogParam before it is
// asked anything. The kana rules are static functions of CJapanese, so they need neither an object
// nor a worker. The tests share no data, and most are tables of inputs with the expected answers,
// so a new rule is usually covered by adding a row.
class CodePageTest : public EngineThreadTest {};

TEST_F(CodePageTest, CreateByCodePage) {
  EXPECT_EQ(CodePageBase::Create(mem, 1200), nullptr);
  EXPECT_EQ(CodePageBase::Create(mem, 0), nullptr);
  const struct {
    unsigned codePage;
    bool japanese, hand;
  } cases[] = {{932, true, false}, {936, false, false}, {949, false, false}, {950, false, false}, {66468, true, true}};
  // The classes overlap: 66468 must be both CJapanese and CJapaneseHand, while 932 is CJapanese
  // alone. The other three numbers, 936 and 949 included, all yield CTraditional.
  for (const auto& c : cases) {
    const CodePageBase* cp = CodePageBase::Create(mem, c.codePage);
    ASSERT_NE(cp, nullptr);
    EXPECT_EQ(dynamic_cast<const CJapanese*>(cp) != nullptr, c.japanese) << c.codePage;
    EXPECT_EQ(dynamic_cast<const CJapaneseHand*>(cp) != nullptr, c.hand) << c.codePage;
    EXPECT_EQ(dynamic_cast<const CTraditional*>(cp) != nullptr, !c.japanese) << c.codePage;
    // Japanese folds, the others do not.
    EXPECT_EQ(cp->toLSBC(u'、'), c.japanese ? u'.' : u'、');
    // The caller owns what Create returns and deletes it through the base pointer.
    delete cp;
  }
}

// Folding also touches plain ASCII, since a semicolon becomes a colon. Characters without a Latin
// look-alike, such as a kanji, come back unchanged.
TEST_F(CodePageTest, LatinLookAlikes) {
  CJapanese jp;
  const struct {
    char16_t from, to;
  } cases[] = {{u'」', u')'}, {u'A', u'A'}, {u'『', u'('}, {u'ー', u'-'}, {u'゛', u'"'}, {u'×', u'x'},
               {u'※', u'*'}, {u'〇', u'o'}, {u'《', u'<'}, {u'》', u'>'}, {u';', u':'}, {u'’', u'\''},
               {u'7', u'7'}, {u'q', u'q'}, {u'漢', u'漢'}};
  for (const auto& c : cases) EXPECT_EQ(jp.toLSBC(c.from), c.to) << static_cast<int>(c.from);
}

TEST_F(CodePageTest, WorkersChooseTheShapeTestByAspect) {
  CJapanese jp;
  CodePageBase::TYRWorker* w = jp.GetWorker(mem);
  // The ratio of the sides decides. A width of 30 to 10 is exactly 3 and still normal, 31 to 10 is
  // already wide. Tall boxes step through IsN30Char at 2.0, IsN45Char at 4.1 and IsTatenagaChar at
  // 6.0. A height of 0 falls back to the normal test.
  const struct {
    int32_t width, height;
    CodePageBase::TYRWorker::ShapeTest test;
  } cases[] = {{30, 10, &CJapanese::IsNormalChar}, {31, 10, &CJapanese::IsYokonagaChar},
               {10, 41, &CJapanese::IsN45Char},    {10, 0, &CJapanese::IsNormalChar},
               {10, 60, &CJapanese::IsTatenagaChar}, {10, 20, &CJapanese::IsN30Char}};
  for (const auto& c : cases) {
    int32_t params[4] = {c.width, c.height, 9, 0};
    w->SetRecogParam(params);
    EXPECT_EQ(w->GetShapeTest(), c.test) << c.width << "x" << c.height;
  }
  // The answer depends on both the box size and the character, with the steps at different sizes:
  // the Japanese full stop moves from 10 to 13 between 4 and 5, where the Latin one jumps straight
  // to 100. For "A" the direction is reversed, 100 at size 2 and 10 at size 3.
  const struct {
    int32_t size;
    char16_t code;
    int detail;
  } details[] = {{4, u'。', 10}, {5, u'。', 13}, {7, u'。', 100}, {4, u'.', 10}, {5, u'.', 100},
                 {9, 0x00A8, 10}, {2, u'A', 100}, {3, u'A', 10}};
  for (const auto& d : details) {
    int32_t params[4] = {d.size, d.size, 9, 0};
    // One worker serves all rows, so each call has to replace the box of the row before.
    w->SetRecogParam(params);
    EXPECT_EQ(w->IndivDetail(d.code), d.detail) << d.size << " " << static_cast<int>(d.code);
  }
  delete w;
  CTraditional tr;
  w = tr.GetWorker(mem);
  // A box 100 times as wide as it is high must not make the CTraditional worker reject "1".
  int32_t params[4] = {100, 1, 9, 0};
  w->SetRecogParam(params);
  EXPECT_TRUE(w->TestShape(u'1'));
  EXPECT_EQ(w->IndivDetail(u'。'), 10);
  delete w;
}

TEST_F(CodePageTest, ShapeTests) {
  // "J" fails the test for the tallest boxes but passes those for the less extreme ratios, so the
  // accepted sets differ by ratio.
  EXPECT_TRUE(CJapanese::IsTatenagaChar(u'|'));
  EXPECT_FALSE(CJapanese::IsTatenagaChar(u'J'));
  EXPECT_TRUE(CJapanese::IsN45Char(u'J'));
  EXPECT_TRUE(CJapanese::IsTateGrayChar(u't'));
  EXPECT_TRUE(CJapanese::IsYokonagaChar(u'一'));
  EXPECT_FALSE(CJapanese::IsN30Char(u'ー'));
  EXPECT_TRUE(CJapanese::IsN30Char(u'J'));
  EXPECT_FALSE(CJapanese::IsNormalChar(u'f'));
  EXPECT_TRUE(CJapanese::IsNormalChar(u'あ'));
}

TEST_F(CodePageTest, KanaRules) {
  // The small kana must be in the same script as the one before it, so katakana キ with hiragana ゃ
  // fails. The small っ is no youon, whatever precedes it here. A repeated ゃ passes, but ゃ followed
  // by ゅ does not.
  const struct {
    char16_t previous, current;
    bool youon;
  } youon[] = {{u'き', u'ゃ', true},  {u'い', u'ゃ', false}, {u'キ', u'ゃ', false}, {u'フ', u'ォ', true},
               {u'ゃ', u'ゃ', true},  {u'ゃ', u'ゅ', false}, {u'て', u'ぃ', true},  {u'と', u'ぅ', true},
               {u'ク', u'ヮ', true},  {u'し', u'ぇ', true},  {u'み', u'ゅ', true},  {u'か', u'ゃ', false},
               {u'き', u'っ', false}, {u'ヴ', u'ュ', true},  {u'ウ', u'ァ', false}, {u'ゐ', u'ゃ', false}};
  for (const auto& c : youon)
    EXPECT_EQ(CJapanese::IsValidYouon(c.previous, c.current, 0), c.youon)
        << static_cast<int>(c.previous) << " " << static_cast<int>(c.current);
  // Sokuon may follow a kanji, but not ン, and not a kana of the other script. A full-size つ does
  // not count as one.
  EXPECT_FALSE(CJapanese::IsValidSokuon(u'ン', u'ッ', 0));
  EXPECT_TRUE(CJapanese::IsValidSokuon(u'漢', u'っ', 0));
  EXPECT_TRUE(CJapanese::IsValidSokuon(u'カ', u'ッ', 0));
  EXPECT_FALSE(CJapanese::IsValidSokuon(u'か', u'ッ', 0));
  EXPECT_FALSE(CJapanese::IsValidSokuon(u'か', u'つ', 0));

  const struct {
    char16_t code, base;
  } bases[] = {{u'ぱ', u'は'}, {u'ぁ', u'あ'}, {u'っ', u'つ'}, {u'ヶ', u'ケ'}, {u'か', u'か'},
               {u'ゔ', u'う'}, {u'ヴ', u'ウ'}, {u'ゖ', u'け'}, {u'ガ', u'カ'}, {u'A', u'A'}};
  for (const auto& b : bases) EXPECT_EQ(CJapanese::BaseChar(b.code), b.base) << static_cast<int>(b.code);
  // The result is the distance from the plain kana to its marked form, with 0 for none: か U+304B
  // plus 1 is が, and ウ U+30A6 plus 78 is ヴ U+30F4. The semi-voiced form lies 2 further on.
  EXPECT_EQ(CJapanese::Dakutenable(u'か'), 1u);
  EXPECT_EQ(CJapanese::Dakutenable(u'ウ'), 78u);
  EXPECT_EQ(CJapanese::Dakutenable(u'な'), 0u);
  EXPECT_EQ(CJapanese::Handakutenable(u'は'), 2u);
  EXPECT_EQ(CJapanese::Handakutenable(u'ホ'), 2u);
  EXPECT_EQ(CJapanese::Handakutenable(u'か'), 0u);
  EXPECT_EQ(CJapanese::Handakutenable(u'A'), 0u);

  EXPECT_EQ(CJapanese::GetSiin(u'が'), 'G');
  EXPECT_EQ(CJapanese::GetSiin(u'ガ'), 'G');
  EXPECT_EQ(CJapanese::GetSiin(u'ゐ'), 'W');
  EXPECT_EQ(CJapanese::GetBoin(u'ゐ'), 'i');
  EXPECT_EQ(CJapanese::GetBoin(u'ン'), 'n');
  // Outside the kana the two functions differ: GetSiin gives 0 and GetBoin a space. The iteration
  // mark ゝ gives a space from GetSiin, so 0 and a space are distinct answers.
  EXPECT_EQ(CJapanese::GetSiin(u'A'), 0);
  EXPECT_EQ(CJapanese::GetBoin(u'A'), ' ');
  EXPECT_EQ(CJapanese::GetSiin(u'ゝ'), ' ');
  // The table entry holds a lowercase letter where GetSiin gives "G" for the same kana, so the two
  // cannot be compared directly.
  EXPECT_EQ(CJapanese::Entry(u'ガ')->siin, 'g');
  EXPECT_TRUE(CJapanese::IsSokuon(u'ッ'));
  EXPECT_TRUE(CJapanese::IsKogaki(u'ッ'));
  EXPECT_FALSE(CJapanese::IsYouon(u'ッ'));
  EXPECT_TRUE(CJapanese::IsYouon(u'ゎ'));
  EXPECT_FALSE(CJapanese::IsKogaki(u'ヵ'));
  EXPECT_TRUE(CJapanese::IsDakuon(u'ヴ'));
  EXPECT_FALSE(CJapanese::IsDakuon2(u'ヴ'));
  EXPECT_TRUE(CJapanese::IsHanDakuon(u'ぽ'));
  // These positions are fixed: an entry inserted ahead of the -1 shifts it and fails here.
  EXPECT_EQ(CJapanese::suji_tbl[14], -1);
  EXPECT_EQ(CJapanese::alp_tbl[101], -1);
  EXPECT_EQ(CJapanese::alp_tbl[100], 203);
}

TEST_F(CodePageTest, LatinRevision) {
  _TYRCandInf r;
  const struct {
    char16_t code;
    uint16_t value;
    bool revise;
  } cases[] = {{u'O', 0, true}, {u'ョ', 0, true}, {u'、', 999, false}, {u'漢', 849, false}, {u'漢', 850, true}};
  // Just the first candidate is filled in. For 漢 the value decides, with 850 the lowest that asks
  // for revision, while "O" and ョ do so even at 0.
  for (const auto& c : cases) {
    r.cand[0].Set(c.code, c.value);
    EXPECT_EQ(CJapanese::IsReviseEng(&r), c.revise) << static_cast<int>(c.code);
  }
}

}  // namespace
