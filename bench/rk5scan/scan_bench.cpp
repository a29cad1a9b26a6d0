// Pages per minute of the scan engine: 50 A4 colour sheets at 300 dpi fed
// by the simulated scanner of this process (not throttled), read in batch
// feeding as the scan job reads them, with the page processing of a plain
// profile (cut to the paper size) and of one with automatic size, deskew
// and blank-page removal. The simulator's own share (making the raw stream)
// is measured apart, so that the engine's figure can be told from it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>

#include "device/error_log.h"
#include "device/qd_io_settings.h"
#include "device/qd_log.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "scan/rk5_scan_context.h"
#include "scan/sheet_files.h"
#include "sim/sim_device.h"

namespace {

constexpr int kSheets = 50;

class NullWindow : public Rk5MessageTarget {
 public:
  void Post(uint32_t, intptr_t, intptr_t) override {}
  intptr_t Send(uint32_t, intptr_t, intptr_t) override { return 0; }
};

std::shared_ptr<const SimImage> ColourA4() {
  auto image = std::make_shared<SimImage>();
  image->width = 2480, image->height = 3508, image->channels = 3, image->dpi = 300;
  image->pixels.resize(size_t(image->width) * image->height * 3);
  for (int y = 0; y < image->height; ++y)
    for (int x = 0; x < image->width; ++x)
      for (int c = 0; c < 3; ++c)
        image->pixels[(size_t(y) * image->width + x) * 3 + c] = static_cast<uint8_t>((x * 3 + y * 5 + c * 80) & 0xFF);
  return image;
}

// The paper analysis switches on (argument 1) or off.
RK5_SCAN_PARAM ColourParam(bool analysis) {
  RK5_SCAN_PARAM p{};
  p.dPaperWidth = 210, p.dPaperHeight = 297;
  p.dFrontEx = 210, p.dFrontEy = 297;
  p.nColorMode = 2, p.nBitCount = 24;
  p.nResolution = 1, p.fResolution = 300;
  p.nTransferMode = 1;
  p.dGammaRed = p.dGammaGreen = p.dGammaBlue = 1.0;
  if (analysis) {
    p.bAutoSize = p.bSlantAdjust = 1;
    p.bBlankSkip = 1, p.nBlankSkipValue = 1;
  }
  return p;
}

// A private runtime folder for the device's lock files, as the program has.
std::string PrivateRuntimeFolder() {
  static std::string dir = [] {
    std::string d = platform::CreateUniqueFolder(platform::GetPrivateTempFolder(), "rk5bench");
    setenv("XDG_RUNTIME_DIR", d.c_str(), 1);
    QdLog_SetModule(ErrorLog_ModuleForPath(platform::JoinPath(d, "rk5bench")));
    return d;
  }();
  return dir;
}

// The simulated scanner of this process and a context that has it open.
struct OpenScanner {
  std::string path;
  std::shared_ptr<SimDevice> sim;
  RK5_SCAN_CONTEXT* ctx = nullptr;
  NullWindow window;
  bool open = false;
  OpenScanner() {
    PrivateRuntimeFolder();
    QdCommIo_SetSettings(QdIoSettings{});
    sim = SimAttachDevice(5, "bench", &path);
    Rk5_CreateScanContext(&ctx, nullptr);
    ctx->progressWindow = &window;
    ctx->errorWindow = &window;
    open = Rk5_OpenScanner(ctx) == 1;
  }
  ~OpenScanner() {
    Rk5_DestroyScanContext(ctx);
    QdIo_DetachVirtualDevice(path);
  }
};

// One run over the sheets in the feeder, as the scan job runs it; the
// pages handed out.
// Puts `count` sheets of `image` (front only) into the feeder.
void FeedSheets(SimScanner& s, const std::shared_ptr<const SimImage>& image, int count) {
  for (int i = 0; i < count; ++i) {
    SimSheet sheet;
    sheet.front = image;
    s.AddSheet(sheet);
  }
}

int RunOnce(RK5_SCAN_CONTEXT* ctx, RK5_SCAN_PARAM param) {
  QD_IM_IMAGE* images[RK5_PAGE_SLOTS] = {};
  QD_IM_IMAGE* work = nullptr;
  Rk5_InitImageMem(ctx, &param, images, &work);
  int32_t request = 0, slot = -1, endFlag = 0, pending = 0, pages = 0;
  for (;;) {
    ++request;
    const int32_t r = Rk5_GoScan(&param, ctx, images, &slot, work, &request, &endFlag, &pending);
    if (r == 1 || r == 2) break;
    if (r == 0) {
      ++pages;
      --pending;
      Rk5_ReleasePageSlot(&param, ctx, slot);
    }
    if (endFlag == 1 && pending <= 0) break;
  }
  Rk5_WaitScanIdle(ctx);
  Rk5_DropSheetFiles(ctx);
  Rk5_FreeImageMem(&param, images, &work);
  Rk5_EndScan(ctx);
  return pages;
}

void BM_ScanEngineColourA4At300Dpi(benchmark::State& state) {
  OpenScanner scanner;
  auto& sim = scanner.sim;
  RK5_SCAN_CONTEXT* ctx = scanner.ctx;
  if (!scanner.open) {
    state.SkipWithError("the simulated scanner did not open");
    return;
  }
  auto image = ColourA4();
  double seconds = 0;
  int pagesTotal = 0;
  for (auto _ : state) {
    sim->WithScanner([&](SimScanner& s) { FeedSheets(s, image, kSheets); });
    RK5_SCAN_PARAM param = ColourParam(state.range(0) == 1);
    const auto start = std::chrono::steady_clock::now();
    const int pages = RunOnce(ctx, param);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    pagesTotal += pages;
    if (pages != kSheets) state.SkipWithError("pages went missing");
  }
  state.counters["pages"] = pagesTotal / static_cast<double>(state.iterations());
  state.counters["pages_per_minute"] = seconds > 0 ? pagesTotal * 60.0 / seconds : 0;
}
BENCHMARK(BM_ScanEngineColourA4At300Dpi)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();

// What keeping each sheet as read costs the engine: 20 grey A4 sheets at
// 300 dpi (the paper of jobs 0 and 4) read and cut in batch feeding, each
// sheet not written (argument 0, as before), written into a folder below
// TMPDIR (1), or written and synced (2).
void BM_ScanEngineSheetFiles(benchmark::State& state) {
  const std::string folder = platform::CreateUniqueFolder(platform::GetPrivateTempFolder(), "rk5sheets");
  OpenScanner scanner;
  auto& sim = scanner.sim;
  RK5_SCAN_CONTEXT* ctx = scanner.ctx;
  if (!scanner.open) {
    state.SkipWithError("the simulated scanner did not open");
    return;
  }
  auto image = std::make_shared<SimImage>();
  image->width = 2480, image->height = 3508, image->channels = 1, image->dpi = 300;
  image->pixels.assign(size_t(image->width) * image->height, 240);
  for (size_t i = 0; i < image->pixels.size(); i += 97) image->pixels[i] = 20;
  Rk5_KeepSheetsIn(ctx, state.range(0) > 0 ? folder : std::string(), state.range(0) > 1);
  int pagesTotal = 0;
  for (auto _ : state) {
    sim->WithScanner([&](SimScanner& s) { FeedSheets(s, image, 20); });
    RK5_SCAN_PARAM param = ColourParam(false);
    param.nColorMode = 1, param.nBitCount = 8;
    const int pages = RunOnce(ctx, param);
    pagesTotal += pages;
    if (pages != 20) state.SkipWithError("pages went missing");
  }
  state.counters["pages"] = pagesTotal / static_cast<double>(state.iterations());
  platform::DeleteTree(folder);
}
BENCHMARK(BM_ScanEngineSheetFiles)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

// The sheet file alone: one grey A4 sheet as the engine holds it at 300
// dpi (the scanner's whole width, 16 MB), written (argument 0) or written
// and synced (1).
void BM_SheetFileWrite(benchmark::State& state) {
  PrivateRuntimeFolder();
  const std::string folder = platform::CreateUniqueFolder(platform::GetPrivateTempFolder(), "rk5sheet");
  RK5_SCAN_CONTEXT* ctx = nullptr;
  Rk5_CreateScanContext(&ctx, nullptr);
  QD_IM_IMAGE* image = QdIm_NewImage();
  if (!image || QdIm_AllocImageFM(image, 3744, 4181, 8, 300, 300, 0) != 0) {
    state.SkipWithError("no image");
    return;
  }
  Rk5_KeepSheetsIn(ctx, folder, state.range(0) == 1);
  for (auto _ : state) {
    if (Rk5_WriteSheetFile(ctx, 1, 1, image) != 0) state.SkipWithError("not written");
    state.PauseTiming();
    Rk5_DropSheetFiles(ctx);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * int64_t(QdIm_RowBytes(3744, 8)) * 4181);
  QdIm_DeleteImage(image);
  Rk5_DestroyScanContext(ctx);
  platform::DeleteTree(folder);
}
BENCHMARK(BM_SheetFileWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

// The simulator alone: the raw streams of the same 50 sheets.
void BM_SimulatorStreamColourA4At300Dpi(benchmark::State& state) {
  auto image = ColourA4();
  size_t bytes = 0;
  for (auto _ : state) {
    SimScanner s;
    for (const char* cmd : {"BRw,1", "SCw,1", "LCw,0,0", "REw,1,1"}) s.OnHostFrame(cmd);
    FeedSheets(s, image, kSheets);
    s.OnHostFrame("SF");
    std::string frame;
    while (s.NextStreamFrame(&frame)) bytes += frame.size();
  }
  state.counters["sheets_per_minute"] =
      benchmark::Counter(kSheets * 60.0 * state.iterations(), benchmark::Counter::kIsRate);
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_SimulatorStreamColourA4At300Dpi)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
