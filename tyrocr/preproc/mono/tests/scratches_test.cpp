// Thin scratches across a page of characters, long or short, are cleared
// where they are thin, the characters they cross keep their strokes, and
// lines that run along the page (a rule, an underline, single or double),
// lines two pixels across (the strokes of type), thin lines that join no
// ink, short level ones and ones no longer than a character stay. At 300
// dpi: hollow characters 40 pixels square with 4-pixel strokes, four lines
// of twenty; at 200 dpi: Mincho's thin strokes, ten lines of thirty.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "mono_fixture.h"
#include "preproc/mono/Scratches.h"

namespace {

// A page of characters: its resolution, the characters' size and pitch,
// the pitch of the lines, the width of their upright and level strokes,
// whether the level strokes stand at heights of their own in each
// character (three, top, middle and bottom, as Mincho's do) or close a
// hollow square, how many characters and lines, and, where not 0, the
// pitch of level strokes all down each character (as in 目 or 量), two
// pixels lower in each of three neighbours in turn.
struct Type {
  int dpi, size, pitch, linePitch, upright, level;
  bool staggered;
  int chars, lines;
  int bars = 0;
};
// Body type at 300 dpi: hollow squares 40 pixels across, 4-pixel strokes.
constexpr Type kBody300{300, 40, 48, 120, 4, 4, false, 20, 4};
// Mincho at 10.5 points and 200 dpi: 26 pixels square, upright strokes two
// pixels across and level ones one.
constexpr Type kMincho200{200, 26, 29, 49, 2, 1, true, 30, 10};
// The same with a level stroke every six pixels down each character, in
// eight lines.
constexpr Type kDense200{200, 26, 29, 49, 2, 1, false, 30, 8, 6};
constexpr int kWidth = 1000, kHeight = 560;

bool Wall(const Type& k, int x, int y) {
  if (x < 20 || y < 60) return false;
  const int c = (x - 20) / k.pitch, line = (y - 60) / k.linePitch;
  const int l = 20 + c * k.pitch, t = 60 + line * k.linePitch;
  if (c >= k.chars || line >= k.lines || x >= l + k.size || y >= t + k.size) return false;
  if (x < l + k.upright || x >= l + k.size - k.upright) return true;
  if (k.bars > 0) return (y - t + 2 * (c % 3)) % k.bars < k.level;
  if (!k.staggered) return y < t + k.level || y >= t + k.size - k.level;
  // (the top stroke 0, 3 or 6 pixels down, the bar and the bottom likewise
  // up, in turn, so that no two neighbours' line up)
  const int step = 3 * ((c + line) % 3);
  for (int top : {t + step, t + k.size / 2 - step, t + k.size - k.level - step})
    if (y >= top && y < top + k.level) return true;
  return false;
}

// A straight line from (x0, y0) to (x1, y1), `thick` pixels across, with
// `gap` of its steps left out from step `from` on.
void Line(TestImage& im, int x0, int y0, int x1, int y1, int thick, int from = 0, int gap = 0) {
  const int n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
  for (int i = 0; i <= n; ++i) {
    if (i >= from && i < from + gap) continue;
    const int x = x0 + static_cast<int>(std::lround(double(x1 - x0) * i / n));
    const int y = y0 + static_cast<int>(std::lround(double(y1 - y0) * i / n));
    for (int d = 0; d < thick; ++d) {
      if (std::abs(x1 - x0) >= std::abs(y1 - y0)) im.Set(x, y + d);
      else im.Set(x + d, y);
    }
  }
}

TEST(Scratches, AThinScratchAcrossThePageGoesAndTheCharactersStay) {
  // probe: a pixel of the line on the paper, or none (-1) to count the
  // line's pixels two or more pixels off the characters instead, all of
  // which go or all stay.
  struct Case {
    const char* what;
    int x0, y0, x1, y1, thick;
    int probeX, probeY;
    bool cleared;
    int from = 0, gap = 0;
    int pair = 0;  // a second line this far under the first, or none
    const Type* type = &kBody300;
  } cases[] = {
      {"a scratch across the lines", 0, 90, 999, 400, 1, 500, 245, true},
      {"a steep scratch down the page", 300, 0, 420, 559, 1, 330, 140, true},
      {"a line through a line of characters", 0, 80, 999, 80, 1, 65, 80, true},
      {"a rule under a line of characters", 0, 110, 999, 110, 1, 500, 110, false},
      {"a double rule under a line of characters", 0, 106, 999, 106, 1, 500, 110, false, 0, 0, 4},
      {"a stroke two pixels across", 0, 90, 999, 400, 2, 500, 245, false},
      // Shorter ones go where they run from character to character at a
      // slant: across a line (1.5 cm, 1 cm at 30 degrees, 1 cm at 60),
      // and from one line to the next (9 mm, steep).
      {"a 1.5 cm scratch across a line", 100, 40, 277, 100, 1, -1, -1, true},
      {"a 1 cm scratch at 30 degrees", 400, 50, 502, 109, 1, -1, -1, true},
      {"a 1 cm scratch at 60 degrees", 600, 30, 659, 132, 1, -1, -1, true},
      {"a 9 mm scratch from line to line", 210, 90, 240, 190, 1, -1, -1, true},
      // A thin line that joins nothing, one too level for a scratch, and
      // one no longer than a character stay.
      {"a 1 cm slanted line in the margin", 100, 500, 200, 550, 1, 150, 525, false},
      {"a nearly level 1 cm line through a line", 300, 78, 418, 81, 1, -1, -1, false},
      {"a 4 mm slanted line over a character", 405, 55, 447, 80, 1, -1, -1, false},
      // Worn strokes of neighbouring characters that line up break
      // between the characters, where a scratch runs on.
      {"a 1 cm slanted line broken between characters", 400, 50, 502, 109, 1, -1, -1, false, 45, 4},
      // At 200 dpi the strokes of Mincho are a pixel or two across: 1.5 cm
      // scratches through them, level, slanted and steep, go all the same,
      // and the strokes they cross stay whole; one that ends in a
      // character goes up to it.
      {"a 1.5 cm scratch at 22 degrees at 200 dpi", 290, 92, 399, 137, 1, -1, -1, true, 0, 0, 0, &kMincho200},
      {"a 1.5 cm scratch at 40 degrees at 200 dpi", 500, 88, 590, 164, 1, -1, -1, true, 0, 0, 0, &kMincho200},
      {"a 1.5 cm steep scratch at 200 dpi", 702, 88, 732, 202, 1, -1, -1, true, 0, 0, 0, &kMincho200},
      {"a 1.5 cm scratch ending in a character at 200 dpi", 100, 140, 208, 178, 1, -1, -1, true, 0, 0, 0,
       &kMincho200},
      {"a 1 cm slanted line in the margin at 200 dpi", 905, 100, 975, 140, 1, 940, 120, false, 0, 0, 0, &kMincho200},
      // One shorter than 5 mm goes where it joins two lines across the
      // paper between them; one that only runs from a line into that
      // paper stays.
      {"a 4.5 mm scratch from line to line at 200 dpi", 173, 77, 180, 113, 1, -1, -1, true, 0, 0, 0, &kMincho200},
      {"a 3.5 mm line from a line into the paper at 200 dpi", 173, 77, 178, 104, 1, -1, -1, false, 0, 0, 0,
       &kMincho200},
      // One whose pieces in a character of close level strokes are too
      // short to follow goes where it comes out of it, running on along its
      // course through the character; one that stops at a broad stroke
      // stays.
      {"a 9 mm scratch out of a character of close strokes", 172, 401, 182, 470, 1, 179, 450, true, 0, 0, 0,
       &kDense200},
      {"a 7 mm line from the paper up to a broad stroke", 500, 540, 530, 460, 1, -1, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // (the pixels two or more pixels off the characters)
    std::vector<char> wall(kWidth * kHeight), off(kWidth * kHeight, 1);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        if ((wall[y * kWidth + x] = Wall(*c.type, x, y)))
          for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
              if (x + dx >= 0 && x + dx < kWidth && y + dy >= 0 && y + dy < kHeight) off[(y + dy) * kWidth + x + dx] = 0;
    TestImage im(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        if (wall[y * kWidth + x]) im.Set(x, y);
    Line(im, c.x0, c.y0, c.x1, c.y1, c.thick, c.from, c.gap);
    if (c.pair > 0) Line(im, c.x0, c.y0 + c.pair, c.x1, c.y1 + c.pair, c.thick);
    std::vector<std::pair<int, int>> line;  // the line's pixels off the characters
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        if (im.Get(x, y) && off[y * kWidth + x]) line.emplace_back(x, y);
    ASSERT_FALSE(line.empty());
    if (c.probeX >= 0) ASSERT_TRUE(im.Get(c.probeX, c.probeY));
    ClearPixels(*im.get(), FindScratches(*im.get(), c.type->dpi));
    if (c.probeX >= 0) {
      EXPECT_EQ(!im.Get(c.probeX, c.probeY), c.cleared);
    } else {
      int gone = 0;
      for (const auto& [x, y] : line) gone += !im.Get(x, y);
      EXPECT_EQ(gone, c.cleared ? static_cast<int>(line.size()) : 0);
    }
    int lost = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) lost += wall[y * kWidth + x] && !im.Get(x, y);
    EXPECT_EQ(lost, 0);
  }
}

}  // namespace
