// Glyph indexes of Shift-JIS characters and the tables of their ink boxes
// (left, top, width, height in percent of the em square) for horizontal and
// vertical writing. The tables are generated from the installed Japanese
// faces by tools/zqpdf_glyphboxes: one pair measured from the Gothic face,
// one from the Mincho face.
#pragma once
#include <cstdint>

namespace zqpdf {

inline constexpr int kGlyphBoxCount = 11566;

struct GlyphBox {
  uint8_t left, top, width, height;
};

// The glyph index of a one-byte (second < 0) or two-byte character; a
// negative value when it has none (reported on stderr).
int GlyphIndex(int first, int second);

// The box of a glyph index; a negative or too large index gets the full em.
GlyphBox HorizontalBox(int index, bool mincho);
GlyphBox VerticalBox(int index, bool mincho);

}  // namespace zqpdf
