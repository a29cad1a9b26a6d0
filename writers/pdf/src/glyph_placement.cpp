#include "glyph_placement.h"

#include <algorithm>

#include "pdf_format.h"
#include "platform/codepage.h"

namespace zqpdf {

namespace {

// The advance, in em, a proportional face commonly gives each printable
// ASCII character (the standard sans-serif metrics), from the space on.
constexpr unsigned short kLatinAdvance[95] = {
    278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278,  // space to /
    556, 556, 556, 556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556,  // 0 to ?
    1015, 667, 667, 722, 722, 667, 611, 778, 722, 278, 500, 667, 556, 833, 722, 778,  // @ to O
    667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 278, 278, 278, 469, 556,  // P to _
    333, 556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833, 556, 556,  // ` to o
    556, 556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334, 260, 334, 584};      // p to ~

constexpr double kLeastSpaceScale = 200;

bool IsSpaceCode(const std::string& code) {
  return code == " " || code == "\x81\x40";
}

}  // namespace

bool SlotGlyphs(const TextRun& run, double x0, double end, double pointsPerPixel, double fontSize,
                std::vector<GlyphSlot>* out) {
  out->clear();
  if (run.chars.empty() || run.chars.front().begin < 0 || fontSize <= 0) return false;
  const double origin = run.chars.front().begin;
  const std::string& text = run.text;
  size_t at = 0;
  std::string escapes;
  // Takes the escapes before the next code into `escapes`.
  auto skipEscapes = [&] {
    while (at < text.size() && text[at] == kEscape && at + 1 < text.size()) {
      const size_t length = EscapeLength(text, at);
      escapes += text.substr(at, length);
      at += length;
    }
  };
  double inkEnd = x0;  // where the last character with a box ends
  for (const RunChar& c : run.chars) {
    skipEscapes();
    if (c.bytes == 0) continue;
    if (at + static_cast<size_t>(c.bytes) > text.size()) return false;
    const std::string bytes = text.substr(at, static_cast<size_t>(c.bytes));
    at += static_cast<size_t>(c.bytes);
    // The character's place: its ink relative to the first character's,
    // or behind the last ink for one without a box.
    const bool boxed = c.begin >= 0;
    const double start = boxed ? x0 + (c.begin - origin) * pointsPerPixel : inkEnd;
    if (boxed) inkEnd = std::max(inkEnd, x0 + (c.end - origin) * pointsPerPixel);
    // Its one or two glyphs (a half-width kana with its voiced mark takes
    // two), sharing its width.
    std::vector<std::string> glyphs;
    for (size_t i = 0; i < bytes.size();) {
      const size_t n = CodeLength(bytes, i);
      glyphs.push_back(bytes.substr(i, n));
      i += n;
    }
    for (size_t g = 0; g < glyphs.size(); ++g) {
      GlyphSlot slot;
      slot.escapes = g == 0 ? escapes : std::string();
      slot.code = glyphs[g];
      slot.start = start + (g == 0 ? 0 : 0.5 * fontSize);
      slot.space = IsSpaceCode(glyphs[g]);
      out->push_back(slot);
    }
    escapes.clear();
  }
  skipEscapes();
  if (at != text.size() || out->empty()) return false;
  // Each glyph's room runs to the next glyph (which never starts before
  // it), the last one's to the run's end.
  const double least = 0.05 * fontSize;
  for (size_t i = 0; i + 1 < out->size(); ++i) {
    (*out)[i + 1].start = std::max((*out)[i + 1].start, (*out)[i].start + least);
    (*out)[i].room = (*out)[i + 1].start - (*out)[i].start;
  }
  out->back().room = std::max(end - out->back().start, least);
  return true;
}

double GlyphScale(const GlyphSlot& glyph, double fontSize, double charSpacing, bool endsWord) {
  // Inside a word a Latin glyph is scaled for a proportional face (one that
  // a reader substitutes measures it so, and so it meets the next glyph);
  // the last glyph of a word, a space, any other single byte by the
  // font's half em and a two-byte glyph by its em, so that the word ends
  // where its ink does.
  const unsigned char b = static_cast<unsigned char>(glyph.code[0]);
  double advance = glyph.code.size() == 2 ? 1.0 : 0.5;
  if (glyph.code.size() == 1 && !endsWord && !glyph.space && b >= 0x20 && b < 0x7F)
    advance = kLatinAdvance[b - 0x20] / 1000.0;
  double scale = 100 * glyph.room / (advance * fontSize + charSpacing);
  // A space is set at least twice as wide: a reader that measures the
  // word before it in a proportional face may find that word's last glyph
  // reaching well past where the space starts, and takes a glyph that far
  // back as a new line unless the glyph is large.
  if (glyph.space) scale = std::max(scale, kLeastSpaceScale);
  return std::clamp(scale, 10.0, 400.0);
}

bool NeedsActualText(const std::string& codes) {
  for (size_t i = 0; i < codes.size();) {
    if (CodeLength(codes, i) != 2) return true;
    const int code = static_cast<unsigned char>(codes[i]) << 8 | static_cast<unsigned char>(codes[i + 1]);
    const bool plain = code == 0x815B ||                      // the long vowel mark
                       (code >= 0x824F && code <= 0x829A) ||  // full-width digits and letters
                       (code >= 0x829F && code <= 0x82F1) ||  // hiragana
                       (code >= 0x8340 && code <= 0x8396) ||  // katakana
                       (code >= 0x889F && code <= 0x9872) ||  // kanji, first level
                       (code >= 0x989F && code <= 0xEAA4);    // kanji, second level
    if (!plain) return true;
    i += 2;
  }
  return false;
}

std::string ActualTextSpan(const std::string& codes) {
  const std::u16string text = platform::Cp932ToUtf16(codes);
  std::string hex = "FEFF";
  for (char16_t u : text) hex += Fmt("%04X", static_cast<unsigned>(u));
  return "/Span << /ActualText <" + hex + "> >> BDC";
}

}  // namespace zqpdf
