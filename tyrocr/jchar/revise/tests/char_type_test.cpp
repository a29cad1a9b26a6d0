// The character-type context correction.
#include "jchar/revise/TYRPrePost.h"
#include "revise_fixture.h"

namespace {

class CharType : public ReviseTest {
 protected:
  RefusingDic dic;
  void Revise(_TYRCandInf* chain, bool horizontal = true, ITYRDicCore* targets = nullptr) {
    ReviseEnv env;
    env.horizontal = horizontal;
    env.dic = targets != nullptr ? targets : &dic;
    ReviseByCharType(env, false, nullptr, chain, true);
  }
};

TEST_F(CharType, TypeTableHoldsEveryCodeOnce) {
  EXPECT_EQ(TYRPrePost::TypeOf(u'∨'), 0);
  EXPECT_EQ(TYRPrePost::TypeOf(u'干'), 70);
  EXPECT_EQ(TYRPrePost::TypeOf(u'ガ'), 69);
  EXPECT_EQ(TYRPrePost::TypeOf(u'あ'), -1);
}

TEST_F(CharType, PutFirstKeepsOrDropsCandidates) {
  // V a lower candidate: it moves up with its own value.
  _TYRCandInf* a = Chain(u"∨");
  a->cand[1].Set(u'x', 810);
  a->cand[2].Set(u'V', 820);
  TYRPrePost::PutFirst(u'V', a);
  EXPECT_EQ(Text(a), u"V");
  EXPECT_EQ(a->GetValue(0), 820);
  EXPECT_EQ(a->GetCode(1), u'∨');
  EXPECT_EQ(a->GetCode(2), u'x');
  EXPECT_TRUE(a->IsFix());
  // Not a candidate: rank 1 with the old first value, the tenth dropped.
  _TYRCandInf* b = Chain(u"∨");
  for (int i = 1; i < 10; ++i) b->cand[i].Set(static_cast<char16_t>(u'a' + i), static_cast<uint16_t>(800 + i));
  TYRPrePost::PutFirst(u'V', b);
  EXPECT_EQ(b->GetCode(0), u'V');
  EXPECT_EQ(b->GetValue(0), 800);
  EXPECT_EQ(b->GetCode(1), u'∨');
  EXPECT_EQ(b->GetCode(9), u'a' + 8);
}

TEST_F(CharType, ContextRulesOfTheExamples) {
  struct Case {
    std::u16string text, want;
    bool horizontal;
    int fixedAt;  // record that must end fixed (-1: none checked)
  } cases[] = {
      {u"a∨b", u"aVb", true, 1},
      {u"∨", u"V", true, 0},             // both missing neighbours count as letters
      {u"あ∨b", u"あ∨b", true, 1},       // fixed, unchanged
      {u"1´", u"1′", true, 1},
      {u"あ´", u"あ´", true, -1},
      {u"アニイ", u"アニイ", true, 1},
      {u"漢ニ長", u"漢ニ長", true, 1},
      {u"漢ニ字", u"漢二字", true, 1},
      {u"ア八イ", u"アハイ", true, 1},
      {u"3<4>", u"3<4>", true, 1},
  };
  for (const Case& c : cases) {
    _TYRCandInf* chain = Chain(c.text);
    Revise(chain, c.horizontal);
    EXPECT_EQ(Text(chain), c.want);
    if (c.fixedAt >= 0) {
      EXPECT_TRUE(At(chain, c.fixedAt)->IsFix()) << c.fixedAt;
    }
  }
  // ′ may not be recognised: ´ stays, unfixed.
  RefusingDic noPrime(u"′");
  _TYRCandInf* chain = Chain(u"1´");
  Revise(chain, true, &noPrime);
  EXPECT_EQ(Text(chain), u"1´");
  EXPECT_FALSE(At(chain, 1)->IsFix());
  // 八 between katakana with パ at rank 4 gets パ first.
  _TYRCandInf* ha = Chain(u"ア八イ");
  At(ha, 1)->cand[1].Set(u'人', 810);
  At(ha, 1)->cand[2].Set(u'入', 820);
  At(ha, 1)->cand[3].Set(u'パ', 830);
  Revise(ha);
  EXPECT_EQ(Text(ha), u"アパイ");
}

TEST_F(CharType, VoicedMarksJoinInHorizontalWriting) {
  struct Case {
    std::u16string text, want;
  } cases[] = {
      {u"か゛", u"が"}, {u"ホ゛", u"ボ"}, {u"は°", u"ぱ"}, {u"あ゛", u"あ゛"}, {u"アカ”", u"アガ"}, {u"カ”", u"が"},  // a lone ガ reads as が (no katakana beside it)

  };
  for (const Case& c : cases) {
    _TYRCandInf* chain = Chain(c.text);
    Revise(chain);
    EXPECT_EQ(Text(chain), c.want);
  }
  // Vertical writing joins nothing.
  _TYRCandInf* v = Chain(u"か゛");
  Revise(v, false);
  EXPECT_EQ(Text(v), u"か゛");
}

TEST_F(CharType, KatakanaAlternativesFromTheSecondRecord) {
  _TYRCandInf* chain = Chain(u"カカ", 500);
  TYRPrePost pass(true, &dic);
  pass.PrePass(chain);
  EXPECT_EQ(chain->GetCode(1), 0);  // the first record gets none
  const _TYRCandInf* second = At(chain, 1);
  EXPECT_EQ(second->GetCode(1), u'ガ');
  EXPECT_EQ(second->GetValue(1), 510);
}

TEST_F(CharType, ClosingBracketAfterAnOpenOne) {
  _TYRCandInf* chain = Chain(u"「あいJ");
  At(chain, 3)->SetHankaku(true);
  Revise(chain);
  EXPECT_EQ(Text(chain), u"「あい」");
  EXPECT_TRUE(At(chain, 3)->IsFix());
  EXPECT_FALSE(At(chain, 3)->IsHankaku());
  // A J right after a Latin letter, one whose 「 was closed, and one on the
  // next line stay J.
  for (const std::u16string& text : {std::u16string(u"「aJ"), std::u16string(u"「あ」いJ"), std::u16string(u"「あ\nJ")}) {
    _TYRCandInf* stay = Chain(text);
    Revise(stay);
    EXPECT_EQ(Text(stay).back(), u'J');
  }
}

TEST_F(CharType, OpeningBracketBeforeAClosingOne) {
  _TYRCandInf* chain = Chain(u"rあい」");
  Revise(chain);
  EXPECT_EQ(Text(chain), u"「あい」");
  _TYRCandInf* feed = Chain(u"rあ\nい」");
  Revise(feed);
  EXPECT_EQ(Text(feed).front(), u'r');
  _TYRCandInf* latin = Chain(u"arい」");
  Revise(latin);
  EXPECT_EQ(Text(latin), u"arい」");
}

TEST_F(CharType, FixedDashBetweenKatakanaGetsTheLongBar) {
  _TYRCandInf* fixed = Chain(u"ア-イ");
  At(fixed, 1)->SetFix(true);
  At(fixed, 1)->cand[1].Set(u'一', 820);
  Revise(fixed);
  const _TYRCandInf* dash = At(fixed, 1);
  EXPECT_EQ(dash->GetCode(0), u'-');
  EXPECT_FALSE(dash->IsFix());
  EXPECT_EQ(dash->GetCode(1), u'ー');
  EXPECT_EQ(dash->GetValue(1), 801);
  EXPECT_EQ(dash->GetCode(2), u'一');
  // Unfixed, horizontal: not touched at all.
  _TYRCandInf* loose = Chain(u"ア-イ");
  Revise(loose);
  EXPECT_EQ(At(loose, 1)->GetCode(1), 0);
  EXPECT_FALSE(At(loose, 1)->IsFix());
}

TEST_F(CharType, EnglishModeAndThePostProcessor) {
  struct Post : IRevisePost {
    void SetStrictCand(bool on) override { strict.push_back(on); }
    int Do(_TYRCandInf*) override { return ++calls; }
    std::vector<bool> strict;
    int calls = 0;
  } post;
  ReviseEnv env;
  env.dic = &dic;
  _TYRCandInf* chain = Chain(u"a∨b");
  ReviseByCharType(env, true, &post, chain, true);
  EXPECT_EQ(Text(chain), u"a∨b");
  EXPECT_EQ(post.calls, 0);
  ReviseByCharType(env, false, &post, chain, true);
  EXPECT_EQ(post.calls, 1);
  EXPECT_EQ(post.strict, (std::vector<bool>{true, false}));
}

}  // namespace
