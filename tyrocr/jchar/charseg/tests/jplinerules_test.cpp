// Japanese line rules: katakana marks from the queue, voiced marks as boxes
// of their own, the vertical Latin-run mark, second looks, and the
// penalties of the path comparison.
#include <cctype>
#include <vector>

#include "charseg_fixture.h"
#include "jchar/charseg/RecogLineStrJP.h"
#include "velko/cand/TYRCandInf.h"

namespace {

struct JPRecogniser : RecogLineStrJP {
  explicit JPRecogniser(int lang = 1) : RecogLineStrJP(2000 * 1000 / 4752, lang, 100, false, nullptr, nullptr) {}
  ~JPRecogniser() override { ClearTable(); }
  using RecogLineStr::m_bHorizontal;
};

using Rec = RecogLineStr::Rec;

// A record over left..right (inclusive edges as the recogniser keeps them),
// top 100, 40 high unless told, with no flags (as the line recogniser makes
// its records: not half-width).
Rec* MakeRec(int left, int right, char16_t code, int value, int nextIndex = 0, int top = 100, int height = 40) {
  auto* r = new _TYRCandInf();
  r->inf = 0;
  r->Set2(left, top, right, top + height);
  r->cand[0].Set(code, static_cast<uint16_t>(value));
  r->cand[1].Set(0, 0);
  RecogLineStr::SetNextIndex(r, nextIndex);
  return r;
}

struct Owned {
  std::vector<Rec*> all;
  Rec* operator()(Rec* r) { return all.push_back(r), r; }
  ~Owned() {
    for (Rec* r : all) delete r;
  }
};

class JPLineRulesTest : public CharSegTest {};

}  // namespace

TEST_F(JPLineRulesTest, QueueMarksKatakanaAndKeepsPunctBoxFlag) {
  struct Case {
    char16_t code;
    bool katakana;
  } cases[] = {{u'ア', true},  {u'ン', true},  {u'夕', true},  {u'ー', true}, {u'゛', true},
               {u'ァ', false}, {u'ヴ', false}, {u'あ', false}, {u'A', false}};
  JPRecogniser rs;
  for (const Case& c : cases) {
    Rec* r = MakeRec(0, 40, c.code, 700);
    r->inf = 0x0080;
    rs.Queue().Put(r, 3);
    Rec* out = nullptr;
    int box = -1;
    rs.PopRecogQueue(&out, &box);
    EXPECT_EQ(out, r);
    EXPECT_EQ((r->inf & 0x0020) != 0, c.katakana) << static_cast<int>(c.code);
    EXPECT_EQ(r->inf & 0x0080, 0x0080) << static_cast<int>(c.code);
    delete r;
  }
}

TEST_F(JPLineRulesTest, PunctBoxIsBodyWithItsRunOfUpperMarks) {
  struct Case {
    const char* what;
    bool horizontal;
    std::vector<std::array<int, 4>> boxes;  // left, top, width, height
    std::vector<int> marks;                 // boxes with the upper-mark flag
    int b;
    bool expected;
  } cases[] = {
      {"b is curBox", true, {{0, 100, 20, 20}, {22, 100, 6, 6}}, {1}, 0, false},
      // 36 x 15 / 10 = 54 < 400 and 6 >= gap 2
      {"body and voiced mark", true, {{0, 100, 20, 20}, {22, 100, 6, 6}}, {1}, 1, true},
      {"mark followed by a mark", true, {{0, 100, 20, 20}, {22, 100, 6, 6}, {30, 100, 6, 6}}, {1, 2}, 1, false},
      {"only marks", true, {{0, 100, 6, 6}, {8, 100, 6, 6}}, {0, 1}, 1, false},
      {"last box no mark", true, {{0, 100, 20, 20}, {22, 100, 6, 6}}, {}, 1, false},
      {"mark too far", true, {{0, 100, 20, 20}, {30, 100, 6, 6}}, {1}, 1, false},
      {"mark too large", true, {{0, 100, 20, 20}, {22, 100, 17, 17}}, {1}, 1, false},
      // Vertical: the mark leads, the gap is measured across the line.
      {"vertical leading mark", false, {{22, 100, 6, 6}, {0, 108, 20, 20}}, {0}, 1, true},
      {"vertical body first", false, {{0, 100, 20, 20}, {22, 122, 6, 6}}, {1}, 1, false},
      {"vertical mark far across", false, {{0, 100, 6, 6}, {30, 108, 20, 20}}, {0}, 1, false},
  };
  for (const Case& c : cases) {
    BoxLine line(c.boxes.size() == 2 ? BoxLine({c.boxes[0], c.boxes[1]})
                                     : BoxLine({c.boxes[0], c.boxes[1], c.boxes[2]}));
    for (size_t i = 0; i + 1 < line.boxes.size(); ++i) line.boxes[i].next = &line.boxes[i + 1];
    line.rec.baseBoxes = &line.boxes[0];
    for (int m : c.marks) line.boxes[m].flags |= BSBOX_UPPERMARK;
    JPRecogniser rs;
    rs.BindLine(nullptr, &line.rec, c.horizontal);
    ASSERT_EQ(rs.SetBox(line.rec.baseBoxes), static_cast<int>(c.boxes.size())) << c.what;
    rs.SetCurBox(0);
    EXPECT_EQ(rs.IsPunctBox(c.b), c.expected) << c.what;
    bool first = true;
    EXPECT_EQ(rs.ArePunctBoxes(&first, 0, c.b), c.expected) << c.what;
    EXPECT_FALSE(first) << c.what;
  }
}

TEST_F(JPLineRulesTest, VerticalPathMarkedByItsMeanValue) {
  struct Case {
    int n;
    int value;
    char16_t code;
    bool marked;
  } cases[] = {
      {2, 990, u'あ', false},  {10, 860, u'あ', true},  {10, 859, u'あ', false}, {9, 899, u'あ', false},
      {9, 900, u'あ', true},   {10, 800, u'O', false},  // O counts 850
      {10, 800, u'、', false}, {3, 900, u'あ', true},
  };
  JPRecogniser rs;
  rs.m_bHorizontal = false;
  for (const Case& c : cases) {
    Owned own;
    std::vector<Rec*> path;
    for (int i = 0; i < c.n; ++i) path.push_back(own(MakeRec(0, 40, c.code, c.value)));
    path.push_back(nullptr);
    rs.ReviseVerPath(path.data());
    for (int i = 0; i < c.n; ++i)
      EXPECT_EQ(path[i]->GetCenterOfRect(), c.marked ? 0x0300 : 0) << c.n << " " << c.value << " " << i;
  }
  // O at 800 counts 850: (9 x 862 + 850) / 10 = 860 marks the path of ten.
  Owned own;
  std::vector<Rec*> path;
  for (int i = 0; i < 9; ++i) path.push_back(own(MakeRec(0, 40, u'あ', 862)));
  path.push_back(own(MakeRec(0, 40, u'O', 800)));
  path.push_back(nullptr);
  rs.ReviseVerPath(path.data());
  EXPECT_EQ(path[0]->GetCenterOfRect(), 0x0300);
}

TEST_F(JPLineRulesTest, RecheckOfNarrowKanjiAndStrokes) {
  struct Case {
    bool horizontal;
    int lang;
    char16_t code;
    int width, height;
    bool expected;
  } cases[] = {
      {true, 1, u'漢', 69, 100, true},  {true, 1, u'漢', 70, 100, false}, {false, 1, u'1', 51, 100, true},
      {false, 1, u'1', 50, 100, false}, {true, 1, u'し', 90, 100, true},  {false, 1, u'し', 90, 100, false},
      {true, 1, u'目', 101, 100, true}, {true, 1, u'目', 100, 100, false}, {false, 1, u'三', 100, 100, true},
      {true, 1, u'三', 100, 100, false}, {true, 0, u'漢', 30, 100, false}, {true, 0, u'し', 90, 100, false},
  };
  for (const Case& c : cases) {
    JPRecogniser rs(c.lang);
    rs.m_bHorizontal = c.horizontal;
    Rec* r = MakeRec(0, c.width, c.code, 700, 0, 100, c.height);
    EXPECT_EQ(rs.NeedsRecheck(r), c.expected) << static_cast<int>(c.code) << " w" << c.width;
    delete r;
  }
}

TEST_F(JPLineRulesTest, SymbolStrictAndPunctSetsByDirection) {
  JPRecogniser rs;
  Owned own;
  Rec* dash = own(MakeRec(0, 40, u'ー', 700));
  Rec* comma = own(MakeRec(0, 40, u',', 700));
  Rec* colon = own(MakeRec(0, 40, u':', 700));
  EXPECT_TRUE(rs.IsLineSymbol(dash));
  EXPECT_TRUE(rs.IsStrictChar(dash));
  EXPECT_TRUE(rs.IsHorPunct(colon));
  EXPECT_FALSE(rs.IsVerPunct(colon));
  EXPECT_TRUE(rs.IsVerPunct(comma));
  rs.m_bHorizontal = false;
  EXPECT_FALSE(rs.IsLineSymbol(dash));
  EXPECT_FALSE(rs.IsStrictChar(dash));
}

TEST_F(JPLineRulesTest, CharacterPenalties) {
  struct Case {
    const char* what;
    bool horizontal;
    char16_t prev, code, next;
    int value;
    bool nextOverlaps;
    int width;  // of the record itself
    int expected;
  } cases[] = {
      {"dash overlapped by next", true, u'あ', u'ー', u'あ', 800, true, 40, 150},
      // A poorly read piece of a small kana is no better for overlapping.
      {"poor dash overlapped by next", true, u'あ', u'-', u'あ', 1830, true, 40, 0},
      {"dash alone", true, u'あ', u'ー', u'あ', 800, false, 40, 45},
      {"good dash", true, u'あ', u'ー', u'あ', 850, false, 40, 0},
      {"ideographic comma far off", true, u'あ', u'、', u'あ', 950, false, 40, -60},
      {"ideographic comma middling", true, u'あ', u'、', u'あ', 870, false, 40, -30},
      {"ideographic comma good", true, u'あ', u'、', u'あ', 800, false, 40, 0},
      // A comma or full stop overlapping a neighbour is a stroke split off.
      {"ideographic comma overlapped", true, u'あ', u'、', u'あ', 870, true, 40, 130},
      {"ideographic full stop overlapped", true, u'あ', u'。', u'あ', 800, true, 40, 200},
      {"stroke overlapped", true, u'あ', u'l', u'あ', 900, true, 40, 60},
      {"stroke good", true, u'あ', u'l', u'あ', 700, false, 40, 100},
      {"narrow kanji", true, u'あ', u'川', u'あ', 700, false, 26, 100},
      {"narrow but listed kanji", true, u'あ', u'日', u'あ', 700, false, 10, 0},
      {"kanji of the 80% list", true, u'あ', u'己', u'あ', 700, false, 31, 100},
      {"wide kanji", true, u'あ', u'川', u'あ', 700, false, 40, 0},
      {"slash before quote", true, u'あ', u'/', u'‘', 900, false, 40, 100},
      // A unit sign after a number; after a letter it is letters run together.
      {"unit sign after a digit", true, u'5', u'㎜', u'あ', 900, false, 40, 0},
      {"unit sign after a letter", true, u'o', u'㏄', u'm', 920, false, 40, 280},
      {"unreadable unit sign after a letter", true, u'o', u'㎞', u'm', 1300, false, 40, 0},
      // A squared katakana unit after kana is a kana and a mark run together.
      {"katakana unit sign after a digit", true, u'5', u'㍉', u'あ', 900, false, 40, 0},
      {"katakana unit sign after kana", true, u'れ', u'㍊', u'資', 900, false, 40, 300},
      {"vertical bracket by kanji one", false, u'一', u'【', u'あ', 900, false, 40, 50},
      {"vertical full stop before ha", false, u'あ', u'。', u'ハ', 900, false, 40, 100},
      {"vertical ha after full stop", false, u'。', u'ハ', u'あ', 900, false, 40, 100},
      {"vertical bracket poor", false, u'あ', u'【', u'あ', 800, false, 40, 45},
      {"vertical bracket overlapped", false, u'あ', u'‥', u'あ', 900, true, 40, 50},
      {"vertical poor bracket overlapped", false, u'あ', u'‥', u'あ', 1200, true, 40, 0},
  };
  for (const Case& c : cases) {
    JPRecogniser rs;
    rs.m_bHorizontal = c.horizontal;
    Owned own;
    Rec* path[3];
    if (c.horizontal) {
      path[0] = own(MakeRec(0, 39, c.prev, 700));
      path[1] = own(MakeRec(50, 50 + c.width, c.code, c.value, 0, 100, 40));
      path[2] = own(MakeRec(c.nextOverlaps ? 50 + c.width : 100 + c.width, 200 + c.width, c.next, 700));
    } else {
      path[0] = own(MakeRec(0, 40, c.prev, 700, 0, 0, 40));
      path[1] = own(MakeRec(0, 40, c.code, c.value, 0, 50, 40));
      // An overlap in a vertical line needs a height unlike the record's.
      path[2] = own(MakeRec(0, 40, c.next, 700, 0, c.nextOverlaps ? 90 : 100, c.nextOverlaps ? 60 : 40));
    }
    EXPECT_EQ(rs.CharPenalty(path, 3, 1), c.expected) << c.what;
  }
}

TEST_F(JPLineRulesTest, PairPenalties) {
  struct Case {
    const char* what;
    char16_t single, first, second;
    bool overlap;
    int expected;
  } cases[] = {
      {"O against brackets", u'O', u'(', u')', true, -70},
      {"O against brackets apart", u'O', u'(', u')', false, 0},
      {"L against strokes apart", u'L', u'l', u'_', false, 100},
      {"W against two V", u'W', u'V', u'v', false, -80},
      {"ni against bracket and ko", u'に', u'「', u'こ', false, -70},
      {"ha", u'ハ', u'ノ', u'\\', false, 30},
      {"f before a non-letter", u'あ', u'f', u'1', false, -50},
      {"f before a letter", u'あ', u'f', u'i', false, 0},
  };
  for (const Case& c : cases) {
    JPRecogniser rs;
    Owned own;
    Rec* pair[2] = {own(MakeRec(0, 20, c.first, 800, 1)), own(MakeRec(c.overlap ? 20 : 22, 40, c.second, 800, 2))};
    Rec* single[1] = {own(MakeRec(0, 40, c.single, 800, 2))};
    EXPECT_EQ(rs.PairPenalty(pair, 0, single, 0), c.expected) << c.what;
  }
  // Pair and single ending at different positions are not weighed.
  JPRecogniser rs;
  Owned own;
  Rec* pair[2] = {own(MakeRec(0, 20, u'(', 800, 1)), own(MakeRec(20, 40, u')', 800, 2))};
  Rec* single[1] = {own(MakeRec(0, 40, u'O', 800, 3))};
  EXPECT_EQ(rs.PairPenalty(pair, 0, single, 0), 0);
}

TEST_F(JPLineRulesTest, BetterPathWeighsPenalties) {
  JPRecogniser rs;
  Owned own;
  // O at 840 against ( ) at 740 each that overlap: the pair reads better
  // by value (two characters 34.5 over a clean reading against one 100
  // over it), the pair penalty of -70 on the single reading turns it.
  Rec* o = own(MakeRec(0, 40, u'O', 840, 2));
  Rec* open = own(MakeRec(0, 20, u'(', 740, 1));
  Rec* close = own(MakeRec(20, 40, u')', 740, 2));
  Rec* single[] = {o};
  Rec* pair[] = {open, close};
  EXPECT_FALSE(rs.IsBetterPath(single, 1, pair, 2));
  EXPECT_TRUE(rs.IsBetterPath(pair, 2, single, 1));
  // A record touching a preceding su costs no overlap.
  Rec* su = own(MakeRec(0, 40, u'す', 760, 1));
  Rec* a = own(MakeRec(40, 80, u'あ', 760, 2));
  Rec* one = own(MakeRec(0, 80, u'漢', 800, 2));
  Rec* withSu[] = {su, a};
  Rec* kanji[] = {one};
  EXPECT_TRUE(rs.IsBetterPath(kanji, 1, withSu, 2));
  su->cand[0].code = u'さ';
  EXPECT_FALSE(rs.IsBetterPath(kanji, 1, withSu, 2));
}

// Two readings of the same boxes cost each their number of characters
// times how far they read, on average over their extent, from a clean
// reading: a well-read speck beside a poorly read body does not beat the
// whole character (a plain mean over the records would take the pieces),
// while two well-read characters still beat a poor reading of both as one.
TEST_F(JPLineRulesTest, BetterPathCountsEveryCharacterOverTheStretch) {
  struct Case {
    const char* what;
    int wholeValue;
    int firstRight, firstValue;  // the first piece from 0; the second piece ends at 40
    int secondValue;
    bool wholeWins;
  } cases[] = {
      {"speck beside a poorly read body", 938, 1, 774, 1024, true},
      {"two pieces at a clean reading against a good whole", 760, 19, 740, 740, false},
      {"two well-read characters against a poor merge", 1100, 19, 860, 870, false},
      {"one good half and one poor half against a fair whole", 900, 19, 760, 1100, true},
  };
  for (const Case& c : cases) {
    JPRecogniser rs;
    Owned own;
    Rec* before = own(MakeRec(-50, -10, u'あ', 760, 1));
    Rec* whole = own(MakeRec(0, 40, u'作', c.wholeValue, 3));
    Rec* first = own(MakeRec(0, c.firstRight, u'ノ', c.firstValue, 2));
    Rec* second = own(MakeRec(c.firstRight + 2, 40, u'カ', c.secondValue, 3));
    Rec* wholePath[] = {before, whole};
    Rec* piecesPath[] = {before, first, second};
    EXPECT_EQ(rs.IsBetterPath(piecesPath, 3, wholePath, 2), c.wholeWins) << c.what;
    EXPECT_EQ(rs.IsBetterPath(wholePath, 2, piecesPath, 3), !c.wholeWins) << c.what;
  }
}

// A small mark that stands apart from the character before it by a white
// gap, low in a horizontal line or at the right of a vertical one where
// the comma and the full stop stand, is no character of its own in the
// comparison, and a reading that goes across the gap pays for it: a poorly
// read り and its comma are not read as one kanji (七) that reads a little
// better. Without the gap (or with a small box before the mark, the halves
// of a broken ring, or the box high up, a dot of the kanji itself) every
// cut counts.
TEST_F(JPLineRulesTest, BetterPathTakesAMarkStandingApartAsACut) {
  struct Case {
    const char* what;
    bool horizontal;
    int gap;         // white pixels between the character and the mark
    int before;      // extent of the character across the line
    int centre;      // of the mark, percent of the line from its far edge
    bool piecesWin;
  } cases[] = {
      {"comma apart after a clear gap", true, 11, 38, 10, true},
      {"comma apart, vertical", false, 8, 38, 10, true},
      {"mark touching the character", true, 1, 38, 10, false},
      {"small box before the mark", true, 11, 14, 10, false},
      {"dot high in the line", true, 11, 38, 70, false},
  };
  for (const Case& c : cases) {
    JPRecogniser rs;
    rs.m_bHorizontal = c.horizontal;
    rs.SetCharSize(38, 38);
    Owned own;
    // Along the line: the character 0..19, the mark (9 long) after the gap;
    // across: the character from 100, the mark in its last quarter.
    auto rec = [&](int from, int to, int acrossFrom, int acrossTo, char16_t code, int value, int next) {
      return c.horizontal ? own(MakeRec(from, to, code, value, next, acrossFrom, acrossTo - acrossFrom))
                          : own(MakeRec(acrossFrom, acrossTo, code, value, next, from, to - from));
    };
    const int markFrom = 20 + c.gap, markTo = markFrom + 8;
    Rec* lead = rec(-50, -12, 100, 138, u'あ', 760, 1);
    Rec* ri = rec(0, 19, 100, 100 + c.before, u'り', 1140, 2);
    Rec* comma = rec(markFrom, markTo, 128, 137, u'、', 1154, 3);
    comma->SetCenterOfRect(static_cast<uint16_t>(c.centre));
    Rec* whole = rec(0, markTo, 100, 138, u'七', 1118, 3);
    Rec* piecesPath[] = {lead, ri, comma};
    Rec* wholePath[] = {lead, whole};
    EXPECT_EQ(rs.IsBetterPath(wholePath, 2, piecesPath, 3), c.piecesWin) << c.what;
    EXPECT_EQ(rs.IsBetterPath(piecesPath, 3, wholePath, 2), !c.piecesWin) << c.what;
  }
}

// A speck beside a character that the classifier reads as nothing leaves
// no character in the text: the character and the speck do not lose to a
// box of both that reads as nothing (出 dropped from the line), while a
// box as large as a character that reads as nothing still counts.
TEST_F(JPLineRulesTest, BetterPathDoesNotCountAnUnreadSpeck) {
  struct Case {
    const char* what;
    int speckWidth, speckHeight;
    bool piecesWin;
  } cases[] = {
      {"speck at the character's edge", 2, 9, true},
      {"unread box of a character's size", 12, 30, false},
  };
  for (const Case& c : cases) {
    JPRecogniser rs;
    rs.SetCharSize(26, 26);
    Owned own;
    Rec* lead = own(MakeRec(-40, -12, u'し', 810, 1, 102, 22));
    Rec* speck = own(MakeRec(0, c.speckWidth - 1, 0, 1200, 2, 116, c.speckHeight));
    Rec* kanji = own(MakeRec(c.speckWidth - 1, c.speckWidth + 20, u'出', 1028, 3, 100, 25));
    Rec* whole = own(MakeRec(0, c.speckWidth + 20, 0, 1200, 3, 100, 25));
    Rec* piecesPath[] = {lead, speck, kanji};
    Rec* wholePath[] = {lead, whole};
    EXPECT_EQ(rs.IsBetterPath(wholePath, 2, piecesPath, 3), c.piecesWin) << c.what;
    EXPECT_EQ(rs.IsBetterPath(piecesPath, 3, wholePath, 2), !c.piecesWin) << c.what;
  }
}

// A worn full stop left as a speck apart in a vertical line does not make
// the characters around it read as a Latin run laid sideways.
TEST_F(JPLineRulesTest, VerticalPathMeanLeavesOutAMarkApart) {
  JPRecogniser rs;
  rs.m_bHorizontal = false;
  rs.SetCharSize(38, 38);
  Owned own;
  // る and 天 read fairly, the speck after る (5 pixels below it, at the
  // right) poorly: with the speck the mean of three is above 900.
  Rec* ru = own(MakeRec(0, 37, u'る', 852, 0, 0, 36));
  Rec* speck = own(MakeRec(30, 35, u'一', 1804, 0, 42, 4));
  speck->SetCenterOfRect(8);
  Rec* ten = own(MakeRec(0, 37, u'天', 900, 0, 60, 36));
  std::vector<Rec*> path = {ru, speck, ten, nullptr};
  rs.ReviseVerPath(path.data());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(path[i]->GetCenterOfRect() & 0xFF00, 0) << i;
}

// A full-width character broken into narrow strokes (日 as "l l", ト as a
// stem and a tick) is not beaten by the lower mean of its pieces while it
// reads within the bound; a poor reading, a piece that is neither narrow
// nor a tick, a comma or full stop in the lower third, a Latin whole and
// pieces next to a Latin letter or digit keep the plain comparison.
TEST_F(JPLineRulesTest, WholeCharacterIsNotBeatenByItsNarrowPieces) {
  struct Case {
    const char* what;
    char16_t whole = u'日';
    int wholeValue = 900;
    bool wholeHalf = false;
    char16_t second = u'l';  // the second piece: 6 wide, right of a half-width l
    bool secondHalf = true;
    int secondCentre = 50;  // line position of a punctuation-sized second piece
    char16_t before = 0, after = 0;  // Latin neighbours on the pieces' path
    bool wholeWins = true;
    int secondLeft = 125, secondHeight = 40, secondValue = 800;  // the second piece's box and value
    bool marked = true;  // a second piece 、 marked punctuation-sized
    char16_t first = u'l';  // the first piece: 6 wide, 40 high
    bool firstHalf = true;
    int firstRight = 105;
  } cases[] = {
      {"kanji broken into half-width strokes"},
      {"kana broken into half-width strokes", u'ト'},
      {"whole read at the bound", u'日', RecogLineStrJP::kWholeReadingBound},
      {"whole read above the bound", u'日', RecogLineStrJP::kWholeReadingBound + 1, false, u'l', true, 50, 0, 0, false},
      // Pieces that cannot be a Latin run hold a whole read up to the
      // second bound: a stroke code beside a tick, not beside a letter.
      {"stroke and tick, whole above the first bound", u'ト', RecogLineStrJP::kMixedPiecesBound, false, u'、', true},
      {"stroke and tick, whole above the second bound", u'ト', RecogLineStrJP::kMixedPiecesBound + 1, false, u'、',
       true, 50, 0, 0, false},
      // A stem and a small tick touching it hold a whole read up to the
      // third bound (a small or bold ト); a tick standing apart does not.
      {"stem and touching tick, whole above the second bound", u'ト', RecogLineStrJP::kMixedPiecesBound + 1, false,
       u'、', true, 50, 0, 0, true, 112, 12, 800, true, u'I', true, 112},
      {"stem and touching tick, whole above the third bound", u'ト', RecogLineStrJP::kStemAndTickBound + 1, false,
       u'、', true, 50, 0, 0, false, 112, 12, 800, true, u'I', true, 112},
      {"stem and tick apart, whole above the second bound", u'ト', RecogLineStrJP::kMixedPiecesBound + 1, false,
       u'、', true, 50, 0, 0, false, 114, 12, 800, true, u'I', true, 112},
      {"stroke and letter, whole above the first bound", u'旧', RecogLineStrJP::kWholeReadingBound + 1, false, u'H',
       true, 50, 0, 0, false, 110, 40, 800, true, u'I'},
      {"narrow kana marked half-width", u'ト', 900, true},
      {"thin stroke not marked half-width", u'日', 900, false, u'l', false},
      {"digit one not marked half-width", u'日', 900, false, u'1', false, 50, 0, 0, false},
      {"a piece of full width", u'日', 900, false, u'ロ', false, 50, 0, 0, false, 110},
      {"tick above the lower third", u'ト', 900, false, u'、', false, 50},
      {"comma in the lower third", u'ト', 900, false, u'、', false, 20, 0, 0, false},
      {"half-width comma in the lower third", u'ト', 900, false, u'、', true, 20, 0, 0, false},
      {"Latin whole", u'H', 900, false, u'l', true, 50, 0, 0, false},
      {"digit after the pieces", u'日', 900, false, u'l', true, 50, 0, u'5', false},
      {"letter before the pieces", u'日', 900, false, u'l', true, 50, u'A', 0, false},
      // A stem wider than a third of the whole (a Mincho ト at low
      // resolution) is a thin stroke while it is a third as wide as high.
      {"stroke a third as wide as high", u'日', 900, false, u'I', false, 50, 0, 0, true, 118},
      {"stroke wider than a third of its height", u'日', 900, false, u'I', false, 50, 0, 0, false, 116},
      // A tick split off is not always marked punctuation-sized: a small
      // box counts as one by its size, and in the lower third as a comma.
      {"unmarked tick above the lower third", u'ト', 900, false, u'、', false, 50, 0, 0, true, 125, 12, 800, false},
      {"unmarked small box in the lower third", u'ト', 900, false, u'、', false, 20, 0, 0, false, 125, 12, 800, false},
      // The bonus of a good comma standing apart does not lift a tick over
      // the whole.
      {"well-read tick", u'ト', 800, false, u'、', true, 50, 0, 0, true, 125, 40, 880},
      // A stem counts as narrow by its box whatever it reads as; a Latin
      // letter or digit that is no stroke code does not ("PC", "10").
      {"stem read as an arrow", u'ト', 900, false, u'、', true, 50, 0, 0, true, 125, 40, 800, true, u'↑', false},
      {"Latin letters without a stroke", u'日', 900, false, u'C', true, 50, 0, 0, false, 125, 40, 800, true, u'P'},
      {"digit beside a stroke", u'日', 900, false, u'0', true, 50, 0, 0, false},
      {"half-width letter beside a stroke", u'旧', 900, false, u'H', true, 50, 0, 0, true, 110, 40, 800, true, u'I'},
      // One wide piece among strokes of a kanji: it touches its neighbour
      // and reads as no kanji of its own but the bars.
      {"wide piece touching a stroke", u'日', 900, false, u'ヨ', false, 50, 0, 0, true, 105},
      {"wide letter touching a stroke", u'日', 900, false, u'l', true, 50, 0, 0, true, 105, 40, 800, true, u'E', false},
      {"bars touching a stroke", u'工', 900, false, u'二', false, 50, 0, 0, true, 105},
      // (the pieces touch, which costs them; the whole reads poorly enough
      // for them to win without the rule)
      {"wide piece apart from the stroke", u'日', 900, false, u'ヨ', false, 50, 0, 0, false, 108},
      {"wide piece read as a kanji", u'旧', 1000, false, u'日', false, 50, 0, 0, false, 105},
      {"wide piece of a kana", u'い', 1000, false, u'レ', false, 50, 0, 0, false, 105},
      {"two wide pieces", u'日', 1000, false, u'ヨ', false, 50, 0, 0, false, 105, 40, 800, true, u'E', false},
  };
  for (const Case& c : cases) {
    JPRecogniser rs;
    Owned own;
    Rec* whole = own(MakeRec(100, 130, c.whole, c.wholeValue, 2));
    whole->SetHankaku(c.wholeHalf);
    Rec* left = own(MakeRec(100, c.firstRight, c.first, 780, 1));
    Rec* right = own(MakeRec(c.secondLeft, 130, c.second, c.secondValue, 2, 100 + (40 - c.secondHeight) / 2,
                             c.secondHeight));
    left->SetHankaku(c.firstHalf);
    right->SetHankaku(c.secondHalf);
    for (Rec* piece : {left, right})  // Latin letters and digits are flagged so by the queue
      if (piece->GetCode(0) < 0x80 && std::isalnum(piece->GetCode(0))) piece->inf |= 0x0004;
    if (c.second == u'、') {
      if (c.marked) right->inf |= 0x0040;
      right->SetCenterOfRect(static_cast<uint16_t>(c.secondCentre));
    }
    std::vector<Rec*> wholePath, piecesPath;
    if (c.before != 0) {
      Rec* b = own(MakeRec(60, 80, c.before, 760, 0));
      b->inf |= 0x0004;
      wholePath.push_back(b), piecesPath.push_back(b);
    }
    wholePath.push_back(whole);
    piecesPath.push_back(left), piecesPath.push_back(right);
    if (c.after != 0) {
      Rec* a = own(MakeRec(140, 160, c.after, 760, 3));
      a->inf |= 0x0004;
      wholePath.push_back(a), piecesPath.push_back(a);
    }
    const int nW = static_cast<int>(wholePath.size()), nP = static_cast<int>(piecesPath.size());
    EXPECT_EQ(rs.IsBetterPath(piecesPath.data(), nP, wholePath.data(), nW), c.wholeWins) << c.what;
    EXPECT_EQ(rs.IsBetterPath(wholePath.data(), nW, piecesPath.data(), nP), !c.wholeWins) << c.what;
  }
}

TEST_F(JPLineRulesTest, ChoiceRulesBetweenWideReadingAndItsPieces) {
  // o over positions 0..1 (100 wide, 40 high), a piece q at 0 ending at 1,
  // r at 1 ending with o. o loses (0x0800) or wins (its position blocked
  // for the run rules).
  enum Effect { kNone, kLoses, kWins };
  struct Case {
    const char* what;
    char16_t wide, piece, second;
    int pieceWidth, gapToSecond;
    Effect effect;
    int pieceHeight = 40, secondHeight = 40, secondWidth = 40;
  } cases[] = {
      {"旧 split into a stroke and B", u'旧', u'l', u'B', 20, 10, kLoses},
      {"旧 split into a stroke and 日", u'旧', u'l', u'日', 20, 10, kWins},
      {"旧 piece too wide", u'旧', u'l', u'日', 21, 10, kNone},
      {"旧 pieces too close", u'旧', u'l', u'日', 20, 9, kNone},
      {"H from two strokes", u'H', u'l', u'I', 45, 10, kLoses},
      {"H strokes too wide", u'H', u'l', u'I', 46, 10, kNone},
      {"% from 9 and 5", u'%', u'9', u'5', 40, 0, kLoses},
      {"口 from brackets", u'口', u'[', u']', 40, 10, kLoses},
      {"ー drawn in two pieces", u'ー', u'-', u'ー', 40, 10, kWins},
      {"ー pieces too far apart", u'ー', u'-', u'ー', 40, 11, kNone},
      {"“ from two single quotes", u'“', u'‘', u'’', 30, 50, kWins},
      {"“ single quotes too far apart", u'“', u'‘', u'’', 30, 51, kNone},
      {"か from カ and a small mark", u'か', u'カ', u'、', 40, 5, kWins, 40, 20, 20},
      {"か mark too tall", u'か', u'カ', u'、', 40, 5, kNone, 40, 21, 20},
      {"が from カ and a voiced mark", u'が', u'カ', u'゛', 40, 5, kWins, 40, 16, 20},
      {"が voiced mark too low", u'が', u'カ', u'゛', 40, 5, kNone, 40, 15, 20},
      {"に from a stroke and こ", u'に', u'(', u'こ', 30, 10, kWins},
      {"に stroke too wide", u'に', u'(', u'こ', 31, 10, kNone},
      {"り from a short stroke and )", u'り', u'l', u')', 45, 10, kWins, 30},
      {"り stroke too tall", u'り', u'l', u')', 45, 10, kNone, 31},
  };
  for (const Case& c : cases) {
    JPRecogniser rs;
    Rec* o = MakeRec(0, 100, c.wide, 800, 2);
    Rec* q = MakeRec(0, c.pieceWidth, c.piece, 800, 1, 100, c.pieceHeight);
    const int left = c.pieceWidth + c.gapToSecond;
    Rec* r = MakeRec(left, left + c.secondWidth, c.second, 800, 2, 100, c.secondHeight);
    RecogLineStr::SetAlt(o, q);
    rs.Record(0) = o;
    rs.Record(1) = r;
    rs.ApplyLineRules(0, 2);
    EXPECT_EQ((o->inf & 0x0800) != 0, c.effect == kLoses) << c.what;
    EXPECT_EQ(rs.ruleBlocked[0] == 1, c.effect == kWins) << c.what;
    if (c.effect == kWins) EXPECT_EQ(rs.ruleSettled[0], 1) << c.what;
  }
}

// A worn kanji whose body reads as something else but still offers the
// kanji, with a speck of its strokes beside it (工 down a vertical line as
// "·L", a speck before 仁 across a line): the kanji that the body and speck
// read as one box stands, however poorly it reads. A body that does not
// offer the kanji, or offers it far behind, a body read as the kanji
// itself, a speck standing apart, a mark the size of ・ and a kana keep the
// plain comparison.
TEST_F(JPLineRulesTest, SpeckBesideABodyThatOffersTheKanji) {
  struct Case {
    const char* what;
    bool horizontal = false;
    bool wholeWins = true;
    int behind = 204;  // how far behind the body's first reading it offers the whole
    char16_t whole = u'工', body = u'L';
    int speckAlong = 3, speckAcross = 5, gap = -1;  // speck size along and across the line; pixels to the body
  } cases[] = {
      {"speck above the body, vertical"},
      {"speck before the body, horizontal", true},
      {"offered at the margin", false, true, RecogLineStrJP::kSpeckBodyMargin},
      {"offered beyond the margin", false, false, RecogLineStrJP::kSpeckBodyMargin + 1},
      {"not offered", false, false, 0},
      {"body read as the kanji itself", false, false, 204, u'工', u'工'},
      {"speck a pixel from the body", false, true, 204, u'工', u'L', 3, 5, 1},
      {"speck apart from the body", false, false, 204, u'工', u'L', 3, 5, 2},
      {"mark the size of a middle dot", false, false, 204, u'工', u'L', 5, 5},
      {"long thin piece", false, false, 204, u'工', u'L', 2, 11},
      {"long thin piece across the line", true, false, 204, u'工', u'L', 11, 2},
      {"kana whole", false, false, 204, u'ば', u'は'},
  };
  for (const Case& c : cases) {
    JPRecogniser rs;
    rs.m_bHorizontal = c.horizontal;
    Owned own;
    // The whole spans 100..130 along the line and 21 across; the speck
    // comes first, the body ends with the whole.
    const int speckEnd = 100 + c.speckAlong, bodyStart = speckEnd + 1 + c.gap;
    auto make = [&](int from, int to, int across, char16_t code, int value, int next) {
      return c.horizontal ? own(MakeRec(from, to, code, value, next, 110, across))
                          : own(MakeRec(110, 110 + across, code, value, next, from, to - from));
    };
    Rec* whole = make(100, 130, 30, c.whole, 1750, 2);
    Rec* speck = make(100, speckEnd, c.speckAcross, u'·', 794, 1);
    Rec* body = make(bodyStart, 130, 20, c.body, 820, 2);
    if (c.behind > 0 && c.body != c.whole) {
      body->cand[1].Set(u'七', 984);
      body->cand[2].Set(c.whole, static_cast<uint16_t>(820 + c.behind));
      body->cand[3].Set(0, 0);
    }
    std::vector<Rec*> wholePath = {whole}, piecesPath = {speck, body};
    EXPECT_EQ(rs.IsBetterPath(piecesPath.data(), 2, wholePath.data(), 1), c.wholeWins) << c.what;
    EXPECT_EQ(rs.IsBetterPath(wholePath.data(), 1, piecesPath.data(), 2), !c.wholeWins) << c.what;
  }
}

// A worn full stop falls apart into a comma-like arc and the rest of its
// ring, and their two readings beat the whole mark's poor one unless the
// pieces count no better than it. A box too tall or too high in the line
// for a full stop, a Latin letter among the pieces, or a whole read as no
// full stop or comma keeps the plain comparison.
TEST_F(JPLineRulesTest, FullStopIsNotBeatenByTheArcsOfItsRing) {
  struct Case {
    const char* what;
    bool wholeWins = true;
    char16_t whole = u'。';
    int height = 8, centre = 10;  // the whole's height and line position
    bool latinPiece = false;
  } cases[] = {
      {"full stop read as a comma and a ring"},
      {"comma read as two specks", true, u'、'},
      {"box half the line high", false, u'。', 20},
      {"box high in the line", false, u'。', 8, 60},
      {"a Latin letter among the pieces", false, u'。', 8, 10, true},
      {"whole read as a ring sign", false, u'◯'},
  };
  for (const Case& c : cases) {
    JPRecogniser rs;
    rs.m_bHorizontal = true;
    rs.SetCharSize(40, 40);
    Owned own;
    const int top = 140 - c.height;
    Rec* whole = own(MakeRec(100, 108, c.whole, 1242, 2, top, c.height));
    whole->SetCenterOfRect(static_cast<uint16_t>(c.centre));
    Rec* arc = own(MakeRec(100, 103, u'、', 900, 1, top, c.height));
    Rec* ring = own(MakeRec(104, 108, u'◯', 1100, 2, top, c.height));
    if (c.latinPiece) ring->inf = 0x0004;
    std::vector<Rec*> wholePath = {whole}, piecesPath = {arc, ring};
    EXPECT_EQ(rs.IsBetterPath(piecesPath.data(), 2, wholePath.data(), 1), c.wholeWins) << c.what;
    EXPECT_EQ(rs.IsBetterPath(wholePath.data(), 1, piecesPath.data(), 2), !c.wholeWins) << c.what;
  }
}

// A worn Mincho 日 whose bars are gone reads as two uprights ("11") and its
// box as H, offering 日 behind it: after a kanji and before one, the box is
// made to read 日, at the value of its first reading, and beats its
// uprights. Pieces in a number, after a Latin letter or before one, pieces
// that are no uprights, and a kanji offered beyond the margin or above the
// bound keep the plain comparison and the box's own reading.
TEST_F(JPLineRulesTest, KanjiWornDownToItsUprightsIsReadWhole) {
  struct Case {
    const char* what;
    bool wholeWins = true;
    char16_t before = u'毎', after = u'決';
    char16_t left = u'1', right = u'1';
    int kanjiValue = 1054;  // the box offers 日 here, behind H 872
    bool latinBefore = false;
  } cases[] = {
      {"uprights between kanji"},
      {"box sides read F and ]", true, u'毎', u'決', u'F', u']'},
      {"after kana", true, u'の', u'決'},
      {"kanji offered at the margin", true, u'毎', u'決', u'1', u'1', 872 + RecogLineStrJP::kSpeckBodyMargin},
      {"kanji offered beyond the margin", false, u'毎', u'決', u'1', u'1', 873 + RecogLineStrJP::kSpeckBodyMargin},
      {"after a number prefix", false, u'第', u'決'},
      {"before a counter", false, u'毎', u'円'},
      {"after a Latin letter", false, u'A', u'決', u'1', u'1', 1054, true},
      {"pieces that are no uprights", false, u'毎', u'決', u'7', u'1'},
  };
  for (const Case& c : cases) {
    JPRecogniser rs;
    rs.m_bHorizontal = true;
    Owned own;
    // Boxes: the one before 0..40 (next index 1), the uprights 50..55 and
    // 72..77 (2, 3), the box after 90..130 (4); the whole 50..77 (3).
    Rec* before = own(MakeRec(0, 40, c.before, 860, 1));
    if (c.latinBefore) before->inf |= 0x0004;
    Rec* left = own(MakeRec(50, 55, c.left, 760, 2));
    Rec* right = own(MakeRec(72, 77, c.right, 780, 3));
    for (Rec* piece : {left, right})
      if (piece->GetCode(0) < 0x80) piece->inf |= 0x0004;
    Rec* whole = own(MakeRec(50, 77, u'H', 872, 3));
    whole->cand[1].Set(0x03A0, 996);
    whole->cand[2].Set(u'日', static_cast<uint16_t>(c.kanjiValue));
    whole->cand[3].Set(0, 0);
    Rec* after = own(MakeRec(90, 130, c.after, 840, 4));
    std::vector<Rec*> piecesPath = {before, left, right, after}, wholePath = {before, whole, after};
    EXPECT_EQ(rs.IsBetterPath(piecesPath.data(), 4, wholePath.data(), 3), c.wholeWins) << c.what;
    EXPECT_EQ(whole->GetCode(0), c.wholeWins ? u'日' : u'H') << c.what;
    if (c.wholeWins) {
      EXPECT_EQ(whole->GetValue(0), 872) << c.what;
      EXPECT_EQ(whole->GetCode(1), u'H') << c.what;
      EXPECT_FALSE(rs.IsBetterPath(wholePath.data(), 3, piecesPath.data(), 4)) << c.what;
    }
  }
}

// On an evenly pitched line a record that reaches well across a cell border
// holds pieces of two characters: a worn ら taken with the stem of the は
// after it (引, the rest of は read as よ) loses to ら and は that read
// worse one by one. Pieces that share a cell are one character: a worn 作
// read whole beats its pieces イ and 乍, unless it reads too poorly or a
// piece is a Latin letter or digit (two of which share a cell). Where the
// boxes keep no pitch nothing changes.
TEST_F(JPLineRulesTest, BetterPathMakesARecordAcrossACellBorderPay) {
  BoxLine pitched({{2, 100, 25, 40},
                   {31, 100, 25, 40},
                   {60, 100, 25, 40},
                   {89, 100, 5, 40},
                   {96, 100, 17, 40},
                   {118, 100, 5, 40},
                   {126, 100, 15, 40},
                   {147, 100, 25, 40},
                   {176, 100, 25, 40},
                   {205, 100, 25, 40}});
  // The same pieces among whole characters that keep no pitch.
  BoxLine unpitched = pitched;
  const std::array<int, 3> moved[] = {{1, 33, 57}, {2, 60, 74}, {7, 152, 176}, {8, 176, 187}, {9, 213, 237}};
  for (const auto& [i, left, right] : moved)
    unpitched.boxes[i].left = static_cast<int16_t>(left), unpitched.boxes[i].right = static_cast<int16_t>(right);
  for (size_t i = 0; i + 1 < unpitched.boxes.size(); ++i) unpitched.boxes[i].next = &unpitched.boxes[i + 1];
  unpitched.rec.baseBoxes = &unpitched.boxes[0];
  struct Case {
    const char* what;
    BoxLine* line;
    bool horizontal;
    bool piecesOfTwoLose;
  } cases[] = {
      {"evenly pitched", &pitched, true, true},
      {"no pitch kept", &unpitched, true, false},
      {"vertical line", &pitched, false, false},
  };
  TYRSegLineSet set{};
  for (const Case& c : cases) {
    JPRecogniser rs;
    Owned own;
    c.line->rec.pitch = 28;
    rs.BindLine(&set, &c.line->rec, c.horizontal);
    Rec* before = own(MakeRec(60, 84, u'か', 900, 1));
    Rec* ra = own(MakeRec(89, 112, u'ら', 1040, 2));
    Rec* ha = own(MakeRec(118, 140, u'は', 1246, 3));
    Rec* hiku = own(MakeRec(89, 122, u'引', 1136, 2));
    Rec* yo = own(MakeRec(126, 140, u'よ', 888, 3));
    Rec* twoCells[] = {before, ra, ha};
    Rec* straddling[] = {before, hiku, yo};
    EXPECT_EQ(rs.IsBetterPath(straddling, 3, twoCells, 3), c.piecesOfTwoLose) << c.what;
    EXPECT_EQ(rs.IsBetterPath(twoCells, 3, straddling, 3), !c.piecesOfTwoLose) << c.what;
    // The pieces of one cell (89..117), and the same with the whole read
    // beyond the bound or a piece read as a Latin letter.
    for (int variant = 0; variant < 3; ++variant) {
      Rec* whole = own(MakeRec(89, 112, u'作', variant == 1 ? RecogLineStrJP::kMixedPiecesBound + 50 : 1100, 2));
      Rec* stroke = own(MakeRec(89, 93, u'イ', 850, 1));
      Rec* rest = own(MakeRec(96, 112, u'乍', 900, 2));
      if (variant == 2) rest->inf = 0x0004;
      Rec* wholePath[] = {before, whole};
      Rec* piecesPath[] = {before, stroke, rest};
      const bool wholeWins = c.piecesOfTwoLose && variant == 0;
      EXPECT_EQ(rs.IsBetterPath(piecesPath, 3, wholePath, 2), wholeWins) << c.what << " " << variant;
      EXPECT_EQ(rs.IsBetterPath(wholePath, 2, piecesPath, 3), !wholeWins) << c.what << " " << variant;
    }
  }
}
