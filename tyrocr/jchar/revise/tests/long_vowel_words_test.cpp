// The long-vowel mark against the kanji one after katakana, by the words
// they make, over a small word list.
#include <set>

#include "jchar/revise/LongVowelWords.h"
#include "revise_fixture.h"

namespace {

struct Words : IWordLexicon {
  std::set<std::u16string> words{u"一覧", u"一社", u"サーバー", u"ユーザー", u"ケーキ", u"一夕", u"コンピュータ", u"一同"};
  bool IsWord(const char16_t* chars, int count) override { return words.count(std::u16string(chars, count)) != 0; }
};

class LongVowelWords : public ReviseTest {
 protected:
  // A line of 40-pixel characters, its X read as `reading`; X's record.
  _TYRCandInf* Line(const std::u16string& line, char16_t reading, _TYRCandInf*& chain) {
    std::u16string text = line;
    const size_t at = text.find(u'X');
    text[at] = reading;
    chain = Chain(text, 800, 40, 40);
    return At(chain, static_cast<int>(at));
  }
};

TEST_F(LongVowelWords, TheWordsTheyMakeTellTheMarkFromTheKanjiOne) {
  // X is the flat dash, read as `reading`.
  struct Case {
    const char* what;
    std::u16string line;
    char16_t reading, expected;
  } cases[] = {
      {"the mark ends a katakana word", u"サーバXの", u'一', u'ー'},
      {"the mark before a kanji of its word", u"ユーザX名と", u'一', u'ー'},
      {"the kanji one begins a word", u"データX覧の", u'ー', u'一'},
      {"the kanji one begins a word after the mark", u"メーカーX社だ", u'ー', u'一'},
      {"the kanji one counts", u"ページX枚目", u'ー', u'一'},
      {"the kanji one before another kanji", u"カタログX冊を", u'ー', u'一'},
      {"between katakana", u"ケXキ", u'一', u'ー'},
      {"a katakana word runs on through the mark, its next katakana read as the kanji of its shape",
       u"コンピュX夕の", u'一', u'ー'},
      {"the mark before the kanji one that begins a word", u"メンバX一同で", u'一', u'ー'},
      {"the mark before the kanji one of no listed word", u"チームX一丸で", u'一', u'ー'},
      {"the mark before the kanji one, both read as the mark", u"グループXー同", u'一', u'ー'},
      {"at the end of the line", u"スーパX", u'一', u'ー'},
      {"a katakana word across a line's end", u"サーバ\nXの", u'一', u'ー'},
      {"after hiragana nothing changes", u"すごXい", u'ー', u'ー'},
      {"after a kanji nothing changes", u"統X的", u'一', u'一'},
  };
  Words words;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    _TYRCandInf* chain = nullptr;
    _TYRCandInf* x = Line(c.line, c.reading, chain);
    x->Set(x->Left(), 118, 36, 4);  // flat
    ReviseLongVowelByWords(ReviseEnv{}, words, chain);
    EXPECT_EQ(x->GetCode(0), c.expected);
  }
  // Down a vertical column only a flat stroke is the one or the mark set
  // upright; a stroke down the column is the mark's vertical form.
  for (const bool flat : {true, false}) {
    _TYRCandInf* chain = Chain(u"データー覧", 800, 40, 40);
    _TYRCandInf* x = At(chain, 3);
    x->Set(2, 118, flat ? 36 : 4, flat ? 4 : 36);
    ReviseEnv vertical;
    vertical.horizontal = false;
    ReviseLongVowelByWords(vertical, words, chain);
    EXPECT_EQ(x->GetCode(0), flat ? u'一' : u'ー');
  }
}

TEST_F(LongVowelWords, AnUprightMarkAndTheKanjiOneUnderItCutAsOneAreSplit) {
  // Down a column of 40-pixel characters; X is read as `reading` in a box
  // of w x h.
  struct Case {
    const char* what;
    std::u16string line;
    char16_t reading;
    int w, h;
    bool horizontal;
    std::u16string expected;
  } cases[] = {
      {"the two strokes read as the katakana", u"メーカX社だ", u'ニ', 36, 70, false, u"メーカー一社だ"},
      {"the two strokes read as the kanji", u"メンバX同で", u'二', 36, 66, false, u"メンバー一同で"},
      {"the two strokes and a Mincho face's stroke ends read as エ", u"メーカX社", u'エ', 36, 70, false,
       u"メーカー一社"},
      {"a printed ニ, lower than wide", u"テXスの", u'ニ', 30, 24, false, u"テニスの"},
      {"a printed エ, no higher than the katakana before it", u"ウXア", u'エ', 36, 34, false, u"ウエア"},
      {"no higher than the katakana before it", u"ミXの", u'ニ', 30, 40, false, u"ミニの"},
      {"after a kanji", u"第X回", u'二', 36, 70, false, u"第二回"},
      {"along a line", u"メーカX社", u'ニ', 36, 70, true, u"メーカニ社"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    _TYRCandInf* chain = nullptr;
    _TYRCandInf* x = Line(c.line, c.reading, chain);
    const int at = static_cast<int>(c.line.find(u'X'));
    x->Set(x->Left(), 100, c.w, c.h);
    const int top = x->Top(), height = x->Height();
    ReviseEnv env;
    env.horizontal = c.horizontal;
    _TYRCandInf* made = chain;
    chain = SplitMarkAndOne(env, chain);
    Own(made, chain);
    EXPECT_EQ(Text(chain), c.expected);
    if (c.expected.size() > c.line.size()) {
      // each in its half of the box
      const _TYRCandInf* mark = At(chain, at);
      const _TYRCandInf* one = mark->GetNextCand();
      EXPECT_EQ(mark->Top(), top);
      EXPECT_EQ(one->Top() + one->Height(), top + height);
      EXPECT_EQ(mark->Height() + one->Height(), height);
    }
  }
}

}  // namespace
