/*
 * Checks the platform's CP932, UTF-8 and UTF-16 conversions against iconv as an independent
 * reference, then against fixed cases. The exhaustive tests walk whole code ranges and compare
 * both directions, through a helper that reports failure when iconv refuses the input. The fixed
 * cases pin what a sweep doesn't show: malformed input, replacement characters, and the lengths
 * and buffer rules of the Windows-style functions.
 */
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "platform/codepage.h"

using namespace platform;

namespace {
// Converts with iconv; nullopt-like empty + false when iconv refuses.
bool Iconv(const char* from, const char* to, const std::string& in, std::string* out) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  // Four output bytes for each input byte, plus 16, leaves room for the conversions made here.
  std::string buf(in.size() * 4 + 16, '\0');
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char* dst = buf.data();
  size_t dstLeft = buf.size();
  size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
  iconv_close(cd);
  // Input left over counts as failure too, so a partly converted string never serves as the
  // reference.
  if (rc == static_cast<size_t>(-1) || srcLeft != 0) return false;
  buf.resize(buf.size() - dstLeft);
  *out = buf;
  return true;
}
}  // namespace

TEST(Cp932, EveryDoubleByteCodeMatchesIconv) {
  int mapped = 0;
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    // 0xA0 to 0xDF don't lead a pair; 0xB1, for one, is a whole katakana character.
    if (lead >= 0xA0 && lead < 0xE0) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (trail == 0x7F) continue;
      std::string in{static_cast<char>(lead), static_cast<char>(trail)};
      std::string utf16;
      std::u16string ours = Cp932ToUtf16(in);
      ASSERT_EQ(ours.size(), 1u);
      if (Iconv("CP932", "UTF-16LE", in, &utf16)) {
        ASSERT_EQ(utf16.size(), 2u);
        // UTF-16LE puts the low byte first: 0x60 0x24 is U+2460.
        char16_t expect = static_cast<char16_t>(static_cast<unsigned char>(utf16[0]) |
                                                (static_cast<unsigned char>(utf16[1]) << 8));
        ASSERT_EQ(ours[0], expect) << std::hex << lead << " " << trail;
        ++mapped;
        // Writing the character back gives the code iconv writes for it.
        std::string back;
        // Compared with iconv's own code and not with the input, since several codes can read as
        // one character and only one of them is written back.
        ASSERT_TRUE(Iconv("UTF-16LE", "CP932", utf16, &back));
        ASSERT_EQ(Utf16ToCp932(ours), back) << std::hex << lead << " " << trail;
      } else {
        // A pair without a mapping becomes one default character, not one for each byte.
        ASSERT_EQ(ours[0], kCp932DefaultUnicode);
      }
    }
  }
  // Guards against a pass in which iconv refused nearly everything and little was compared.
  EXPECT_GT(mapped, 9000);
}

TEST(Cp932, WindowsSpecificCodes) {
  struct Case {
    const char* bytes;
    char16_t unicode;
  } cases[] = {
      {"\x5C", u'\x005C'}, {"\x7E", u'\x007E'}, {"\x81\x60", u'\xFF5E'}, {"\x81\x5F", u'\xFF3C'},
      {"\x81\x7C", u'\xFF0D'}, {"\xB1", u'\xFF71'}, {"\x87\x40", u'\x2460'}, {"\xFA\x5C", u'\x7E8A'},
      {"\xF0\x40", u'\xE000'},
  };
  for (const Case& c : cases) {
    // In FA 5C the trail byte equals a backslash, so this also shows that the pair is read as a
    // whole.
    EXPECT_EQ(Cp932ToUtf16(c.bytes), std::u16string(1, c.unicode)) << c.bytes;
    EXPECT_EQ(Utf16ToCp932(std::u16string(1, c.unicode)), c.bytes);
  }
  // NEC-selected copies read but are never written.
  EXPECT_EQ(Cp932ToUtf16("\xED\x40"), u"\x7E8A");
  bool defaulted = false;
  // é has no CP932 code, so it becomes "?" and sets the flag.
  EXPECT_EQ(Utf16ToCp932(u"a\x00E9z", &defaulted), "a?z");
  EXPECT_TRUE(defaulted);
  // A lone lead byte at the end, or before a byte that cannot trail.
  EXPECT_EQ(Cp932ToUtf16("\x82"), u"\x30FB");
  // The space that cannot trail is kept as a character of its own. The literal is split because
  // "\x20A" would be read as one escape.
  EXPECT_EQ(Cp932ToUtf16("\x82\x20" "A"), u"\x30FB A");
}

TEST(Utf, EveryBmpCodeRoundTrips) {
  for (uint32_t c = 1; c <= 0xFFFF; ++c) {
    // Surrogates are no characters on their own; a proper pair is tested after the loop.
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    std::u16string s(1, static_cast<char16_t>(c));
    std::string u8 = Utf16ToUtf8(s);
    std::string viaIconv;
    ASSERT_TRUE(Iconv("UTF-16LE", "UTF-8", std::string(reinterpret_cast<const char*>(s.data()), 2), &viaIconv));
    ASSERT_EQ(u8, viaIconv) << c;
    ASSERT_EQ(Utf8ToUtf16(u8), s) << c;
  }
  // U+1F600 less 0x10000 is 0xF600: its upper ten bits, 0x3D, give D83D and its lower ten, 0x200,
  // give DE00.
  EXPECT_EQ(Utf8ToUtf16("\xF0\x9F\x98\x80"), u"\xD83D\xDE00");
  EXPECT_EQ(Utf16ToUtf8(u"\xD83D\xDE00"), "\xF0\x9F\x98\x80");
}

TEST(Utf, MalformedInputBecomesReplacement) {
  EXPECT_EQ(Utf8ToUtf16("a\xC3"), u"a\xFFFD");
  // The whole bad sequence gives one U+FFFD, not one for each byte.
  EXPECT_EQ(Utf8ToUtf16("\xC0\x80"), u"\xFFFD");          // overlong
  EXPECT_EQ(Utf8ToUtf16("\xED\xA0\x80"), u"\xFFFD");      // surrogate
  EXPECT_EQ(Utf8ToUtf16("\xFF" "b"), u"\xFFFD" "b");
  EXPECT_EQ(Utf16ToUtf8(u"\xDC00x"), "\xEF\xBF\xBDx");
}

TEST(WindowsFunctions, LengthsAndBuffers) {
  const char* text = "\x93\xFA\x96\x7B";  // 日本
  // A length of -1 includes the terminator: two characters and the null make 3. With no buffer,
  // only the needed size is returned.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0), 3);
  char16_t buf[3];
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, buf, 3), 3);
  EXPECT_EQ(std::u16string(buf), u"日本");
  // One unit short for the terminator, which fails with 0 instead of returning a cut string.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, buf, 2), 0);
  char out[8];
  // Starts as TRUE so that the check below proves the call clears it.
  BOOL used = TRUE;
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"日本", -1, out, 8, nullptr, &used), 5);
  EXPECT_STREQ(out, text);
  EXPECT_FALSE(used);
  // An explicit length of 1 adds no terminator, so the result is just the one substitute byte.
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"\x00E9", 1, out, 8, "*", &used), 1);
  EXPECT_EQ(out[0], '*');
  EXPECT_TRUE(used);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"日", 1, nullptr, 0, nullptr, nullptr), 3);
  // A code page that isn't supported gives 0.
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "a", 1, buf, 3), 0);
}
