/*
 * Checks DeleteDots on small drawn images, on areas that are empty or cut a shape, at the run
 * limit of a row, and against a separate flood fill on random images. In the drawings # is black
 * and . is white. The reference shares no labelling code with DeleteDots, so an error in its run
 * matching or merging shows up as a difference between the two pictures.
 */
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../../velko/core/tests/thread_fixture.h"
#include "mono_fixture.h"
#include "preproc/mono/TYRDelAmi.h"

using TYR::ITYRRect;
using Rows = std::vector<std::string>;

using Speckles = SetUpThread;

TEST_F(Speckles, RemovesWhatFitsTheSquare) {
  // In the third case the left shape's box covers columns 0 to 2, so the dash at columns 2 to 7
  // loses column 2 and keeps five pixels, though it is too wide to be removed itself. The last
  // case shows that a negative size changes nothing.
  const struct {
    Rows in;
    int size;
    Rows out;
  } cases[] = {
      // A 3 x 3 dot and a 1 x 3 dash go, a 4 x 1 dash stays.
      {{"###.#...####....", "###.#...........", "###.#..........."}, 3,
       {"........####....", "................", "................"}},
      // Diagonal neighbours are two components, each measured alone.
      {{"##..............", "##..............", "..##............", "..##............"}, 2,
       {"................", "................", "................", "................"}},
      // The box of a removed dot clears the pixels of a larger shape inside it.
      {{"#.######........", "#...............", "###............."}, 3,
       {"...#####........", "................", "................"}},
      {{"#...............", "................"}, -1, {"#...............", "................"}},
  };
  for (const auto& c : cases) {
    TestImage img(c.in);
    std::unique_ptr<ITYRDelAmi> d(ITYRDelAmi::CreateDelAmi(nullptr, img.get()));
    d->DeleteDots(nullptr, c.size);
    EXPECT_EQ(img.Rows(), c.out);
  }
}

TEST_F(Speckles, AreaCutsComponentsAndEmptyAreasDoNothing) {
  TestImage img({"######..", "######..", "........"});
  TYRDelAmi d(img.get());
  // Size 10 would take the whole 6 x 2 block, so only the zero width of the area keeps it.
  const ITYRRect empty(0, 0, 0, 3);
  d.DeleteDots(&empty, 10);
  EXPECT_EQ(img.Rows()[0], "######..");
  const ITYRRect right(4, 0, 8, 3);  // measures the 2 x 2 part inside
  d.DeleteDots(&right, 2);
  EXPECT_EQ(img.Rows(), (Rows{"####....", "####....", "........"}));
}

TEST_F(Speckles, RunLimitOfARow) {
  TestImage img(9600, 3);
  // Every second column gives 4800 one-pixel runs, 100 above the limit. The 4700th run, at column
  // 9398, is still cleared; the next, at column 9400, is not recorded and stays black.
  for (int x = 0; x < 9600; x += 2) img.Set(x, 1);
  TYRDelAmi d(img.get());
  d.DeleteDots(nullptr, 1);
  EXPECT_FALSE(img.Get(2 * 4699, 1));
  EXPECT_TRUE(img.Get(2 * 4700, 1));
}

namespace {
// The reference: the 4-connected components of the original image, and the
// boxes of those that fit the square cleared from it.
Rows Reference(TestImage& img, int size) {
  const int w = img->width, h = img->height;
  std::vector<int> comp(static_cast<size_t>(w) * h, -1);
  // Boxes are cleared in this copy, so the fill reads the original pixels throughout.
  Rows out = img.Rows();
  int next = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (!img.Get(x, y) || comp[y * w + x] >= 0) continue;
      int x0 = x, x1 = x, y0 = y, y1 = y;
      std::vector<std::pair<int, int>> todo{{x, y}};
      comp[y * w + x] = next;
      while (!todo.empty()) {
        auto [px, py] = todo.back();
        todo.pop_back();
        x0 = std::min(x0, px), x1 = std::max(x1, px), y0 = std::min(y0, py), y1 = std::max(y1, py);
        const int d[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (const auto& s : d) {
          const int nx = px + s[0], ny = py + s[1];
          if (nx < 0 || ny < 0 || nx >= w || ny >= h || comp[ny * w + nx] >= 0 || !img.Get(nx, ny)) continue;
          comp[ny * w + nx] = next;
          todo.push_back({nx, ny});
        }
      }
      ++next;
      if (x1 - x0 + 1 <= size && y1 - y0 + 1 <= size)
        for (int yy = y0; yy <= y1; ++yy)
          for (int xx = x0; xx <= x1; ++xx) out[yy][xx] = '.';
    }
  return out;
}
}  // namespace

TEST_F(Speckles, RandomImagesMatchAReference) {
  for (unsigned seed = 1; seed <= 8; ++seed) {
    TestImage img(83, 47);
    img.Random(seed, 15 + 5 * static_cast<int>(seed));
    // Seeds 1 to 8 give sizes 2, 3, 4, 1, 2, 3, 4, 1.
    const int size = 1 + static_cast<int>(seed % 4);
    // Must come before DeleteDots, which edits the image in place.
    const Rows want = Reference(img, size);
    TYRDelAmi(img.get()).DeleteDots(nullptr, size);
    EXPECT_EQ(img.Rows(), want) << "seed " << seed;
  }
}
