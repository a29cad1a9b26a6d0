/*
 * Checks operations on 1-bit images: turns, clearing and inverting rectangles, cutting out parts,
 * thickening, thinning and turning a white-on-black block around. Most tests draw a small picture
 * as text, run an operation on its descriptor and compare the resulting rows with an expected
 * picture. The turns work on a heap copy instead, because they may replace the pixel block, and
 * the test then frees whatever block the descriptor holds. Larger cases count pixels or compare
 * bytes with a map computed pixel by pixel.
 */
#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../../velko/core/tests/thread_fixture.h"
#include "mono_fixture.h"
#include "preproc/mono/MonoOps.h"
#include "velko/core/IMem.h"
#include "velko/core/MemFaultInjection.h"
#include "velko/core/TYRException.h"

using TYR::ITYRRect;
using Rows = std::vector<std::string>;

namespace {
// A heap copy of a test image, as the turns want it.
tagTYR_IMAGE HeapCopy(TestImage& img) {
  // The copied descriptor shares the fixture's pixels until the next step gives it a block of its
  // own. Without that, a turn could free memory that belongs to the fixture's vector. The caller
  // releases the block with TYR2MemFree.
  tagTYR_IMAGE copy = *img.get();
  copy.bits = static_cast<unsigned char*>(IMem::Create()->MemAlloc(static_cast<unsigned>(img->ImageBytes())));
  std::memcpy(copy.bits, img->bits, img->ImageBytes());
  return copy;
}

}  // namespace

using MonoOps = SetUpThread;

TEST_F(MonoOps, QuarterTurnsMapPixelsAndUndoEachOther) {
  TestImage small({"##.", "..."});
  tagTYR_IMAGE t = HeapCopy(small);
  // Old (x, y) goes to (y, width - 1 - x): with width 3, the black pixels (0, 0) and (1, 0) land
  // at (0, 2) and (0, 1).
  rot90(nullptr, &t);  // counter-clockwise
  EXPECT_EQ(RowsOf(t), (Rows{"..", "#.", "#."}));
  EXPECT_EQ(t.bytesPerRow, 4);
  rot270(nullptr, &t);
  EXPECT_EQ(RowsOf(t), (Rows{"##.", "..."}));
  rot180(nullptr, &t);
  EXPECT_EQ(RowsOf(t), (Rows{"...", ".##"}));
  TYR2MemFree(t.bits);

  // The widths cover a partly used last byte, an exact byte and one pixel past a 32-bit word. The
  // quarter turns are undone in both orders, since each has its own code path for the odd sizes.
  for (int width : {13, 8, 33}) {
    TestImage img(width, 11);
    img.Random(width, 40);
    tagTYR_IMAGE a = HeapCopy(img);
    rot90(nullptr, &a);
    EXPECT_EQ(a.width, 11);
    EXPECT_EQ(a.height, width);
    rot270(nullptr, &a);
    EXPECT_EQ(RowsOf(a), img.Rows()) << width;
    rot180(nullptr, &a);
    rot180(nullptr, &a);
    EXPECT_EQ(RowsOf(a), img.Rows()) << width;
    rot270(nullptr, &a);
    rot90(nullptr, &a);
    EXPECT_EQ(RowsOf(a), img.Rows()) << width;
    TYR2MemFree(a.bits);
  }
}

TEST_F(MonoOps, TurnFailuresLeaveTheImage) {
  TestImage img({"#.", ".#"});
  tagTYR_IMAGE a = HeapCopy(img);
  unsigned char* before = a.bits;
  // Armed after HeapCopy, so that the failure hits the turn's allocation and not the copy's. The
  // descriptor must then still hold its old block with the old pixels.
  velko::InjectAllocationFailures(1);
  EXPECT_THROW(rot90(nullptr, &a), TYRException);
  EXPECT_EQ(a.bits, before);
  EXPECT_EQ(RowsOf(a), img.Rows());
  TYR2MemFree(a.bits);
  tagTYR_IMAGE none;
  EXPECT_THROW(rot180(nullptr, &none), TYRException);
}

TEST_F(MonoOps, RectangleOperations) {
  TestImage line(24, 1);
  line.Fill(0, 0, 24, 1);
  // The right edge is exclusive: columns 3 to 12 are cleared, which spans the border between the
  // first two bytes.
  const ITYRRect r(3, 0, 13, 1);
  TyrClearPartRect(line.get(), &r);
  EXPECT_EQ(line.Rows()[0], "###..........###########");
  // Columns 2 to 4 go from black, white, white to white, black, black.
  TyrReversePartRect(line.get(), ITYRRect(2, 0, 5, 1));
  EXPECT_EQ(line.Rows()[0], "##.##........###########");
  TyrReversePartRect(line.get(), ITYRRect(20, 0, 40, 1));  // clipped to the image
  EXPECT_EQ(line.Rows()[0], "##.##........#######....");
  TyrReverseBit(line.get());
  EXPECT_EQ(line.Rows()[0], "..#..########.......####");

  TestImage rows({"#..", ".#.", "..#"}, 4);
  // The call gets the row pitch in bytes and the row count, but no pixel width; the rows come out
  // in reverse order.
  SpaceInverse(rows->bits, 4, 3);
  EXPECT_EQ(rows.Rows(), (Rows{"..#", ".#.", "#.."}));
}

TEST_F(MonoOps, PartImages) {
  TestImage img({"......", ".##...", ".#...."});
  tagTYR_IMAGE out;
  // Columns 1 and 2 of rows 1 and 2, so the result is 2 by 2. Its rows take one byte each and are
  // not padded to 4 bytes like the fixture's.
  const ITYRRect inside(1, 1, 3, 3);
  ASSERT_EQ(TYRGetPartImage(nullptr, &out, img.get(), &inside, 1), 0);
  EXPECT_EQ(RowsOf(out), (Rows{"##", "#."}));
  EXPECT_EQ(out.bytesPerRow, 1);
  TYR2MemFree(out.bits);
  tagTYR_IMAGE none;
  // A rectangle wholly off the image is reported by the return value 2, and the output gets no
  // pixel block to free.
  const ITYRRect outside(50, 50, 60, 60);
  EXPECT_EQ(TYRGetPartImage(nullptr, &none, img.get(), &outside, 1), 2);
  EXPECT_EQ(none.bits, nullptr);
  EXPECT_EQ(TYRGetPartImage(nullptr, nullptr, img.get(), &inside, 1), 2);
  tagTYR_IMAGE noBits;
  EXPECT_EQ(TYRGetPartImage(nullptr, &out, &noBits, &inside, 1), 2);
}

TEST_F(MonoOps, ExpansionAndContractionNeighbourhoods) {
  // With n = 1 a black pixel grows into a 3 by 3 square, cut at the image's edge. Thinning treats
  // the outside as white: the block on the bottom row loses that row too, and only its centre (2,
  // 2) survives.
  const struct {
    Rows in;
    int n;
    bool expand;
    Rows out;
  } cases[] = {
      {{"................", "..#.............", "................"}, 1, true,
       {".###............", ".###............", ".###............"}},
      {{"#...............", "................", "................"}, 1, true,
       {"##..............", "##..............", "................"}},
      {{"................", ".###............", ".###............", ".###............"}, 1, false,
       {"................", "................", "..#.............", "................"}},
      {{"................", ".###............", ".###............", ".###............"}, 2, false,
       {"................", "................", "................", "................"}},
      // Every column of a stroke is a run of its own: the band grows all along.
      {{"................", "................", "..#########.....", "................", "................"}, 1, true,
       {"................", ".###########....", ".###########....", ".###########....", "................"}},
  };
  for (const auto& c : cases) {
    TestImage img(c.in);
    EXPECT_EQ(c.expand ? TYR2ImageExpansion(img.get(), nullptr, c.n) : TYR2ImageContraction(img.get(), nullptr, c.n), 0);
    EXPECT_EQ(img.Rows(), c.out);
  }

  // Refused with 2 and left alone: had the dot grown, columns 2 to 4 of row 0 would be black.
  TestImage one({"........", "...#....", "........"}, 1);  // one byte a row
  EXPECT_EQ(TYR2ImageExpansion(one.get(), nullptr, 1), 2);
  EXPECT_EQ(one.Rows()[0], "........");
  TestImage img(16, 3);
  // Left equals right, so the rectangle has no columns.
  const ITYRRect empty(2, 2, 2, 5);
  EXPECT_EQ(TYR2ImageContraction(img.get(), &empty, 1), 2);

  // The calls build on each other. The flag true works along rows: the dot at column 6 becomes
  // columns 4 to 8, is then spread to the rows above and below, and finally loses one column at
  // each end.
  TestImage dot({"................", "......#.........", "................"});
  EXPECT_EQ(TYR2ImageExpansion1Dir(dot.get(), nullptr, 2, true), 0);
  EXPECT_EQ(dot.Rows(), (Rows{"................", "....#####.......", "................"}));
  EXPECT_EQ(TYR2ImageExpansion1Dir(dot.get(), nullptr, 1, false), 0);
  EXPECT_EQ(dot.Rows(), (Rows{"....#####.......", "....#####.......", "....#####......."}));
  EXPECT_EQ(TYR2ImageContraction1Dir(dot.get(), nullptr, 1, true), 0);
  EXPECT_EQ(dot.Rows(), (Rows{".....###........", ".....###........", ".....###........"}));
}

TEST_F(MonoOps, HugeCountsEndAndGiveTheLimitingResult) {
  // A count far beyond the image: thinning stops once nothing is left (it
  // must not run two thousand million rounds), thickening fills the image
  // without overflowing the square's edges.
  TestImage thin({"................", ".###............", ".#####..........", "................"});
  // One round already empties this shape, as it is two rows high; the second call starts from what
  // the first left.
  const ITYRRect area(0, 0, 8, 4);
  EXPECT_EQ(TYR2ImageContraction(thin.get(), &area, 0x7FFFFFFF), 0);
  EXPECT_EQ(TYR2ImageContraction1Dir(thin.get(), &area, 0x7FFFFFFF, true), 0);
  EXPECT_EQ(thin.Rows(), TestImage(16, 4).Rows());
  // A small area still thickens with the full square, beyond the area.
  TestImage thick(16, 4);
  thick.Set(1, 1);
  // The area picks the pixels that grow, not where they may land, so one dot inside it blackens
  // the whole image.
  const ITYRRect corner(0, 0, 3, 3);
  EXPECT_EQ(TYR2ImageExpansion(thick.get(), &corner, 0x7FFFFFFF), 0);
  EXPECT_EQ(thick.Rows(), (Rows(4, std::string(16, '#'))));
  TestImage line(16, 4);
  line.Set(1, 1);
  EXPECT_EQ(TYR2ImageExpansion1Dir(line.get(), &corner, 0x7FFFFFFF, true), 0);
  EXPECT_EQ(line.Rows()[1], std::string(16, '#'));
  EXPECT_EQ(line.Rows()[0], std::string(16, '.'));
}

TEST_F(MonoOps, WhiteOnBlackBlockBecomesBlackOnWhite) {
  TestImage img({
      "................",
      "..##########....",
      "..###..#####....",
      "..###.######....",
      "..##########....",
      "................",
  });
  // The rectangle includes white margin around the block. Plain inversion would blacken it, so the
  // margin has to end up white, leaving just the block's former holes at columns 5 and 6 black.
  EXPECT_EQ(ImageReverseForSironuki(img.get(), ITYRRect(1, 0, 13, 6)), 0);
  EXPECT_EQ(img.Rows(), (Rows{
                            "................",
                            "................",
                            ".....##.........",
                            ".....#..........",
                            "................",
                            "................",
                        }));
}

TEST_F(MonoOps, RunsLongerThanTheRunEntryAreOneRun) {
  // A run of more than 32767 pixels is stored as several entries; thinning
  // and the margin restore still see one run.
  constexpr int kLong = 40000;
  // 40000 pixels do not fit one 16-bit entry. If the parts were thinned separately, white pixels
  // would appear at the seam.
  TestImage row(kLong, 1);
  row.Fill(0, 0, kLong, 1);
  EXPECT_EQ(TYR2ImageContraction1Dir(row.get(), nullptr, 1, true), 0);
  const std::string thinned = row.Rows()[0];
  // The search starts at 1 because pixel 0 is thinned away; the next white pixel must be the last
  // one, 39999.
  EXPECT_EQ(thinned.find('.', 1), static_cast<size_t>(kLong - 1));

  TestImage column(16, kLong);
  column.Fill(3, 0, 4, kLong);
  EXPECT_EQ(TYR2ImageContraction1Dir(column.get(), nullptr, 1, false), 0);
  int black = 0;
  for (int y = 0; y < kLong; ++y) black += column.Get(3, y) ? 1 : 0;
  // One pixel is lost at each end of the column, none in between.
  EXPECT_EQ(black, kLong - 2);
  EXPECT_TRUE(column.Get(3, 1) && column.Get(3, kLong - 2));

  // A dark block whose middle row has a white margin of 35000 pixels: the
  // whole margin is white again, the block's ground too.
  TestImage block(kLong, 3);
  // Rows 0 and 2 are fully black; row 1 is black from column 35000 on.
  block.Fill(0, 0, kLong, 1);
  block.Fill(35000, 1, kLong, 2);
  block.Fill(0, 2, kLong, 3);
  EXPECT_EQ(ImageReverseForSironuki(block.get(), ITYRRect(0, 0, kLong, 3)), 0);
  for (int y = 0; y < 3; ++y) EXPECT_EQ(block.Rows()[y].find('#'), std::string::npos) << y;
}

TEST_F(MonoOps, TurnsByWholeBytesMatchThePixelMaps) {
  // Each turn against its pixel map on random images of many sizes and
  // densities, with noise in the row padding that no turn may take: the
  // whole new block (padding and spare rows included) must match.
  std::mt19937 rng(11);
  for (int round = 0; round < 300; ++round) {
    const int w = 1 + static_cast<int>(rng() % 70), h = 1 + static_cast<int>(rng() % 45);
    // Half of the rounds, roughly, get a spare word per row, so the stride cannot be derived from
    // the width.
    const int stride = (w + 31) / 32 * 4 + 4 * static_cast<int>(rng() % 2);
    const int density = std::vector<int>{0, 3, 50, 97, 100}[rng() % 5];
    TestImage img(w, h, stride);
    img.Random(static_cast<unsigned>(round), density);
    for (int y = 0; y < h; ++y)
      for (int x = w; x < stride * 8; ++x)
        if (rng() % 2) img.Set(x, y);
    for (int turn = 0; turn < 3; ++turn) {
      // The new size, stride and rows of the block, and where old (x, y) goes.
      const bool quarter = turn < 2;
      const int nw = quarter ? h : w, nh = quarter ? w : h;
      const int nstride = quarter ? (h + 31) / 32 * 4 : stride;
      // The clockwise turn's block has its rows rounded up to a multiple of 8: width 13 gives
      // height 13 but 16 rows, the last 3 blank.
      const int nrows = turn == 1 ? (w + 7) / 8 * 8 : nh;
      std::vector<uint8_t> expected(static_cast<size_t>(nstride) * nrows, 0);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          if (!img.Get(x, y)) continue;
          // For a 3 by 2 image, old (0, 0) goes to (0, 2), (1, 0) and (2, 1) in turns 0, 1 and 2.
          const int tx = turn == 0 ? y : turn == 1 ? h - 1 - y : w - 1 - x;
          const int ty = turn == 0 ? w - 1 - x : turn == 1 ? x : h - 1 - y;
          expected[static_cast<size_t>(ty) * nstride + tx / 8] |= static_cast<uint8_t>(0x80 >> (tx % 8));
        }
      tagTYR_IMAGE t = HeapCopy(img);
      (turn == 0 ? rot90 : turn == 1 ? rot270 : rot180)(nullptr, &t);
      // Checked with ASSERT first, because the comparison below takes its length from expected and
      // reads that many bytes from the new block.
      ASSERT_EQ(std::vector<int>({t.width, t.height, t.bytesPerRow}), std::vector<int>({nw, nh, nstride}));
      EXPECT_TRUE(std::equal(expected.begin(), expected.end(), t.bits))
          << "turn " << turn << " w " << w << " h " << h << " stride " << stride << " density " << density;
      TYR2MemFree(t.bits);
    }
  }
}
