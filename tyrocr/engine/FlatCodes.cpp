/*
 * Two lookups between character codes; each first settles the codes it can by value and leaves the
 * rest to a table.
 */
#include "engine/FlatCodes.h"

#include "platform/codepage.h"
#include "velko/cand/CandWidthForms.h"

namespace tyrflat {

char16_t ToDic(char16_t code) {
  switch (code) {
    case 0xFFFF: return 0;
    case 0x3000: return 0x20;
    case 0x30FB:
    case 0xFF65:
    case 0x2027:
    case 0x2219:
    case 0x22C5: return 0x00B7;
    // Half-width symbols.
    case 0xFFE8: return 0x2502;
    case 0xFFE9: return 0x2190;
    case 0xFFEA: return 0x2191;
    case 0xFFEB: return 0x2192;
    case 0xFFEC: return 0x2193;
    case 0xFFED: return 0x25A0;
    case 0xFFEE: return 0x25CB;
    default: break;
  }
  // 0xFF21 less 0xFEE0 is 0x41, and the last code, 0xFF5E, becomes 0x7E.
  if (code >= 0xFF01 && code <= 0xFF5E) return static_cast<char16_t>(code - 0xFEE0);
  // 0xFF65 lies in this range but has already left through the switch as 0x00B7.
  if (code >= 0xFF61 && code <= 0xFF9F) return CandWidthForms::ToFull(code);
  return code;
}

uint16_t ToSjis(char16_t code) {
  if (code < 0xA0) return code;
  const uint16_t sjis = platform::UnicodeToCp932Code(code);
  return sjis != 0 ? sjis : uint16_t{'?'};
}

}  // namespace tyrflat
