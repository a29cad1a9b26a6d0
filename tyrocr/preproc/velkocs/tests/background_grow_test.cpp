// Background growing: the row-and-byte passes reach exactly the pixels that
// the plain pixel-by-pixel passes reach, on pages of every kind of structure.
#include <cstdlib>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "preproc/velkocs/BackgroundGrow.h"

namespace {
// The plain form: forward and backward passes over every pixel until a
// forward pass changes nothing.
void PlainGrow(std::vector<unsigned char>& mask, int rowBytes, const std::vector<unsigned char>& grey, int w, int h,
               int tol) {
  auto bit = [&](int x, int y) { return (mask[static_cast<size_t>(y) * rowBytes + x / 8] >> (7 - x % 8)) & 1; };
  auto grow = [&](int x, int y) {
    // A pixel joins when one of its four neighbours is in the mask and their greys differ by less
    // than tol: at 20, a difference of 19 joins and 20 does not. The comparison is with that
    // neighbour, not the seed, so the mask can drift far in tone along a gentle ramp.
    if (bit(x, y)) return false;
    const int p = grey[static_cast<size_t>(y) * w + x];
    const int nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
    for (int k = 0; k < 4; ++k) {
      if (nx[k] < 0 || nx[k] >= w || ny[k] < 0 || ny[k] >= h) continue;
      if (bit(nx[k], ny[k]) && std::abs(grey[static_cast<size_t>(ny[k]) * w + nx[k]] - p) < tol) {
        mask[static_cast<size_t>(y) * rowBytes + x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
        return true;
      }
    }
    return false;
  };
  for (;;) {
    // grow stands before the || below so that it still runs once changed is true. A forward pass
    // without a change has tested every pixel against the same mask, so nothing more can join.
    bool changed = false;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) changed = grow(x, y) || changed;
    if (!changed) break;
    for (int y = h - 1; y >= 0; --y)
      for (int x = w - 1; x >= 0; --x) grow(x, y);
  }
}
}  // namespace

TEST(BackgroundGrow, SameAsThePlainPasses) {
  struct Case {
    const char* name;
    int w, h;
    int kind;
  } cases[] = {{"noise", 77, 61, 0}, {"ramps", 128, 96, 1}, {"spiral", 101, 99, 2}, {"stripes", 64, 40, 3},
               {"one column", 1, 50, 1}, {"one row", 70, 1, 0}};
  std::mt19937 rng(11);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int w = c.w, h = c.h, rowBytes = (w + 7) / 8, tol = 20;
    std::vector<unsigned char> grey(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        int v = 0;
        switch (c.kind) {
          case 0: v = static_cast<int>(rng() % 256); break;
          // Steps of 7 across and 3 down plus noise of 0 to 8 differ by at most 15, under tol, so
          // growth follows the ramp and stops where it wraps at 256.
          case 1: v = (x * 7 + y * 3) % 256 + static_cast<int>(rng() % 9); break;
          case 2: {  // a wall spiralling inwards: growing must wind along it
            const int ring = std::min({x, y, w - 1 - x, h - 1 - y});
            // Rings 2, 6, 10 and so on are walls, each open at one pixel near its top left corner;
            // the lanes between differ by 1 a ring and let growth through.
            const bool wall = ring % 4 == 2 && !(y == ring && x == ring + 1);
            v = wall ? 250 : 100 + ring;
            break;
          }
          default: v = (x / 3) % 2 ? 200 : 60 + y; break;
        }
        grey[static_cast<size_t>(y) * w + x] = static_cast<unsigned char>(std::min(v, 255));
      }
    std::vector<unsigned char> seeds(static_cast<size_t>(rowBytes) * h, 0);
    for (int k = 0; k < 3; ++k) {
      const int x = static_cast<int>(rng() % w), y = static_cast<int>(rng() % h);
      seeds[static_cast<size_t>(y) * rowBytes + x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
    }
    std::vector<unsigned char> plain = seeds, fast = seeds;
    PlainGrow(plain, rowBytes, grey, w, h, tol);
    GrowBackground(fast.data(), rowBytes, grey.data(), w, w, h, tol);
    // Whole bytes are compared, so the unused low bits that end a row (3 at width 77) must stay
    // clear too.
    EXPECT_EQ(fast, plain);
  }
}
