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
#include <map>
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
// kStroke is another weight and stroke contrast of the face: the outline's
// horizontal and vertical stems made thicker or thinner apart (light to
// heavy, a Mincho's contrast raised or lowered). kCopy is a copied or faxed
// page: blurred, then cut at a threshold that breaks thin strokes or fills
// counters, with holes and specks; at 200 dpi every third one is a fax of
// half the vertical resolution, each row drawn twice.
enum Degradation { kClean, kThick, kThin, kNoise, kRotate, kBlur, kJpeg, kWorn, kFaded, kStroke, kCopy, kDegradations };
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
  // kStroke: the horizontal (stemY) and vertical (stemX) stems drawn this
  // many times as thick as the face draws them; 0 draws both from the seed
  // (StrokeFactors).
  double stemX = 0, stemY = 0;
  // kStroke: keep every stroke at least a pixel wide. Off, a light serif
  // face at 200 dpi loses its hairlines in places, as its print does.
  bool hairlinePixel = true;
  // Refuse a rendering whose black box lost a quarter of the outline's
  // width or height (strokes at its edge gone: a thin face at a small size
  // and resolution). kStroke and kCopy always do.
  bool whole = false;
};

// The stem factors a seed draws for kStroke: the weight from 0.6 to 1.6
// times, the vertical stems apart from the horizontal ones by up to 1.25
// times either way (both log-uniform). Each factor acts on the glyph's own
// strokes (at most the face's stems): no stroke grows over more than half
// the white between two strokes, nor thins below 0.015 em or a pixel, and
// a rendering whose black box lost a quarter of its width or height (a
// stroke at its edge gone) is refused.
void StrokeFactors(uint32_t seed, double* x, double* y);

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
  // The face's stems in em: the height of the bar of 一 and the width of the
  // stroke of 丨 (0.06 where it lacks one), measured once.
  void Stems(double* horizontal, double* vertical) const;
  // A glyph's strokes in em, measured once each: the typical (median)
  // black run across its rows (the width of its vertical stems, x) and
  // down its columns (the height of its bars, y), and the typical white
  // run between two strokes either way (0.2 where there is none).
  struct Strokes {
    double stemX, stemY, gapX, gapY;
  };
  Strokes GlyphStrokes(unsigned glyph) const;

 private:
  FT_Face face_ = nullptr;
  mutable double stemH_ = -1, stemV_ = -1;
  mutable std::map<unsigned, Strokes> strokes_;
};

}  // namespace dicgen
