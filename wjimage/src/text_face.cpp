// Font faces for text drawn into images: fontconfig finds the file,
// FreeType sizes and draws the glyphs (monochrome, hinted).
#include "text_face.h"
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H
#include <algorithm>
#include <cstdint>
#include <cstring>
#include "platform/codepage.h"

namespace wjimage {
namespace {
// The Windows Japanese faces and the packaged faces that stand in for them.
struct FaceName {
  const char* windows;  // UTF-8
  const char* packaged;
};
const FaceName kFaces[] = {{"ＭＳ 明朝", "IPAMincho"},
                           {"ＭＳ Ｐ明朝", "IPAPMincho"},
                           {"ＭＳ ゴシック", "IPAGothic"},
                           {"ＭＳ Ｐゴシック", "IPAPGothic"}};

// The library's own fontconfig configuration, loaded once and released
// when the process ends.
FcConfig* Config() {
  struct Holder {
    FcConfig* config = FcInitLoadConfigAndFonts();
    ~Holder() {
      if (config) FcConfigDestroy(config);
    }
  };
  static Holder holder;
  return holder.config;
}

// The font file fontconfig matches to a family, and its face index; with
// a style, the face nearest its weight and slant, and what that face lacks
// of them.
bool MatchFile(const std::string& family, const TextStyle* style, std::string* file, int* index,
               TextSynthesis* synthesis) {
  FcConfig* config = Config();
  if (!config) return false;
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return false;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  if (style) {
    const int weight = style->weight > 0 ? std::min(style->weight, 1000) : 400;
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pattern, FC_SLANT, style->italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  }
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return false;
  FcChar8* path = nullptr;
  bool found = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path;
  if (found) {
    *file = reinterpret_cast<const char*>(path);
    if (FcPatternGetInteger(match, FC_INDEX, 0, index) != FcResultMatch) *index = 0;
    if (style && synthesis) {
      // A face lighter than bold is emboldened for a bold style, an
      // upright one slanted for an italic style. The configuration may
      // already have marked the match for that (embolden, a sheared
      // matrix), naming it bold or oblique.
      int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
      FcBool embolden = FcFalse;
      FcMatrix* matrix = nullptr;
      FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
      FcPatternGetInteger(match, FC_SLANT, 0, &slant);
      FcPatternGetBool(match, FC_EMBOLDEN, 0, &embolden);
      const bool sheared =
          FcPatternGetMatrix(match, FC_MATRIX, 0, &matrix) == FcResultMatch && matrix && matrix->xy != 0;
      synthesis->embolden = style->Bold() && (embolden || FcWeightToOpenType(weight) < 600);
      synthesis->slant = style->italic && (sheared || slant == FC_SLANT_ROMAN);
    }
  }
  FcPatternDestroy(match);
  return found;
}

FT_ULong CodePoint(const std::string& ch) {
  std::u16string u = platform::Cp932ToUtf16(ch);
  return u.empty() ? 0 : static_cast<FT_ULong>(u[0]);
}
}  // namespace

int TextCharHeight(int points) {
  // MulDiv rounds half away from zero.
  int64_t scaled = static_cast<int64_t>(points) * 200;
  int64_t q = (scaled * 2 + (scaled >= 0 ? 72 : -72)) / 144;
  return static_cast<int>(q) + 1;
}

TextFace::~TextFace() {
  if (face_) FT_Done_Face(static_cast<FT_Face>(face_));
  if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

namespace {
std::string Family(const std::string& faceCp932) {
  std::string family = faceCp932.empty() ? "ＭＳ 明朝" : platform::Cp932ToUtf8(faceCp932);
  for (const FaceName& f : kFaces)
    if (family == f.windows) family = f.packaged;
  return family;
}
}  // namespace

bool TextFace::Match(const std::string& faceCp932, std::string* file, int* index) {
  *index = 0;
  return MatchFile(Family(faceCp932), nullptr, file, index, nullptr);
}

bool TextFace::Match(const std::string& faceCp932, const TextStyle& style, std::string* file, int* index,
                     TextSynthesis* synthesis) {
  *index = 0;
  *synthesis = TextSynthesis{};
  return MatchFile(Family(faceCp932), &style, file, index, synthesis);
}

bool TextFace::Open(const std::string& faceCp932, int pixels) {
  std::string file;
  int index = 0;
  return Match(faceCp932, &file, &index) && OpenFile(file, index, pixels);
}

bool TextFace::OpenFile(const std::string& file, int index, int pixels, const TextStyle& style,
                        TextSynthesis synthesis) {
  style_ = style;
  synthesis_ = synthesis;
  if (!OpenFile(file, index, pixels)) return false;
  // The lines' places from the font's own (the OS/2 table's strikeout,
  // else a third of the ascent), at least a pixel thick.
  FT_Face face = static_cast<FT_Face>(face_);
  auto pixelsOf = [&](long units) {
    return static_cast<int>((FT_MulFix(units, face->size->metrics.y_scale) + 32) >> 6);
  };
  underline_.rows = std::max(1, pixelsOf(face->underline_thickness));
  underline_.top = ascent_ - pixelsOf(face->underline_position) - underline_.rows / 2;
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  if (os2 && os2->version != 0xFFFF && os2->yStrikeoutSize > 0) {
    strikeOut_.rows = std::max(1, pixelsOf(os2->yStrikeoutSize));
    strikeOut_.top = ascent_ - pixelsOf(os2->yStrikeoutPosition);
  } else {
    strikeOut_.rows = underline_.rows;
    strikeOut_.top = ascent_ - ascent_ / 3 - strikeOut_.rows / 2;
  }
  // The underline stays inside the line's cell, where the line's clip lets
  // it be drawn.
  underline_.top = std::max(0, std::min(underline_.top, lineHeight_ - underline_.rows));
  return true;
}

bool TextFace::OpenFile(const std::string& file, int index, int pixels) {
  if (face_ || library_) return false;
  file_ = file;
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library)) return false;
  library_ = library;
  FT_Face face = nullptr;
  if (FT_New_Face(library, file_.c_str(), index, &face)) return false;
  face_ = face;
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels < 1 ? 1 : pixels))) return false;
  ascent_ = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
  int descent = static_cast<int>((-face->size->metrics.descender + 63) >> 6);
  lineHeight_ = ascent_ + descent;
  widthW_ = Advance("W");
  return true;
}

bool TextFace::Load(const std::string& ch) {
  FT_Face face = static_cast<FT_Face>(face_);
  FT_UInt glyph = FT_Get_Char_Index(face, CodePoint(ch));
  if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) != 0) return false;
  // What the face lacks of its style is made from the outline: slanted,
  // then thickened (its advance grows with it).
  if (synthesis_.slant) FT_GlyphSlot_Oblique(face->glyph);
  if (synthesis_.embolden) FT_GlyphSlot_Embolden(face->glyph);
  return true;
}

uint32_t TextFace::Key(const std::string& ch) {
  return static_cast<unsigned char>(ch[0]) << 8 | (ch.size() > 1 ? static_cast<unsigned char>(ch[1]) : 0) |
         (ch.size() > 1 ? 0x10000u : 0u);
}

int TextFace::Advance(const std::string& ch) {
  if (!face_ || ch.empty()) return 0;
  const uint32_t key = Key(ch);
  auto known = advances_.find(key);
  if (known != advances_.end()) return known->second;
  const int advance = Load(ch) ? static_cast<int>((static_cast<FT_Face>(face_)->glyph->advance.x + 32) >> 6) : 0;
  advances_.emplace(key, advance);
  return advance;
}

int64_t TextFace::Draw(const std::string& ch, int x, int top, const PixelBox& box,
                       const std::function<void(int, int)>& plot) {
  // Control characters (carriage returns, form feeds) and spaces leave no
  // mark.
  if (!face_ || ch.empty() || (ch.size() == 1 && static_cast<unsigned char>(ch[0]) <= 0x20)) return 0;
  int64_t work = 0;
  const uint32_t key = Key(ch);
  auto held = glyphs_.find(key);
  if (held == glyphs_.end()) {
    work += kGlyphLoadWork;
    if (!Load(ch)) return work;
    FT_GlyphSlot slot = static_cast<FT_Face>(face_)->glyph;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
      // The pixels the outline's control box covers hold every pixel it
      // sets: a glyph that misses the box is not rendered.
      FT_BBox cbox;
      FT_Outline_Get_CBox(&slot->outline, &cbox);
      int64_t gl = int64_t{x} + (cbox.xMin >> 6) - 1, gr = int64_t{x} + ((cbox.xMax + 63) >> 6) + 1;
      int64_t gt = int64_t{top} + ascent_ - ((cbox.yMax + 63) >> 6) - 1, gb = int64_t{top} + ascent_ - (cbox.yMin >> 6) + 1;
      if (gr <= box.left || gl >= box.right || gb <= box.top || gt >= box.bottom) return work;
    }
    work += kGlyphRenderWork;
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO)) return work;
    // The rendered glyph is kept for the face's later characters, as far
    // as the face's glyph memory allows.
    const FT_Bitmap& bm = slot->bitmap;
    Glyph g;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.rows = static_cast<int>(bm.rows);
    g.width = static_cast<int>(bm.width);
    g.pitch = static_cast<int>((bm.width + 7) / 8);
    const size_t bytes = static_cast<size_t>(g.pitch) * g.rows;
    if (glyphBytes_ + bytes > kMaxGlyphBytes) glyphs_.clear(), glyphBytes_ = 0;
    g.bits.resize(bytes);
    for (int r = 0; r < g.rows; ++r)
      std::memcpy(&g.bits[static_cast<size_t>(r) * g.pitch], bm.buffer + static_cast<ptrdiff_t>(r) * bm.pitch,
                  static_cast<size_t>(g.pitch));
    glyphBytes_ += bytes;
    held = glyphs_.emplace(key, std::move(g)).first;
  }
  const Glyph& g = held->second;
  const int64_t left = int64_t{x} + g.left, y0 = int64_t{top} + ascent_ - g.top;
  const int64_t r0 = std::max<int64_t>(0, box.top - y0), r1 = std::min<int64_t>(g.rows, box.bottom - y0);
  const int64_t c0 = std::max<int64_t>(0, box.left - left), c1 = std::min<int64_t>(g.width, box.right - left);
  for (int64_t r = r0; r < r1; ++r) {
    const unsigned char* row = &g.bits[static_cast<size_t>(r) * g.pitch];
    for (int64_t c = c0; c < c1; ++c)
      if (row[c >> 3] & (0x80 >> (c & 7))) plot(static_cast<int>(left + c), static_cast<int>(y0 + r));
  }
  return work + std::max<int64_t>(r1 - r0, 0) * std::max<int64_t>(c1 - c0, 0);
}
}  // namespace wjimage
