// Test fixture of the scan engine: a simulated scanner attached in this
// process, a context whose progress window records every message, and the
// page loop of a scan job.
#pragma once
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "device/qd_im_file.h"
#include "device/qd_im_tone.h"
#include "pageproc/image_group.h"
#include "scan/rk5_scan_context.h"
#include "sim/tests/sim_test_env.h"

// A progress window that keeps what it receives.
class RecordingWindow : public Rk5MessageTarget {
 public:
  struct Message {
    uint32_t message;
    intptr_t wParam, lParam;
    std::string text;
  };
  void Post(uint32_t message, intptr_t w, intptr_t l) override { Add(message, w, l); }
  intptr_t Send(uint32_t message, intptr_t w, intptr_t l) override {
    Add(message, w, l);
    if (message == WM_SCAN_QUERY_FLAG && l) *reinterpret_cast<int32_t*>(l) = 1;  // closed at once
    return 0;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.clear();
  }
  std::vector<Message> Messages() {
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_;
  }
  std::vector<int32_t> Errors() {
    std::vector<int32_t> codes;
    for (const Message& m : Messages())
      if (m.message == WM_SCAN_ERROR) codes.push_back(static_cast<int32_t>(m.wParam));
    return codes;
  }
  // Index of the first message with these words; -1 when none.
  int IndexOf(uint32_t message, intptr_t w) {
    std::vector<Message> all = Messages();
    for (size_t i = 0; i < all.size(); ++i)
      if (all[i].message == message && all[i].wParam == w) return static_cast<int>(i);
    return -1;
  }

 private:
  void Add(uint32_t message, intptr_t w, intptr_t l) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string text;
    if (message == WM_SCAN_LOG_TEXT && l) text = reinterpret_cast<const char*>(l);
    messages_.push_back({message, w, l, text});
  }
  std::mutex mutex_;
  std::vector<Message> messages_;
};

// Page processing that runs out of memory on one sheet of a run (the
// group's count in the run): the work image cannot be mapped, as when the
// address space is used up, so the group fails before its first step.
// With a window and a sheet to wait for, the failure waits (up to 5 s)
// until the read thread has begun that sheet, so that a sheet is being read
// when the processing fails.
struct FailingProcessing {
  static inline std::atomic<int32_t> failAt{0};
  static inline std::atomic<RecordingWindow*> window{nullptr};
  static inline std::atomic<int32_t> waitForSheet{0};

  static int32_t Process(Rk5PageHost* host, RK5_IMAGE_GROUP* group) {
    if (group->imageCounter != failAt.load() || !group->work->mapping) return ExecImageGroup(host, group);
    RecordingWindow* w = window.load();
    for (int i = 0; w && waitForSheet > 0 && i < 500; ++i) {
      if (w->IndexOf(WM_SCAN_READ_PROGRESS, 0xC00000 + waitForSheet) >= 0) break;
      platform::Sleep(10);
    }
    QD_IM_IMAGE work = *group->work;
    QdImMapping mapping = *work.mapping;
    mapping.file = ::open(group->work->fileName, O_RDONLY);  // a shared writable view is refused
    work.mapping = &mapping;
    work.viewBase = nullptr;
    work.bufferSize = std::max(work.bufferSize, group->images[0]->bufferSize);
    RK5_IMAGE_GROUP failing = *group;
    failing.work = &work;
    const int32_t answer = ExecImageGroup(host, &failing);
    if (mapping.file >= 0) ::close(mapping.file);
    return answer;
  }
  // Fails the sheet from now on; Off() restores the engine's processing.
  static void On(int32_t sheet, RecordingWindow* progress = nullptr, int32_t readingSheet = 0) {
    failAt = sheet;
    window = progress;
    waitForSheet = readingSheet;
    Rk5_SetGroupProcessing(&Process);
  }
  static void Off() { Rk5_SetGroupProcessing(nullptr); }
};

// One delivered page: its pixel rows as stored (bottom row first).
struct ScannedPage {
  int32_t slot = -1, width = 0, height = 0, bits = 0, rowBytes = 0;
  std::vector<uint8_t> rows;
  // The pixel byte at x, y counted from the top-left corner.
  int At(int x, int y, int byte = 0) const {
    return rows[static_cast<size_t>(height - 1 - y) * rowBytes + static_cast<size_t>(x) * (bits / 8) + byte];
  }
};

struct ScanRun {
  std::vector<int32_t> results;  // every Rk5_GoScan answer
  std::vector<ScannedPage> pages;
  int32_t endFlag = 0;
};

// A parameter block: resolution index (0 600 .. 4 100 dpi), colour mode
// (1 grey, 2 colour), paper size in mm, sides and feeding.
inline RK5_SCAN_PARAM ScanParam(int resolution, int colorMode, double widthMm, double heightMm, int duplex = 0,
                                int transferMode = 0) {
  static const float kDpi[] = {600, 300, 200, 150, 100};
  RK5_SCAN_PARAM p{};
  p.nDuplex = duplex;
  p.dPaperWidth = widthMm, p.dPaperHeight = heightMm;
  p.dFrontEx = p.dBackEx = widthMm;
  p.dFrontEy = p.dBackEy = heightMm;
  p.nColorMode = colorMode;
  p.nBitCount = colorMode >= 2 ? 24 : 8;
  p.nResolution = resolution;
  p.fResolution = kDpi[resolution];
  p.nTransferMode = transferMode;
  p.dGammaRed = p.dGammaGreen = p.dGammaBlue = 1.0;
  return p;
}

// Writes a grey image as a PNG file with its resolution.
inline bool WritePng(const std::string& path, const SimImage& image) {
  QD_IM_IMAGE* record = QdIm_NewImage();
  bool ok = record && QdIm_AllocImageFM(record, image.width, image.height, 8, static_cast<float>(image.dpi),
                                        static_cast<float>(image.dpi), 0) == 0 &&
            QdIm_MappingViewImage(record, 0, 0) == 0;
  if (ok) {
    const int32_t row = QdIm_RowBytes(image.width, 8);
    for (int y = 0; y < image.height; ++y)  // bottom-up rows
      std::memcpy(record->data + static_cast<size_t>(image.height - 1 - y) * row,
                  &image.pixels[static_cast<size_t>(y) * image.width], image.width);
    ok = QdIm_SaveImageFile(path.c_str(), 0, record, QDIM_TYPE_PNG) == 0;
  }
  if (record) QdIm_DeleteImage(record);
  return ok;
}

// A test image: grey or colour levels 30..249 in a pattern that changes
// from pixel to pixel.
inline std::shared_ptr<const SimImage> PatternImage(int width, int height, int channels, double dpi, int seed) {
  auto image = std::make_shared<SimImage>();
  image->width = width, image->height = height, image->channels = channels, image->dpi = dpi;
  image->pixels.resize(static_cast<size_t>(width) * height * channels);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < channels; ++c)
        image->pixels[(static_cast<size_t>(y) * width + x) * channels + c] =
            static_cast<uint8_t>(30 + ((x / 3) * 7 + (y / 5) * 13 + c * 71 + seed * 37) % 220);
  return image;
}

// A context whose progress window records everything, and the scan job's page loop.
class ScanTestBase : public SimTestEnv {
 protected:
  // Creates the context and opens the scanner the settings lead to.
  void OpenEngine() {
    ASSERT_EQ(Rk5_CreateScanContext(&ctx_, nullptr), 1);
    ctx_->progressWindow = &window_;
    ctx_->errorWindow = &window_;
    ASSERT_EQ(Rk5_OpenScanner(ctx_), 1);
  }
  void TearDown() override {
    Rk5_DestroyScanContext(ctx_);
    SimTestEnv::TearDown();
  }

  // The page loop of a scan job. onPage runs after each delivered page and
  // before it is given back; with cancelAfter > 0 the user cancels after
  // that many pages and the loop drains until the cancel is reported.
  ScanRun Run(RK5_SCAN_PARAM param, int cancelAfter = 0, std::function<void(int)> onPage = nullptr,
              int32_t firstRequest = 1) {
    ScanRun run;
    QD_IM_IMAGE* images[RK5_PAGE_SLOTS] = {};
    QD_IM_IMAGE* work = nullptr;
    if (Rk5_InitImageMem(ctx_, &param, images, &work) != 1) {
      ADD_FAILURE() << "no page images";
      return run;
    }
    int32_t request = firstRequest - 1, slot = -1, pending = 0;
    bool cancelled = false;
    for (;;) {
      ++request;
      const int32_t r = Rk5_GoScan(&param, ctx_, images, &slot, work, &request, &run.endFlag, &pending);
      run.results.push_back(r);
      if (r == 1 || r == 2) break;
      if (r == 0) {
        run.pages.push_back(Take(images[slot], slot));
        __atomic_fetch_sub(&pending, 1, __ATOMIC_SEQ_CST);  // the engine changes it too
        if (onPage) onPage(static_cast<int>(run.pages.size()));
        Rk5_ReleasePageSlot(&param, ctx_, slot);
        if (cancelAfter > 0 && static_cast<int>(run.pages.size()) == cancelAfter && !cancelled) {
          cancelled = true;
          platform::SetEvent(ctx_->events[RK5_EV_USER_CANCEL]);
          continue;
        }
      }
      if (!cancelled && __atomic_load_n(&run.endFlag, __ATOMIC_SEQ_CST) == 1 &&
          __atomic_load_n(&pending, __ATOMIC_SEQ_CST) <= 0)
        break;
    }
    if (param.nTransferMode != 1) Rk5_EndScan(ctx_);
    EXPECT_EQ(Rk5_WaitScanIdle(ctx_), 1);
    Rk5_FreeImageMem(&param, images, &work);
    Rk5_EndScan(ctx_);
    return run;
  }

  static ScannedPage Take(QD_IM_IMAGE* image, int32_t slot) {
    ScannedPage page;
    page.slot = slot;
    page.width = image->width, page.height = image->height, page.bits = image->bits;
    page.rowBytes = QdIm_RowBytes(image->width, image->bits);
    if (QdIm_MappingViewImage(image, 0, 0) == 0 && QdIm_ViewHoldsImage(image))
      page.rows.assign(image->data, image->data + static_cast<size_t>(page.rowBytes) * page.height);
    QdIm_UnmappingViewImage(image);
    return page;
  }

  // The tone table's output for a level.
  static int Tone(const RK5_SCAN_PARAM& p, int level, int column = 0) {
    const double base[3] = {1.43, 1.43, 1.43};
    const double gammas[3] = {p.dGammaRed, p.dGammaGreen, p.dGammaBlue};
    uint8_t table[QDIM_TONE_TABLE_SIZE];
    QdIm_MakeTableWithParam(base, gammas, p.nBrightness, p.nContrast, table);
    return table[3 * level + column];
  }

  // Largest difference between a page and the image it shows (through the
  // tone table of the parameters), over the image's area placed at left, top.
  static int Difference(const ScannedPage& page, const SimImage& image, const RK5_SCAN_PARAM& p, int left, int top) {
    const double base[3] = {1.43, 1.43, 1.43};
    const double gammas[3] = {p.dGammaRed, p.dGammaGreen, p.dGammaBlue};
    uint8_t table[QDIM_TONE_TABLE_SIZE];
    QdIm_MakeTableWithParam(base, gammas, p.nBrightness, p.nContrast, table);
    int worst = 0;
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        for (int c = 0; c < page.bits / 8; ++c) {
          // Stored pixels are blue, green, red.
          const int channel = image.channels == 1 ? 0 : (page.bits == 24 ? 2 - c : 0);
          const int want = table[3 * image.pixels[(static_cast<size_t>(y) * image.width + x) * image.channels + channel] +
                                 (page.bits == 24 ? 2 - c : 0)];
          worst = std::max(worst, std::abs(page.At(left + x, top + y, c) - want));
        }
      }
    }
    return worst;
  }

  RK5_SCAN_CONTEXT* ctx_ = nullptr;
  RecordingWindow window_;
};

// The engine with a simulated scanner of this process.
class ScanEngineTest : public ScanTestBase {
 protected:
  void SetUp() override {
    SimTestEnv::SetUp();
    sim_ = Attach(5, "scanner");
    OpenEngine();
  }
  template <class F>
  auto Sim(F&& f) {
    return sim_->WithScanner(std::forward<F>(f));
  }
  // The feeder holds just these sheets; the counts of sheets fed and the
  // command log start again.
  void LoadFeeder(const std::vector<SimSheet>& sheets) {
    Sim([&](SimScanner& s) {
      s.LoadSheets(0);
      s.feedCount = 0;
      s.ClearCommandLog();
      for (const SimSheet& sheet : sheets) s.AddSheet(sheet);
    });
  }
  uint32_t SheetsFed() {
    return Sim([](SimScanner& s) { return s.feedCount; });
  }
  int CommandCount(const std::string& command) {
    std::vector<std::string> log = Sim([](SimScanner& s) { return s.CommandLog(); });
    return static_cast<int>(std::count(log.begin(), log.end(), command));
  }

  std::shared_ptr<SimDevice> sim_;
};
