// Size revision and look-alike correction of a Japanese run: character
// types, the neighbour vote, the Latin and kana height thresholds, and the
// characters settled from their neighbours.
#include <string>
#include <vector>

#include "charseg_fixture.h"
#include "jchar/charseg/RecogLineStrJP.h"
#include "jchar/Dictionary.h"
#include "jchar/TYRDicCore.h"
#include "jchar/tests/DicBuilder.h"
#include "velko/cand/TYRCandInf.h"

namespace {

using Rec = RecogLineStr::Rec;

struct JPRecogniser : RecogLineStrJP {
  JPRecogniser() : RecogLineStrJP(2000 * 1000 / 4752, 1, 100, false, nullptr, nullptr) {}
  ~JPRecogniser() override { ClearTable(); }
  using RecogLineStr::m_bHorizontal;

  // One record per character of text at positions 0.., 40 wide, `height`
  // high (bottom-aligned at 200), first value 800; the table owns them.
  Chain Put(std::u16string_view text, int height = 40) {
    Chain chain;
    for (size_t i = 0; i < text.size(); ++i) {
      auto* r = new _TYRCandInf();
      r->Set2(static_cast<int>(i) * 50, 200 - height, static_cast<int>(i) * 50 + 40, 200);
      r->cand[0].Set(text[i], 800);
      r->cand[1].Set(0, 0);
      SetNextIndex(r, static_cast<int>(i) + 1);
      Record(static_cast<int>(i)) = r;
      chain.push_back(r);
    }
    return chain;
  }
  // Put on a line of 40 x 40 characters across or down the page.
  Chain Line(std::u16string_view text, bool horizontal) {
    m_bHorizontal = horizontal;
    SetCharSize(40, 40);
    return Put(text);
  }
};

class JPSizeTest : public CharSegTest {};

std::u16string FirstCodes(const RecogLineStr::Chain& chain) {
  std::u16string s;
  for (const Rec* r : chain) s += r->GetCode(0);
  return s;
}

}  // namespace

TEST_F(JPSizeTest, CharacterTypes) {
  JPRecogniser rs;
  const std::pair<char16_t, int> cases[] = {{u'ア', 9},  {u'ァ', 10}, {u'ヵ', 10}, {u'カ', 9}, {u'ヘ', 6}, {u'っ', 8},
                                            {u'つ', 7},  {u'へ', 5},  {u'漢', 11}, {u'C', 16}, {u'x', 16}, {u'A', -1},
                                            {u'b', -2}, {u'5', 15},  {u'1', 3},  {u'0', 3},  {u'、', 3}};
  for (auto [code, type] : cases) EXPECT_EQ(rs.GetCharType(code), type) << static_cast<int>(code);
  RecogLineStr base(2000 * 1000 / 4752, 0, 10, false, nullptr, nullptr);
  EXPECT_EQ(base.GetCharType(u'ア'), 3);
}

TEST_F(JPSizeTest, NeighboursVoteForTheCandidateOfTheirType) {
  JPRecogniser rs;
  RecogLineStr::Chain chain = rs.Put(u"アへア");
  chain[1]->cand[1].Set(u'ヘ', 810);
  int threshold = 0;
  EXPECT_EQ(rs.Revisesz(0, 3, &threshold, &chain), 4);
  EXPECT_EQ(chain[1]->GetRankedChar(), u'ヘ');
  // Too far in value: no vote.
  JPRecogniser far;
  chain = far.Put(u"アへア");
  chain[1]->cand[1].Set(u'ヘ', 817);
  far.Revisesz(0, 3, &threshold, &chain);
  EXPECT_EQ(chain[1]->GetRankedChar(), u'へ');
}

TEST_F(JPSizeTest, LatinThresholdAndCaseBySize) {
  struct Case {
    const char* what;
    std::vector<int> heights;
    int threshold;
  } cases[] = {
      {"two heights: share of the tallest", {100, 50}, 66},
      // All of one height: the share of the tallest, never the overflow.
      {"all heights equal", {60, 60, 60, 60}, 40},
      {"capitals and small letters", {60, 60, 40, 40}, 59},
  };
  for (const Case& c : cases) {
    JPRecogniser rs;
    RecogLineStr::Chain chain = rs.Put(std::u16string(c.heights.size(), u'A'));
    for (size_t i = 0; i < chain.size(); ++i) chain[i]->Set2(0, 200 - c.heights[i], 40, 200);
    int threshold = -1;
    rs.ReviseLineCand(chain, &threshold);
    EXPECT_EQ(threshold, c.threshold) << c.what;
  }
  // With T = 40 (limit 36): a tall o becomes O, a slim tall one 0; a short
  // S becomes s, a tall s S; a short o stays.
  JPRecogniser rs;
  RecogLineStr::Chain chain = rs.Put(u"ooSso");
  chain[0]->Set2(0, 160, 40, 200);
  chain[1]->Set2(0, 160, 20, 200);
  chain[2]->Set2(0, 170, 40, 200);
  chain[3]->Set2(0, 160, 40, 200);
  chain[4]->Set2(0, 170, 40, 200);
  rs.CaseBySize(40, chain);
  std::u16string ranked;
  for (const Rec* r : chain) ranked += r->GetRankedChar();
  EXPECT_EQ(ranked, u"O0sSo");
}

TEST_F(JPSizeTest, SmallKanaBySize) {
  struct Case {
    char16_t code;
    int height, threshold;
    char16_t expected;
  } cases[] = {
      {u'っ', 71, 100, u'つ'}, {u'っ', 70, 100, u'っ'}, {u'つ', 50, 100, u'っ'},
      {u'ヵ', 103, 100, u'カ'}, {u'ヵ', 102, 100, u'ヵ'}, {u'ァ', 76, 100, u'ア'},
  };
  for (const Case& c : cases) {
    JPRecogniser rs;
    RecogLineStr::Chain chain = rs.Put(std::u16string(1, c.code), c.height);
    const bool katakana = rs.GetCharType(c.code) >= 9;
    rs.KanaBySize(katakana ? chain : RecogLineStr::Chain{}, c.threshold, katakana ? RecogLineStr::Chain{} : chain,
                  c.threshold);
    EXPECT_EQ(chain[0]->GetRankedChar(), c.expected) << static_cast<int>(c.code) << " h" << c.height;
  }
}

TEST_F(JPSizeTest, LookAlikesSettledByNeighbours) {
  // Characters 40 x 40 on a line whose bottom is 200; the one looked at
  // may have a shape of its own (a flat dash 40 x 6 unless told).
  struct Shape {
    int width, height, top;
  };
  static constexpr Shape kSquare{40, 40, 160}, kFlat{40, 6, 177};
  struct Case {
    const char* what;
    std::u16string text;
    int index;  // the character looked at, rejected when told
    bool rejected;
    bool horizontal;
    char16_t expected;
    Shape shape = kSquare;
  } cases[] = {
      {"l between digits", u"12l5", 2, false, true, u'1'},
      {"l between digits, rejected", u"12l5", 2, true, true, u'1'},
      {"l after capital, before small", u"Ale", 1, false, true, u'l'},
      {"l after a number prefix", u"第l", 1, false, true, u'1'},
      {"I between capitals, rejected", u"AIB", 1, true, true, u'I'},
      {"l beginning a word before a consonant", u"はlnfo", 1, false, true, u'I'},
      {"l beginning a word before a vowel", u"はlast", 1, false, true, u'l'},
      {"l inside a word before a consonant", u"Alnd", 1, false, true, u'l'},
      {"dash between katakana", u"カ一ド", 1, true, true, u'ー', kFlat},
      {"dash before a counter", u"三-月", 1, true, true, u'一', kFlat},
      {"dash between digits", u"3ー4", 1, true, true, u'-', kFlat},
      {"dash before ka and a month", u"。-か月", 1, true, true, u'一', kFlat},
      {"dash before small ke and a month", u"は-ヶ月", 1, true, true, u'一', kFlat},
      {"dash before ka and no counter stays", u"。-かな", 1, true, true, u'-', kFlat},
      {"dash not rejected stays", u"カ一ド", 1, false, true, u'一', kFlat},
      {"dash glyph as tall as wide and large is a bullet", u"カ·ド", 1, false, true, u'●'},
      {"small dash glyph low in the line is a period", u"カ·ド", 1, false, true, u'.', {10, 10, 188}},
      {"small dash glyph in the middle is a middle dot", u"カ-ド", 1, false, true, u'·', {10, 10, 175}},
      {"O after comma and digit", u"1,O", 2, false, true, u'0'},
      {"O between capitals", u"AOB", 1, false, true, u'O'},
      {"O after a kanji numeral", u"二O", 1, false, true, u'〇'},
      {"vertical l between katakana, rejected", u"カlカ", 1, true, false, u'ー'},
      {"ro between katakana", u"カ口ド", 1, false, true, u'ロ'},
      {"ro between kanji", u"入ロ内", 1, false, true, u'口'},
      {"e between kanji", u"人エ的", 1, false, true, u'工'},
      {"e as thin as a stroke", u"人エ的", 1, false, true, u'I', {18, 40, 160}},
      {"e as thin as a stroke before a separator and a digit", u"工，980円", 0, false, true, u'1', {18, 40, 160}},
      {"e as thin as a stroke after a digit", u"2エ", 1, false, true, u'1', {18, 40, 160}},
      // A one with flag and foot read as a square character.
      {"narrow 工 after a number prefix is a one", u"約工,500", 1, false, true, u'1', {24, 40, 160}},
      {"narrow 土 before digits is a one", u"土200円", 0, false, true, u'1', {24, 40, 160}},
      {"narrow エ before a counter is a one", u"3エ円", 1, true, true, u'1', {26, 40, 160}},
      {"square 工 before digits stays", u"約工500", 1, false, true, u'工'},
      {"narrow エ without digits around stays", u"人エ的", 1, false, true, u'工', {24, 40, 160}},
      {"ni before a kanji numeral", u"はニ万", 1, false, true, u'二'},
      {"Greek Xi between kana is three", u"をΞつ", 1, false, true, u'三'},
      {"Greek Xi between kana and a kanji is three", u"りΞ十", 1, false, true, u'三'},
      {"Greek Xi beside a Greek letter stays", u"αΞβ", 1, false, true, u'Ξ'},
      {"ni between katakana", u"ア二メ", 1, false, true, u'ニ'},
      {"small so is a small tsu", u"カソト", 1, false, true, u'ッ', {40, 20, 180}},
      {"ri between kanji", u"入リ口", 1, false, true, u'り'},
      {"he between katakana", u"アへル", 1, false, true, u'ヘ'},
      {"a ring after kana that takes no semi-voiced mark", u"まで゜", 2, false, true, u'。', {10, 10, 186}},
      {"a ring after ha stays", u"ハ゜", 1, false, true, u'゜', {10, 10, 160}},
      {"a ring after a digit is a degree", u"3゜", 1, false, true, u'°', {10, 10, 160}},
      {"ha before a counter", u"ハ月", 0, false, true, u'八'},
      {"ka between a digit and a counter", u"3カ月", 1, false, true, u'ヵ'},
      {"empty brackets after a digit", u"1()", 1, false, true, u'0'},
      // Worn print: the kana ending after a kanji, and full stops and
      // commas that lost their ring or tail (10 x 10 low in a 40-high line).
      {"less-than between a kanji and kana", u"低<なる", 1, false, true, u'く', {30, 40, 160}},
      {"less-than before a closing sign stays", u"低<なる>", 1, false, true, u'<', {30, 40, 160}},
      {"less-than between kanji, nearly as tall", u"多<出る", 1, false, true, u'く', {26, 32, 168}},
      {"less-than between kana and kanji", u"よ<育つ", 1, false, true, u'く', {30, 40, 160}},
      {"less-than ending a line before a kanji", u"多<\n出る", 1, false, true, u'く', {26, 32, 168}},
      {"short less-than ending a line stays", u"需<\n供", 1, false, true, u'<', {24, 28, 166}},
      {"short less-than between kanji stays", u"需<供", 1, false, true, u'<', {24, 28, 166}},
      {"less-than between kanji before a closing sign stays", u"多<出>", 1, false, true, u'<', {30, 40, 160}},
      {"small low ring after kana is a full stop", u"る⊃参", 1, true, true, u'。', {10, 10, 190}},
      {"small low bracket after kana is a full stop", u"る』参", 1, true, true, u'。', {10, 10, 190}},
      {"tall bracket after kana stays", u"る』参", 1, false, true, u'』'},
      {"small ring after a digit stays", u"3⊃参", 1, true, true, u'⊃', {10, 10, 190}},
      // The stem of a serifed l or I read as an arrow inside a Latin word.
      {"arrow stem between small letters is l", u"e↓p", 1, false, true, u'l', {14, 40, 160}},
      {"arrow stem after Japanese before a small letter is l", u"の↑st", 1, false, true, u'l', {14, 40, 160}},
      {"arrow stem between capitals is I", u"F↓E", 1, false, true, u'I', {14, 40, 160}},
      {"arrow between kana stays", u"は↓と", 1, false, true, u'↓', {14, 40, 160}},
      {"arrow after a stem after a small letter is l", u"u1↓で", 2, false, true, u'l', {14, 40, 160}},
      {"arrow beside a digit stays", u"3↑と", 1, false, true, u'↑', {14, 40, 160}},
      {"arrow after two digits stays", u"11↓と", 2, false, true, u'↓', {14, 40, 160}},
      {"wide arrow beside letters stays", u"e↓p", 1, false, true, u'↓', {30, 40, 160}},
      {"arrow in a vertical line stays", u"e↓p", 1, false, false, u'↓', {14, 40, 160}},
      // The serifed digit one read as an arrow before a number.
      {"narrow arrow before a digit comma is one", u"約↓,500", 1, false, true, u'1', {14, 40, 160}},
      {"narrow arrow before a digit is one", u"は↑0時", 1, false, true, u'1', {14, 40, 160}},
      {"arrow taller than the digit after it stays", u"は↑0時", 1, false, true, u'↑', {14, 48, 152}},
      {"arrow before kana stays", u"は↑と", 1, false, true, u'↑', {14, 40, 160}},
      {"arrow before a digit in a vertical line stays", u"は↑0時", 1, false, false, u'↑', {14, 40, 160}},
      // Serifed l's read as digit ones inside a Latin word.
      {"ones after a small letter are l", u"u11で", 1, false, true, u'l'},
      {"second of the ones after a small letter is l", u"u11で", 2, false, true, u'l'},
      {"ones before a small letter are l", u"の11st", 1, false, true, u'l'},
      {"ones between kana stay", u"は11と", 1, false, true, u'1'},
      {"ones before a counter stay", u"x11台", 1, false, true, u'1'},
      {"one alone after a small letter stays", u"u1で", 1, false, true, u'1'},
      // Corner brackets at low resolution read as square brackets or frames:
      // narrow strokes in the upper (opening) or lower (closing) part of the
      // line, 30 of its 40 pixels high.
      {"narrow frame high before kana is an opening bracket", u"は口も", 1, false, true, u'「', {12, 30, 160}},
      {"square bracket high before a kanji is an opening bracket", u"に[保", 1, false, true, u'「', {12, 30, 160}},
      {"narrow closing bracket low after kana is a closing one", u"く]と", 1, false, true, u'」', {12, 30, 170}},
      {"narrow frame low after kana is a closing bracket", u"く∃と", 1, false, true, u'」', {12, 30, 170}},
      {"square bracket spanning the line stays", u"に[保", 1, false, true, u'[', {12, 40, 160}},
      {"square frame stays", u"入口内", 1, false, true, u'口', {30, 30, 160}},
      {"narrow bracket high after a Latin letter stays", u"A[の", 1, false, true, u'[', {12, 30, 160}},
      {"narrow bracket high before a digit stays", u"は[1", 1, false, true, u'[', {12, 30, 160}},
      {"narrow bracket high in a vertical line stays", u"は[も", 1, false, false, u'[', {12, 30, 160}},
      // A long-vowel mark set flat down a vertical line reads as an arrow.
      {"flat arrow after katakana down a vertical line", u"ュ→タ", 1, false, false, u'ー', kFlat},
      {"flat arrow before a letter stays", u"ュ→A", 1, false, false, u'→', kFlat},
      {"flat arrow after kana stays", u"る→タ", 1, false, false, u'→', kFlat},
      {"flat arrow in a horizontal line stays", u"ュ→タ", 1, false, true, u'→', kFlat},
  };
  for (const Case& c : cases) {
    JPRecogniser rs;
    RecogLineStr::Chain chain = rs.Line(c.text, c.horizontal);
    Rec* x = chain[c.index];
    x->Set2(x->Left(), c.shape.top, x->Left() + c.shape.width, c.shape.top + c.shape.height);
    if (c.rejected) x->SetCenterOfRect(0x8000);
    rs.ReviseLookAlike(chain, 40);
    EXPECT_EQ(x->GetCode(0), c.expected) << c.what;
  }
}

TEST_F(JPSizeTest, StemReadAsLButRankedAsOneBeginsALatinWord) {
  // The second character reads l first and ranks as the digit one.
  struct Case {
    std::u16string text;
    char16_t expected;
  } cases[] = {
      {u"のlist", u'l'}, {u"3list", u'1'}, {u"のlで", u'1'}, {u"のls。", u'1'},
  };
  for (const Case& c : cases) {
    JPRecogniser rs;
    rs.m_bHorizontal = true;
    RecogLineStr::Chain chain = rs.Put(c.text);
    Rec* stem = chain[1];
    stem->cand[1].Set(u'1', 800);
    stem->SetCenterCand(1);
    rs.ReviseLookAlike(chain, 40);
    EXPECT_EQ(stem->GetCode(0), c.expected) << static_cast<int>(c.text[0]) << " " << static_cast<int>(c.text[2]);
  }
}

TEST_F(JPSizeTest, WornBarDownAVerticalLineReadAsAMark) {
  // The middle character of a vertical line reads as a mark (first value
  // 1500); a worn 一 is flat: 7 wide and 5 high unless told.
  struct Case {
    const char* what;
    std::u16string text;
    int bar;  // how far behind the first reading 一 is offered; -1: not offered
    char16_t expected;  // 0: anything but 一 (the other rules settle it)
    bool horizontal = false;
    int width = 7, height = 5;
  } cases[] = {
      {"quote between hiragana and kanji offering 一", u"ら‘文", 66, u'一'},
      {"dot offering 一 at the same value", u"ら·文", 0, u'一'},
      {"一 read first, ranked as a dot", u"ら一文", -1, u'一'},
      {"offered at the margin", u"ら‘文", RecogLineStrJP::kWornBarMargin, u'一'},
      {"offered beyond the margin", u"ら‘文", RecogLineStrJP::kWornBarMargin + 1, u'‘'},
      {"arrow after a number prefix", u"第→週", -1, u'一', false, 21, 5},
      {"quote before a counter", u"は‘月", -1, u'一'},
      {"arrow between kanji, 一 not offered", u"東→西", -1, u'→', false, 21, 5},
      {"dot between katakana", u"カ·ド", 0, u'·'},
      {"square dot", u"ら·文", 0, u'·', false, 6, 6},
      {"horizontal line", u"ら‘文", 66, 0, true},
      {"at the end of the line", u"ら‘", 66, u'‘'},
  };
  for (const Case& c : cases) {
    JPRecogniser rs;
    rs.m_bHorizontal = c.horizontal;
    rs.SetCharSize(40, 40);
    RecogLineStr::Chain chain = rs.Put(c.text);
    for (Rec* r : chain) r->SetHorizontal(c.horizontal);
    Rec* x = chain[1];
    x->Set2(x->Left(), x->Top(), x->Left() + c.width, x->Top() + c.height);
    x->SetValue(0, 1500);
    if (c.bar >= 0) {
      x->cand[1].Set(u'一', static_cast<uint16_t>(1500 + c.bar));
      x->cand[2].Set(0, 0);
    }
    if (x->GetCode(0) == u'一') {  // tied with a dot that the shape rules rank first
      x->cand[1].Set(u'·', 1500);
      x->cand[2].Set(0, 0);
      x->SetCenterCand(1);
    }
    rs.ReviseLookAlike(chain, 40);
    if (c.expected == 0) EXPECT_NE(x->GetCode(0), u'一') << c.what;
    else EXPECT_EQ(x->GetCode(0), c.expected) << c.what;
  }
}

// A column of 40 x 40 characters in cells of 50 down the page (x 0..40,
// middle 20); a line feed has no box. The marks' boxes are set by the test.
RecogLineStr::Chain Column(JPRecogniser& rs, std::u16string_view text) {
  rs.m_bHorizontal = false;
  rs.SetCharSize(40, 40);
  RecogLineStr::Chain chain = rs.Put(text);
  for (size_t i = 0; i < chain.size(); ++i) {
    const int top = static_cast<int>(i) * 50;
    chain[i]->SetHorizontal(false);
    if (text[i] == u'\n') chain[i]->Set2(0, 0, 0, 0);
    else chain[i]->Set2(0, top, 40, top + 40);
  }
  return chain;
}

TEST_F(JPSizeTest, FullStopAndCommaDownAVerticalLineByTheirPlaceInTheCell) {
  // The mark (index 1 unless told) is 8 x 4, read as a middle dot unless
  // told; the cell after the character above it starts at 50.
  struct Case {
    const char* what;
    std::u16string text;
    int left, top;
    char16_t expected;
    int index = 1;
    char16_t reading = u'·';
  } cases[] = {
      {"top right of its cell after kana", u"るXメ", 28, 44, u'。'},
      {"read as a bar", u"たXコ", 28, 44, u'。', 1, u'一'},
      {"read as a half ring", u"たXコ", 28, 44, u'。', 1, u'⊃'},
      {"at the end of the column", u"るX", 28, 44, u'。'},
      {"first in its column, the line before ends on kana", u"る\nX本", 28, 100, u'。', 2},
      {"across the middle of the column", u"るXメ", 16, 44, u'·'},
      {"in the middle of its cell", u"るXメ", 28, 66, u'·'},
      {"touching the character above (a voiced mark)", u"るXメ", 28, 38, u'·'},
      {"after a digit", u"3Xメ", 28, 44, u'·'},
      {"read as a comma", u"るXメ", 28, 44, u'、', 1, u'、'},
      // In a face the dictionaries do not know the marks read as kana; a
      // kana's shape of the comma gives the comma.
      {"read as kana", u"るXメ", 28, 44, u'。', 1, u'り'},
      {"read as the iteration mark", u"るXメ", 28, 44, u'、', 1, u'ゝ'},
      {"read as a Greek letter", u"るXメ", 28, 44, u'。', 1, u'ο'},
      {"read as a small kana", u"るXメ", 28, 44, u'っ', 1, u'っ'},
      {"read as a kanji", u"るXメ", 28, 44, u'日', 1, u'日'},
      {"kana in the middle of its cell", u"るXメ", 16, 60, u'り', 1, u'り'},
      {"a small mark follows (a bracket's pieces)", u"るX-メ", 28, 44, u'·'},
  };
  for (const Case& c : cases) {
    JPRecogniser rs;
    RecogLineStr::Chain chain = Column(rs, c.text);
    Rec* x = chain[c.index];
    x->cand[0].Set(c.reading, 800);
    x->Set2(c.left, c.top, c.left + 8, c.top + 4);
    if (c.text.find(u'-') != std::u16string::npos) chain[2]->Set2(16, 60, 26, 62);
    rs.ReviseLookAlike(chain, 40);
    EXPECT_EQ(x->GetCode(0), c.expected) << c.what;
  }
}

TEST_F(JPSizeTest, WornRoundBracketsDownAVerticalLineByTheirPlaceInTheCell) {
  // スX修点検Yは: X (index 1) and Y (index 5) are 10 x 2 bars across the
  // middle of the column, X low in its cell, Y high in the cell after 検; a
  // 3 x 3 speck (S) of Y's arc may stand before it.
  struct Case {
    const char* what;
    std::u16string text;
    int xTop;
    char16_t xReading, xExpected, yExpected;
    int xLeft = 15;
  } cases[] = {
      {"a pair", u"スX修点検Yは", 84, u'一', u'(', u')'},
      {"a pair read as dots", u"スX修点検Yは", 84, u'·', u'(', u')'},
      {"a pair with a speck of the arc", u"スX修点検SYは", 84, u'一', u'(', u')'},
      {"the opening one alone stays", u"スX修点検", 84, u'一', u'一', 0},
      {"a bar in the middle of its cell stays", u"スX修点検Yは", 64, u'·', u'·', u'一'},
      {"a bar off the middle of the column stays", u"スX修点検Yは", 84, u'·', u'·', u'一', 26},
      {"a corner bracket stays", u"スX修点検Yは", 84, u'「', u'「', u'一'},
  };
  for (const Case& c : cases) {
    JPRecogniser rs;
    RecogLineStr::Chain chain = Column(rs, c.text);
    Rec* x = chain[1];
    x->cand[0].Set(c.xReading, 800);
    x->Set2(c.xLeft, c.xTop, c.xLeft + 10, c.xTop + 2);
    const size_t s = c.text.find(u'S'), y = c.text.find(u'Y');
    if (s != std::u16string::npos) chain[s]->Set2(26, 242, 29, 245);
    if (y != std::u16string::npos) {
      chain[y]->cand[0].Set(u'一', 800);
      chain[y]->Set2(15, 244, 25, 246);  // just below 検 (200..240)
    }
    rs.ReviseLookAlike(chain, 40);
    EXPECT_EQ(x->GetCode(0), c.xExpected) << c.what;
    if (y != std::u16string::npos) EXPECT_EQ(chain[y]->GetCode(0), c.yExpected) << c.what;
    if (s != std::u16string::npos) EXPECT_EQ(chain[s]->GetCode(0), u' ') << c.what;
  }
}

TEST_F(JPSizeTest, CornerBracketsDownAVerticalLineByTheirShapeAndPlaceInTheCell) {
  // The mark X (index 1, or 2 after an opening round bracket) stands in the
  // cell from 50 to 90 of a column of 40 x 40 characters whose middle is
  // at 20; the character after it starts at 100 (150 after a bracket).
  struct Case {
    const char* what;
    std::u16string text;
    char16_t reading;
    int left, top, right, bottom;
    char16_t expected;
  } cases[] = {
      // Set upright: a stem with an arm, 14 x 32.
      {"opening, right of the middle, high in its cell", u"にX保", u'F', 26, 52, 40, 84, u'「'},
      {"opening read as a kanji", u"にX保", u'仁', 26, 52, 40, 84, u'「'},
      {"opening across the middle, read as its look-alike", u"にX保", u'Γ', 13, 52, 27, 84, u'「'},
      {"a stem across the middle read as a letter", u"にX保", u'l', 13, 52, 27, 84, u'l'},
      {"opening shape low in its cell", u"にX保", u'F', 26, 62, 40, 94, u'F'},
      {"closing, left of the middle, low in its cell", u"くXと", u'J', 2, 58, 16, 90, u'」'},
      {"closing shape read as kana", u"くXと", u'く', 2, 58, 16, 90, u'く'},
      {"closing shape read as a katakana of its shape", u"くXと", u'コ', 2, 58, 16, 90, u'」'},
      {"closing shape high in its cell", u"くXと", u'J', 2, 50, 16, 82, u'J'},
      {"a stroke too thin for an arm", u"くXと", u'J', 2, 58, 8, 90, u'J'},
      // The vertical forms: a flat hook, 32 x 14, across the middle.
      {"closing hook high in its cell", u"くXと", u'し', 4, 52, 36, 66, u'」'},
      {"closing hook read as a sign", u"くXと", u'⊆', 4, 52, 36, 66, u'」'},
      {"opening hook low in its cell", u"にX保", u'二', 4, 74, 36, 88, u'「'},
      {"a hook in the middle of its cell", u"くXと", u'u', 4, 63, 36, 77, u'u'},
      {"a small kana stands as high", u"くXと", u'っ', 4, 52, 36, 66, u'っ'},
      {"a hook off the middle of the column", u"くXと", u'⊆', 24, 52, 56, 66, u'⊆'},
      {"a round bracket closes after a round one", u"（くXと", u'u', 4, 102, 36, 116, u'u'},
      // Read as the black brackets.
      {"opening read as the black bracket", u"にX保", u'【', 26, 52, 40, 84, u'「'},
      {"closing read as the black bracket", u"くXと", u'】', 2, 58, 16, 90, u'」'},
      {"a bare stroke across the column is no hook", u"くXと", u'】', 4, 58, 36, 62, u'】'},
  };
  for (const Case& c : cases) {
    JPRecogniser rs;
    RecogLineStr::Chain chain = Column(rs, c.text);
    const size_t k = c.text.find(u'X');
    Rec* x = chain[k];
    x->cand[0].Set(c.reading, 800);
    x->Set2(c.left, c.top, c.right, c.bottom);
    rs.ReviseLookAlike(chain, 40);
    EXPECT_EQ(x->GetCode(0), c.expected) << c.what;
  }
}

TEST_F(JPSizeTest, WornLongVowelMarkDownAVerticalLineReadAsALatinStem) {
  // The middle record of a column of 40 x 40 characters is a stroke down
  // the column, 6 x 36 unless told.
  struct Case {
    const char* what;
    std::u16string text;
    char16_t expected;
    int width = 6, height = 36;
    bool horizontal = false;
  } cases[] = {
      {"t between katakana", u"タtネ", u'ー'},
      {"l after katakana before hiragana", u"カlの", u'ー'},
      {"one after the mark itself", u"ーIタ", u'ー'},
      {"a closing bracket between katakana", u"タ】ネ", u'ー'},
      {"a closing bracket as wide as a bracket", u"タ】ネ", u'】', 10, 36},
      // The mark set upright: a stroke across the column.
      {"set upright, read as a closing bracket", u"タ】ネ", u'ー', 34, 5},
      {"set upright, read as a bar", u"タ｜ネ", u'ー', 34, 5},
      {"set upright, too short", u"タ】ネ", u'】', 16, 5},
      {"at the end of the column", u"サ1", u'ー'},
      {"after hiragana", u"のtネ", u't'},
      {"before a digit", u"タt3", u't'},
      {"a stem a fifth as wide as long is no stroke", u"タtネ", u't', 8, 36},
      {"shorter than half the character size", u"タtネ", u't', 3, 18},
      {"in a horizontal line", u"タtネ", u't', 6, 36, true},
  };
  for (const Case& c : cases) {
    JPRecogniser rs;
    RecogLineStr::Chain chain = Column(rs, c.text);
    rs.m_bHorizontal = c.horizontal;
    Rec* x = chain[1];
    // A stroke down the column from near the top of its cell; one across
    // it in the middle of its cell (50..90).
    const int top = c.height >= c.width ? 52 : 70 - c.height / 2;
    x->Set2(20 - c.width / 2, top, 20 - c.width / 2 + c.width, top + c.height);
    rs.ReviseLookAlike(chain, 40);
    EXPECT_EQ(x->GetCode(0), c.expected) << c.what;
  }
}

TEST_F(JPSizeTest, WornJapaneseMarkReadAsALatinFullStopTakesTheJapaneseMark) {
  // A 10 x 10 dot low in the line whose second candidate is the Japanese
  // comma: after kana it is the comma; after a digit or before a letter it
  // stays a full stop, and without the Japanese mark among its candidates
  // it stays as read.
  struct Case {
    std::u16string text;
    char16_t second, expected;
  } cases[] = {
      {u"り.気", u'、', u'、'}, {u"た.明", u'。', u'。'}, {u"3.5", u'、', u'.'},
      {u"は.A", u'、', u'.'},   {u"り.気", u',', u'.'},
  };
  for (const Case& c : cases) {
    JPRecogniser rs;
    rs.m_bHorizontal = true;
    RecogLineStr::Chain chain = rs.Put(c.text);
    Rec* dot = chain[1];
    dot->Set2(dot->Left(), 190, dot->Left() + 10, 200);
    dot->cand[1].Set(c.second, 900);
    rs.ReviseLookAlike(chain, 40);
    EXPECT_EQ(dot->GetCode(0), c.expected) << static_cast<int>(c.text[0]) << " " << static_cast<int>(c.text[2]);
  }
}

TEST_F(JPSizeTest, IterationMarkAfterAnotherScriptIsAComma) {
  // Characters 40 x 40; the mark is 12 x 12 (small) or 24 x 24, read as its
  // first candidate, or ranked second behind the comma the classifier read
  // first (the mark's place in the line ranks the look-alike).
  struct Case {
    std::u16string text;
    int index;
    char16_t first, second;
    bool rankSecond, small, horizontal;
    char16_t expected;
  } cases[] = {
      {u"でX件", 1, u'、', u'ヽ', true, true, true, u'、'},    // ranked by place after kana
      {u"でX件", 1, u'ヽ', u'、', false, false, true, u'、'},  // the comma among the candidates
      {u"字X件", 1, u'ゝ', u'、', false, false, true, u'、'},  // hiragana mark after a kanji
      {u"AX件", 1, u'ヾ', u'ゞ', false, true, true, u'、'},   // small, no comma offered
      {u"X件", 0, u'ヽ', u'、', false, false, true, u'、'},    // first in the text
      {u"でX件", 1, u'ヽ', u'、', false, false, false, u'、'}, // down a vertical line
      {u"カX件", 1, u'、', u'ヽ', true, true, true, u'ヽ'},    // after katakana it stays
      {u"すX件", 1, u'ゝ', u'、', false, true, true, u'ゝ'},   // after hiragana it stays
      {u"でX件", 1, u'ヾ', u'ゞ', false, false, true, u'ヾ'},  // neither small nor a comma offered
  };
  for (const Case& c : cases) {
    JPRecogniser rs;
    RecogLineStr::Chain chain = rs.Line(c.text, c.horizontal);
    Rec* mark = chain[c.index];
    const int side = c.small ? 12 : 24;
    mark->Set2(mark->Left(), 170, mark->Left() + side, 170 + side);
    mark->cand[0].Set(c.first, 800);
    mark->cand[1].Set(c.second, 900);
    mark->cand[2].Set(0, 0);
    if (c.rankSecond) mark->SetCenterCand(1);
    rs.ReviseLookAlike(chain, 40);
    EXPECT_EQ(mark->GetCode(0), c.expected) << "case " << (&c - cases);
  }
}

TEST_F(JPSizeTest, SmallHiraganaByHeightAndWidthAgainstTheTypicalHiragana) {
  // Typical hiragana 40 high and 40 wide; a split threshold of 34 (70 %:
  // 23). By height alone the small っ (28 x 30) reads large like the flat
  // つ (30 x 40); by height plus width (82 % of 80) っ stays small.
  struct Case {
    char16_t code;
    int width, height, typical;
    char16_t expected;
  } cases[] = {
      {u'つ', 30, 28, 80, u'っ'}, {u'っ', 40, 30, 80, u'つ'}, {u'つ', 30, 28, 0, u'つ'},
      {u'ゃ', 34, 34, 80, u'ゃ'}, {u'ゃ', 42, 40, 80, u'や'}, {u'ぁ', 30, 28, 80, u'あ'},
  };
  for (const Case& c : cases) {
    JPRecogniser rs;
    RecogLineStr::Chain chain = rs.Put(std::u16string(1, c.code), c.height);
    chain[0]->Set2(0, 200 - c.height, c.width, 200);
    rs.KanaBySize({}, 0, chain, 34, c.typical);
    EXPECT_EQ(chain[0]->GetRankedChar(), c.expected) << static_cast<int>(c.code) << " " << c.width << "x" << c.height;
  }
}

TEST_F(JPSizeTest, SmallKatakanaByHeightAndWidthAgainstTheTypicalHiragana) {
  // A run whose katakana height threshold is 38 (ッ large above 30) and
  // whose typical hiragana is 40 high and 40 wide: the small ッ of トラック
  // (31 x 31) is small by height plus width (86 % of 80), so is ュ (33 x 22,
  // 80 %); their large forms stay large. Without a typical hiragana the
  // height threshold alone decides.
  struct Case {
    char16_t code;
    int width, height, typical;
    char16_t expected;
  } cases[] = {
      {u'ツ', 31, 31, 80, u'ッ'}, {u'ッ', 37, 38, 80, u'ツ'}, {u'ツ', 31, 31, 0, u'ツ'}, {u'ユ', 33, 22, 80, u'ュ'},
      {u'ュ', 42, 27, 80, u'ユ'}, {u'ヤ', 32, 33, 80, u'ャ'}, {u'ォ', 40, 40, 80, u'オ'}, {u'ア', 32, 30, 80, u'ア'},
  };
  for (const Case& c : cases) {
    JPRecogniser rs;
    RecogLineStr::Chain chain = rs.Put(std::u16string(1, c.code), c.height);
    chain[0]->Set2(0, 200 - c.height, c.width, 200);
    rs.KanaBySize(chain, 38, {}, 0, c.typical);
    EXPECT_EQ(chain[0]->GetRankedChar(), c.expected) << static_cast<int>(c.code) << " " << c.width << "x" << c.height;
  }
}

TEST_F(JPSizeTest, KanaPartnerBecomesSecondCandidate) {
  JPRecogniser rs;
  RecogLineStr::Chain chain = rs.Put(u"ゃや");
  rs.ReviseLookAlike(chain, 40);
  EXPECT_EQ(chain[0]->GetCode(1), u'や');
  EXPECT_EQ(chain[1]->GetCode(1), u'ゃ');
}

TEST_F(JPSizeTest, ReviseSizeRunsOverTheTablePath) {
  // The Japanese revision measures the run and then corrects look-alikes.
  JPRecogniser rs;
  RecogLineStr::Chain chain = rs.Put(u"12l5");
  rs.ReviseSize(0, 4);
  EXPECT_EQ(FirstCodes(chain), u"1215");
}

// The revision stands aside only when digits are the one class in use
// (end + 1 at once, nothing changed). With the lower-case letters alone the
// neighbours still vote, and a choice outside the targeted classes ends the
// revision with -1; with the kana targeted the vote is taken.
TEST_F(JPSizeTest, OnlyADigitsOnlyCoreSkipsTheRevision) {
  dictest::RecognitionDic d;
  d.classes = {{u'1', 0x4}, {u'a', 0x10}, {u'ア', 0x200}, {u'ヘ', 0x200}, {u'へ', 0x100}};
  d.kana = {};
  const std::vector<uint8_t> bytes = dictest::Build(d);
  Dictionary dic(bytes.data(), static_cast<uint32_t>(bytes.size()));
  const struct {
    unsigned mask;
    int end;
    char16_t ranked;
  } cases[] = {{0x4, 4, u'へ'}, {0x10, -1, u'へ'}, {0x300, 4, u'ヘ'}};
  for (const auto& c : cases) {
    TYRDicCore core(1, &dic, nullptr);
    core.SetClass(c.mask);
    JPRecogniser rs;
    rs.SetDicCore(&core);
    RecogLineStr::Chain chain = rs.Put(u"アへア");
    chain[1]->cand[1].Set(u'ヘ', 810);
    int threshold = 0;
    EXPECT_EQ(rs.Revisesz(0, 3, &threshold, &chain), c.end) << c.mask;
    if (c.mask == 0x4) EXPECT_EQ(threshold, -1);
    EXPECT_EQ(chain[1]->GetRankedChar(), c.ranked) << c.mask;
  }
}

namespace {
TEST_F(JPSizeTest, FullStopAndCommaDownAVerticalLineByTheirShapeWhereverTheFaceSetsThem) {
  // The mark (index 1) of a column of 40 x 40 characters, 12 x 12, drawn on
  // the page: a ring, a hook, a dense dot, or a thick stroke falling from
  // the upper left (half its box in ink: a comma at a low resolution); set
  // high and right, low and left, or in the middle of its cell (from 50 to
  // 90).
  enum Shape { kRing, kHook, kDot, kStroke };
  struct Case {
    const char* what;
    Shape shape;
    int left, top;
    char16_t reading, expected;
  } cases[] = {
      {"a ring in the middle of its cell", kRing, 14, 64, u'ο', u'。'},
      {"a ring high and right", kRing, 26, 52, u'り', u'。'},
      {"a hook low and left", kHook, 2, 76, u'ゝ', u'、'},
      {"a hook in the middle read as a full stop's look-alike", kHook, 14, 64, u'ら', u'、'},
      {"a dense dot in the middle (a middle dot)", kDot, 14, 64, u'·', u'·'},
      {"a dense dot in the middle read as a kana", kDot, 14, 64, u'ゝ', u'·'},
      {"a falling stroke in the middle half in ink (a comma)", kStroke, 14, 64, u'ゝ', u'、'},
      {"a ring beside the column (ruby)", kRing, 44, 64, u'ο', u'ο'},
  };
  for (const Case& c : cases) {
    MonoPage page(80, 200);
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 12; ++x) {
        const int dx = 2 * x - 11, dy = 2 * y - 11, rr = dx * dx + dy * dy;
        const bool ink = c.shape == kRing ? rr >= 64 && rr <= 144
                         : c.shape == kHook   ? std::abs(dx - dy) <= 3 && dx > -9
                         : c.shape == kStroke ? std::abs(dx - dy) <= 7
                                              : rr <= 100 || (std::abs(dx) <= 9 && std::abs(dy) <= 9);
        if (ink) page.Set(c.left + x, c.top + y);
      }
    JPRecogniser rs;
    RecogLineStr::Chain chain = Column(rs, u"るXメ");
    rs.SetImage(&page.im, 300);
    Rec* x = chain[1];
    x->cand[0].Set(c.reading, 800);
    x->Set2(c.left, c.top, c.left + 12, c.top + 12);
    rs.ReviseLookAlike(chain, 40);
    EXPECT_EQ(x->GetCode(0), c.expected) << c.what;
  }
}
}  // namespace
