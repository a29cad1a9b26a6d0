// Where the glyphs of a horizontal text run stand: each at the place its
// character's ink gives it, with the horizontal scaling at which it fills
// the room up to the next glyph. Readers that substitute a face of their
// own measure a glyph by that face's advance (proportional Latin) or by the
// font's widths (half an em for a single byte): a glyph scaled to cover its
// room in both leaves no gap inside a word, and a word's last glyph ends
// where its ink ends. Also the marked-content span that tells readers the
// text a run of codes stands for.
#pragma once
#include <string>
#include <vector>

#include "access_apl_regn.h"
#include "platform/codepage.h"

namespace zqpdf {

struct GlyphSlot {
  std::string escapes;  // colour and font escapes written before the glyph
  std::string code;     // the glyph's one or two bytes
  double start = 0;     // where its em starts along the line, points
  double room = 0;      // from there to the next glyph's start (or the run's end)
  bool space = false;
};

// The glyphs of a box-layout run, the first at x0 and the last ending at
// end (points), the others where their ink is relative to the first.
// False when the run carries no places (flow layout, a first character
// without a box) or its text does not match them.
bool SlotGlyphs(const TextRun& run, double x0, double end, double pointsPerPixel, double fontSize,
                std::vector<GlyphSlot>* out);

// The horizontal scaling, in percent, at which a glyph covers its room:
// a two-byte glyph by its em, a single byte by half an em or (a Latin
// letter, digit or mark inside a word) by the advance a proportional face
// gives it.
// (The character spacing, points, counts with the advance.)
double GlyphScale(const GlyphSlot& glyph, double fontSize, double charSpacing, bool endsWord);

// "/Span << /ActualText <FEFF...> >> BDC" for the codes (Shift-JIS bytes):
// the characters they were recognised as, which readers take in place of
// what their own tables make of the codes.
std::string ActualTextSpan(const std::string& codes);
// Whether a word of codes needs such a span: it holds a symbol or mark
// (which readers' tables give as other characters: the hyphen as a
// non-breaking one, the marks of vertical text as presentation forms, the
// extension kanji as compatibility ones), or single bytes, whose glyphs
// are scaled for substituted proportional faces rather than to meet in the
// font's widths. Words of kana, kanji and full-width letters and digits
// alone read right as they are.
bool NeedsActualText(const std::string& codes);

// The bytes of the code at a position of Shift-JIS codes: 2 for a lead
// byte with a byte after it, else 1.
inline size_t CodeLength(const std::string& codes, size_t i) {
  return platform::IsCp932LeadByte(static_cast<unsigned char>(codes[i])) && i + 1 < codes.size() ? 2 : 1;
}

}  // namespace zqpdf
