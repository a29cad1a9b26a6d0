/*
 * Decides whether two characters look the same in a given font face, by rendering both and
 * comparing pixels. AlikeGlyphs keeps the opened faces and remembers earlier answers; DrawnAlike
 * makes the comparison.
 */
#include "GlyphAlike.h"

#include <algorithm>
#include <cstdlib>

namespace dicgen {

bool DrawnAlike(const Glyph& a, const Glyph& b) {
  if (std::abs(a.w - b.w) > 1 || std::abs(a.h - b.h) > 1 || std::abs(a.left - b.left) > 1 ||
      std::abs(a.top - b.top) > 1)
    return false;
  auto at = [](const Glyph& g, int x, int y) {
    return x >= 0 && y >= 0 && x < g.w && y < g.h && g.px[static_cast<size_t>(y) * g.w + x] != 0;
  };
  int black = 0;
  for (uint8_t v : a.px) black += v != 0;
  for (uint8_t v : b.px) black += v != 0;
  // Of nine shifts by up to one pixel the best counts. Two glyphs of 200 black pixels each may
  // differ in 10.
  int best = black;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      int differ = 0;
      for (int y = -1; y <= std::max(a.h, b.h); ++y)
        for (int x = -1; x <= std::max(a.w, b.w); ++x) differ += at(a, x, y) != at(b, x + dx, y + dy);
      best = std::min(best, differ);
    }
  // black counts both glyphs: compare with their mean.
  return black > 0 && best * 40 <= black;
}

AlikeGlyphs::AlikeGlyphs(const std::vector<FontSpec>& fonts) {
  FT_Init_FreeType(&lib_);
  // Faces that fail to load keep their place, so face numbers match the order of fonts.
  for (const FontSpec& f : fonts) faces_.push_back(std::make_unique<FontFace>(lib_, f.path, f.index));
}

AlikeGlyphs::~AlikeGlyphs() {
  // Faces must go before the library, which frees any still open.
  faces_.clear();
  FT_Done_FreeType(lib_);
}

bool AlikeGlyphs::operator()(int face, char16_t a, char16_t b) {
  if (face < 0 || face >= static_cast<int>(faces_.size()) || !faces_[face]->Ok()) return false;
  if (a == b) return true;
  // Ordering the pair lets (a, b) and (b, a) share an entry.
  const auto key = std::make_tuple(face, std::min(a, b), std::max(a, b));
  const auto found = known_.find(key);
  if (found != known_.end()) return found->second;
  Glyph ga, gb;
  const RenderSpec spec;
  const bool alike = faces_[face]->Render(a, spec, &ga) && faces_[face]->Render(b, spec, &gb) && DrawnAlike(ga, gb);
  known_[key] = alike;
  return alike;
}

}  // namespace dicgen
