// ITYRUnicode: the text converters of the engine (UTF-16 inside; UTF-8 for
// XML and result files; code page 932 at most interfaces) and the code page
// of each engine language. Instances are built in a caller's block (Create)
// and deleting one gives no memory back. Code page 932 goes through the
// platform's Windows table, not through the C locale.
#pragma once
#include <cstddef>
#include "platform/export.h"

class IMem;

class DLL_EXPORT ITYRUnicode {
 public:
  explicit ITYRUnicode(unsigned codePage) : m_nCodePage(codePage) {}
  virtual ~ITYRUnicode();
  virtual const char* GetEncodingStr() const = 0;
  unsigned GetCodePage() const { return m_nCodePage; }

  static void* operator new(size_t, void* place) noexcept { return place; }
  static void operator delete(void*) noexcept {}
  static void operator delete(void*, void*) noexcept {}

  // The design's locale name for code page 932 (informational here).
  static const char* const DEFAULT_LANG;

  // One character of the basic plane as UTF-8 (1 to 3 bytes, no
  // terminator); returns the length.
  static int utf8(char* out, char16_t ch);
  // Null out: the bytes the text needs. Otherwise writes into at most size
  // bytes (0: no limit): whole characters while 3 bytes are left, then one
  // more if it fits, then a terminator if a byte is left. Returns the bytes
  // written without the terminator.
  static int utf8(char* out, const char16_t* text, int size);
  // Decodes one character; 0xFFFF for a stray continuation byte or a
  // sequence cut by the end of the text.
  static char16_t utf16(const char* text);
  // Decodes at most size - 1 characters (0: no limit), stopping after a
  // stray continuation byte; writes a terminator and returns the input
  // bytes consumed.
  static int utf16(char16_t* out, const char* text, int size);
  // UTF-16 to code page 932 in `out` (null: a buffer from mem's MemAlloc;
  // size 0: twice the length plus 1). Writes at most size - 1 bytes, never
  // half a character, and terminates. Null when a character has no code
  // (a buffer taken here is given back).
  static char* sjis(IMem* mem, char* out, const char16_t* text, unsigned size);
  static char* sjis(IMem* mem, const char16_t* text, unsigned size);
  // Code page 932 to UTF-16, the same way (size in characters, 0: the
  // text's length plus 1). Null for a null text or an undefined code.
  static char16_t* unicode(IMem* mem, char16_t* out, const char* text, unsigned size);
  static char16_t* unicode(IMem* mem, const char* text, unsigned size);
  // Gives a converted buffer back to the run-time heap; null is ignored.
  static void Delete(char* text);
  static void Delete(char16_t* text);

  // 1 Japanese 932, 2 traditional Chinese 950, 3 simplified Chinese 936,
  // 4 Korean 949, others 1200 (UTF-16).
  static unsigned CodePage(int lang);
  // The bytes Create needs for the language (0 when it makes nothing).
  static unsigned GetRequestedSize(int lang);
  // For language 1 builds a TYRSjis in the block; otherwise null.
  static ITYRUnicode* Create(void* block, int lang);
  // 0x21 to 0x7F and the half-width forms 0xFF61 to 0xFF9F.
  static bool IsHalf(char16_t ch);
  // 1 Latin letter, 2 digit or one of ",-./", 0 anything else.
  static int GetAsciiCharClass(char16_t ch);

  // Width folds (ITYRUnicodeWidth.cpp). ToDic gives the form every
  // dictionary look-up uses (full-width ASCII and half-width kana folded,
  // U+FFFF to 0); ToFull the full-width form; ToHalf writes the half-width
  // form into out (two units for a voiced or semi-voiced katakana, else the
  // second unit 0) and returns out.
  static char16_t ToDic(char16_t code);
  static char16_t ToFull(char16_t code);
  static char16_t* ToHalf(char16_t* out, char16_t code);
  // U+FF61..U+FF9F to their full-width forms.
  static const char16_t FullWidthTbl2[0x3F];
  // U+00A2..U+00B7 to full width (the code itself where there is none).
  static const char16_t FullWidthTbl[0x16];
  // U+FFE0..U+FFE6 to their dictionary forms.
  static const char16_t ToDicTbl[7];
  // U+FFE0..U+FFEF to their half-width forms.
  static const char16_t HalfWidthTbl2[0x10];
  // U+3001, U+3002, U+300C, U+300D (and the codes between) to half width.
  static const char16_t SymbolTbl3[0x0D];
  // U+3099..U+30FA: half-width form and its sound mark (0 for none).
  static const char16_t HalfWidthKataTbl[0x62][2];

 protected:
  unsigned m_nCodePage;
};
