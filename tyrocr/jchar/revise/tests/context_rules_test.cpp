// The character context rules, the kana width runs, the Latin case by
// height and the look-alikes of Latin words.
#include "jchar/revise/KanaWidth.h"
#include "jchar/revise/LatinWords.h"
#include "jchar/revise/ReviseByContext.h"
#include "jchar/CJapanese.h"
#include "revise_fixture.h"

namespace {

class ContextRules : public ReviseTest {
 protected:
  RefusingDic dic;
  CJapanese page;
  ReviseEnv Env(bool horizontal = true) {
    ReviseEnv env;
    env.horizontal = horizontal;
    env.dic = &dic;
    env.page = &page;
    return env;
  }
  void SetWidths(_TYRCandInf* chain, const std::string& widths) {
    int i = 0;
    for (_TYRCandInf* r = chain; r != nullptr; r = r->GetNextCand(), ++i) r->SetHankaku(widths[i] == 'h');
  }
  // Makes the records marked 't' 26 pixels high (the fixture's are 20).
  void SetTall(_TYRCandInf* chain, const std::string& tall) {
    for (size_t i = 0; i < tall.size(); ++i)
      if (tall[i] == 't') {
        _TYRCandInf* r = At(chain, static_cast<int>(i));
        r->Set(r->Left(), 94, r->Width(), 26);
      }
  }
};

TEST_F(ContextRules, KanaWidthRunsFollowTheirMajority) {
  struct Case {
    std::u16string text;
    std::string before, after;
  } cases[] = {
      {u"アイウ", "hh.", "hhh"},         // two of three half-width: all
      {u"アイウ", "h..", "..."},         // one of three: none
      {u"アイ", "h.", ".."},             // a tie clears the flag
      {u"あいアイ", "h.hh", "..hh"},     // hiragana and katakana count apart
      {u"ア イ", "h.h", "h.h"},          // a space belongs to the run, keeps its flag
      {u"ア漢イ", "h.h", "h.h"},         // a kanji ends the run: runs of one stay
      {u"ーカ", "..", ".."},
  };
  for (const Case& c : cases) {
    _TYRCandInf* chain = Chain(c.text);
    SetWidths(chain, c.before);
    ReviseKanaWidth(chain);
    EXPECT_EQ(Widths(chain), c.after) << std::string(c.before);
  }
}

TEST_F(ContextRules, LatinCaseByHeight) {
  struct Case {
    char16_t code;
    int height;
    char16_t want;
  } cases[] = {
      {u'o', 24, u'o'}, {u'O', 24, u'o'}, {u'o', 25, u'O'}, {u'Z', 25, u'Z'},
      {u'k', 40, u'k'}, {u'K', 10, u'K'}, {u'1', 40, u'1'},
  };
  for (const Case& c : cases) {
    _TYRCandInf* chain = Chain(std::u16string(u"ae") + c.code);  // a, e of height 20: average 20
    At(chain, 2)->Set(30, 100, 10, c.height);
    ReviseEngCase(chain, &dic);
    EXPECT_EQ(At(chain, 2)->GetCode(0), c.want) << char(c.code) << " " << c.height;
  }
  // Without a, e, m, n, r there is no x-height to measure by: the case
  // stays as read ("Tokyo" is not made "TOkyO").
  _TYRCandInf* noX = Chain(u"swkOo");
  ReviseEngCase(noX, &dic);
  EXPECT_EQ(Text(noX), u"swkOo");
  // A refused code and a missing dictionary core change nothing.
  RefusingDic noUpperS(u"S");
  _TYRCandInf* refused = Chain(u"s");
  ReviseEngCase(refused, &noUpperS);
  ReviseEngCase(refused, nullptr);
  EXPECT_EQ(Text(refused), u"s");
}

TEST_F(ContextRules, LatinCaseByHeightIsMeasuredLineByLine) {
  // A heading set larger above its body text (x-heights 40 and 24, the
  // capitals 50 and 30): each line's c o s u v w x z are measured against
  // its own a e m n r, so the heading's small u is no capital.
  RefusingDic dic;
  _TYRCandInf* chain = Chain(u"Annual Out\nsome are more");
  int line = 0;
  for (_TYRCandInf* r = chain; r != nullptr; r = r->GetNextCand()) {
    if (r->IsCR()) ++line;
    if (r->Width() == 0) continue;
    const bool tall = revise::IsOneOf(r->GetCode(0), u"AlOt");
    const int h = line == 0 ? (tall ? 50 : 40) : 24;
    r->Set(r->Left(), 100 * (line + 1), r->Width(), h);
  }
  ReviseEngCase(chain, &dic);
  EXPECT_EQ(Text(chain), u"Annual Out\nsome are more");
  // A line of the body's size without a e m n r (a Japanese line with one
  // Latin word) takes the body's x-height: the classifier's capital O of
  // "Tokyo" is a small o.
  _TYRCandInf* word = Chain(u"漢字漢字some漢字漢字\n漢TOkyO字");
  line = 0;
  for (_TYRCandInf* r = word; r != nullptr; r = r->GetNextCand()) {
    if (r->IsCR()) ++line;
    if (r->Width() == 0) continue;
    const bool tall = r->GetCode(0) >= 0x4E00 || revise::IsOneOf(r->GetCode(0), u"Tky");
    r->Set(r->Left(), 100 * (line + 1), r->Width(), tall ? 30 : 20);
  }
  ReviseEngCase(word, &dic);
  EXPECT_EQ(Text(word), u"漢字漢字some漢字漢字\n漢Tokyo字");
}

TEST_F(ContextRules, LatinWordUprightsByHeightThenByTheirNeighbours) {
  struct Case {
    std::u16string text;
    std::string tall;
    std::u16string want;
  } cases[] = {
      // Heights alike: the neighbours decide.
      {u"にExceIで", "", u"にExcelで"},  // after lower-case letters
      {u"はlnfoまで", "", u"はlnfoまで"},  // a word's first letter: as read
      {u"HeIp", "", u"Help"},
      {u"AI2", "", u"AI2"},  // a capital before, a digit after
      {u"abI2", "", u"abI2"},
      {u"Ab\nIc", "", u"Ab\nIc"},  // a line feed ends the word
      // The line's capitals and ascender letters tell the height.
      {u"はlnfoまで", "...t", u"はInfoまで"},  // shorter than the f: no l
      {u"Mclntosh", ".......t", u"McIntosh"},  // shorter than the h: no l
      {u"EはIog", "..t..", u"Eはlog"},         // taller than the line's E: no I
      {u"EはIog", "", u"EはIog"},
  };
  for (const Case& c : cases) {
    _TYRCandInf* chain = Chain(c.text);
    SetTall(chain, c.tall);
    ReviseLatinWords(Env(), chain);
    EXPECT_EQ(Text(chain), c.want) << Text(chain).size() << " " << c.tall;
  }
}

TEST_F(ContextRules, LatinWordLookAlikesByTheirCandidates) {
  struct Case {
    std::u16string text;
    int at;
    char16_t second;
    uint16_t value;  // the second candidate's (the first has 800)
    std::u16string want;
  } cases[] = {
      {u"Exce1で", 4, u'l', 800, u"Excelで"},  // a one that an l ties
      {u"Exce1で", 4, u'l', 900, u"Exce1で"},  // the classifier told them apart
      {u"はb1で", 2, u'l', 800, u"はb1で"},      // one letter before it is no word
      {u"Wind\u03BFws", 4, u'o', 810, u"Windows"},
      {u"a\u03BF\u03B2", 1, u'o', 810, u"a\u03BF\u03B2"},  // beside a Greek letter
  };
  for (const Case& c : cases) {
    _TYRCandInf* chain = Chain(c.text);
    At(chain, c.at)->SetNth(1, c.second, c.value);
    ReviseLatinWords(Env(), chain);
    EXPECT_EQ(Text(chain), c.want) << c.at << " " << c.value;
  }
}

TEST_F(ContextRules, GreekLettersBetweenLatinOnes) {
  struct Case {
    std::u16string text, want;
  } cases[] = {
      {u"G\u03BF\u03BFgle", u"Google"},
      {u"W\u03BF\u0393d", u"Word"},
      {u"a\u03BF\u03BF\u03BF\u03BFb", u"a\u03BF\u03BF\u03BF\u03BFb"},  // four are a Greek word
      {u"\u03BF\u03BFgle", u"\u03BF\u03BFgle"},                     // Latin on one side only
  };
  for (const Case& c : cases) {
    _TYRCandInf* chain = Chain(c.text);
    for (_TYRCandInf* r = chain; r != nullptr; r = r->GetNextCand()) {
      if (r->GetCode(0) == u'\u03BF') r->SetNth(1, u'o', 810);
      if (r->GetCode(0) == u'\u0393') r->SetNth(1, u'r', 810);
    }
    ReviseLatinWords(Env(), chain);
    EXPECT_EQ(Text(chain), c.want);
  }
}

TEST_F(ContextRules, MiddleDotOnTheBaselineIsAFullStop) {
  // The letters stand from 100 to 120; a dot 4 pixels high.
  struct Case {
    std::u16string text;
    int dotTop;
    std::u16string want;
  } cases[] = {
      {u"end\u00B7", 116, u"end."},
      {u"end\u00B7", 106, u"end\u00B7"},  // at half the x-height: a middle dot
      {u"\u4E00\u00B7", 116, u"\u4E00\u00B7"},  // after no letter or digit
  };
  for (const Case& c : cases) {
    _TYRCandInf* chain = Chain(c.text);
    _TYRCandInf* dot = At(chain, static_cast<int>(c.text.size()) - 1);
    dot->Set(dot->Left(), c.dotTop, 4, 4);
    ReviseLatinWords(Env(), chain);
    EXPECT_EQ(Text(chain), c.want) << c.dotTop;
  }
}

TEST_F(ContextRules, LatinWordsStayInVerticalTextWithoutADictionaryOrWithARefusedCode) {
  _TYRCandInf* chain = Chain(u"HeIp");
  ReviseLatinWords(Env(false), chain);
  ReviseEnv none = Env();
  none.dic = nullptr;
  ReviseLatinWords(none, chain);
  RefusingDic noSmallL(u"l");
  ReviseEnv refusing = Env();
  refusing.dic = &noSmallL;
  ReviseLatinWords(refusing, chain);
  EXPECT_EQ(Text(chain), u"HeIp");
}

TEST_F(ContextRules, NumberRuns) {
  struct Case {
    std::u16string text, want;
    std::string widths;
  } cases[] = {
      {u"十12345", u"+12345", "hhhhhh"},
      {u"1O5", u"105", "hhh"},        // score 5 and a look-alike
      {u"12,3", u"12,3", "...."},     // a comma rejects the run
      {u"1.5.", u"1.5.", "...."},     // a second full stop rejects the run
      {u"土12", u"±12", "hhh"},
      {u"123", u"123", "..."},         // nothing to change below score 7
  };
  for (const Case& c : cases) {
    _TYRCandInf* chain = Chain(c.text);
    ReviseByContext(Env(), chain);
    EXPECT_EQ(Text(chain), c.want);
    EXPECT_EQ(Widths(chain), c.widths) << std::string(c.widths);
  }
  // The changed code is put first with its value lowered by 50.
  _TYRCandInf* chain = Chain(u"1O5", 900);
  ReviseNumberRun(chain);
  EXPECT_EQ(At(chain, 1)->GetValue(0), 850);
  EXPECT_EQ(At(chain, 1)->GetCode(1), u'O');
}

TEST_F(ContextRules, BracketRepair) {
  // (abc]: the opener's value0 not above the closer's: the opener follows.
  _TYRCandInf* a = Chain(u"(abc]");
  ReviseByContext(Env(), a);
  EXPECT_EQ(Text(a), u"[abc]");
  // The opener read worse: the closer follows it.
  _TYRCandInf* b = Chain(u"(abc]");
  b->cand[0].value = 900;
  ReviseByContext(Env(), b);
  EXPECT_EQ(Text(b), u"(abc)");
  // A closer 42 tested records after its opener is not paired.
  _TYRCandInf* far = Chain(u"(" + std::u16string(41, u'あ') + u"]");
  ReviseByContext(Env(), far);
  EXPECT_EQ(Text(far).front(), u'(');
  EXPECT_EQ(Text(far).back(), u']');
}

TEST_F(ContextRules, CommaStyleOfTheWholeResult) {
  const std::u16string nineAndOne = u"あ、い、う、え、お、か、き、く、け、こ,さ";
  _TYRCandInf* h = Chain(nineAndOne);
  ReviseByContext(Env(), h);
  EXPECT_EQ(Text(h), u"あ、い、う、え、お、か、き、く、け、こ、さ");

  _TYRCandInf* many = Chain(u"あ,い,う、え");
  ReviseByContext(Env(), many);
  EXPECT_EQ(Text(many), u"あ,い,う,え");

  _TYRCandInf* v = Chain(u"あ,い,う、え");
  ReviseByContext(Env(false), v);
  EXPECT_EQ(Text(v), u"あ、い、う、え");
}

TEST_F(ContextRules, LookAlikesByTheirNeighbours) {
  struct Case {
    std::u16string text, want;
  } cases[] = {
      {u"あ―い", u"あーい"},
      {u"あ―A", u"あ―A"},
      {u"1―2", u"1-2"},
      {u"BOX", u"BOX"},
      {u"ン ゲ", u"ン グ"},
      {u"ア卜", u"アト"},
      {u"レ¯卜を", u"レートを"},  // the mark after katakana, then ト after the mark
      {u"デ¯タ", u"データ"},
      {u"x¯y", u"x¯y"},
      {u"ア¯1", u"ア¯1"},
      {u"A日B", u"ABB"},
      {u"3目", u"3日"},
      {u"4月一目に", u"4月一日に"},
      {u"十二月二十目", u"十二月二十日"},
      {u"一目で分かる", u"一目で分かる"},
      {u"8765 ぺ", u"8765 へ"},  // a lone ぺ is the particle へ
      {u"東京ぺ行く", u"東京へ行く"},
      {u"ぺこぺこ", u"ぺこぺこ"},
      {u"ペン", u"ペン"},
      {u"井1", u"#1"},
      {u"あ|すい", u"あけい"},
      {u"ア|ヽア", u"アトア"},
      {u"jこ", u"に"},
  };
  for (const Case& c : cases) {
    _TYRCandInf* chain = Chain(c.text);
    ReviseByContext(Env(), chain);
    EXPECT_EQ(Text(chain), c.want);
  }
  // An O between digits with aligned tops is a zero (the run then settles
  // the digits too).
  _TYRCandInf* zero = Chain(u"1O5");
  ReviseByContext(Env(), zero);
  EXPECT_EQ(Text(zero), u"105");
}

TEST_F(ContextRules, SignAfterAnAmountByTheCharactersList) {
  // The character after the digits read 先 at 980 with `second` next in its
  // list at `distance`.
  struct Case {
    const char* what;
    std::u16string text;
    char16_t second;
    uint16_t distance;
    std::u16string want;
  } cases[] = {
      {"per cent read better", u"72先だ", u'%', 940, u"72%だ"},
      {"per cent read as well", u"72先だ", u'%', 980, u"72%だ"},
      {"full-width degrees", u"30先", u'℃', 900, u"30℃"},
      {"per cent read worse stays", u"72先だ", u'%', 990, u"72先だ"},
      {"no sign in the list stays", u"72先だ", u'兄', 900, u"72先だ"},
      {"not after a digit stays", u"率先だ", u'%', 900, u"率先だ"},
      {"after a letter stays", u"A先だ", u'%', 900, u"A先だ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    _TYRCandInf* chain = Chain(c.text);
    _TYRCandInf* sign = At(chain, static_cast<int>(c.text.find(u'先')));
    sign->cand[0].value = 980;
    sign->cand[1].code = c.second;
    sign->cand[1].value = c.distance;
    ReviseByContext(Env(), chain);
    EXPECT_EQ(Text(chain), c.want);
  }
}

TEST_F(ContextRules, LongVowelMarkInAVerticalLine) {
  struct Case {
    std::u16string text;
    bool horizontal;
    int w, h;  // of the mark
    std::u16string want;
  } cases[] = {
      {u"デ}タ", false, 4, 20, u"データ"},
      {u"ピュ→タ", false, 4, 20, u"ピュータ"},
      {u"ツア←で", false, 4, 20, u"ツアーで"},
      {u"デ}タ", true, 4, 20, u"デ}タ"},   // horizontal: a brace
      {u"デ}タ", false, 20, 4, u"データ"},  // set flat
      {u"デ}タ", false, 12, 20, u"デ}タ"},  // no long stroke
      {u"で}タ", false, 4, 20, u"で}タ"},   // after hiragana
      {u"デ→1", false, 4, 20, u"デ→1"},
  };
  for (const Case& c : cases) {
    _TYRCandInf* chain = Chain(c.text);
    const int at = static_cast<int>(c.text.find_first_of(u"}→←"));
    _TYRCandInf* mark = At(chain, at);
    mark->Set(mark->Left(), 100, c.w, c.h);
    ReviseByContext(Env(c.horizontal), chain);
    EXPECT_EQ(Text(chain), c.want);
  }
}

TEST_F(ContextRules, WornDayReadAsALetter) {
  struct Case {
    std::u16string text;
    int at;          // the letter, with 日 as its second candidate
    uint16_t value;  // of 日 (the letter's is 800)
    std::u16string want;
  } cases[] = {
      {u"。H本の", 1, 860, u"。日本の"},
      {u"明Eは", 1, 840, u"明日は"},
      {u"本Ⅱの", 1, 840, u"本日の"},
      {u"明Hは", 1, 900, u"明Hは"},    // 日 too far behind
      {u"新Eメール", 1, 820, u"新Eメール"},  // a letter before katakana
      {u"AH本", 1, 820, u"AH本"},      // after a Latin letter
      {u"はⅡ型", 1, 820, u"はⅡ型"},    // the numeral before a kanji
      {u"。Ⅱは", 1, 820, u"。Ⅱは"},    // nor after punctuation
  };
  for (const Case& c : cases) {
    _TYRCandInf* chain = Chain(c.text);
    At(chain, c.at)->cand[1].Set(u'日', c.value);
    ReviseByContext(Env(), chain);
    EXPECT_EQ(Text(chain), c.want);
  }
  // Without 日 among the candidates the letter stays.
  _TYRCandInf* none = Chain(u"明Hは");
  ReviseByContext(Env(), none);
  EXPECT_EQ(Text(none), u"明Hは");
}

TEST_F(ContextRules, SmallKanaBySizeAndContext) {
  // A small box of よ after き is the small ょ; a full-size one stays.
  _TYRCandInf* small = Chain(u"きよう");
  At(small, 1)->Set(22, 110, 8, 8);
  ReviseByContext(Env(), small);
  EXPECT_EQ(Text(small), u"きょう");
  _TYRCandInf* large = Chain(u"きよう");
  ReviseByContext(Env(), large);
  EXPECT_EQ(Text(large), u"きよう");
  // A small kana where none may stand becomes the large form.
  _TYRCandInf* invalid = Chain(u"あょ");
  ReviseByContext(Env(), invalid);
  EXPECT_EQ(Text(invalid), u"あよ");
}

TEST_F(ContextRules, VoicedMarkJoinsTheKanaBeforeIt) {
  _TYRCandInf* chain = Chain(u"か゛");
  At(chain, 1)->Set(21, 100, 4, 4);  // just right of か, at its top
  ReviseByContext(Env(), chain);
  EXPECT_EQ(Text(chain), u"が");
  EXPECT_EQ(chain->Right(), 25);
}

TEST_F(ContextRules, LineStartingFarRightEndsAParagraph) {
  // Five counted line starts at 10, 10, 10, 10 and 200: the period-like
  // record before the far one becomes the full stop (of the 。 style).
  auto layout = [&](int farStart) {
    _TYRCandInf* chain = Chain(u"あい。\nうえ\nおか\nきく\nけこ.\nさし");
    int line = 0, pos = 0;
    for (_TYRCandInf* r = chain; r != nullptr; r = r->GetNextCand()) {
      if (r->IsCR()) {
        ++line;
        pos = 0;
        continue;
      }
      r->Set((line == 5 ? farStart : 10) + 12 * pos++, 100 + 30 * line, 10, 20);
    }
    ReviseByContext(Env(), chain);
    return Text(chain);
  };
  EXPECT_EQ(layout(200), u"あい。\nうえ\nおか\nきく\nけこ。\nさし");
  EXPECT_EQ(layout(10), u"あい。\nうえ\nおか\nきく\nけこ.\nさし");
}

TEST_F(ContextRules, EmptyAndBlankChainsStay) {
  ReviseByContext(Env(), nullptr);
  _TYRCandInf* blank = Chain(u"\n \n");
  ReviseByContext(Env(), blank);
  EXPECT_EQ(Text(blank), u"\n \n");
}

TEST_F(ContextRules, RefusedCodeIsNotWritten) {
  RefusingDic noDash(u"ー");
  ReviseEnv env = Env();
  env.dic = &noDash;
  _TYRCandInf* chain = Chain(u"あ―い");
  ReviseByContext(env, chain);
  EXPECT_EQ(Text(chain), u"あ―い");
}

}  // namespace
