// The symbol conversion and character filter rules of the Tesseract engine
// on made-up symbols: code maps, value scale, reordering, ligature splits
// and the white list.
#include <gtest/gtest.h>

#include "engine/tesseract/TessCandConv.h"
#include "engine/tesseract/tests/tess_fixture.h"
#include "velko/cand/ICandFactory.h"
#include "velko/cand/TYRFreeCandInf.h"

using namespace tess;

TEST(TessConv, FirstCodeAndValueScale) {
  EXPECT_EQ(FirstCode("A"), u'A');
  EXPECT_EQ(FirstCode("\xC3\xA9x"), 0x00E9);
  EXPECT_EQ(FirstCode("\xE2\x82\xAC"), 0x20AC);
  // A lone continuation byte is not a valid start, and the four-byte sequence below lies beyond 16
  // bits. Both give 0xFFFF, while an empty text gives 0, so the two outcomes stay apart.
  EXPECT_EQ(FirstCode("\x80"), 0xFFFF);
  EXPECT_EQ(FirstCode("\xF0\x9F\x98\x80"), 0xFFFF);
  EXPECT_EQ(FirstCode(""), 0);
  // The scale runs from 700 for full confidence to 1300 for none, six steps for a point of
  // confidence, so a lower value is a better choice.
  EXPECT_EQ(ChoiceValue(100.0f), 700);
  EXPECT_EQ(ChoiceValue(0.0f), 1300);
  EXPECT_EQ(ChoiceValue(90.5f), 757);  // 700 + trunc(9.5 * 6)
}

TEST(TessConv, OutputMapDropsAndMaps) {
  Symbol s;
  s.code = 0x20AC;  // euro: dropped, the first remaining choice stands in
  s.choices = {{0x20AC, 700}, {u'C', 720}, {0x00A2, 730}};
  FilterChoices(s);
  EXPECT_EQ(s.code, u'C');
  ASSERT_EQ(s.choices.size(), 2u);
  // The cent sign 0x00A2 was the third choice. It moves up one place as the euro goes, and comes
  // out as the full-width 0xFFE0.
  EXPECT_EQ(s.choices[1].code, 0xFFE0);
  Symbol t;
  t.code = 0x2014;
  // With an empty choice list the symbol's own code is still mapped.
  FilterChoices(t);
  EXPECT_EQ(t.code, 0x2015);
}

TEST(TessConv, TopTextGoesFirst) {
  struct Case {
    std::vector<Choice> in;
    uint16_t firstValue;
    size_t size;
  } cases[] = {
      {{{u'o', 750}, {u'0', 760}, {u'O', 770}}, 749, 3},
      {{{u'o', 700}, {u'O', 710}}, 700, 2},  // never below 700
  };
  for (auto& c : cases) {
    // When the top text is not in front already, it is given one less than the first choice: O at
    // 770 behind 750 becomes 749, and its old entry goes, so the size stays 3. At 700 there is no
    // room below, so O shares that value.
    Symbol s;
    s.code = u'O';
    s.choices = c.in;
    PutTopChoiceFirst(s);
    EXPECT_EQ(s.choices[0].code, u'O');
    EXPECT_EQ(s.choices[0].value, c.firstValue);
    EXPECT_EQ(s.choices.size(), c.size);
    EXPECT_EQ(std::count_if(s.choices.begin(), s.choices.end(), [](const Choice& x) { return x.code == u'O'; }), 1);
  }
  Symbol full;
  full.code = u'Z';
  // Ten choices a to j fill the list. Z goes in front and pushes j out, which leaves i in the last
  // place.
  for (int i = 0; i < 10; ++i) full.choices.push_back({static_cast<uint16_t>(u'a' + i), static_cast<uint16_t>(710 + i)});
  PutTopChoiceFirst(full);
  EXPECT_EQ(full.choices.size(), 10u);  // the last one drops out
  EXPECT_EQ(full.choices[0].code, u'Z');
  EXPECT_EQ(full.choices[9].code, u'i');
}

class TessConvRecords : public tesstest::TessTest {};

TEST_F(TessConvRecords, LigaturesSplitInFirstPlaceOnly) {
  ICandFactory& factory = *engine->GetCandFactory();
  Symbol s;
  s.code = 0xFB03;
  s.left = 10, s.top = 20, s.right = 40, s.bottom = 50;
  s.attributes = 0x2;
  s.choices = {{0xFB03, 720}, {u'm', 800}};
  TYR::tagITYRCandInf* last = nullptr;
  // A ligature as the symbol's code becomes a chain of one record per letter, each with the
  // symbol's box, attributes and value. The third argument receives the tail, and the caller frees
  // the chain from its head.
  TYR::tagITYRCandInf* head = MakeCandRecords(&factory, s, &last);
  std::u16string letters;
  int records = 0;
  for (TYR::tagITYRCandInf* r = head; r != nullptr; r = r->next, ++records) {
    letters += r->GetCode(0);
    EXPECT_EQ(r->GetValue(0), 720);
    EXPECT_EQ(r->GetCode(1), 0) << "the remaining choices are dropped";
    EXPECT_EQ(r->Left(), 10);
    EXPECT_EQ(r->Bottom(), 50);
    EXPECT_EQ(r->eff, 0x2);
    EXPECT_TRUE(r->IsFix());
  }
  EXPECT_EQ(letters, u"ffi");
  EXPECT_EQ(records, 3);
  EXPECT_EQ(last->GetCode(0), u'i');
  TYR2FreeCandInf(head);

  s.code = u'h';
  // Here the ligature is a lower choice. It is left out, b moves up to its place, and the symbol
  // stays a single record, so head and tail are the same.
  s.choices = {{u'h', 710}, {0xFB01, 720}, {u'b', 730}};
  head = MakeCandRecords(&factory, s, &last);
  EXPECT_EQ(head, last);
  EXPECT_EQ(head->GetCode(0), u'h');
  EXPECT_EQ(head->GetCode(1), u'b');
  EXPECT_EQ(head->GetCode(2), 0);
  TYR2FreeCandInf(head);
}

TEST(TessConv, WhiteList) {
  EXPECT_EQ(WhiteList(0x1F, u"", u""), u"");
  EXPECT_EQ(WhiteList(0x4, u"", u""), u"0123456789");
  // The third argument takes characters away. Without l, the letters f and i remain and bring in
  // their ligature 0xFB01, but not 0xFB02, which needs f and l.
  EXPECT_EQ(WhiteList(0x1F, u"ifl", u"l"), u"fi\uFB01");
  EXPECT_EQ(WhiteList(0x1F, u"lf", u""), u"fl\uFB02");
  const std::u16string lower = WhiteList(0x10, u"", u"");
  EXPECT_NE(lower.find(u'\uFB01'), std::u16string::npos);
  EXPECT_NE(lower.find(u'\uFB02'), std::u16string::npos);
  EXPECT_EQ(Sets().symbols.size(), 43u);
  EXPECT_EQ(Sets().symbols.find(u'^'), std::u16string::npos);
  // Symbols, digits and the letters of both cases add up to 105 characters, with no ligatures
  // counted.
  EXPECT_EQ(Sets().all.size(), 43u + 10 + 52);
}
