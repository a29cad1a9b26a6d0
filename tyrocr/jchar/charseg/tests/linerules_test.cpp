// Line rules of the line recogniser: runs of Latin letters, symbols and
// katakana selected with the other readings of their span, readings that
// cross a punctuation box out of play, and the limits of the path
// selections.
#include <memory>
#include <vector>

#include "charseg_fixture.h"
#include "jchar/charseg/RecogLineStr.h"
#include "velko/cand/TYRCandInf.h"
#include "velko/core/TYRException.h"

namespace {

using Rec = RecogLineStr::Rec;

struct Recogniser : RecogLineStr {
  Recogniser() : RecogLineStr(2000 * 1000 / 4752, 1, 300, false, nullptr, nullptr) {}
  ~Recogniser() override { ClearTable(); }
};

class LineRulesTest : public CharSegTest {
 protected:
  // A record at position `at` ending at `end` (positions), 40 pixels a
  // position, with its flags and first value; chained after the records
  // already at its position.
  Rec* Add(int at, int end, char16_t code, uint16_t flags, int value = 800) {
    auto* r = new _TYRCandInf();
    r->Set2(at * 40, 100, end * 40 - 2, 140);
    r->cand[0].Set(code, static_cast<uint16_t>(value));
    r->inf = flags;
    RecogLineStr::SetNextIndex(r, end);
    Rec*& head = rs.Record(at);
    if (head == nullptr) head = r;
    else {
      Rec* x = head;
      while (RecogLineStr::Alt(x) != nullptr) x = RecogLineStr::Alt(x);
      RecogLineStr::SetAlt(x, r);
    }
    return r;
  }
  Recogniser rs;
};

}  // namespace

TEST_F(LineRulesTest, PlainReadingsOfAnUnsettledPositionAreAllSelected) {
  // Neither Latin nor symbol nor katakana: nothing settles the position,
  // so every reading stays in play, a poor one too.
  Rec* a = Add(0, 1, u'漢', 0);
  Rec* b = Add(0, 1, u'湊', 0, 1500);
  rs.RunLineRules(0, 1);
  EXPECT_EQ(a->inf & 0x0C00, 0x0400);
  EXPECT_EQ(b->inf & 0x0C00, 0x0400);
  EXPECT_TRUE(rs.ruleSettled.empty()) << "the work arrays go after the rules";
}

TEST_F(LineRulesTest, RunSelectsItsPiecesAndTheOtherReadingOfItsSpan) {
  // "AB" read as two Latin letters and as one kanji over both boxes (poor
  // values, so only a rule selects them), then a hiragana that ends the
  // run. The same for two katakana. The other reading is selected with
  // the run and loses its full-pitch mark, unless the group before ended
  // with a character of the run's kind (the run goes on from there).
  struct Case {
    const char* what;
    uint16_t kind;
    char16_t first, second;
  } cases[] = {{"Latin", 0x0004, u'A', u'B'}, {"katakana", 0x0020, u'ア', u'イ'}};
  for (const Case& c : cases)
    for (bool continued : {false, true}) {
      rs.ClearTable();
      Rec* first = Add(0, 1, c.first, c.kind, 1500);
      Rec* kanji = Add(0, 2, u'湊', 0x0100, 1500);
      Rec* second = Add(1, 2, c.second, c.kind, 1500);
      Add(2, 3, u'か', 0, 1500);
      TYRSegLineSet cursor{};
      cursor.lastFlags = continued ? c.kind : 0;
      rs.BindLine(&cursor, nullptr, true);
      rs.RunLineRules(0, 3);
      EXPECT_TRUE(first->inf & 0x0400) << c.what;
      EXPECT_TRUE(second->inf & 0x0400) << c.what;
      EXPECT_EQ(kanji->inf & 0x0500, continued ? 0x0100 : 0x0400) << c.what << " continued " << continued;
    }
}

TEST_F(LineRulesTest, SymbolRunBeforeALetterIsSelectedAlongItsPaths) {
  // Two readings of a symbol at 0, a symbol at 1, a letter at 2: the
  // symbols that lead to the letter are selected; a symbol reading that
  // overshoots the run's end is not.
  Rec* dot = Add(0, 1, u'.', 0x0008, 1500);
  Rec* wide = Add(0, 3, u'-', 0x0008, 1500);
  Rec* comma = Add(1, 2, u',', 0x0008, 1500);
  Add(2, 3, u'A', 0x0004, 1500);
  rs.RunLineRules(0, 3);
  EXPECT_TRUE(dot->inf & 0x0400);
  EXPECT_TRUE(comma->inf & 0x0400);
  EXPECT_FALSE(wide->inf & 0x0400);
}

TEST_F(LineRulesTest, TooManySymbolReadingsAbandonTheLine) {
  for (int i = 0; i < 101; ++i) Add(0, 1, u'.', 0x0008);
  Add(1, 2, u',', 0x0008);
  Add(2, 3, u'A', 0x0004);
  try {
    rs.RunLineRules(0, 3);
    FAIL() << "no exception";
  } catch (const TYRExceptionJump& e) {
    EXPECT_EQ(e.No(), 516);
    EXPECT_EQ(std::u16string(e.ToString()), u"RecogLineStr::SelectSymbol");
  }
  EXPECT_TRUE(rs.ruleSettled.empty());
}

TEST_F(LineRulesTest, ReadingAcrossAPunctuationBoxGoesOutOfPlay) {
  // A wide reading over 0..1 whose inner position holds a reading that
  // ends in a punctuation box goes out of play; the narrow one is kept.
  Rec* wide = Add(0, 2, u'湊', 0, 1500);
  Rec* narrow = Add(0, 1, u'シ', 0, 1500);
  Add(1, 2, u'か', 0x0080);
  rs.RunLineRules(0, 2);
  EXPECT_EQ(wide->inf & 0x0C00, 0x0800);
  EXPECT_EQ(narrow->inf & 0x0C00, 0x0400);
  // In a vertical line a reading that starts at a punctuation box counts
  // as well.
  rs.ClearTable();
  wide = Add(0, 2, u'湊', 0, 1500);
  Add(0, 1, u'シ', 0, 1500);
  Add(1, 2, u'か', 0x0040);
  rs.BindLine(nullptr, nullptr, false);
  rs.RunLineRules(0, 2);
  EXPECT_EQ(wide->inf & 0x0C00, 0x0800);
}
