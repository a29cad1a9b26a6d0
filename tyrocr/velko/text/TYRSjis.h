// TYRSjis: the code page 932 converter of the Japanese engine, with the
// engine's own table-driven conversion of single Shift-JIS codes to UTF-16
// that folds full-width forms the way the recognisers want them. Built in a
// caller's block by ITYRUnicode::Create; stateless otherwise.
#pragma once
#include "velko/text/ITYRUnicode.h"

class DLL_EXPORT TYRSjis : public ITYRUnicode {
 public:
  TYRSjis() : ITYRUnicode(932) {}
  ~TYRSjis() override;
  const char* GetEncodingStr() const override;

  // One Shift-JIS code (a byte, or lead << 8 | trail) to UTF-16. Codes
  // outside the table give the filler U+9F97.
  static char16_t ToUnicode(unsigned code);
  // The checking variant: 0xFFFF for codes that are not valid double-byte
  // codes of the table.
  static char16_t ToUnicode2(unsigned code);

  // UTF-16 to Shift-JIS (TYRSjisConvert.cpp): codes below 0xA0 stay single
  // bytes; 0xFFFF where code page 932 has no code.
  static unsigned ToSjis(char16_t code);
  // The same, but the space and ASCII become their full-width double-byte
  // codes and 0x7F..0x9F have none.
  static unsigned ToSjis0(char16_t code);
  // The half-width form of a double-byte code: ASCII for full-width
  // letters and digits, single bytes for katakana and symbols (a voiced
  // kana as base byte << 8 | mark byte); 0xFFFF for unassigned symbol codes.
  static unsigned short ToHalf(unsigned short code);

  static constexpr char16_t kFiller = 0x9F97;
  static constexpr int kRowSize = 188;
  static constexpr int kTableSize = 7808;
  // Single bytes 0x80 to 0xFF (half-width katakana as full-width; others
  // 0xFFFF).
  static const char16_t HanKataTbl[128];
  // Double-byte codes in rows of 188 (trail 0x40 to 0x7E, 0x80 to 0xFC).
  static const char16_t s_uctbl[kTableSize];

 protected:
  virtual void dummy() {}
};
