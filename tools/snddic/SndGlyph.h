// A rendered glyph on a white page with a margin, and its black box: the
// rectangle the statistical classifier is handed for one character.
#pragma once
#include "GlyphRender.h"
#include "velko/geometry/ITYRRect.h"
#include "velko/testing/MonoPage.h"

namespace snddic {

constexpr int kMargin = 8;

inline MonoPage PlaceGlyph(const dicgen::Glyph& g) {
  MonoPage page(g.w + 2 * kMargin, g.h + 2 * kMargin);
  for (int y = 0; y < g.h; ++y)
    for (int x = 0; x < g.w; ++x)
      if (g.px[static_cast<size_t>(y) * g.w + x]) page.Set(kMargin + x, kMargin + y);
  return page;
}

inline TYR::ITYRRect GlyphBox(const dicgen::Glyph& g) {
  return TYR::ITYRRect(kMargin, kMargin, kMargin + g.w, kMargin + g.h);
}

}  // namespace snddic
