// TYRSjis against the rules of the engine's Shift-JIS table, code by code,
// with the platform's code page 932 table as the reference.
#include <gtest/gtest.h>

#include "platform/codepage.h"
#include "velko/text/TYRSjis.h"

namespace {
// ToUnicode returns this character for a double-byte code it has no mapping for, while ToUnicode2
// returns 0xFFFF for most of those codes. The tests therefore expect the two functions to differ
// on refused input.
constexpr char16_t kFiller = 0x9F97;

// The engine's fold of a code page 932 character (full-width ASCII and
// Latin-1 forms to those characters, the katakana middle dot to U+00B7).
char16_t Folded(char16_t u) {
  if (u == 0x3000) return u' ';
  // The full-width block runs parallel to ASCII, so one offset serves the whole range: U+FF10
  // gives 0x0F + 0x21 = 0x30, the digit 0.
  if (u >= 0xFF01 && u <= 0xFF5E) return static_cast<char16_t>(u - 0xFF01 + 0x21);
  const struct {
    char16_t from, to;
  } named[] = {{0xFFE5, 0xA5}, {0xFFE0, 0xA2}, {0xFFE1, 0xA3}, {0xFFE2, 0xAC}, {0xFFE3, 0xAF},
               {0xFFE4, 0xA6}, {0x30FB, 0xB7}};
  for (const auto& n : named)
    if (u == n.from) return n.to;
  return u;
}

// Leads above 0xEA are expected to give the filler even where code page 932 itself assigns
// characters. Leads 0xA0 to 0xDF are left out because the test handles them first, as half-width
// kana.
bool InTable(unsigned lead) { return (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xEA); }
bool FillerLead(unsigned lead) { return lead == 0x84 || lead == 0x85 || lead == 0x86; }
bool ValidTrail(unsigned trail) { return trail >= 0x40 && trail <= 0xFC && trail != 0x7F; }
}  // namespace

TEST(VelkoSjisTable, SingleBytes) {
  for (unsigned b = 0; b < 0x80; ++b) EXPECT_EQ(TYRSjis::ToUnicode(b), b);
  for (unsigned b = 0x80; b < 0x100; ++b) {
    char16_t expected = 0xFFFF;
    // The remaining bytes, 0x80, 0xA0 and 0xE0 to 0xFF, must give 0xFFFF from both functions and
    // not the filler.
    if (b >= 0xA1 && b <= 0xDF) {
      // The half-width form's full-width twin (U+FF61.. in code page 932).
      char16_t half = platform::Cp932CodeToUnicode(static_cast<uint16_t>(b));
      ASSERT_EQ(half, 0xFF61 + (b - 0xA1));
      expected = TYRSjis::HanKataTbl[b - 0x80];
      EXPECT_NE(expected, 0xFFFF) << std::hex << b;
    }
    EXPECT_EQ(TYRSjis::ToUnicode(b), expected) << std::hex << b;
    EXPECT_EQ(TYRSjis::ToUnicode2(b), expected) << std::hex << b;
  }
  const struct {
    unsigned byte;
    char16_t ch;
  } named[] = {{0xA1, u'。'}, {0xA4, u'、'}, {0xA5, 0x00B7}, {0xA6, u'ヲ'},
               {0xB0, u'ー'}, {0xB1, u'ア'}, {0xDD, u'ン'},   {0xDE, 0x309B}, {0xDF, 0x309C}};
  for (const auto& n : named) EXPECT_EQ(TYRSjis::HanKataTbl[n.byte - 0x80], n.ch) << std::hex << n.byte;
}

TEST(VelkoSjisTable, EveryDoubleByteCode) {
  for (unsigned lead = 0x80; lead <= 0xFF; ++lead) {
    for (unsigned trail = 0; trail <= 0xFF; ++trail) {
      unsigned code = lead << 8 | trail;
      char16_t one = TYRSjis::ToUnicode(code);
      char16_t two = TYRSjis::ToUnicode2(code);
      if (lead >= 0xA0 && lead <= 0xDF) {
        // Half-width kana with an optional voice mark; ToUnicode2 refuses.
        char16_t c = TYRSjis::HanKataTbl[lead - 0x80];
        // The voice mark simply adds 1 or 2 to the kana's code: 0xB6DE is U+30AB + 1 = U+30AC, and
        // 0xCADF is U+30CF + 2 = U+30D1. The rule applies to kana without a voiced form too, so
        // 0xB1DE is expected as U+30A3.
        char16_t expected = c == 0xFFFF ? c : trail == 0xDE ? c + 1 : trail == 0xDF ? c + 2 : c;
        ASSERT_EQ(one, expected) << std::hex << code;
        // Lead 0xA0 is the exception in this range: with a valid trail byte ToUnicode2 gives the
        // filler, and for leads 0xA1 to 0xDF it gives 0xFFFF.
        ASSERT_EQ(two, lead == 0xA0 && ValidTrail(trail) ? kFiller : 0xFFFF) << std::hex << code;
        continue;
      }
      if (!InTable(lead) || trail < 0x40 || trail > 0xFC || (lead == 0xEA && trail > 0xA4)) {
        ASSERT_EQ(one, kFiller) << std::hex << code;
        ASSERT_EQ(two, 0xFFFF) << std::hex << code;
        continue;
      }
      if (FillerLead(lead)) {
        ASSERT_EQ(one, kFiller) << std::hex << code;
        // ToUnicode2 treats the three filler leads differently: 0x84 and 0x85 are refused with
        // 0xFFFF, but 0x86 gives the filler.
        ASSERT_EQ(two, lead == 0x86 && trail != 0x7F ? kFiller : 0xFFFF) << std::hex << code;
        continue;
      }
      // 0x7F shares its slot with 0x80 in ToUnicode; ToUnicode2 refuses it.
      unsigned slotTrail = trail == 0x7F ? 0x80 : trail;
      char16_t cp = platform::Cp932CodeToUnicode(static_cast<uint16_t>(lead << 8 | slotTrail));
      // The platform table answers 0 for a code without a character. For 0x817F the lookup above
      // uses 0x8180, so the expected value is the division sign U+00F7.
      char16_t expected = cp == 0 ? kFiller : Folded(cp);
      ASSERT_EQ(one, expected) << std::hex << code;
      ASSERT_EQ(two, trail == 0x7F ? 0xFFFF : expected) << std::hex << code;
    }
  }
  // The high bits must not be masked off, or 0x18140 would pass for 0x8140 and come back as a
  // space.
  EXPECT_EQ(TYRSjis::ToUnicode(0x10000 | 0x8140), kFiller);
  EXPECT_EQ(TYRSjis::ToUnicode2(0x0140), 0xFFFF);
  // Codes far beyond two bytes are refused without overflowing the index.
  for (unsigned code : {0xFFFFFFFFu, 0x80008140u, 0x01238140u}) {
    EXPECT_EQ(TYRSjis::ToUnicode(code), kFiller) << std::hex << code;
    EXPECT_EQ(TYRSjis::ToUnicode2(code), 0xFFFF) << std::hex << code;
  }
}

// These expectations are written out by hand, so they still hold the tables to account if Folded
// or the platform table changes. They include both sides of the end at 0xEAA4 and of the lead byte
// gap between 0x9FFC and 0xE040.
TEST(VelkoSjisTable, NamedCodes) {
  const struct {
    unsigned code;
    char16_t one, two;
  } cases[] = {
      {0x82A0, u'あ', u'あ'},     {0x824F, u'0', u'0'},       {0x8140, u' ', u' '},     {0xB6DE, u'ガ', 0xFFFF},
      {0x8440, kFiller, 0xFFFF}, {0x817F, 0x00F7, 0xFFFF},   {0x8145, 0x00B7, 0x00B7}, {0x818F, 0x00A5, 0x00A5},
      {0x8191, 0x00A2, 0x00A2},  {0x8192, 0x00A3, 0x00A3},   {0x81CA, 0x00AC, 0x00AC}, {0x8150, 0x00AF, 0x00AF},
      {0x8160, u'~', u'~'},      {0x8740, u'①', u'①'},      {0xEAA4, 0x7199, 0x7199}, {0xEAA5, kFiller, 0xFFFF},
      {0x9FFC, 0x6ECC, 0x6ECC},  {0xE040, 0x6F3E, 0x6F3E},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TYRSjis::ToUnicode(c.code), c.one) << std::hex << c.code;
    EXPECT_EQ(TYRSjis::ToUnicode2(c.code), c.two) << std::hex << c.code;
  }
}
