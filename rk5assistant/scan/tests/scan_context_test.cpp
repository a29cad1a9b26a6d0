// The engine's entry points that need no scanner: page image sizes and clip
// rectangles, status reporting and the progress senders.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "scan/tests/scan_test_env.h"

namespace {

struct ShownMessage {
  Rk5MessageTarget* parent;
  std::string text;
  ScanMessageIcon icon;
};
std::vector<ShownMessage> g_shown;
void RecordMessageBox(Rk5MessageTarget* parent, const std::string& text, const char*, ScanMessageIcon icon) {
  g_shown.push_back({parent, text, icon});
}

class ScanContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Rk5_CreateScanContext(&ctx_, nullptr), 1);
    g_shown.clear();
    Rk5_SetMessageBoxHandler(RecordMessageBox);
  }
  void TearDown() override {
    Rk5_SetMessageBoxHandler(nullptr);
    Rk5_DestroyScanContext(ctx_);
  }
  RK5_SCAN_CONTEXT* ctx_ = nullptr;
};

}  // namespace

TEST_F(ScanContextTest, PageImagesAreSizedForTheRun) {
  struct {
    const char* name;
    RK5_SCAN_PARAM param;
    int images, width, height, bits;
    int32_t frontClip[4], backClip[4];
  } cases[] = {
      // A4 at 200 dpi: the cut-out centred, the front 6.0 mm and the back 25.7 mm down.
      {"A4 grey", ScanParam(2, 1, 210, 297), 1, 2496, 2785, 8, {421, 47, 2075, 2386}, {0, 0, 0, 0}},
      {"A4 duplex batch", ScanParam(2, 2, 210, 297, 1, 1), 4, 2496, 2785, 24, {421, 47, 2075, 2386}, {421, 202, 2075, 2541}},
      {"automatic size at 300 dpi", [] {
         RK5_SCAN_PARAM p = ScanParam(1, 0, 0, 0);
         p.bAutoSize = 1;
         return p;
       }(), 1, 3744, 1744, 8, {1872, 71, 1872, 71}, {0, 0, 0, 0}},
      // Only values beyond the last column or line are held to it.
      {"wider than the image", ScanParam(4, 1, 400, 100), 1, 1248, 617, 8, {-163, 24, 1247, 417}, {0, 0, 0, 0}},
  };
  for (auto& c : cases) {
    QD_IM_IMAGE* images[RK5_PAGE_SLOTS] = {};
    QD_IM_IMAGE* work = nullptr;
    ASSERT_EQ(Rk5_InitImageMem(ctx_, &c.param, images, &work), 1) << c.name;
    for (int i = 0; i < RK5_PAGE_SLOTS; ++i) EXPECT_EQ(images[i] != nullptr, i < c.images) << c.name << " " << i;
    EXPECT_EQ(c.param.nImageWidth, c.width) << c.name;
    EXPECT_EQ(c.param.nImageHeight, c.height) << c.name;
    EXPECT_EQ(c.param.nBitCount, c.bits) << c.name;
    EXPECT_EQ(images[0]->bufferSize, QdIm_ImageBytes(c.width, c.height, c.bits)) << c.name;
    EXPECT_EQ(work->bufferSize, images[0]->bufferSize) << c.name;
    const int32_t front[4] = {c.param.nFrontClipSx, c.param.nFrontClipSy, c.param.nFrontClipEx, c.param.nFrontClipEy};
    const int32_t back[4] = {c.param.nBackClipSx, c.param.nBackClipSy, c.param.nBackClipEx, c.param.nBackClipEy};
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(front[k], c.frontClip[k]) << c.name << " front " << k;
      EXPECT_EQ(back[k], c.backClip[k]) << c.name << " back " << k;
    }
    Rk5_FreeImageMem(&c.param, images, &work);
    EXPECT_EQ(images[0], nullptr);
    EXPECT_EQ(work, nullptr);
  }
}

TEST_F(ScanContextTest, TurnedPagesGetTheLargerBuffer) {
  RK5_SCAN_PARAM p = ScanParam(2, 2, 210, 297);
  p.nRotation = 1;
  QD_IM_IMAGE* images[RK5_PAGE_SLOTS] = {};
  QD_IM_IMAGE* work = nullptr;
  ASSERT_EQ(Rk5_InitImageMem(ctx_, &p, images, &work), 1);
  EXPECT_EQ(images[0]->bufferSize,
            std::max(QdIm_ImageBytes(2496, 2785, 24), QdIm_ImageBytes(2785, 2496, 24)));
  Rk5_FreeImageMem(&p, images, &work);
}

// Without an error receiver a status is shown over the owner window; with
// one it is sent there; a report that comes while one is open is only recorded.
TEST_F(ScanContextTest, StatusesReachTheErrorReceiverOnce) {
  RecordingWindow owner;
  ctx_->ownerWindow = &owner;
  EXPECT_EQ(Rk5_SetError(0x20015142, ctx_), 1);
  ASSERT_EQ(g_shown.size(), 1u);
  EXPECT_EQ(g_shown[0].parent, &owner);
  EXPECT_NE(g_shown[0].text.find("0x20015142"), std::string::npos);  // the unfolded code
  EXPECT_EQ(ctx_->lastStatus, 0x20015142);

  class NestingWindow : public RecordingWindow {
   public:
    RK5_SCAN_CONTEXT* ctx = nullptr;
    intptr_t Send(uint32_t m, intptr_t w, intptr_t l) override {
      if (m == WM_SCAN_ERROR && w != 0x20330900) Rk5_SetError(0x20330900, ctx);  // while the first is open
      return RecordingWindow::Send(m, w, l);
    }
  } receiver;
  receiver.ctx = ctx_;
  ctx_->errorWindow = &receiver;
  Rk5_SetError(RK5_STS_SHEET_LIMIT, ctx_);
  EXPECT_EQ(receiver.Errors(), std::vector<int32_t>{RK5_STS_SHEET_LIMIT});
  EXPECT_EQ(ctx_->lastStatus, 0x20330900);
  EXPECT_EQ(g_shown.size(), 1u);
  Rk5_SetError(0x20330900, ctx_);  // the guard is open again
  EXPECT_EQ(receiver.Errors().size(), 2u);
}

TEST_F(ScanContextTest, SendersNeedAProgressWindow) {
  EXPECT_EQ(Rk5_PostScanStart(ctx_), 0);
  EXPECT_EQ(Rk5_PostTransferCount(ctx_, 3), 0);
  EXPECT_EQ(Rk5_PrintProgressLog(ctx_, "%d", 1), 0);
  EXPECT_EQ(Rk5_SetProgressStatusText(ctx_, "x"), 0);
  EXPECT_EQ(Rk5_PostImageProgress(ctx_, 0xA00000, -1), 0);
  EXPECT_EQ(Rk5_SetJobActive(ctx_, 1), 0);
  EXPECT_EQ(Rk5_CloseProgressWindow(ctx_), 0);
  RecordingWindow progress;
  ctx_->progressWindow = &progress;
  EXPECT_EQ(Rk5_WaitProgressWindow(ctx_), 1);
  EXPECT_EQ(Rk5_PostScanStart(ctx_), 1);
  EXPECT_EQ(Rk5_PostTransferCount(ctx_, 3), 1);
  EXPECT_EQ(Rk5_PrintProgressLog(ctx_, "%d枚(表) 画像処理実行 %s", 2, std::string(200, 'x').c_str()), 1);
  EXPECT_EQ(Rk5_SetJobActive(ctx_, 1), 1);
  EXPECT_EQ(ctx_->jobActive, 1);
  EXPECT_EQ(Rk5_EndScan(ctx_), 1);
  std::vector<RecordingWindow::Message> m = progress.Messages();
  ASSERT_EQ(m.size(), 4u);
  EXPECT_EQ(m[0].message, WM_SCAN_START);
  EXPECT_EQ(m[1].message, WM_SCAN_TRANSFER_COUNT);
  EXPECT_EQ(m[1].wParam, 3);
  EXPECT_EQ(m[2].text.size(), 127u);  // at most 127 characters
  const std::string head = "2枚(表) 画像処理実行";
  EXPECT_EQ(m[2].text.compare(0, head.size(), head), 0);
  EXPECT_EQ(m[3].message, WM_SCAN_END);
}

// Under a file-size limit the page buffers of a run fail with the status of
// a file too large (not the memory's, nor the end of the program by SIGXFSZ).
TEST(ScanContextLimits, PageBuffersBeyondTheFileSizeLimitAreToldAsSuch) {
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    RK5_SCAN_CONTEXT* context = nullptr;
    if (Rk5_CreateScanContext(&context, nullptr) != 1) _exit(3);
    const struct rlimit limit = {1 << 20, 1 << 20};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(77);
    RK5_SCAN_PARAM p = ScanParam(2, 2, 210, 297);
    QD_IM_IMAGE* images[RK5_PAGE_SLOTS] = {};
    QD_IM_IMAGE* work = nullptr;
    const int32_t made = Rk5_InitImageMem(context, &p, images, &work);
    _exit(made == 0 && context->lastStatus.load() == QDIM_STS_FILE_TOO_LARGE ? 0 : 2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "no file-size limit here";
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
