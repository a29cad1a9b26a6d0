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
  const ITYRRect empty(0, 0, 0, 3);
  d.DeleteDots(&empty, 10);
  EXPECT_EQ(img.Rows()[0], "######..");
  const ITYRRect right(4, 0, 8, 3);  // measures the 2 x 2 part inside
  d.DeleteDots(&right, 2);
  EXPECT_EQ(img.Rows(), (Rows{"####....", "####....", "........"}));
}

TEST_F(Speckles, RunLimitOfARow) {
  TestImage img(9600, 3);
  for (int x = 0; x < 9600; x += 2) img.Set(x, 1);
  TYRDelAmi d(img.get());
  d.DeleteDots(nullptr, 1);
  EXPECT_FALSE(img.Get(2 * 4699, 1));
  EXPECT_TRUE(img.Get(2 * 4700, 1));
}
