// Test pages of Japanese text set in IPA Gothic at 10.5 points and 300 dpi
// (44-pixel cells), drawn by ImageMagick one character at a time: lines
// with ruby above some words, dotted leaders, and vertical columns. The
// glyph cache is empty when ImageMagick or the font is missing.
#pragma once
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>

#include "velko/testing/RenderedGlyphs.h"

namespace pages {

// The UTF-8 characters of a text.
inline std::vector<std::string> Chars(const std::string& text) {
  std::vector<std::string> v;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = text[i];
    const size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    v.push_back(text.substr(i, n));
    i += n;
  }
  return v;
}

// The glyphs of a text rendered in one line at the given size in points
// (300 dpi), each cut from its full-width cell and the blank around it; cached by character and
// size. Empty glyphs when the tool is missing.
inline const testglyphs::Glyph& Glyph(const std::string& ch, const char* points);

inline void RenderGlyphs(const std::string& text, const char* points, std::map<std::string, testglyphs::Glyph>& cache) {
  const std::vector<std::string> chars = Chars(text);
  testglyphs::Glyph line;
  char dir[] = "/tmp/pageglyphXXXXXX";
  if (mkdtemp(dir)) {
    // An ideographic space after every character keeps the glyphs apart.
    std::string spaced;
    for (const std::string& c : chars) spaced += c + "\u3000";
    const std::string out = std::string(dir) + "/g.pbm", label = "label:" + spaced, pbm = "pbm:" + out;
    const char* argv[] = {"convert",    "-density", "300",         "-font",       "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
                          "-pointsize", points,     label.c_str(), "-monochrome", pbm.c_str(),
                          nullptr};
    pid_t pid;
    if (posix_spawnp(&pid, "convert", nullptr, nullptr, const_cast<char**>(argv), environ) == 0) {
      int st = 0;
      waitpid(pid, &st, 0);
      std::ifstream f(out, std::ios::binary);
      std::string magic;
      f >> magic >> line.w >> line.h;
      f.get();
      if (magic == "P4" && line.w > 0 && line.h > 0 && line.w < 4000 && line.h < 400) {
        const int bpr = (line.w + 7) / 8;
        std::vector<char> row(bpr);
        line.px.assign(static_cast<size_t>(line.w) * line.h, false);
        for (int y = 0; y < line.h && f.read(row.data(), bpr); ++y)
          for (int x = 0; x < line.w; ++x)
            line.px[y * line.w + x] = (static_cast<unsigned char>(row[x / 8]) >> (7 - x % 8)) & 1;
      } else {
        line = testglyphs::Glyph();
      }
    }
    std::remove(out.c_str());
    rmdir(dir);
  }
  const double em = std::atof(points) * 300 / 72;
  for (size_t i = 0; i < chars.size(); ++i) {
    testglyphs::Glyph g;
    const int x0 = std::max(0, static_cast<int>(std::lround((2 * i - 0.5) * em)));
    const int x1 = static_cast<int>(std::lround((2 * i + 1.5) * em));
    if (line.w >= x1) {
      g.w = x1 - x0;
      g.h = line.h;
      g.px.assign(static_cast<size_t>(g.w) * g.h, false);
      for (int y = 0; y < g.h; ++y)
        for (int x = 0; x < g.w; ++x) g.px[y * g.w + x] = line.px[y * line.w + x0 + x];
    }
    cache[chars[i] + "@" + points] = g;
  }
}

// Every glyph the pages use, rendered on first use.
inline const testglyphs::Glyph& Glyph(const std::string& ch, const char* points) {
  static std::map<std::string, testglyphs::Glyph> cache = [] {
    std::map<std::string, testglyphs::Glyph> c;
    RenderGlyphs("日本文東田中人大木手山口目火水京", "10.5", c);
    RenderGlyphs("にほんご", "5.25", c);
    RenderGlyphs("→⇒×", "10.5", c);
    return c;
  }();
  static const testglyphs::Glyph none;
  auto it = cache.find(ch + "@" + points);
  return it != cache.end() ? it->second : none;
}

inline bool Available() { return !Glyph("日", "10.5").px.empty(); }

// Draws the text from (x, y) along a horizontal line (or down a column)
// in cells of `cell` pixels.
inline void Text(MonoPage& p, const std::string& text, int x, int y, bool vertical, const char* points = "10.5",
                 int cell = 44) {
  for (const std::string& ch : Chars(text)) {
    testglyphs::Draw(p, Glyph(ch, points), x, y, cell);
    (vertical ? y : x) += cell;
  }
}

}  // namespace pages
