// UTF-16 to Shift-JIS and the half-width form of Shift-JIS codes. The
// conversions follow code page 932 through the platform's Windows table,
// with the engine's own exceptions: no code for U+2016, U+2212, U+301C and
// the small Roman numerals, and the private-use codes U+F8F0..U+F8F3 as the
// single bytes 0xA0, 0xFD, 0xFE, 0xFF.
#include "platform/codepage.h"
#include "velko/text/TYRSjis.h"

namespace {
constexpr unsigned kNone = 0xFFFF;

// Latin-1 codes 0xA0..0xFF that have a Shift-JIS code.
unsigned Latin1(char16_t code) {
  switch (code) {
    case 0xA2: return 0x8191;
    case 0xA3: return 0x8192;
    case 0xA5: return 0x818F;
    case 0xA6: return 0xFA55;
    case 0xA7: return 0x8198;
    case 0xA8: return 0x814E;
    case 0xAC: return 0x81CA;
    case 0xAF: return 0x8150;
    case 0xB0: return 0x818B;
    case 0xB1: return 0x817D;
    case 0xB4: return 0x814C;
    case 0xB6: return 0x81F7;
    case 0xB7: return 0x8145;
    case 0xD7: return 0x817E;
    case 0xF7: return 0x8180;
    default: return kNone;
  }
}

bool InTable(char16_t c) {
  return (c >= 0x0391 && c <= 0x0451) || (c >= 0x2010 && c <= 0x266F) || (c >= 0x3000 && c <= 0x33CD) ||
         (c >= 0x4E00 && c <= 0x9FA0) || (c >= 0xE000 && c <= 0xE757) || (c >= 0xF8F0 && c <= 0xFA2D) ||
         (c >= 0xFF01 && c <= 0xFFEE);
}

// The user-defined area: U+E000 onwards fills lead bytes 0xF0..0xF9, 188
// codes a lead byte.
unsigned UserDefined(char16_t c) {
  unsigned k = c - 0xE000u;
  unsigned trail = k % 188;
  return (0xF0 + k / 188) << 8 | (trail < 0x3F ? 0x40 + trail : 0x41 + trail);
}

// Double-byte symbols with a single-byte form.
struct HalfSymbol {
  uint16_t full;
  uint16_t half;
};
constexpr HalfSymbol kHalfSymbols[] = {
    {0x8140, 0x20}, {0x8141, 0xA4}, {0x8142, 0xA1}, {0x8143, ','},  {0x8144, '.'},  {0x8145, 0xA5},
    {0x8146, ':'},  {0x8147, ';'},  {0x8148, '?'},  {0x8149, '!'},  {0x814A, 0xDE}, {0x814B, 0xDF},
    {0x814D, '`'},  {0x814F, '^'},  {0x8151, '_'},  {0x815B, 0xB0}, {0x815E, '/'},  {0x8160, '~'},
    {0x8162, '|'},  {0x8169, '('},  {0x816A, ')'},  {0x816D, '['},  {0x816E, ']'},  {0x816F, '{'},
    {0x8170, '}'},  {0x8175, 0xA2}, {0x8176, 0xA3}, {0x817B, '+'},  {0x817C, '-'},  {0x8181, '='},
    {0x8183, '<'},  {0x8184, '>'},  {0x818F, 0x5C}, {0x8190, '$'},  {0x8193, '%'},  {0x8194, '#'},
    {0x8195, '&'},  {0x8196, '*'},  {0x8197, '@'}};

bool Unassigned(unsigned code) {
  return code == 0x817F || (code >= 0x81AD && code <= 0x81B7) || (code >= 0x81C0 && code <= 0x81C7) ||
         (code >= 0x81CF && code <= 0x81D9) || (code >= 0x81E9 && code <= 0x81EF) ||
         (code >= 0x81F8 && code <= 0x81FB);
}

unsigned HalfByte(char16_t halfWidth) { return halfWidth - 0xFF61u + 0xA1u; }
}  // namespace

unsigned TYRSjis::ToSjis(char16_t code) {
  if (code < 0xA0) return code;
  if (code <= 0xFF) return Latin1(code);
  if (!InTable(code)) return kNone;
  if (code == 0x2016 || code == 0x2212 || code == 0x301C || (code >= 0x2170 && code <= 0x2179)) return kNone;
  if (code >= 0xF8F0 && code <= 0xF8F3) {
    static constexpr unsigned kPrivate[4] = {0xA0, 0xFD, 0xFE, 0xFF};
    return kPrivate[code - 0xF8F0];
  }
  if (code >= 0xE000 && code <= 0xE757) return UserDefined(code);
  uint16_t sjis = platform::UnicodeToCp932Code(code);
  return sjis != 0 ? sjis : kNone;
}

unsigned TYRSjis::ToSjis0(char16_t code) {
  if (code < 0x20) return code;
  if (code == 0x20) return 0x8140;
  if (code <= 0x7E) return ToSjis(static_cast<char16_t>(code + 0xFEE0));
  if (code <= 0x9F) return kNone;
  return ToSjis(code);
}

unsigned short TYRSjis::ToHalf(unsigned short code) {
  if (code < 0x8140 || code > 0x8393) return code;
  if (code >= 0x824F && code <= 0x8258) return static_cast<unsigned short>(code - 0x821F);  // digits
  if (code >= 0x8260 && code <= 0x8279) return static_cast<unsigned short>(code - 0x821F);  // A..Z
  if (code >= 0x8281 && code <= 0x829A) return static_cast<unsigned short>(code - 0x8220);  // a..z
  if (code >= 0x8340) {
    if (code == 0x837F) return 0;
    char16_t half[2];
    ITYRUnicode::ToHalf(half, platform::Cp932CodeToUnicode(code));
    if (half[0] < 0xFF61 || half[0] > 0xFF9F) return code;  // ヮ ヰ ヱ have no half-width form
    unsigned base = HalfByte(half[0]);
    return static_cast<unsigned short>(half[1] != 0 ? base << 8 | HalfByte(half[1]) : base);
  }
  for (const HalfSymbol& s : kHalfSymbols)
    if (s.full == code) return s.half;
  return Unassigned(code) ? kNone : code;
}
