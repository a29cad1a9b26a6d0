// Renders one character of a font face with FreeType at a size and
// resolution, the way a scanner would see it: grey coverage, optionally
// degraded (thicker or thinner strokes, edge noise, a small rotation, blur,
// JPEG artefacts, or worn: turned a little, blurred and speckled), then
// thresholded and cut to its black box. The box keeps its place relative
// to the line: the em box from 0.88 em above the baseline to 0.12 em below
// it.
#pragma once
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <string>
#include <vector>

namespace dicgen {

// kWorn is a worn scan: turned by up to 0.7 degree, so that a thin bar
// crosses the pixel rows and fades in places, blurred once, then holes
// punched in the strokes and specks set inside the character's box.
// kFaded is ink that fades unevenly: the threshold of the grey coverage
// varies over the glyph in smooth blotches (RenderSpec's fade fields), so
// that thin strokes break where the ink is light and vanish over a few
// pixels, while heavy strokes stay.
enum Degradation { kClean, kThick, kThin, kNoise, kRotate, kBlur, kJpeg, kWorn, kFaded, kDegradations };
const char* DegradationName(int d);

struct RenderSpec {
  double points = 12;
  int dpi = 300;
  Degradation degradation = kClean;
  uint32_t seed = 1;       // for noise and rotation
  bool turned = false;     // turned a quarter clockwise (vertical-writing forms)
  bool vertical = false;   // the face's own vertical-writing form (its 'vert' glyph)
  // Where the glyph falls on the pixel grid, in 64ths of a pixel to the
  // right and down: thin strokes between two pixel rows may vanish.
  int phaseX = 0, phaseY = 0;
  // kFaded: the coverage threshold (255 = full ink) is fadeLevel plus up to
  // fadeSpread either way (above 255 even full ink vanishes), drawn afresh
  // every fadeCell pixels (the seed's field) and blended smoothly between.
  int fadeLevel = 190, fadeSpread = 40, fadeCell = 4;
};

// A character cut to its black box, and where that box lies in its em box.
struct Glyph {
  int w = 0, h = 0;
  std::vector<uint8_t> px;  // w x h, 1 = black
  int em = 0;               // em size in pixels
  int left = 0, top = 0;    // box corner relative to the em box's top left
};

class FontFace {
 public:
  // path and face index inside a collection; Ok() tells whether it opened.
  FontFace(FT_Library lib, const std::string& path, int index);
  ~FontFace();
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;
  bool Ok() const { return face_ != nullptr; }
  bool Has(char16_t code) const;
  // The glyph the face sets for the character in vertical writing, or 0
  // when it sets the horizontal one.
  unsigned VerticalGlyph(char16_t code) const;
  // False when the face lacks the character (or, with spec.vertical, a
  // vertical form of it) or it renders blank.
  bool Render(char16_t code, const RenderSpec& spec, Glyph* out) const;

 private:
  FT_Face face_ = nullptr;
};

}  // namespace dicgen
