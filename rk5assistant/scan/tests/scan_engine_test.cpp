// The scan engine driven as the scan job drives it, against the simulated
// scanner in this process.
#include <sys/resource.h>

#include <csignal>

#include "scan/tests/scan_test_env.h"

namespace {

constexpr int32_t kJam = 0x20015130;
constexpr int32_t kCoverOpen = 0x20016530;

SimSheet ImageSheet(std::shared_ptr<const SimImage> front, std::shared_ptr<const SimImage> back = nullptr) {
  SimSheet sheet;
  sheet.front = std::move(front);
  sheet.back = std::move(back);
  return sheet;
}

// A white sheet of the given length without image files.
SimSheet PlainSheet(double lengthMm, SimSheetFault fault = SimSheetFault::None) {
  SimSheet sheet;
  sheet.widthMm = 100;
  sheet.lengthMm = lengthMm;
  sheet.fault = fault;
  return sheet;
}

int Px(double mm, double dpi) { return static_cast<int>(std::lround(mm / 25.4 * dpi)); }

}  // namespace

TEST_F(ScanEngineTest, EmptyFeederEndsTheRunWithoutAPage) {
  ScanRun run = Run(ScanParam(2, 1, 210, 297));
  EXPECT_EQ(run.results, std::vector<int32_t>{1});
  EXPECT_EQ(run.endFlag, 1);
  EXPECT_TRUE(run.pages.empty());
  EXPECT_EQ(window_.Errors(), std::vector<int32_t>{0x20016630});  // no paper
  EXPECT_EQ(window_.IndexOf(WM_SCAN_START, 0), 0);
}

// Three grey A4 sheets at 200 dpi: each page is cut to the clip rectangle
// (the paper size, from 6.0 mm down in the front's lines, centred on the
// image) and shows its sheet through shading and tone.
TEST_F(ScanEngineTest, GreySheetsComeBackThroughShadingAndTone) {
  std::vector<std::shared_ptr<const SimImage>> images;
  for (int i = 0; i < 3; ++i) images.push_back(PatternImage(1654, 2339, 1, 200, i));
  Sim([&](SimScanner& s) {
    for (auto& image : images) s.AddSheet(ImageSheet(image));
  });
  RK5_SCAN_PARAM param = ScanParam(2, 1, 210, 297);
  param.dGammaRed = param.dGammaGreen = param.dGammaBlue = 1.6;
  param.nBrightness = 10;
  ScanRun run = Run(param);
  ASSERT_EQ(run.pages.size(), 3u);
  EXPECT_EQ(run.results, (std::vector<int32_t>{0, 0, 0}));
  EXPECT_EQ(run.endFlag, 1);
  for (size_t i = 0; i < 3; ++i) {
    const ScannedPage& page = run.pages[i];
    EXPECT_EQ(page.width, 2 * Px(105, 200) + 1);
    EXPECT_EQ(page.height, Px(297, 200) + 1);
    EXPECT_EQ(page.bits, 8);
    EXPECT_LE(Difference(page, *images[i], param, 0, 0), 2) << "page " << i + 1;
    EXPECT_NEAR(page.At(1654, 100), Tone(param, 24), 2) << "the background beside the sheet";
  }
  EXPECT_EQ(CommandCount("SF"), 3);
  EXPECT_TRUE(window_.Errors().empty());
  EXPECT_NE(window_.IndexOf(WM_SCAN_TRANSFER_COUNT, 3), -1);
}

TEST_F(ScanEngineTest, DuplexColourSheetsGiveFrontAndBack) {
  auto front = PatternImage(827, 1169, 3, 100, 1), back = PatternImage(827, 1169, 3, 100, 2);
  Sim([&](SimScanner& s) {
    s.AddSheet(ImageSheet(front, back));
    s.AddSheet(ImageSheet(back, front));
  });
  RK5_SCAN_PARAM param = ScanParam(4, 2, 210, 297, 1);
  ScanRun run = Run(param);
  ASSERT_EQ(run.pages.size(), 4u);
  // Each side is cut to its clip rectangle: the back's starts 25.7 mm down.
  const SimImage* expected[] = {front.get(), back.get(), back.get(), front.get()};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(run.pages[i].slot, static_cast<int>(i % 2));
    EXPECT_EQ(run.pages[i].bits, 24);
    EXPECT_EQ(run.pages[i].width, 2 * Px(105, 100) + 1);
    EXPECT_EQ(run.pages[i].height, Px(297, 100) + 1);
    EXPECT_LE(Difference(run.pages[i], *expected[i], param, 0, 0), 2) << "page " << i + 1;
  }
}

// Resampling modes (moire removal, colour-shift correction) keep the
// sheet's levels: uniform areas come back within the tone's step.
TEST_F(ScanEngineTest, ResampledModesAverageTheirLines) {
  auto grey = std::make_shared<SimImage>();
  grey->width = 600, grey->height = 600, grey->dpi = 200;
  grey->pixels.assign(600 * 600, 120);
  struct {
    int moire, shift;
  } cases[] = {{1, 0}, {2, 0}, {0, 1}};
  for (const auto& c : cases) {
    Sim([&](SimScanner& s) { s.AddSheet(ImageSheet(grey)); });
    RK5_SCAN_PARAM param = ScanParam(2, 1, 76.2, 76.2);
    param.nRemoveMoire = c.moire, param.bColorShiftCorrect = c.shift;
    ScanRun run = Run(param);
    ASSERT_EQ(run.pages.size(), 1u) << c.moire << c.shift;
    SimImage inner = *grey;  // the inside, away from edges that resampling blurs
    inner.width = inner.height = 560;
    inner.pixels.assign(560 * 560, 120);
    EXPECT_LE(Difference(run.pages[0], inner, param, 20, 20), 2) << c.moire << c.shift;
  }
}

// In batch feeding the next sheet is read while the caller still holds the
// page before it; single feeding waits for the page to be given back.
TEST_F(ScanEngineTest, BatchFeedingOverlapsReadingAndProcessing) {
  for (int mode : {0, 1}) {
    window_.Clear();
    Sim([&](SimScanner& s) {
      for (int i = 0; i < 3; ++i) s.AddSheet(PlainSheet(100));
    });
    ScanRun run = Run(ScanParam(4, 1, 100, 100, 0, mode), 0, [](int) { platform::Sleep(300); });
    ASSERT_EQ(run.pages.size(), 3u) << mode;
    const int secondSheet = window_.IndexOf(WM_SCAN_READ_PROGRESS, 0xC00000 + 2);
    const int firstGivenBack = window_.IndexOf(WM_SCAN_TRANSFER_COUNT, 1);
    ASSERT_NE(secondSheet, -1);
    ASSERT_NE(firstGivenBack, -1);
    if (mode == 1) EXPECT_LT(secondSheet, firstGivenBack);
    else EXPECT_GT(secondSheet, firstGivenBack);
    EXPECT_EQ(CommandCount("SF"), mode == 1 ? 1 : 3);
    Sim([](SimScanner& s) { s.ClearCommandLog(); });
  }
}

TEST_F(ScanEngineTest, CancelDuringBatchFeedingSendsOneCancel) {
  Sim([&](SimScanner& s) {
    for (int i = 0; i < 6; ++i) s.AddSheet(PlainSheet(100));
  });
  ScanRun run = Run(ScanParam(4, 1, 100, 100, 0, 1), 1);
  EXPECT_EQ(run.results.back(), 2);
  EXPECT_GE(run.pages.size(), 1u);
  EXPECT_LT(run.pages.size(), 6u);
  EXPECT_EQ(CommandCount("CA"), 1);
  EXPECT_TRUE(window_.Errors().empty());
}

// The 61st sheet of a batch is refused with the limit's status; the 60
// pages before it are all delivered.
TEST_F(ScanEngineTest, SixtyFirstSheetOfABatchIsRefused) {
  for (int mode : {0, 1}) {
    Sim([&](SimScanner& s) {
      for (int i = 0; i < 63; ++i) s.AddSheet(PlainSheet(20));
    });
    window_.Clear();
    ScanRun run = Run(ScanParam(4, 1, 100, 20, 0, mode));
    EXPECT_EQ(run.pages.size(), 60u) << mode;
    EXPECT_EQ(run.results.back(), 1) << mode;
    EXPECT_EQ(window_.Errors(), std::vector<int32_t>{RK5_STS_SHEET_LIMIT}) << mode;
    EXPECT_EQ(CommandCount("CA"), mode) << "continuous feeding cancels the scanner";
    Sim([](SimScanner& s) {
      s.LoadSheets(0);
      s.ClearCommandLog();
    });
  }
}

// The job's 500th sheet is refused, also in a continued batch.
TEST_F(ScanEngineTest, FiveHundredthSheetOfAJobIsRefused) {
  Sim([&](SimScanner& s) { s.AddSheet(PlainSheet(20)); });
  ASSERT_EQ(Run(ScanParam(4, 1, 100, 20)).pages.size(), 1u);
  // Scanning continues: a batch that starts at page 490 with sheet 499 of the job.
  ctx_->read.sheetNumber = 498;
  ctx_->batchStart = 490;
  Sim([&](SimScanner& s) {
    for (int i = 0; i < 3; ++i) s.AddSheet(PlainSheet(20));
  });
  ScanRun run = Run(ScanParam(4, 1, 100, 20), 0, nullptr, 490);
  EXPECT_EQ(run.pages.size(), 1u);
  EXPECT_EQ(run.results.back(), 1);
  EXPECT_EQ(window_.Errors(), std::vector<int32_t>{RK5_STS_SHEET_LIMIT});
}

TEST_F(ScanEngineTest, EndOfPageFourAddsNoPage) {
  Sim([&](SimScanner& s) {
    s.AddSheet(PlainSheet(50));
    s.OverrideEndOfPage("SF004" "1248,00000\r");
  });
  ScanRun run = Run(ScanParam(4, 1, 100, 50));
  EXPECT_TRUE(run.pages.empty());
  EXPECT_EQ(run.results, std::vector<int32_t>{3});
  EXPECT_EQ(run.endFlag, 1);
  EXPECT_TRUE(window_.Errors().empty());
  // The next run starts clean with its first page.
  Sim([&](SimScanner& s) { s.AddSheet(PlainSheet(50)); });
  run = Run(ScanParam(4, 1, 100, 50, 1));
  EXPECT_EQ(run.pages.size(), 2u);
  EXPECT_EQ(run.results, (std::vector<int32_t>{0, 0}));
}

// Faults of the third sheet reach the progress window with their status
// words; the two pages before it are delivered whole.
TEST_F(ScanEngineTest, SheetFaultsAreReportedAndKeepEarlierPages) {
  struct {
    const char* name;
    SimSheetFault fault;
    int32_t status;
  } cases[] = {
      {"jam", SimSheetFault::Jam, kJam},
      {"cover open", SimSheetFault::CoverOpen, kCoverOpen},
      {"pulled out", SimSheetFault::PulledOut, 0x20016230},
      {"too long", SimSheetFault::TooLong, 0x20015330},
      {"short stream", SimSheetFault::ShortStream, QDDV_STS_DIFF_IMAGE_HEIGHT},
      {"time-out", SimSheetFault::Timeout, QDIO_STS_WAIT_TIMEOUT},
  };
  for (int mode : {0, 1}) {
    for (const auto& c : cases) {
      if (c.fault == SimSheetFault::Timeout && mode == 1) continue;  // one ten-second wait is enough
      window_.Clear();
      Sim([&](SimScanner& s) {
        s.LoadSheets(0);
        s.SetCoverOpen(false);
        s.AddSheet(PlainSheet(60));
        s.AddSheet(PlainSheet(60));
        s.AddSheet(PlainSheet(60, c.fault));
        s.AddSheet(PlainSheet(60));
      });
      ScanRun run = Run(ScanParam(4, 1, 100, 60, 0, mode));
      EXPECT_EQ(run.pages.size(), 2u) << c.name << " mode " << mode;
      EXPECT_EQ(run.results.back(), 1) << c.name;
      ASSERT_FALSE(window_.Errors().empty()) << c.name;
      EXPECT_EQ(window_.Errors().front(), c.status) << c.name;
      for (const ScannedPage& page : run.pages) EXPECT_GT(page.At(624, 100), 200) << c.name << ": white paper";
    }
  }
}

// Processing that runs out of memory on the third of six sheets: every
// sheet that left the feeder is handed out, the third as far as it was
// processed (in stored order, not yet cut); in continuous feeding the
// fourth, which was being read, is read whole and processed, and no
// further sheet is fed. The run ends failed with the memory status once
// the pages are out, and the engine names the sheet.
TEST_F(ScanEngineTest, FailedProcessingHandsOutEverySheetThatLeftTheFeeder) {
  std::vector<std::shared_ptr<const SimImage>> images;
  for (int i = 0; i < 6; ++i) images.push_back(PatternImage(394, 394, 1, 100, i));
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    window_.Clear();
    std::vector<SimSheet> sheets;
    for (auto& image : images) sheets.push_back(ImageSheet(image));
    LoadFeeder(sheets);
    const RK5_SCAN_PARAM param = ScanParam(4, 1, 100, 100, 0, mode);
    FailingProcessing::On(3, &window_, mode == 1 ? 4 : 0);
    ScanRun run = Run(param);
    FailingProcessing::Off();
    const uint32_t fed = SheetsFed();
    EXPECT_EQ(fed, mode == 1 ? 4u : 3u);
    ASSERT_EQ(run.pages.size(), fed);
    EXPECT_EQ(run.results.back(), 1);
    EXPECT_EQ(std::count(run.results.begin(), run.results.end(), 0), static_cast<long>(fed));
    EXPECT_EQ(window_.Errors(), std::vector<int32_t>{QDIM_STS_MEMORY_ERR});
    for (size_t i = 0; i < run.pages.size(); ++i) {
      if (i == 2) continue;
      EXPECT_EQ(run.pages[i].width, 2 * Px(50, 100) + 1) << "page " << i + 1;
      EXPECT_LE(Difference(run.pages[i], *images[i], param, 0, 0), 2) << "page " << i + 1;
    }
    // The failed sheet's page is the whole raw image in stored order: the
    // sheet lies at its cut-out's place, centred, 6 mm down.
    const ScannedPage& failed = run.pages[2];
    EXPECT_EQ(failed.width, 1248);  // 7488 device pixels at 100 dpi
    const int left = 624 - Px(50, 100), top = Px(6.0, 100);
    int best = 255;
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy) best = std::min(best, Difference(failed, *images[2], param, left + dx, top + dy));
    EXPECT_LE(best, 2);
    EXPECT_EQ(CommandCount("CA"), mode);
    std::vector<int32_t> failedSheets, lost;
    Rk5_GetRunFailures(ctx_, &failedSheets, &lost);
    EXPECT_EQ(failedSheets, std::vector<int32_t>{3});
    EXPECT_TRUE(lost.empty());
  }
}

// A progress window that asks the engine to end the run when a sheet is
// reported read, as a program asked to end does.
class StoppingWindow : public RecordingWindow {
 public:
  StoppingWindow(RK5_SCAN_CONTEXT* context, int32_t sheet) : context_(context), sheet_(sheet) {}
  void Post(uint32_t message, intptr_t w, intptr_t l) override {
    RecordingWindow::Post(message, w, l);
    if (message == WM_SCAN_READ_PROGRESS && w == 0xA00000 + sheet_) Rk5_StopScan(context_);
  }

 private:
  RK5_SCAN_CONTEXT* context_;
  int32_t sheet_;
};

// A run asked to end when its third sheet is reported read ends as after a
// failed step, but without a failure: every sheet that left the feeder is
// handed out whole, no further sheet is fed (a scanner feeding on its own
// is cancelled once), nothing is reported, and the engine answers 1. A run
// asked to end before it begins feeds nothing, until the run's parameters
// are cleared.
TEST_F(ScanEngineTest, AStopHandsOutEverySheetThatLeftTheFeederAndFeedsNoMore) {
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    LoadFeeder(std::vector<SimSheet>(6, PlainSheet(100)));
    StoppingWindow stopping(ctx_, 3);
    ctx_->progressWindow = &stopping;
    ctx_->errorWindow = &stopping;
    ScanRun run = Run(ScanParam(4, 1, 100, 100, 0, mode));
    Rk5_ClearScanParam(ctx_);
    const uint32_t fed = SheetsFed();
    EXPECT_GE(fed, 3u);
    EXPECT_LE(fed, mode == 1 ? 4u : 3u);
    EXPECT_EQ(run.pages.size(), fed);
    EXPECT_EQ(run.results.back(), 1);
    EXPECT_TRUE(stopping.Errors().empty());
    EXPECT_EQ(CommandCount("CA"), mode);
    std::vector<int32_t> failed, lost;
    Rk5_GetRunFailures(ctx_, &failed, &lost);
    EXPECT_TRUE(failed.empty());
    EXPECT_TRUE(lost.empty());
  }
  ctx_->progressWindow = &window_;
  ctx_->errorWindow = &window_;
  LoadFeeder(std::vector<SimSheet>(2, PlainSheet(100)));
  Rk5_StopScan(ctx_);
  ScanRun before = Run(ScanParam(4, 1, 100, 100, 0, 1));
  EXPECT_EQ(before.results, std::vector<int32_t>{1});
  EXPECT_EQ(CommandCount("SF"), 0);
  Rk5_ClearScanParam(ctx_);
  ScanRun after = Run(ScanParam(4, 1, 100, 100, 0, 1));
  EXPECT_EQ(after.pages.size(), 2u);
}

// A fed sheet whose image cannot grow to the sheet's length (here the file
// behind it may not grow past a file-size limit) cannot be kept: the engine
// reports the failure, names the sheet as lost, hands out the pages before
// it and ends the run failed. Its data is still read to its end, so that a
// scanner feeding on its own is stopped at a sheet's edge: a sheet that it
// had taken in by then is handed out or named as ejected unread, so every
// sheet that left the feeder is accounted for.
TEST_F(ScanEngineTest, ASheetWhoseImageCannotGrowIsNamedAsLost) {
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    window_.Clear();
    std::vector<SimSheet> sheets;
    for (double length : {100.0, 100.0, 200.0, 100.0, 100.0}) sheets.push_back(PlainSheet(length));
    LoadFeeder(sheets);
    RK5_SCAN_PARAM param = ScanParam(4, 1, 100, 100, 0, mode);
    param.bAutoSize = 1;
    // The page images start 147.7 mm long (725088 bytes at 100 dpi); the
    // next step, 204.7 mm, would take 1005888.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit limited = old;
    limited.rlim_cur = 900 * 1024;
    auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    ScanRun run = Run(param);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(run.results.back(), 1);
    EXPECT_EQ(window_.Errors(), std::vector<int32_t>{QDIM_STS_FILE_TOO_LARGE});
    std::vector<int32_t> failed, lost, ejected;
    Rk5_GetRunFailures(ctx_, &failed, &lost, &ejected);
    EXPECT_TRUE(failed.empty());
    EXPECT_EQ(lost, std::vector<int32_t>{3});
    const uint32_t fed = SheetsFed();
    EXPECT_EQ(fed, run.pages.size() + lost.size() + ejected.size());
    if (mode == 0) EXPECT_EQ(run.pages.size(), 2u);
    EXPECT_LT(fed, 5u);  // no further sheet is fed
  }
}

// With page join a sheet whose processing fails before the join still goes
// out as its front; its back, which that page does not hold, is named lost.
TEST_F(ScanEngineTest, FailedJoinHandsOutTheFrontAndNamesTheBackLost) {
  auto front = PatternImage(394, 394, 1, 100, 1), back = PatternImage(394, 394, 1, 100, 2);
  Sim([&](SimScanner& s) {
    for (int i = 0; i < 4; ++i) s.AddSheet(ImageSheet(front, back));
  });
  RK5_SCAN_PARAM param = ScanParam(4, 1, 100, 100, 1);
  param.bPageJoin = 1;
  FailingProcessing::On(3);
  ScanRun run = Run(param);
  FailingProcessing::Off();
  ASSERT_EQ(run.pages.size(), 3u);
  EXPECT_EQ(run.results.back(), 1);
  EXPECT_EQ(run.pages[2].width, 1248);  // the front alone, as read
  EXPECT_GT(run.pages[1].width, 2 * 394);  // the joined pages before it
  std::vector<int32_t> failed, lost;
  Rk5_GetRunFailures(ctx_, &failed, &lost);
  EXPECT_EQ(failed, std::vector<int32_t>{3});
  EXPECT_EQ(lost, std::vector<int32_t>{3});
}
