// The time of a 20-sheet job of the scanner utility as the job runner runs
// it on the simulated scanner of this process: job 0 (A4 PDF, one side,
// grey) and job 4 (A4 searchable PDF, read by the engine of the build),
// with their shipped profiles, on printed-looking A4 sheets. Argument 2
// says what becomes of each sheet as it is read: 0 nothing (kept in the
// engine's mapped images alone), 1 written into the run's folder, 2
// written and synced to the disk. The run's folder and the save folder lie
// below TMPDIR (a disk folder gives the synced figure its meaning).
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/launch_app.h"
#include "app/launch_job_manager.h"
#include "app/message_service.h"
#include "app/page_output.h"
#include "device/error_log.h"
#include "device/qd_io_link.h"
#include "device/qd_io_settings.h"
#include "device/qd_log.h"
#include "job/job_runner.h"
#include "ocr/ocr_library.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "scan/rk5_scan_context.h"
#include "settings/paper_size.h"
#include "settings/profile_manager.h"
#include "settings/tests/default_profile_file.h"
#include "sim/sim_device.h"

namespace {

constexpr int kSheets = 20;

class NullWindow : public Rk5MessageTarget {
 public:
  void Post(uint32_t, intptr_t, intptr_t) override {}
  intptr_t Send(uint32_t message, intptr_t, intptr_t l) override {
    if (message == WM_SCAN_QUERY_FLAG && l) *reinterpret_cast<int32_t*>(l) = 1;
    return 0;
  }
};

class SilentMessages : public MessageService {
 public:
  int ShowMessage(int type, void*, const std::string&, const std::string&) override {
    return (type & 0x0F) == MB_OK ? IDOK : IDCANCEL;
  }
  bool AskSavePath(void*, const std::string&, std::string*) override { return false; }
};

// A grey A4 sheet at 300 dpi with rows of word-like blocks.
std::shared_ptr<const SimImage> PrintedA4() {
  auto image = std::make_shared<SimImage>();
  image->width = 2480, image->height = 3508, image->channels = 1, image->dpi = 300;
  image->pixels.assign(size_t(image->width) * image->height, 245);
  for (int line = 0; line < 40; ++line) {
    const int top = 300 + line * 72;
    for (int x = 240; x < 2200; x += 46 + (line * 7 + x) % 23) {
      const int w = 28 + (x * 13 + line) % 14;
      for (int y = top; y < top + 34; ++y)
        for (int i = 0; i < w; ++i) image->pixels[size_t(y) * image->width + x + i] = 30;
    }
  }
  return image;
}

// The user's folders, settings and engine, made once.
struct Workplace {
  std::string dir;
  CLaunchAppApp app;
  std::unique_ptr<CLaunchJobManager> jobs;
  std::unique_ptr<CProfileManager> profiles;
  std::unique_ptr<CPaperSizeManager> papers;
  OcrLibrary engine;
  std::string missing;
  SilentMessages messages;

  Workplace() {
    dir = platform::CreateUniqueFolder(platform::GetPrivateTempFolder(), "rk5jobbench");
    for (const char* sub : {"config", "docs", "state", "run"}) mkdir(platform::JoinPath(dir, sub).c_str(), 0700);
    setenv("XDG_CONFIG_HOME", platform::JoinPath(dir, "config").c_str(), 1);
    setenv("XDG_STATE_HOME", platform::JoinPath(dir, "state").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", platform::JoinPath(dir, "run").c_str(), 1);
    QdLog_SetModule(ErrorLog_ModuleForPath(platform::JoinPath(dir, "rk5bench")));
    SetMessageService(&messages);
    app.ProfileName = platform::JoinPath(dir, "config/Rk5Assistant.ini");
    jobs = std::make_unique<CLaunchJobManager>(app.ProfileName);
    jobs->Load();
    const std::string profileFile = platform::JoinPath(dir, "config/Rk5AssistantProfile.ini");
    WriteDefaultProfileFile(profileFile);
    profiles = std::make_unique<CProfileManager>(profileFile);
    profiles->Load();
    papers = std::make_unique<CPaperSizeManager>(profileFile);
    papers->Load();
    engine = LoadOcrLibrary(platform::JoinPath(platform::GetProgramFolder(), "../lib"), &missing);
    if (missing.empty()) SetOcrLibrary(&engine);
  }
};

Workplace& Place() {
  static Workplace place;
  return place;
}

void BM_TwentySheetJob(benchmark::State& state) {
  Workplace& place = Place();
  if (!place.missing.empty()) {
    state.SkipWithError(("no engine: " + place.missing).c_str());
    return;
  }
  const int slot = static_cast<int>(state.range(0));
  const int sheets = static_cast<int>(state.range(1));
  QdCommIo_SetSettings(QdIoSettings{});
  std::string path;
  auto sim = SimAttachDevice(5, "bench", &path);
  RK5_SCAN_CONTEXT* ctx = nullptr;
  Rk5_CreateScanContext(&ctx, nullptr);
  NullWindow window;
  PageOutputHost host;
  host.Jobs = place.jobs.get();
  host.Profiles = place.profiles.get();
  CLaunchJobInfo* job = place.jobs->GetJob(slot);
  job->StartUp = 0;
  job->AceFoldarPath = platform::JoinPath(place.dir, "docs");
  job->OpenSaveFolder = 0;
  place.profiles->GetCurrentInfo(slot)->ResultDisp = 0;
  auto image = PrintedA4();
  int failed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    platform::DeleteTree(job->AceFoldarPath);
    mkdir(job->AceFoldarPath.c_str(), 0700);
    sim->WithScanner([&](SimScanner& s) {
      for (int i = 0; i < kSheets; ++i) {
        SimSheet sheet;
        sheet.front = image;
        s.AddSheet(sheet);
      }
    });
    ctx->progressWindow = &window;
    ctx->errorWindow = &window;
    state.ResumeTiming();
    CJobRunner runner(ctx, host, place.papers.get(), nullptr);
    runner.KeepSheets(sheets > 0, sheets > 1);
    if (runner.ExecJob_Scan(place.profiles->GetCurrentInfo(slot), slot, job) != LAUNCH_RETURN_OK) ++failed;
  }
  if (failed) state.SkipWithError("a job failed");
  Rk5_DestroyScanContext(ctx);
  QdIo_DetachVirtualDevice(path);
}
BENCHMARK(BM_TwentySheetJob)
    ->ArgsProduct({{0, 4}, {0, 1, 2}})
    ->ArgNames({"job", "sheets"})
    ->Unit(benchmark::kSecond)
    ->Iterations(3)
    ->UseRealTime();

}  // namespace
