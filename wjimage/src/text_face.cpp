// Font faces for text drawn into images: fontconfig finds the file,
// FreeType sizes and draws the glyphs (monochrome, hinted).
#include "text_face.h"
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <tuple>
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

// A font's match: its file and face index, and what the face lacks of
// the style asked for.
struct Matched {
  std::string file;
  int index = 0;
  TextSynthesis synthesis;
};

// The library's own fontconfig configuration and the matches made in it,
// kept until the process ends. A configuration loaded while memory ran
// short may lack fonts, and a match made then may miss the family asked
// for: a match outside the family is made again in a configuration loaded
// anew, and the configuration with more fonts is kept. Only matches made
// without a failure are kept.
constexpr size_t kMaxKept = 256;
struct Fonts {
  std::mutex lock;
  FcConfig* config = nullptr;
  std::map<std::tuple<std::string, int, int>, Matched> matched;  // by family, weight (0: any), italic
  std::set<std::string> absent;  // families found missing in a configuration loaded anew
  ~Fonts() {
    if (config) FcConfigDestroy(config);
  }
};
Fonts& TheFonts() {
  static Fonts fonts;
  return fonts;
}

// Memory ran short inside fontconfig: the drawing fails as memory does.
[[noreturn]] void OutOfMemory() { throw std::bad_alloc(); }
void Check(FcBool done) {
  if (!done) OutOfMemory();
}

struct PatternHolder {
  FcPattern* p;
  ~PatternHolder() {
    if (p) FcPatternDestroy(p);
  }
};

// Whether the pattern names the family (any of its names).
bool HasFamily(FcPattern* match, const std::string& family) {
  FcChar8* name = nullptr;
  for (int k = 0; FcPatternGetString(match, FC_FAMILY, k, &name) == FcResultMatch; ++k)
    if (name && FcStrCmpIgnoreCase(name, reinterpret_cast<const FcChar8*>(family.c_str())) == 0) return true;
  return false;
}

// The font file fontconfig matches to a family in the configuration, and
// its face index; with a style, the face nearest its weight and slant,
// and what that face lacks of them. False when nothing matches; *inFamily
// tells whether the match is of the family.
bool MatchIn(FcConfig* config, const std::string& family, const TextStyle* style, Matched* out, bool* inFamily) {
  PatternHolder pattern{FcPatternCreate()};
  if (!pattern.p) OutOfMemory();
  Check(FcPatternAddString(pattern.p, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str())));
  Check(FcPatternAddBool(pattern.p, FC_SCALABLE, FcTrue));
  if (style) {
    const int weight = style->weight > 0 ? std::min(style->weight, 1000) : 400;
    Check(FcPatternAddInteger(pattern.p, FC_WEIGHT, FcWeightFromOpenType(weight)));
    Check(FcPatternAddInteger(pattern.p, FC_SLANT, style->italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN));
  }
  Check(FcConfigSubstitute(config, pattern.p, FcMatchPattern));
  FcDefaultSubstitute(pattern.p);
  FcResult result = FcResultNoMatch;
  PatternHolder match{FcFontMatch(config, pattern.p, &result)};
  if (!match.p) {
    if (result == FcResultOutOfMemory) OutOfMemory();
    return false;
  }
  FcChar8* path = nullptr;
  if (FcPatternGetString(match.p, FC_FILE, 0, &path) != FcResultMatch || !path) return false;
  *inFamily = HasFamily(match.p, family);
  out->file = reinterpret_cast<const char*>(path);
  if (FcPatternGetInteger(match.p, FC_INDEX, 0, &out->index) != FcResultMatch) out->index = 0;
  out->synthesis = TextSynthesis{};
  if (style) {
    // A face lighter than bold is emboldened for a bold style, an upright
    // one slanted for an italic style. The configuration may already have
    // marked the match for that (embolden, a sheared matrix), naming it
    // bold or oblique.
    int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    FcBool embolden = FcFalse;
    FcMatrix* matrix = nullptr;
    FcPatternGetInteger(match.p, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(match.p, FC_SLANT, 0, &slant);
    FcPatternGetBool(match.p, FC_EMBOLDEN, 0, &embolden);
    const bool sheared =
        FcPatternGetMatrix(match.p, FC_MATRIX, 0, &matrix) == FcResultMatch && matrix && matrix->xy != 0;
    out->synthesis.embolden = style->Bold() && (embolden || FcWeightToOpenType(weight) < 600);
    out->synthesis.slant = style->italic && (sheared || slant == FC_SLANT_ROMAN);
  }
  return true;
}

// A configuration loaded with its fonts; null where memory ran short.
FcConfig* LoadConfig() { return FcInitLoadConfigAndFonts(); }

int FontCount(FcConfig* config) {
  const FcFontSet* set = FcConfigGetFonts(config, FcSetSystem);
  return set ? set->nfont : 0;
}

// The font file fontconfig matches to a family, and its face index; with
// a style, the face nearest its weight and slant, and what that face lacks
// of them.
bool MatchFile(const std::string& family, const TextStyle* style, std::string* file, int* index,
               TextSynthesis* synthesis) {
  Fonts& fonts = TheFonts();
  std::lock_guard<std::mutex> hold(fonts.lock);
  const auto key = std::make_tuple(family, style ? std::max(style->weight, 1) : 0, style && style->italic ? 1 : 0);
  auto known = fonts.matched.find(key);
  if (known == fonts.matched.end()) {
    if (!fonts.config) fonts.config = LoadConfig();
    if (!fonts.config) OutOfMemory();
    Matched found;
    bool inFamily = false;
    bool matched = MatchIn(fonts.config, family, style, &found, &inFamily);
    if (!inFamily && !fonts.absent.count(family)) {
      // Matched outside the family, or not at all: asked again of a
      // configuration loaded anew. Memory running short only ever leaves
      // fonts out: of the two, the one with more fonts is kept, with its
      // match.
      FcConfig* fresh = LoadConfig();
      if (!fresh) OutOfMemory();
      Matched again;
      bool freshInFamily = false, freshMatched = false;
      try {
        freshMatched = MatchIn(fresh, family, style, &again, &freshInFamily);
      } catch (...) {
        FcConfigDestroy(fresh);
        throw;
      }
      if (FontCount(fresh) > FontCount(fonts.config)) {
        std::swap(fresh, fonts.config);
        fonts.matched.clear();
        fonts.absent.clear();
        found = again;
        matched = freshMatched;
        inFamily = freshInFamily;
      }
      FcConfigDestroy(fresh);
      if (!inFamily) {
        if (fonts.absent.size() >= kMaxKept) fonts.absent.clear();
        fonts.absent.insert(family);
      }
    }
    if (!matched) return false;
    if (fonts.matched.size() >= kMaxKept) fonts.matched.clear();
    known = fonts.matched.emplace(key, found).first;
  }
  *file = known->second.file;
  *index = known->second.index;
  if (synthesis) *synthesis = known->second.synthesis;
  return true;
}

// A FreeType error: memory running short fails the drawing as memory does
// (a glyph left out would pass for drawn); other errors are the font's.
FT_Error Checked(FT_Error error) {
  if (error == FT_Err_Out_Of_Memory) OutOfMemory();
  return error;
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
  // Making the library fails only for want of memory (its memory manager
  // wanting it answers "unimplemented").
  if (FT_Init_FreeType(&library)) OutOfMemory();
  library_ = library;
  // FreeType leaves out a module it has no memory for and goes on: the
  // glyphs would then be hinted or rendered otherwise, or not at all.
  for (const char* module : {"sfnt", "truetype", "cff", "autofitter", "pshinter", "psnames", "raster1"})
    if (!FT_Get_Module(library, module)) OutOfMemory();
  FT_Face face = nullptr;
  errno = 0;
  const FT_Error opened = FT_New_Face(library, file_.c_str(), index, &face);
  // The file fontconfig found could not be opened: for want of memory too
  // (the stream's).
  if (opened == FT_Err_Cannot_Open_Resource && errno == ENOMEM) OutOfMemory();
  if (Checked(opened)) return false;
  face_ = face;
  if (Checked(FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels < 1 ? 1 : pixels)))) return false;
  ascent_ = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
  int descent = static_cast<int>((-face->size->metrics.descender + 63) >> 6);
  lineHeight_ = ascent_ + descent;
  widthW_ = Advance("W");
  return true;
}

bool TextFace::Load(const std::string& ch) {
  FT_Face face = static_cast<FT_Face>(face_);
  FT_UInt glyph = FT_Get_Char_Index(face, CodePoint(ch));
  if (Checked(FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO)) != 0) return false;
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
    if (Checked(FT_Render_Glyph(slot, FT_RENDER_MODE_MONO))) return work;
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
