/*
 * Turns a one-byte or two-byte character code into a table index and looks up that index in one of
 * four box tables, chosen by typeface and direction. The lookups replace an index out of range
 * with 0, so a -1 from GlyphIndex still yields a box.
 */
#include "zq/glyph_boxes.h"

namespace zqpdf {

namespace gothic {
#include "glyph_boxes_gothic.inc"
}
namespace mincho {
#include "glyph_boxes_mincho.inc"
}

int GlyphIndex(int a, int b) {
  if (b < 0) return a & 0xFF;
  a &= 0xFF;
  b &= 0xFF;
  int index = -1;
  if (a == 0x0D && b == 0x0A) {
    index = 256;
  } else if (a >= 0xB1 && a <= 0xCE && (b == 0xDE || b == 0xDF)) {
    if (b == 0xDF) {
      index = a + 78;
    } else if (a == 0xB3) {
      index = 257;
    } else if (a >= 0xB6 && a <= 0xC4) {
      index = a + 78;
    } else if (a >= 0xCA && a <= 0xCE) {
      index = a + 73;
    }
  } else if (a >= 0x81 && b >= 0x40) {
    // Each lead byte owns 188 slots, and trail bytes skip 0x7F: 0x88 0x9F gives 7 * 188 + 94 + 285
    // = 1695.
    index = (a <= 0x9F ? a - 0x81 : a - 0xC1) * 188 + (b <= 0x7E ? b - 0x40 : b - 0x41) + 285;
  }
  if (index < 0 || index >= kGlyphBoxCount) return -1;
  return index;
}

GlyphBox HorizontalBox(int index, bool useMincho) {
  if (index < 0 || index >= kGlyphBoxCount) index = 0;
  return useMincho ? mincho::HorizontalGlyphBoxes[index] : gothic::HorizontalGlyphBoxes[index];
}

GlyphBox VerticalBox(int index, bool useMincho) {
  if (index < 0 || index >= kGlyphBoxCount) index = 0;
  return useMincho ? mincho::VerticalGlyphBoxes[index] : gothic::VerticalGlyphBoxes[index];
}

}  // namespace zqpdf
