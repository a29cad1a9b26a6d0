// Feature samples: a rendered character read by the engine's own feature
// code (mesh and peripheral vectors of its black box), with its size
// measures against the em box in horizontal and in vertical lines.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ClassSet.h"
#include "GlyphRender.h"

class TYRRunLen;

namespace dicgen {

struct Sample {
  int cls = -1;  // class or record index
  uint8_t mesh[49];
  uint8_t peri[64];
  // Height and width in percent of the em, aspect (h x 100 / w), position
  // of the centre above the line's lower edge (left of the column's right
  // edge in vertical lines) in percent of the em.
  int h = 0, w = 0, aspect = 0, pos = 0, posV = 0;
  bool verticalOnly = false;  // a vertical-writing form: its place counts in vertical lines only
};

// Features and measures of one glyph.
void ReadGlyph(const Glyph& g, TYRRunLen* runs, Sample* s);

struct FontSpec {
  std::string path;
  int index;
  bool thinBars = false;  // a serif face whose bars are one pixel at 200 dpi
  // True for the faces the wide recipe adds: they draw the kanji only.
  bool kanjiOnly = false;
  // The share of the recipe's renderings the face gives (the further
  // weights of a family share the place of about one face between them).
  double share = 1;
};

// The training faces (their families never serve for evaluation) and the
// held-out family, Noto CJK (Source Han design). The first twelve are the
// faces of the first recipe, in their order; then the other kanji designs
// and weights the families ship (ClassSet::wideRecipe reads them all).
std::vector<FontSpec> TrainingFonts();
std::vector<FontSpec> WideTrainingFonts();
std::vector<FontSpec> HeldOutFonts();
// The same for a class set by name ("jp", "sc", "tc", "kr"): Chinese and
// Korean train on Noto CJK and other packaged faces; WenQuanYi (Chinese)
// and UnFonts (Korean) are held out.
std::vector<FontSpec> TrainingFonts(const std::string& set);
std::vector<FontSpec> HeldOutFonts(const std::string& set);

// The character a record is rendered from.
char16_t RenderCode(const ClassEntry& e);

}  // namespace dicgen
