#include "velko/text/TYRSjis.h"

namespace {
// The table index of a double-byte code, or -1 when it falls outside.
int TableIndex(unsigned code) {
  unsigned lead = code >> 8;
  unsigned trail = code & 0xFF;
  if (lead < 0x81 || lead > 0xFF || trail < 0x40 || trail > 0xFC) return -1;  // not a double-byte code
  int row = lead >= 0xE0 ? static_cast<int>(lead) - 0xC1 : static_cast<int>(lead) - 0x81;
  if (lead < 0xE0 && row > 3) row -= 1;
  int t = trail > 0x7F ? static_cast<int>(trail) - 1 : static_cast<int>(trail);
  int index = row * TYRSjis::kRowSize + t - 0x40;
  return index < TYRSjis::kTableSize ? index : -1;
}
}  // namespace

// HanKataTbl and s_uctbl, made at build time by gen/gen_sjis_table.cpp.
#include "velko/sjis_tables.inc"

TYRSjis::~TYRSjis() = default;

const char* TYRSjis::GetEncodingStr() const { return "shift_jis"; }

char16_t TYRSjis::ToUnicode(unsigned code) {
  if (code < 0x80) return static_cast<char16_t>(code);
  if (code < 0x100) return HanKataTbl[code - 0x80];
  unsigned lead = code >> 8;
  if (lead >= 0xA0 && lead <= 0xDF) {
    // A half-width kana byte followed by a voice mark.
    char16_t c = HanKataTbl[lead - 0x80];
    unsigned trail = code & 0xFF;
    if (c == 0xFFFF) return c;  // no kana: adding the mark would wrap to 0
    if (trail == 0xDE) return static_cast<char16_t>(c + 1);
    if (trail == 0xDF) return static_cast<char16_t>(c + 2);
    return c;
  }
  int index = TableIndex(code);
  return index >= 0 ? s_uctbl[index] : kFiller;
}

char16_t TYRSjis::ToUnicode2(unsigned code) {
  if (code < 0x100) return ToUnicode(code);
  unsigned lead = code >> 8;
  unsigned trail = code & 0xFF;
  if ((lead >= 0xA1 && lead <= 0xDF) || lead == 0x84 || lead == 0x85 || trail == 0x7F) return 0xFFFF;
  int index = TableIndex(code);
  return index >= 0 ? s_uctbl[index] : 0xFFFF;
}
