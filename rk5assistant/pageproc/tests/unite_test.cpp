/*
 * Checks how the front and back of a sheet are joined into one page. The first test pins the
 * layout chosen for each rotation and join type; the later ones build small pages whose pixel
 * values give away their position, join them and compare whole rows. The joined page comes back in
 * the front image, with the work image as a separate page.
 */
#include "pageproc/qd_im_unite.h"

#include "page_fixture.h"
#include "pageproc/scan_mode.h"

namespace {

using Unite = PageFixture;

TEST_F(Unite, LayoutTable) {
  // {direction, order}: 0 side by side / 1 top and bottom; 0 front / 1 back first.
  const int32_t expected[2][5][2] = {
      {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 0}},
      {{1, 0}, {0, 1}, {1, 1}, {0, 0}, {1, 0}},
  };
  for (int32_t type = 0; type < 2; ++type)
    for (int32_t rotation = 0; rotation < 5; ++rotation) {
      // Start values outside 0 and 1 make an output that was never written fail the comparison.
      int32_t direction = -1, order = -1;
      GetUniteLayout(rotation, type, &direction, &order);
      EXPECT_EQ(direction, expected[type][rotation][0]) << type << "/" << rotation;
      EXPECT_EQ(order, expected[type][rotation][1]) << type << "/" << rotation;
    }
  int32_t direction, order;
  // Type 0 would give direction 0 at rotation 2, so the direction tells the two types apart.
  GetUniteLayout(2, 7, &direction, &order);  // another join type acts as 1
  EXPECT_EQ(direction, 1);
  EXPECT_EQ(order, 1);
}


class UniteJoin : public PageFixture {
 protected:
  QD_IM_IMAGE* NumberedPage(int32_t w, int32_t h, int base) {
    // The byte count is that of an 8x8 page, as the front must later hold the joined result.
    QD_IM_IMAGE* page = Mapped(w, h, 8, 200.0f, QdIm_ImageBytes(8, 8, 8));
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) Row(page, y)[x] = static_cast<uint8_t>(base + 10 * y + x);
    QdIm_UnmappingViewImage(page);
    return page;
  }
  // The joined page's top-down rows.
  std::vector<std::vector<int>> Rows(QD_IM_IMAGE* page) {
    EXPECT_EQ(QdIm_MappingViewImage(page, 0, 0), 0);
    std::vector<std::vector<int>> rows;
    // Uses the size after the join, so a wrong width or height fails the comparison too.
    for (int32_t y = 0; y < page->height; ++y) rows.emplace_back(Row(page, y), Row(page, y) + page->width);
    QdIm_UnmappingViewImage(page);
    return rows;
  }
};

TEST_F(UniteJoin, SidesJoinWithTwoWhiteColumnsOrRows) {
  RK5_SCAN_PARAM params = Params(8, 8);
  params.nColorMode = 1;
  params.bPageJoin = 1;
  params.nDuplex = 1;
  RecordingHost host;
  {
    // Rotation 0, join type 0: side by side, front on the left.
    QD_IM_IMAGE* front = NumberedPage(4, 2, 100);
    QD_IM_IMAGE* back = NumberedPage(4, 2, 0);
    QD_IM_IMAGE* work = Mapped(8, 8, 8);
    QdIm_UnmappingViewImage(work);
    ASSERT_EQ(ExecUniteImage(&host, &params, front, back, work), 0);
    // Each page gives up its outer column (100 and 3 in the first row) for the white seam, so the
    // width stays 4 + 4 = 8.
    const std::vector<std::vector<int>> want = {{101, 102, 103, 255, 255, 0, 1, 2}, {111, 112, 113, 255, 255, 10, 11, 12}};
    EXPECT_EQ(Rows(front), want);
  }
  {
    // Rotation 2, join type 1: top and bottom, back on top.
    params.nRotation = 2;
    params.nPageJoinType = 1;
    QD_IM_IMAGE* front = NumberedPage(2, 3, 100);
    QD_IM_IMAGE* back = NumberedPage(2, 3, 0);
    QD_IM_IMAGE* work = Mapped(8, 8, 8);
    QdIm_UnmappingViewImage(work);
    ASSERT_EQ(ExecUniteImage(&host, &params, front, back, work), 0);
    // Here the outer rows go: the back's first (0, 1) and the front's last (120, 121).
    const std::vector<std::vector<int>> want = {{10, 11}, {20, 21}, {255, 255}, {255, 255}, {100, 101}, {110, 111}};
    EXPECT_EQ(Rows(front), want);
  }
  {
    // Different heights side by side: the shorter page is centred first,
    // padded with black without painting outside the paper.
    params.nRotation = 0;
    params.nPageJoinType = 0;
    QD_IM_IMAGE* front = NumberedPage(3, 3, 100);
    QD_IM_IMAGE* back = NumberedPage(3, 1, 0);
    QD_IM_IMAGE* work = Mapped(8, 8, 8);
    QdIm_UnmappingViewImage(work);
    ASSERT_EQ(ExecUniteImage(&host, &params, front, back, work), 0);
    const std::vector<std::vector<int>> want = {
        {101, 102, 255, 255, 0, 0}, {111, 112, 255, 255, 0, 1}, {121, 122, 255, 255, 0, 0}};
    EXPECT_EQ(Rows(front), want);
  }
  EXPECT_TRUE(host.logs.empty());
}

TEST_F(UniteJoin, MismatchedPagesAreRefused) {
  QD_IM_IMAGE* work = Mapped(8, 8, 8);
  QD_IM_IMAGE* front = NumberedPage(2, 2, 0);
  QD_IM_IMAGE* back = NumberedPage(2, 3, 0);
  // ExecUniteImage evens out unequal heights first; this direct call refuses them.
  EXPECT_EQ(QdIm_UniteImageFM(work, front, back, 0, 0), QDIM_STS_BIT_ERR);
  EXPECT_EQ(QdIm_UniteImageFM(work, front, front, 4, 0), QDIM_STS_PARAM_ERR);
  // The pages match each other, but the work image is 24 bits against their 8.
  EXPECT_EQ(QdIm_UniteImageFM(Mapped(8, 8, 24), front, NumberedPage(2, 2, 0), 0, 0), QDIM_STS_BIT_ERR);
}

}  // namespace
