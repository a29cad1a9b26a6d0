#include "pageproc/image_group.h"

#include <fcntl.h>
#include <unistd.h>

#include "page_fixture.h"
#include "pageproc/scan_mode.h"

namespace {

class ImageGroup : public PageFixture {
 protected:
  static constexpr int32_t kWidth = 500, kHeight = 700;  // 100 dpi
  // An unmapped page as the read thread leaves it: a sheet in raw order.
  QD_IM_IMAGE* RawPage(int32_t bits, bool blank) {
    QD_IM_IMAGE* page = Mapped(kWidth, kHeight, bits, 100.0f);
    SimSheet sheet{390, 550, 60, 50, 2.0, {}};
    if (!blank) sheet.marks = {{40, 100, 350, 140}};
    Render(page, sheet);
    ExecReverse(page);
    QdIm_UnmappingViewImage(page);
    return page;
  }
  QD_IM_IMAGE* Work(int32_t bits) {
    QD_IM_IMAGE* work = Mapped(kWidth, kHeight, bits, 100.0f);
    QdIm_UnmappingViewImage(work);
    return work;
  }
  RK5_SCAN_PARAM GroupParams(int32_t colourMode, int32_t duplex, int32_t join) {
    RK5_SCAN_PARAM p = Params(kWidth, kHeight, 100.0f);
    p.nColorMode = colourMode;
    p.nDuplex = duplex;
    p.bPageJoin = join;
    p.bSlantAdjust = p.bAutoSize = p.bFrameCut = 1;
    p.bBlankSkip = 1;
    p.dBlankSkipRatio = 0.25;
    return p;
  }
};

TEST_F(ImageGroup, SimplexBlackAndWhitePageIsDeliveredAtOneBit) {
  RK5_SCAN_PARAM params = GroupParams(0, 0, 0);
  int32_t pending = 1, blank[2] = {-1, -1};
  RK5_IMAGE_GROUP group{&params, {RawPage(8, false), nullptr}, Work(8), &pending, 1, blank};
  RecordingHost host;
  EXPECT_EQ(ExecImageGroup(&host, &group), RK5_GROUP_SET_DONE);
  EXPECT_EQ(group.images[0]->bits, 1);
  EXPECT_NEAR(group.images[0]->width, 390, 3);
  EXPECT_NEAR(group.images[0]->height, 550, 3);
  EXPECT_EQ(blank[0], 0);
  EXPECT_EQ(pending, 1);
  EXPECT_EQ(params.nColorJudge, 1);
  EXPECT_TRUE(host.Logged("1枚(表) 画像処理実行"));
  ASSERT_GE(host.posts.size(), 3u);
  EXPECT_EQ(host.posts.front(), (std::pair<uint32_t, int32_t>{0xC08000, 0}));
  EXPECT_EQ(host.posts[host.posts.size() - 2], (std::pair<uint32_t, int32_t>{0xA08000, -1}));
  EXPECT_EQ(host.posts.back(), (std::pair<uint32_t, int32_t>{0xA00000, -1}));
  EXPECT_EQ(group.images[0]->viewBase, nullptr);
  EXPECT_EQ(group.work->viewBase, nullptr);
}

TEST_F(ImageGroup, BlankSidesAndTheJoin) {
  {
    // Both sides, no join: a blank back lowers the pending pages.
    RK5_SCAN_PARAM params = GroupParams(1, 1, 0);
    int32_t pending = 2, blank[2] = {-1, -1};
    RK5_IMAGE_GROUP group{&params, {RawPage(8, false), RawPage(8, true)}, Work(8), &pending, 3, blank};
    RecordingHost host;
    EXPECT_EQ(ExecImageGroup(&host, &group), RK5_GROUP_SET_DONE);
    EXPECT_EQ(blank[0], 0);
    EXPECT_EQ(blank[1], 1);
    EXPECT_EQ(pending, 1);
    EXPECT_TRUE(host.Logged("3枚(裏) 画像処理実行"));
    EXPECT_TRUE(host.Logged("　　白紙を削除"));
  }
  {
    // Join: one blank side is still joined, and the sheet's one page stays
    // counted; the merged page is one sheet wide side by side plus the two
    // white columns.
    RK5_SCAN_PARAM params = GroupParams(2, 1, 1);
    int32_t pending = 1, blank[2] = {-1, -1};
    QD_IM_IMAGE* front = RawPage(24, false);
    RK5_IMAGE_GROUP group{&params, {front, RawPage(24, true)}, Work(24), &pending, 1, blank};
    RecordingHost host;
    EXPECT_EQ(ExecImageGroup(&host, &group), RK5_GROUP_SET_DONE);
    EXPECT_EQ(blank[0], 0);
    EXPECT_EQ(blank[1], 1);
    EXPECT_EQ(pending, 1);
    EXPECT_TRUE(host.Logged("　　ページ結合"));
    EXPECT_FALSE(host.Logged("　　白紙を削除"));
    EXPECT_NEAR(front->width, 2 * 390, 6);
    EXPECT_NEAR(front->height, 550, 3);
  }
  {
    // Join with both sides blank: the sheet leaves the count once.
    RK5_SCAN_PARAM params = GroupParams(1, 1, 1);
    int32_t pending = 1, blank[2] = {-1, -1};
    RK5_IMAGE_GROUP group{&params, {RawPage(8, true), RawPage(8, true)}, Work(8), &pending, 1, blank};
    RecordingHost host;
    EXPECT_EQ(ExecImageGroup(&host, &group), RK5_GROUP_SET_DONE);
    EXPECT_EQ(blank[0], 1);
    EXPECT_EQ(blank[1], 1);
    EXPECT_EQ(pending, 0);
  }
  {
    // A cancel before the group leaves the pages untouched.
    RK5_SCAN_PARAM params = GroupParams(0, 0, 0);
    int32_t pending = 1, blank[2] = {-1, -1};
    RK5_IMAGE_GROUP group{&params, {RawPage(8, false), nullptr}, Work(8), &pending, 1, blank};
    RecordingHost host;
    host.stop = true;
    EXPECT_EQ(ExecImageGroup(&host, &group), RK5_GROUP_SET_DONE);
    EXPECT_EQ(group.images[0]->width, kWidth);
    EXPECT_EQ(blank[0], -1);
  }
}

// A group that fails (here its work image cannot be mapped, as when the
// address space is used up) keeps its pages for the caller: a side not yet
// put in stored order is put in order; with page join the back, which the
// sheet's page does not hold, is lost; a side whose image cannot be mapped
// is lost and leaves the count.
TEST_F(ImageGroup, AFailedGroupKeepsItsPagesInStoredOrder) {
  QD_IM_IMAGE* work = Work(8);
  QdImMapping unmappable = *work->mapping;
  unmappable.file = ::open(work->fileName, O_RDONLY);  // a shared writable view is refused
  QD_IM_IMAGE failingWork = *work;
  failingWork.mapping = &unmappable;
  auto pixels = [](QD_IM_IMAGE* page) {
    EXPECT_EQ(QdIm_MappingViewImage(page, 0, 0), 0);
    std::vector<uint8_t> bytes(page->data, page->data + page->bufferSize);
    QdIm_UnmappingViewImage(page);
    return bytes;
  };
  QD_IM_IMAGE* stored = Mapped(kWidth, kHeight, 8, 100.0f);
  Render(stored, SimSheet{390, 550, 60, 50, 2.0, {{40, 100, 350, 140}}});
  QdIm_UnmappingViewImage(stored);
  const std::vector<uint8_t> expected = pixels(stored);
  struct {
    const char* name;
    int32_t duplex, join;
    bool frontMappable;
    int32_t blank[2], pending;
  } cases[] = {
      {"one side", 0, 0, true, {0, -1}, 1},
      {"both sides", 1, 0, true, {0, 0}, 2},
      {"page join: the back is lost", 1, 1, true, {0, RK5_SIDE_LOST}, 1},
      {"a front that cannot be mapped", 0, 0, false, {RK5_SIDE_LOST, -1}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RK5_SCAN_PARAM params = GroupParams(1, c.duplex, c.join);
    int32_t pending = c.duplex && !c.join ? 2 : 1, blank[2] = {-1, -1};
    QD_IM_IMAGE* front = c.frontMappable ? RawPage(8, false) : QdIm_NewImage();
    if (!c.frontMappable) images_.push_back(front);
    RK5_IMAGE_GROUP group{&params, {front, c.duplex ? RawPage(8, false) : nullptr}, &failingWork, &pending, 1, blank};
    RecordingHost host;
    EXPECT_EQ(ExecImageGroup(&host, &group), RK5_GROUP_SET_FAILED);
    EXPECT_EQ(host.errors, std::vector<int32_t>{QDIM_STS_MEMORY_ERR});
    EXPECT_EQ(blank[0], c.blank[0]);
    EXPECT_EQ(blank[1], c.blank[1]);
    EXPECT_EQ(pending, c.pending);
    if (c.frontMappable) EXPECT_TRUE(pixels(front) == expected);
    if (c.duplex && !c.join) EXPECT_TRUE(pixels(group.images[1]) == expected);
    EXPECT_EQ(front->viewBase, nullptr);
  }
  ::close(unmappable.file);
}

// A context stand-in that hands over a list of groups and then stops.
struct ScriptedPort : Rk5ImageThreadPort {
  void PostImageProgress(uint32_t wParam, int32_t lParam) override { host.PostImageProgress(wParam, lParam); }
  void Log(const std::string& line) override { host.Log(line); }
  void ReportError(int32_t status) override { host.ReportError(status); }
  bool StopRequested() override { return false; }
  bool ThreadStopRequested() override { return next >= groups.size() && ++idleRounds > 2; }
  bool WaitForGroup(int32_t milliseconds) override {
    EXPECT_EQ(milliseconds, 100);
    return next < groups.size();
  }
  RK5_IMAGE_GROUP HandedOverGroup() override { return groups[next++]; }
  void SetProcessingFailed() override { events.push_back(14); }
  void SetGroupProcessed() override { events.push_back(7); }
  RecordingHost host;
  std::vector<RK5_IMAGE_GROUP> groups;
  size_t next = 0;
  int idleRounds = 0;
  std::vector<int> events;
};

TEST_F(ImageGroup, ThreadLoopSetsTheEventsOfEachGroup) {
  RK5_SCAN_PARAM params = GroupParams(0, 0, 0);
  int32_t pending = 2, blank[2] = {-1, -1};
  ScriptedPort port;
  port.groups.push_back({&params, {RawPage(8, false), nullptr}, Work(8), &pending, 1, blank});
  // A work image that cannot grow to the page fails the group: event 14 only.
  QD_IM_IMAGE* unallocated = QdIm_NewImage();
  images_.push_back(unallocated);
  port.groups.push_back({&params, {RawPage(8, false), nullptr}, unallocated, &pending, 2, blank});
  ImageThreadLoop(&port);
  EXPECT_EQ(port.events, (std::vector<int>{7, 14}));
  EXPECT_TRUE(port.host.Logged("ImageThread - QdIm_ReallogImage:0x20320200"));
  EXPECT_EQ(port.host.errors, (std::vector<int32_t>{QDIM_STS_PARAM_ERR}));
}

}  // namespace
