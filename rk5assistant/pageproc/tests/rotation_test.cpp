/*
 * Checks the steps that turn, clip, pad and reverse a page, using pixel values that tell the
 * source positions apart. The page itself takes the result, size included, while a second image
 * serves as work space for the turns, the clip and the margin; later calls in a test therefore
 * build on earlier ones. SideRotationCode is checked as a plain table.
 */
#include "pageproc/qd_im_transform.h"

#include "page_fixture.h"
#include "pageproc/scan_mode.h"

namespace {

using Rotation = PageFixture;

TEST_F(Rotation, QuarterTurns) {
  // A 3 x 2 page: a b c / d e f, as seen.
  const std::vector<std::vector<int>> turned[4] = {
      {{1, 2, 3}, {4, 5, 6}},
      {{4, 1}, {5, 2}, {6, 3}},  // clockwise
      {{6, 5, 4}, {3, 2, 1}},
      {{3, 6}, {2, 5}, {1, 4}},  // counter-clockwise
  };
  for (int32_t code = 0; code < 4; ++code) {
    QD_IM_IMAGE* page = Mapped(3, 2, 8);
    QD_IM_IMAGE* work = Mapped(3, 3, 8);
    for (int32_t i = 0; i < 6; ++i) Row(page, i / 3)[i % 3] = static_cast<uint8_t>(i + 1);
    ASSERT_EQ(QdIm_Rotate90ImageFM(page, work, code), 0);
    std::vector<std::vector<int>> rows;
    // Rows are cut at the page width, which keeps their padding out of the comparison.
    for (int32_t y = 0; y < page->height; ++y) rows.emplace_back(Row(page, y), Row(page, y) + page->width);
    EXPECT_EQ(rows, turned[code]) << code;
  }
}

TEST_F(Rotation, InvalidTurnsAreRefused) {
  QD_IM_IMAGE* page = Mapped(30, 20, 24);
  QD_IM_IMAGE* work = Mapped(30, 30, 24);
  Fill(page, 200);
  for (int32_t code : {-1, 4, 5}) EXPECT_EQ(QdIm_Rotate90ImageFM(page, work, code), QDIM_STS_PARAM_ERR) << code;
  EXPECT_EQ(QdIm_RotateImageFM(page, work, 0, 0, 0, 0, 0, 0, 181), QDIM_STS_PARAM_ERR);
  EXPECT_EQ(QdIm_RotateImageFM(page, work, 4, 0, 0, 0, 0, 0, 1), QDIM_STS_PARAM_ERR);
  EXPECT_EQ(QdIm_Rotate90ImageFM(Mapped(8, 8, 1), work, 1), QDIM_STS_BIT_ERR);
  // A profile's rotation outside 0..4 reaches the turn and fails the page.
  RK5_SCAN_PARAM params = Params(30, 20);
  // SideRotationCode hands such a value on unchanged, as with 7 in the table below, and the
  // quarter turn accepts just 0 to 3.
  params.nRotation = 5;
  RecordingHost host;
  EXPECT_EQ(ExecScanMode(&host, page, work, 0, &params), QDIM_STS_PARAM_ERR);
  EXPECT_TRUE(host.Logged("ExecScanMode - QdIm_Rotate90Image:0x20320200"));
  EXPECT_EQ(page->width, 30);
}

// Without join the back turns the opposite way: 1 gives 3 and 3 gives 1. With join type 0 it turns
// as the front does. Join type 1 adds half a turn to the front: 3 + 2 = 5, which is 1 modulo 4.
TEST_F(Rotation, SideCodes) {
  struct {
    int32_t rotation, pageJoin, joinType, side, code;
  } cases[] = {
      {1, 0, 0, 0, 1}, {1, 0, 0, 1, 3}, {3, 0, 0, 1, 1}, {2, 0, 0, 1, 2}, {4, 0, 0, 0, 0},
      {1, 1, 0, 1, 1}, {0, 1, 1, 0, 2}, {1, 1, 1, 0, 3}, {2, 1, 1, 0, 0}, {3, 1, 1, 0, 1},
      {4, 1, 1, 0, 2}, {4, 1, 1, 1, 0}, {7, 0, 0, 0, 7},
  };
  for (const auto& c : cases) {
    RK5_SCAN_PARAM params{};
    params.nRotation = c.rotation;
    params.bPageJoin = c.pageJoin;
    params.nPageJoinType = c.joinType;
    EXPECT_EQ(SideRotationCode(&params, c.side), c.code) << c.rotation << c.pageJoin << c.joinType << c.side;
  }
}

TEST_F(Rotation, ClipMarginAndReverse) {
  QD_IM_IMAGE* page = Mapped(5, 4, 24);
  QD_IM_IMAGE* work = Mapped(8, 8, 24);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 5; ++x) std::fill_n(Row(page, y) + 3 * x, 3, static_cast<uint8_t>(10 * y + x));
  ASSERT_EQ(QdIm_ClipImageFM(page, work, 2, 1, 2, 2), 0);  // one pixel wide
  ASSERT_EQ(page->width, 1);
  EXPECT_EQ(Row(page, 0)[0], 12);
  EXPECT_EQ(Row(page, 1)[0], 22);
  // The page is now one pixel wide, so column 1 lies outside it.
  EXPECT_EQ(QdIm_ClipImageFM(page, work, 0, 0, 1, 0), QDIM_STS_PARAM_ERR);
  // The 1 x 2 page is placed at column 1, row 0 of a 3 x 3 page, so row 2 is all margin.
  ASSERT_EQ(QdIm_GenerateMarginFM(page, work, 0xFF, 3, 3, 1, 0), 0);
  EXPECT_EQ(Row(page, 0)[0], 255);
  EXPECT_EQ(Row(page, 0)[3], 12);
  EXPECT_EQ(Row(page, 2)[3], 255);
  EXPECT_EQ(QdIm_GenerateMarginFM(page, work, 0, 3, 3, 1, 1), QDIM_STS_PARAM_ERR);

  // Reversal turns the page half a turn and swaps red and blue, padding kept.
  QD_IM_IMAGE* raw = Mapped(3, 2, 24);
  for (int32_t i = 0; i < 18; ++i) Row(raw, i / 9)[i % 9] = static_cast<uint8_t>(i + 1);
  EXPECT_EQ(ExecReverse(raw), 0);
  const uint8_t top[9] = {18, 17, 16, 15, 14, 13, 12, 11, 10};
  EXPECT_TRUE(std::equal(top, top + 9, Row(raw, 0)));
  // Each row has 9 pixel bytes before its padding; reversing whole rows would move the padding to
  // the front.
  EXPECT_EQ(Row(raw, 0)[9], 0);
  EXPECT_EQ(Row(raw, 1)[0], 9);
}

}  // namespace
