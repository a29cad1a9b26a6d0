/*
 * Checks the text conversions of ITYRUnicode: UTF-8 to and from UTF-16, and code page 932 to and
 * from UTF-16. The UTF-8 calls write into the caller's buffer or, given a null buffer, only
 * measure. The code page calls either fill a caller's buffer or allocate the result through an
 * IMem, and such a result goes back through ITYRUnicode::Delete. The last test covers the language
 * numbers, the converter object built in a caller's block, and the character classes.
 */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "platform/codepage.h"
#include "velko/core/IMem.h"
#include "velko/text/ITYRUnicode.h"
#include "velko/text/TYRSjis.h"

TEST(VelkoUtf, EveryBmpCodeRoundTrips) {
  char buf[4];
  std::u16string all;
  // Code 0 is left out because it ends a text. Surrogates are included and must survive as single
  // units of three bytes each.
  for (unsigned c = 1; c <= 0xFFFF; ++c) {
    char16_t ch = static_cast<char16_t>(c);
    int n = ITYRUnicode::utf8(buf, ch);
    ASSERT_EQ(n, c < 0x80 ? 1 : c < 0x800 ? 2 : 3) << c;
    buf[n] = 0;
    ASSERT_EQ(ITYRUnicode::utf16(buf), ch) << c;
    all += ch;
  }
  // The text forms, and the bytes agree with the platform where the text
  // has no surrogates (which are written one unit at a time).
  int need = ITYRUnicode::utf8(nullptr, all.c_str(), 0);
  // The count excludes the terminator, hence the extra byte. Filling with 0xFF shows that the
  // terminator was really written.
  std::string bytes(need + 1, '\xFF');
  ASSERT_EQ(ITYRUnicode::utf8(bytes.data(), all.c_str(), 0), need);
  EXPECT_EQ(bytes[need], '\0');
  std::u16string back(all.size() + 1, u'\xFFFF');
  // The return value counts the UTF-8 bytes read, not the characters written, so it equals need.
  EXPECT_EQ(ITYRUnicode::utf16(back.data(), bytes.c_str(), 0), need);
  back.resize(all.size());
  EXPECT_EQ(back, all);
  // The text starts at U+0001, so its first 0xD7FF units end at U+D7FF, just before the first
  // surrogate.
  std::u16string bmp = all.substr(0, 0xD7FF);
  EXPECT_EQ(bytes.substr(0, ITYRUnicode::utf8(nullptr, bmp.c_str(), 0)), platform::Utf16ToUtf8(bmp));
}

TEST(VelkoUtf, BoundedWrites) {
  char out[8];
  const struct {
    const char16_t* text;
    int size;
    int written;
    bool terminated;
  } cases[] = {
      {u"aaaa", 4, 3, true},          // whole characters while 3 bytes are left, then a terminator
      {u"\u00E9\u00E9", 4, 4, false}, // both fit, no room for a terminator
      {u"\u3042\u3042", 4, 3, true},  // the second needs 3 bytes, only 1 is left
      {u"a\u3042", 0, 4, true},       // no limit
  };
  for (const auto& c : cases) {
    // A nonzero fill makes a zero at out[c.written] proof of a written terminator.
    std::memset(out, 0x7E, sizeof out);
    EXPECT_EQ(ITYRUnicode::utf8(out, c.text, c.size), c.written);
    EXPECT_EQ(out[c.written] == '\0', c.terminated);
  }
  EXPECT_EQ(ITYRUnicode::utf8(nullptr, u"a\u3042", 0), 4);
  EXPECT_EQ(ITYRUnicode::utf8(out, u'\u3042'), 3);
  EXPECT_EQ(std::string(out, 3), "\xE3\x81\x82");
}

TEST(VelkoUtf, DecodingStopsSafely) {
  char16_t out[8];
  const struct {
    const char* text;
    int size;
    // Bytes consumed, including a stray continuation byte: "ab", 0x80, "c" gives 3. A sequence cut
    // off by the end is not counted, so the last case gives 1.
    int used;
    std::u16string got;
  } cases[] = {
      {"\xE3\x81\x82", 0, 3, u"\u3042"},
      {"\x80" "abc", 0, 1, u""},        // a stray continuation byte stops at once
      {"ab\x80" "c", 0, 3, u"ab"},
      {"abcdef", 3, 2, u"ab"},           // size - 1 characters
      {"a\xE3\x81", 0, 1, u"a"},         // cut by the end of the text
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ITYRUnicode::utf16(out, c.text, c.size), c.used) << c.text;
    EXPECT_EQ(std::u16string(out), c.got) << c.text;
  }
  EXPECT_EQ(ITYRUnicode::utf16("\xE3"), 0xFFFF);
  EXPECT_EQ(ITYRUnicode::utf16("\x80"), 0xFFFF);
}

TEST(VelkoCodePage932, ConvertsBothWaysWithinBuffers) {
  IMem* mem = IMem::Create();
  char* sj = ITYRUnicode::sjis(mem, u"あA～", 0);
  ASSERT_NE(sj, nullptr);
  // The code 0x8160 returns below as the full-width tilde, whereas TYRSjis::ToUnicode folds it to
  // the ASCII one.
  EXPECT_STREQ(sj, "\x82\xA0" "A\x81\x60");
  char16_t* back = ITYRUnicode::unicode(mem, sj, 0);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(std::u16string(back), u"あA～");
  ITYRUnicode::Delete(sj);
  ITYRUnicode::Delete(back);

  char small[4];
  // Sizes are in bytes here: 1 + 2 + the terminator fill all 4, so the second kana is dropped
  // whole. In the wide direction below, the size counts char16_t units.
  EXPECT_EQ(ITYRUnicode::sjis(mem, small, u"aあい", sizeof small), small);
  EXPECT_STREQ(small, "a\x82\xA0");  // never half a character
  char tiny[3];
  ITYRUnicode::sjis(mem, tiny, u"aあ", sizeof tiny);
  EXPECT_STREQ(tiny, "a");
  char16_t wide[3];
  EXPECT_EQ(ITYRUnicode::unicode(mem, wide, "abcd", 3), wide);
  EXPECT_EQ(std::u16string(wide), u"ab");

  EXPECT_EQ(ITYRUnicode::sjis(mem, u"a\U0001F600", 0), nullptr);   // no code page 932 code
  EXPECT_EQ(ITYRUnicode::unicode(mem, "\x85\x40", 0), nullptr);    // undefined code
  EXPECT_EQ(ITYRUnicode::unicode(mem, "a\x82", 0), nullptr);       // lead byte at the end
  EXPECT_EQ(ITYRUnicode::unicode(mem, static_cast<const char*>(nullptr), 0), nullptr);
  ITYRUnicode::Delete(static_cast<char*>(nullptr));
}

TEST(VelkoCodePage932, LanguagesAndClasses) {
  const struct {
    int lang;
    unsigned page;
  } pages[] = {{0, 1200}, {1, 932}, {2, 950}, {3, 936}, {4, 949}, {5, 1200}};
  for (const auto& p : pages) EXPECT_EQ(ITYRUnicode::CodePage(p.lang), p.page) << p.lang;
  // Language 2 has a code page number but no converter class, which shows as size 0 here and as
  // null from Create.
  EXPECT_EQ(ITYRUnicode::GetRequestedSize(2), 0u);
  alignas(16) unsigned char block[64];
  ASSERT_LE(ITYRUnicode::GetRequestedSize(1), sizeof block);
  EXPECT_EQ(ITYRUnicode::Create(block, 2), nullptr);
  EXPECT_EQ(ITYRUnicode::Create(nullptr, 1), nullptr);
  ITYRUnicode* sjis = ITYRUnicode::Create(block, 1);
  ASSERT_NE(sjis, nullptr);
  EXPECT_STREQ(sjis->GetEncodingStr(), "shift_jis");
  EXPECT_EQ(sjis->GetCodePage(), 932u);
  // The object lives in the stack block, so this delete must not hand the memory to the heap.
  delete sjis;  // destructor only

  // Class 1 is expected for the letters, 2 for the digit and the slash, and 0 for the rest. Being
  // half-width does not imply a class: '+', 0x7F and the half-width kana are all half-width with
  // class 0.
  const struct {
    char16_t ch;
    bool half;
    int cls;
  } chars[] = {{u' ', false, 0}, {u'A', true, 1}, {u'Q', true, 1}, {u'7', true, 2},     {u'/', true, 2},
               {u'+', true, 0},  {0xFF76, true, 0}, {u'あ', false, 0}, {0xFF21, false, 0}, {0x7F, true, 0}};
  for (const auto& c : chars) {
    EXPECT_EQ(ITYRUnicode::IsHalf(c.ch), c.half) << int(c.ch);
    EXPECT_EQ(ITYRUnicode::GetAsciiCharClass(c.ch), c.cls) << int(c.ch);
  }
}
