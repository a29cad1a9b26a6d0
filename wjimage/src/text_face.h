// A font face for drawing text into images: the face named in code page
// 932 (the Windows Japanese faces mapped to the packaged IPA faces) found
// through fontconfig and drawn by FreeType, sized as a character height in
// pixels at 200 dots per inch. Glyphs are drawn without smoothing. A face
// may be asked for in a style (weight, italic, underline, strikeout): the
// installed bold or italic face where fontconfig has one, else the
// regular one emboldened or slanted; underline and strikeout are lines the
// text layout draws under and through each line.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace wjimage {
// A rectangle of pixels: left and top inside, right and bottom outside.
struct PixelBox {
  int left, top, right, bottom;
};

// The work of loading a glyph from the font and of rendering it, in the
// units of a pixel drawn, and the most rendered glyphs a face keeps.
inline constexpr int64_t kGlyphLoadWork = 2048, kGlyphRenderWork = 8192;
inline constexpr size_t kMaxGlyphBytes = size_t{16} << 20;

// A text's style as a font asks for it: weight 100-900 (700 bold; 0 is
// the regular 400), italic, underline and strikeout.
struct TextStyle {
  int weight = 400;
  bool italic = false, underline = false, strikeOut = false;
  bool Bold() const { return weight >= 600; }
};

// What a matched face lacks of the style asked for, made from its
// outlines: emboldened, slanted.
struct TextSynthesis {
  bool embolden = false, slant = false;
};

// Character height in pixels of a size in points at 200 dots per inch
// (the font's height is this, negated): MulDiv(size, 200, 72) + 1.
int TextCharHeight(int points);

class TextFace {
 public:
  TextFace() = default;
  ~TextFace();
  TextFace(const TextFace&) = delete;
  TextFace& operator=(const TextFace&) = delete;

  // Opens the face matching faceCp932 (empty: the default Mincho face) at
  // a character height of pixels; false when no face can be had.
  bool Open(const std::string& faceCp932, int pixels);
  // The same with the font file (and face index) already found.
  bool OpenFile(const std::string& file, int index, int pixels);
  // The same in a style: synthesis makes what the file lacks of it, and
  // the style's underline and strikeout are the face's lines.
  bool OpenFile(const std::string& file, int index, int pixels, const TextStyle& style, TextSynthesis synthesis);
  // The font file and face index fontconfig matches to a face name.
  static bool Match(const std::string& faceCp932, std::string* file, int* index);
  // The same for a style: the installed face nearest to its weight and
  // slant, and what of the style that face lacks.
  static bool Match(const std::string& faceCp932, const TextStyle& style, std::string* file, int* index,
                    TextSynthesis* synthesis);
  // The file fontconfig chose.
  const std::string& File() const { return file_; }
  int Ascent() const { return ascent_; }
  // Ascent plus descent: the height of a line of text.
  int LineHeight() const { return lineHeight_; }
  int WidthOfW() const { return widthW_; }
  // A line under or through the text of a line: its top row below the
  // cell's top and its rows (at least 1).
  struct Rule {
    int top = 0, rows = 0;
  };
  bool Underline() const { return style_.underline; }
  bool StrikeOut() const { return style_.strikeOut; }
  Rule UnderlineRule() const { return underline_; }
  Rule StrikeOutRule() const { return strikeOut_; }
  // Advance of one character (1 or 2 bytes of code page 932), measured
  // once.
  int Advance(const std::string& ch);
  // Draws one character with its cell's top-left corner at (x, top);
  // plot(x, y) is called for every pixel of the glyph inside box. A glyph
  // whose outline misses the box is not rendered; a rendered one is kept
  // for the face's later characters (up to kMaxGlyphBytes of them). The
  // result is the work done: kGlyphLoadWork for loading the glyph,
  // kGlyphRenderWork for rendering it, and the pixels of its bitmap inside
  // the box.
  int64_t Draw(const std::string& ch, int x, int top, const PixelBox& box,
               const std::function<void(int, int)>& plot);

 private:
  bool Load(const std::string& ch);
  static uint32_t Key(const std::string& ch);
  // A rendered glyph: its bitmap's place from the pen and its rows of bits.
  struct Glyph {
    int left = 0, top = 0, rows = 0, width = 0, pitch = 0;
    std::vector<unsigned char> bits;
  };
  void* library_ = nullptr;  // FT_Library
  void* face_ = nullptr;     // FT_Face
  std::string file_;
  int ascent_ = 0, lineHeight_ = 0, widthW_ = 0;
  TextStyle style_;
  TextSynthesis synthesis_;
  Rule underline_, strikeOut_;
  std::unordered_map<uint32_t, int> advances_;
  std::unordered_map<uint32_t, Glyph> glyphs_;
  size_t glyphBytes_ = 0;
};
}  // namespace wjimage
