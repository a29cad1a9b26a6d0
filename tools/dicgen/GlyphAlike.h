// Whether a face draws two characters alike: the same black box and place
// within a pixel and, at the best shift of up to a pixel, at most one pixel
// in 20 of the black ones differing (へ and ヘ in some faces, l and I in
// some sans faces). No classifier tells such a pair apart without context,
// so the quality figures count them apart as well as together.
#pragma once
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "GlyphRender.h"
#include "Samples.h"

namespace dicgen {

bool DrawnAlike(const Glyph& a, const Glyph& b);

// DrawnAlike over the faces' clean renderings at 12 pt and 300 dpi, kept
// per face and pair.
class AlikeGlyphs {
 public:
  explicit AlikeGlyphs(const std::vector<FontSpec>& fonts);
  ~AlikeGlyphs();
  AlikeGlyphs(const AlikeGlyphs&) = delete;
  AlikeGlyphs& operator=(const AlikeGlyphs&) = delete;
  // False when the face lacks either character.
  bool operator()(int face, char16_t a, char16_t b);

 private:
  FT_Library lib_ = nullptr;
  std::vector<std::unique_ptr<FontFace>> faces_;
  std::map<std::tuple<int, char16_t, char16_t>, bool> known_;
};

}  // namespace dicgen
