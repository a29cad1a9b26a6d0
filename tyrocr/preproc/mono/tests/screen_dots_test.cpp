// The dots of a halftone tint go, at 300 and 200 dpi, 10 to 30 % black,
// coarse and fine screens (at 200 dpi a fine screen's dots touch at their
// corners), and the type set on it keeps every pixel, its dots too; dots
// that are not a tint's stay: a dotted leader, lines of small type dots,
// a patch of screen no larger than a glyph, a dithered photograph's pale
// part, whose tone varies or which its darker parts surround.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "mono_fixture.h"
#include "preproc/mono/Scratches.h"
#include "preproc/mono/ScreenDots.h"

namespace {

constexpr int kWidth = 700, kHeight = 400;

// A tint over [l, r) x [t, b): round dots on a 45-degree grid, `period`
// pixels apart, covering `tone` of it.
void Tint(TestImage& im, int l, int t, int r, int b, double tone, double period) {
  const double radius = std::sqrt(tone / M_PI);
  for (int y = t; y < b; ++y)
    for (int x = l; x < r; ++x) {
      const double u = (x + y) / (period * std::sqrt(2.0)), v = (x - y) / (period * std::sqrt(2.0));
      if (std::hypot(u - std::round(u), v - std::round(v)) < radius) im.Set(x, y);
    }
}

// Type on the page: a hollow square with strokes `stroke` across, and a
// square dot of `dot` pixels beside it (a full stop, the dot of an i).
struct Glyph {
  int x, y, size, stroke, dot;
};
void Draw(std::vector<char>& type, const Glyph& g) {
  for (int y = g.y; y < g.y + g.size; ++y)
    for (int x = g.x; x < g.x + g.size; ++x)
      if (x < g.x + g.stroke || x >= g.x + g.size - g.stroke || y < g.y + g.stroke || y >= g.y + g.size - g.stroke)
        type[y * kWidth + x] = 1;
  for (int y = g.y + g.size - g.dot; y < g.y + g.size; ++y)
    for (int x = g.x + g.size + g.dot; x < g.x + g.size + 2 * g.dot; ++x) type[y * kWidth + x] = 1;
}

TEST(ScreenDots, TintDotsGoAndTypeOnThemStays) {
  struct Case {
    const char* what;
    int dpi;
    double tone, period;
    Glyph glyph;
  };
  const Case cases[] = {
      {"10 % at 300 dpi, 0.42 mm screen", 300, 0.10, 5.0, {200, 150, 40, 4, 5}},
      {"30 % at 300 dpi, 0.42 mm screen", 300, 0.30, 5.0, {200, 150, 40, 4, 5}},
      {"20 % at 300 dpi, 0.25 mm screen", 300, 0.20, 3.0, {200, 150, 40, 4, 5}},
      {"10 % at 200 dpi, 0.3 mm screen", 200, 0.10, 2.36, {200, 150, 26, 2, 3}},
      {"30 % at 200 dpi, 0.3 mm screen, dots touching", 200, 0.30, 2.36, {200, 150, 26, 2, 3}},
      {"20 % at 200 dpi, 0.5 mm screen", 200, 0.20, 3.9, {200, 150, 26, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<char> type(kWidth * kHeight, 0);
    Draw(type, c.glyph);
    TestImage im(kWidth, kHeight);
    Tint(im, 50, 50, 650, 350, c.tone, c.period);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        if (type[y * kWidth + x]) im.Set(x, y);
    // (the tint's pixels two or more pixels off the type)
    int tint = 0;
    std::vector<char> off(kWidth * kHeight, 1);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        if (type[y * kWidth + x])
          for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) off[(y + dy) * kWidth + x + dx] = 0;
    for (int i = 0; i < kWidth * kHeight; ++i) tint += off[i] && im.Get(i % kWidth, i / kWidth);
    ClearPixels(*im.get(), FindScreenDots(*im.get(), c.dpi));
    int left = 0, lost = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        left += off[y * kWidth + x] && im.Get(x, y);
        lost += type[y * kWidth + x] && !im.Get(x, y);
      }
    EXPECT_LE(left, tint / 50) << "of " << tint;
    EXPECT_EQ(lost, 0);
  }
}

TEST(ScreenDots, DotsThatAreNoTintStay) {
  struct Case {
    const char* what;
    int dpi;
    void (*draw)(TestImage&);
  };
  const Case cases[] = {
      // Leaders of a table of contents: 3-pixel dots 12 apart, lines 60
      // apart.
      {"dotted leaders", 300,
       [](TestImage& im) {
         for (int y = 40; y < 380; y += 60)
           for (int x = 20; x < 680; x += 12) im.Fill(x, y, x + 3, y + 3);
       }},
      // Lines of small type dots (・ 、 at 7 points, 200 dpi) two pixels
      // square, an em (19 pixels) apart, lines 32 apart.
      {"lines of small type dots", 200,
       [](TestImage& im) {
         for (int y = 20; y < 380; y += 32)
           for (int x = 20; x < 680; x += 19) im.Fill(x, y, x + 2, y + 2);
       }},
      // A patch of screen 4 mm square: no larger than a glyph.
      {"a patch of screen", 300, [](TestImage& im) { Tint(im, 300, 150, 347, 197, 0.2, 5.0); }},
      // The pale part of a dithered photograph: its tone rises from 5 to
      // 35 % across it.
      {"a dithered photograph's pale part", 300,
       [](TestImage& im) {
         std::mt19937 rng(7);
         for (int y = 50; y < 350; ++y)
           for (int x = 50; x < 650; ++x)
             if (static_cast<int>(rng() % 1000) < 50 + (x - 50) / 2) im.Set(x, y);
       }},
      // An even pale part (15 %) amid a photograph's darker part,
      // dithered as a checkerboard.
      {"a photograph's even pale part amid its darker part", 200,
       [](TestImage& im) {
         std::mt19937 rng(9);
         for (int y = 20; y < 380; ++y)
           for (int x = 20; x < 680; ++x) {
             const bool pale = x >= 200 && x < 500 && y >= 100 && y < 300;
             if (pale ? rng() % 100 < 15 : (x + y) % 2 == 0) im.Set(x, y);
           }
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestImage im(kWidth, kHeight);
    c.draw(im);
    EXPECT_TRUE(FindScreenDots(*im.get(), c.dpi).empty());
  }
}

}  // namespace
