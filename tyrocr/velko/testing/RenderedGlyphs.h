// Test support: Japanese glyphs (IPA Gothic drawn by ImageMagick at 40
// points, about 40 pixels high) cut from one rendered line, and drawing them
// into a 1-bit page. The glyph list is empty when ImageMagick or the font is
// missing; tests then skip.
#pragma once
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "velko/testing/MonoPage.h"

extern char** environ;

namespace testglyphs {

// Eighteen full-width characters, 40 pixels apart when drawn at 40 points.
inline const char* const kText = "文書画像読取技術日本語認識処理方式研";
constexpr int kChars = 18;

struct Glyph {
  int w = 0, h = 0;
  std::vector<bool> px;
};

// Renders the text into one 1-bit image (IPA Gothic at 40 points unless a
// face and size are given; lines of the text `interline` pixels further
// apart than the face sets them); empty when the tool or the face is
// missing.
inline Glyph Render(const std::string& text,
                    const char* font = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
                    const char* points = "40", int interline = 0) {
  Glyph g;
  char dir[] = "/tmp/glyphsXXXXXX";
  if (access(font, R_OK) != 0 || !mkdtemp(dir)) return g;
  const std::string out = std::string(dir) + "/g.pbm";
  const std::string label = "label:" + text;
  const std::string pbm = "pbm:" + out;
  const std::string spacing = std::to_string(interline);
  const char* argv[] = {"convert",       "-font",          font,        "-pointsize", points,
                        "-interline-spacing", spacing.c_str(), label.c_str(), "-monochrome", pbm.c_str(),
                        nullptr};
  pid_t pid;
  if (posix_spawnp(&pid, "convert", nullptr, nullptr, const_cast<char**>(argv), environ) == 0) {
    int st = 0;
    waitpid(pid, &st, 0);
    std::ifstream f(out, std::ios::binary);
    std::string magic;
    f >> magic >> g.w >> g.h;
    f.get();
    if (magic == "P4" && g.w > 0 && g.h > 0 && g.w < 2000 && g.h < 2000) {
      const int bpr = (g.w + 7) / 8;
      std::vector<char> row(bpr);
      g.px.assign(static_cast<size_t>(g.w) * g.h, false);
      for (int y = 0; y < g.h && f.read(row.data(), bpr); ++y)
        for (int x = 0; x < g.w; ++x) g.px[y * g.w + x] = (static_cast<unsigned char>(row[x / 8]) >> (7 - x % 8)) & 1;
    } else {
      g = Glyph();
    }
  }
  std::remove(out.c_str());
  rmdir(dir);
  return g;
}

// The kChars glyphs of kText, each 40 pixels wide; empty without the tool.
inline const std::vector<Glyph>& Glyphs() {
  static std::vector<Glyph> glyphs = [] {
    std::vector<Glyph> v;
    const Glyph line = Render(kText);
    if (line.w < kChars * 40) return v;
    for (int i = 0; i < kChars; ++i) {
      Glyph g;
      g.w = 40;
      g.h = line.h;
      g.px.assign(static_cast<size_t>(g.w) * g.h, false);
      for (int y = 0; y < g.h; ++y)
        for (int x = 0; x < 40; ++x) g.px[y * 40 + x] = line.px[y * line.w + i * 40 + x];
      v.push_back(g);
    }
    return v;
  }();
  return glyphs;
}

inline bool Available() { return !Glyphs().empty() && Glyphs()[0].w != 0; }

// Draws glyph g with its black pixels' box centred in the cell x cell square
// at (cx, cy).
inline void Draw(MonoPage& p, const Glyph& g, int cx, int cy, int cell) {
  int l = g.w, t = g.h, r = -1, b = -1;
  for (int y = 0; y < g.h; ++y)
    for (int x = 0; x < g.w; ++x)
      if (g.px[y * g.w + x]) l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), b = std::max(b, y);
  if (r < 0) return;
  const int ox = cx + (cell - (r - l + 1)) / 2 - l, oy = cy + (cell - (b - t + 1)) / 2 - t;
  for (int y = t; y <= b; ++y)
    for (int x = l; x <= r; ++x)
      if (g.px[y * g.w + x]) p.Set(ox + x, oy + y);
}

}  // namespace testglyphs
