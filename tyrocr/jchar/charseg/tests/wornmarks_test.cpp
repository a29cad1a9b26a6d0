// Worn punctuation across a horizontal line: the pieces a full stop, a
// corner bracket, a parenthesis or a long-vowel mark falls apart into at
// low resolution, read as Latin marks or signs, settled by their place and
// size in the line.
#include <initializer_list>
#include <string>
#include <vector>

#include "charseg_fixture.h"
#include "jchar/charseg/RecogLineStrJP.h"
#include "velko/cand/TYRCandInf.h"

namespace {

using Rec = RecogLineStr::Rec;

// A record of the line: its first and second reading, its box, and
// whether the classifier marked it uncertain.
struct Item {
  char16_t code;
  int left, top, width, height;
  char16_t second = 0;
  bool rejected = false;
  int value = 800;
};

// A horizontal line of 40 x 40 characters whose tops are at 160 and bottoms
// at 200; the table owns the records.
struct Recogniser : RecogLineStrJP {
  Recogniser() : RecogLineStrJP(2000 * 1000 / 4752, 1, 100, false, nullptr, nullptr) {
    m_bHorizontal = true;
    SetCharSize(40, 40);
  }
  ~Recogniser() override { ClearTable(); }

  Chain Put(const std::vector<Item>& items) {
    Chain chain;
    for (size_t i = 0; i < items.size(); ++i) {
      const Item& it = items[i];
      auto* r = new _TYRCandInf();
      r->Set2(it.left, it.top, it.left + it.width, it.top + it.height);
      r->cand[0].Set(it.code, static_cast<uint16_t>(it.value));
      r->cand[1].Set(it.second, static_cast<uint16_t>(it.value + 100));
      r->cand[2].Set(0, 0);
      if (it.rejected) r->SetCenterOfRect(0x8000);
      SetNextIndex(r, static_cast<int>(i) + 1);
      Record(static_cast<int>(i)) = r;
      chain.push_back(r);
    }
    return chain;
  }
};

// A character of the line at place i (50 pixels a place).
Item Char(char16_t code, int i) { return {code, i * 50, 160, 40, 40}; }

std::u16string FirstCodes(const RecogLineStr::Chain& chain) {
  std::u16string s;
  for (const Rec* r : chain)
    if (r->GetCode(0) != 32) s += r->GetCode(0);
  return s;
}

class WornMarksTest : public CharSegTest {};

// Reads "P X N": the mark X (item mark, placed at 50) between characters
// p and n, and returns what X became.
char16_t Settle(char16_t p, Item mark, char16_t n) {
  Recogniser rs;
  RecogLineStr::Chain chain = rs.Put({Char(p, 0), mark, Char(n, 2)});
  rs.ReviseLookAlike(chain, 40);
  return chain[1]->GetCode(0);
}

// A mark between characters p and n, and what it becomes.
struct Case {
  const char* what;
  char16_t p;
  Item mark;
  char16_t n, expected;
};

void ExpectSettled(std::initializer_list<Case> cases) {
  for (const Case& c : cases) EXPECT_EQ(Settle(c.p, c.mark, c.n), c.expected) << c.what;
}

}  // namespace

TEST_F(WornMarksTest, BrokenFullStopReadAsAColon) {
  // The arcs of a worn ring, 4 x 12, low in the line after Japanese text.
  ExpectSettled({
      {"colon low after kana", u'た', {u':', 52, 186, 4, 12}, u'本', u'。'},
      {"two bars low after kana", u'る', {u'ニ', 52, 186, 4, 12}, u'本', u'。'},
      {"kanji two low after a kanji", u'字', {u'二', 52, 186, 4, 12}, u'本', u'。'},
      {"colon across the middle of the line stays", u'た', {u':', 52, 172, 4, 16}, u'本', u':'},
      {"colon low after a Latin letter stays", u'A', {u':', 52, 186, 4, 12}, u'本', u':'},
      {"wide colon low after kana stays", u'る', {u':', 52, 182, 20, 16}, u'本', u':'},
      {"colon low above the base line stays", u'た', {u':', 52, 180, 4, 8}, u'本', u':'},
      {"lower half of the ring read as an or-sign", u'る', {u'∨', 52, 197, 8, 3}, u'本', u'。'},
      {"lower half of the ring read as a V", u'る', {u'V', 52, 197, 8, 3}, u'本', u'。'},
      {"V low before a Latin letter stays", u'る', {u'V', 52, 197, 8, 3}, u'A', u'V'},
      {"ring sign offering the comma and not the full stop", u'た', {u'』', 52, 190, 4, 5, u'、'}, u'本', u'、'},
      {"ring sign offering the full stop", u'た', {u'』', 52, 190, 4, 5, u'。'}, u'本', u'。'},
      {"whole ring read as a sigma, low after kana", u'た', {u'σ', 52, 182, 16, 17}, u'本', u'。'},
      {"sigma low before a Latin letter stays", u'た', {u'σ', 52, 182, 16, 17}, u'A', u'σ'},
      {"sigma reaching the middle of the line stays", u'差', {u'σ', 52, 176, 16, 22}, u'本', u'σ'},
      {"heavy ring read as a small o, rejected, low after kana", u'す', {u'o', 52, 182, 16, 17, 0, true}, u'本', u'。'},
      {"heavy ring read as り, rejected", u'す', {u'り', 52, 182, 16, 17, 0, true}, u'本', u'。'},
      {"small o read surely stays", u'す', {u'o', 52, 182, 16, 17}, u'本', u'o'},
      {"rejected o before a Latin letter stays", u'す', {u'o', 52, 182, 16, 17, 0, true}, u'A', u'o'},
  });
}

TEST_F(WornMarksTest, LoneSpeckOfAWornMarkInACellOfItsOwn) {
  // A single speck, read as a period the classifier is unsure of, low in
  // the line after Japanese text with the rest of its cell white.
  ExpectSettled({
      {"speck ranking a ring's shape", u'る', {u'.', 52, 194, 3, 3, u'』', true}, u'本', u'。'},
      {"speck ranking a comma's shape", u'せ', {u'.', 52, 193, 4, 5, u',', true}, u'工', u'、'},
      {"speck after a closing parenthesis", u'）', {u'.', 52, 194, 3, 3, u'』', true}, u'本', u'。'},
      {"speck read surely stays", u'る', {u'.', 52, 194, 3, 3, u'』', false}, u'本', u'.'},
      {"speck after a Latin letter stays", u'A', {u'.', 52, 194, 3, 3, u'』', true}, u'本', u'.'},
      {"speck before a digit stays", u'る', {u'.', 52, 194, 3, 3, u'』', true}, u'1', u'.'},
      {"speck about the middle of the line stays", u'る', {u'.', 52, 178, 3, 3, u'』', true}, u'本', u'.'},
      {"dot a third of the line wide stays", u'る', {u'.', 52, 186, 14, 14, u'』', true}, u'本', u'.'},
  });
  // Last on its line it is the mark; with the next character close after
  // it, it stays.
  for (int next : {0, 70}) {
    Recogniser rs;
    std::vector<Item> items = {Char(u'る', 0), {u'.', 52, 194, 3, 3, u'』', true}};
    if (next != 0) items.push_back({u'本', next, 160, 40, 40});
    RecogLineStr::Chain chain = rs.Put(items);
    rs.ReviseLookAlike(chain, 40);
    EXPECT_EQ(chain[1]->GetCode(0), next == 0 ? u'。' : u'.') << next;
  }
}

TEST_F(WornMarksTest, SpeckOfTheRingJoinsTheFullStop) {
  // The arcs read as two bars, then a side speck of the ring: beside them
  // it joins the full stop, apart from them it stays.
  for (int gap : {1, 12}) {
    Recogniser rs;
    RecogLineStr::Chain chain =
        rs.Put({Char(u'た', 0), {u'ニ', 50, 186, 4, 12}, {u'.', 54 + gap, 190, 2, 3, u'_', true}, Char(u'環', 2)});
    rs.ReviseLookAlike(chain, 40);
    if (gap == 1) {
      EXPECT_EQ(FirstCodes(chain), u"た。環");
      EXPECT_EQ(chain[1]->Right(), 54 + gap + 2);
      EXPECT_EQ(RecogLineStr::NextIndex(chain[1]), 3) << "the speck leaves the path";
    } else {
      EXPECT_EQ(FirstCodes(chain), u"た。.環");
    }
  }
}

TEST_F(WornMarksTest, WornCornerBracketSettledByPlace) {
  // What is left of a worn corner bracket: its arm alone, 10 x 2, along the
  // top (opening) or the bottom (closing) of the line; or arm and stem,
  // 8 x 30, in the upper or the lower part of the line, read as a
  // look-alike or as a character the classifier is unsure of.
  ExpectSettled({
      {"macron at the top before kana", u'は', {u'¯', 52, 160, 10, 2}, u'も', u'「'},
      {"underscore at the bottom after kana", u'く', {u'_', 52, 198, 10, 2}, u'と', u'」'},
      {"dash at the top before a kanji", u'に', {u'-', 52, 161, 10, 2}, u'保', u'「'},
      {"bar across the middle stays", u'は', {u'-', 52, 179, 10, 2}, u'も', u'-'},
      {"macron at the top after a Latin letter stays", u'A', {u'¯', 52, 160, 10, 2}, u'も', u'¯'},
      {"underscore at the bottom before a digit stays", u'く', {u'_', 52, 198, 10, 2}, u'1', u'_'},
      {"underline as wide as a character stays", u'く', {u'_', 52, 198, 36, 2}, u'と', u'_'},
      {"speck at the bottom stays", u'く', {u'_', 52, 198, 4, 2}, u'と', u'_'},
      {"gamma high before a kanji", u'に', {u'Γ', 62, 160, 8, 30}, u'保', u'「'},
      {"F over half the line high between kana", u'は', {u'F', 62, 160, 8, 22}, u'も', u'「'},
      {"rejected kanji high before kana", u'は', {u'仁', 62, 160, 8, 30, 0, true}, u'も', u'「'},
      {"kanji read badly high before kana", u'は', {u'仁', 62, 160, 8, 30, 0, false, 1154}, u'も', u'「'},
      {"rejected two low after kana", u'た', {u'二', 52, 170, 8, 30, 0, true}, u'と', u'」'},
      {"sign read badly low after kana", u'た', {u'Σ', 52, 170, 8, 30, 0, false, 1144}, u'と', u'」'},
      {"J low after kana", u'く', {u'J', 52, 170, 8, 30}, u'と', u'」'},
      {"kanji read well stays", u'は', {u'仁', 62, 160, 8, 30}, u'も', u'仁'},
      {"rejected piece touching the kanji before it stays", u'修', {u'三', 41, 160, 8, 30, 0, true}, u'理', u'三'},
      {"rejected parenthesis stays", u'検', {u')', 52, 170, 8, 30, 0, true}, u'は', u')'},
      {"rejected sign over half the line stays", u'ス', {u'⊇', 52, 178, 8, 22, 0, true}, u'修', u'⊇'},
  });
  // Beside another piece that reads badly (the left stroke of a worn い
  // before its right one) it stays.
  Recogniser rs;
  RecogLineStr::Chain chain = rs.Put(
      {Char(u'て', 0), {u'ζ', 52, 170, 8, 30, 0, true}, {u'ゝ', 70, 175, 8, 12, 0, false, 2644}, Char(u'る', 2)});
  rs.ReviseLookAlike(chain, 40);
  EXPECT_EQ(chain[1]->GetCode(0), u'ζ');
}

TEST_F(WornMarksTest, ClosingBracketWhileOneStandsOpen) {
  // A small low mark read as a closing corner bracket: the full stop, unless
  // an opening bracket stands open before it.
  for (bool open : {true, false}) {
    Recogniser rs;
    RecogLineStr::Chain chain = rs.Put(
        {Char(open ? u'「' : u'は', 0), Char(u'早', 1), Char(u'く', 2), {u'」', 152, 190, 8, 8}, Char(u'と', 4)});
    rs.ReviseLookAlike(chain, 40);
    EXPECT_EQ(chain[3]->GetCode(0), open ? u'」' : u'。') << open;
  }
}

TEST_F(WornMarksTest, ParenthesisReadAsASetSign) {
  ExpectSettled({
      {"narrow superset spanning the line", u'回', {u'⊃', 52, 162, 8, 36}, u'で', u')'},
      {"narrow subset spanning the line", u'回', {u'⊂', 52, 162, 8, 36}, u'で', u'('},
      {"element sign offering the other parenthesis", u'回', {u'∋', 52, 162, 8, 36, u'('}, u'で', u'('},
      {"narrow superset over half the line stays", u'回', {u'⊃', 52, 172, 8, 24}, u'で', u'⊃'},
      {"superset as wide as high stays", u'回', {u'⊃', 52, 170, 24, 24}, u'で', u'⊃'},
      {"narrow C between Japanese characters", u'回', {u'C', 52, 162, 8, 36}, u'で', u'('},
      {"narrow C high in the line is a corner bracket", u'回', {u'C', 62, 160, 8, 28}, u'で', u'「'},
      {"narrow C before a Latin letter stays", u'回', {u'C', 52, 162, 8, 36}, u'A', u'C'},
  });
}

TEST_F(WornMarksTest, LongVowelMarkReadAsAnArrow) {
  ExpectSettled({
      {"thin arrow after katakana offering the mark", u'タ', {u'→', 52, 178, 30, 5, u'ー'}, u'の', u'ー'},
      {"arrow with a head stays", u'タ', {u'→', 52, 174, 30, 12, u'ー'}, u'の', u'→'},
      {"thin arrow after a kanji stays", u'字', {u'→', 52, 178, 30, 5, u'ー'}, u'の', u'→'},
      {"thin arrow not offering the mark stays", u'タ', {u'→', 52, 178, 30, 5, u'~'}, u'の', u'→'},
  });
}

TEST_F(WornMarksTest, LongVowelMarkBrokenIntoTwoBars) {
  // Two flat bars 12 x 2 about the middle of the line after katakana, the
  // second's place and size varied; together about a cell wide they are one
  // mark, else both stay.
  struct BarCase {
    const char* what;
    char16_t before, first, second;
    Item bar;
    bool joined;
  };
  for (const BarCase& b : std::initializer_list<BarCase>{
           {"mark and kanji one", u'タ', u'ー', u'一', {0, 78, 179, 12, 2}, true},
           {"two kanji ones", u'カ', u'一', u'一', {0, 78, 179, 12, 2}, true},
           {"hyphen and mark", u'ス', u'-', u'ー', {0, 78, 179, 12, 2}, true},
           {"after the kanji twin of katakana", u'力', u'一', u'一', {0, 78, 179, 12, 2}, true},
           {"after a kanji", u'字', u'一', u'一', {0, 78, 179, 12, 2}, false},
           {"low in the line", u'タ', u'一', u'一', {0, 78, 196, 12, 2}, false},
           {"a wide gap", u'タ', u'一', u'一', {0, 88, 179, 12, 2}, false},
           {"second bar a whole cell", u'タ', u'一', u'一', {0, 78, 179, 36, 2}, false},
       }) {
    Item second = b.bar;
    second.code = b.second;
    Recogniser rs;
    RecogLineStr::Chain chain = rs.Put({Char(b.before, 0), {b.first, 52, 179, 12, 2}, second, Char(u'の', 2)});
    rs.ReviseLookAlike(chain, 40);
    if (b.joined) {
      EXPECT_EQ(FirstCodes(chain), std::u16string{b.before} + u"ーの") << b.what;
      EXPECT_EQ(chain[1]->Right(), second.left + second.width) << b.what;
      EXPECT_EQ(RecogLineStr::NextIndex(chain[1]), 3) << b.what << ": the second bar leaves the path";
    } else {
      EXPECT_NE(chain[2]->GetCode(0), 32) << b.what;
      EXPECT_EQ(chain[1]->Right(), 64) << b.what;
    }
  }
}
