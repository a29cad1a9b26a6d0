// The end of a scan run (from the saving of its files on: the files'
// names and numbers, the moves into the save folder, the run's folder, the
// messages, the consumables counters) while each allocation of the job's
// thread fails in turn, for a PDF and a numbered JPEG job: the run never
// lets an exception out, no page is lost (each is in the save folder or
// in a kept folder that the run names), and a run whose files all reached
// the save folder never reports a failed save. Each failed allocation costs
// a run of its own: CI fails every 10th one (a different tenth for each
// format); every one fails in turn by hand (about 20 minutes under the
// sanitizers), with the environment of tools/test.sh:
//   TYR_MEMORY_SWEEP=full build/asan/bin/rk5job_memory_tests
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "FailingAllocators.h"
#include "app/app_utils.h"
#include "job/tests/job_fixture.h"
#include "platform/files.h"
#include "velko/core/MemFaultInjection.h"

namespace {

constexpr const char* kSavingStarts = "ファイル変換中...";

long SweepStep() {
  const char* mode = std::getenv("TYR_MEMORY_SWEEP");
  return mode != nullptr && std::strcmp(mode, "full") == 0 ? 1 : 10;
}

// A progress window that arms the failure when the run starts saving its
// files (on the job's thread, once its own record is made).
class ArmingWindow : public RecordingWindow {
 public:
  void Post(uint32_t message, intptr_t w, intptr_t l) override {
    RecordingWindow::Post(message, w, l);
    if (failAt > 0 && message == WM_SCAN_SET_ITEM_TEXT && l &&
        std::strcmp(reinterpret_cast<const char*>(l), kSavingStarts) == 0) {
      failing::FailAllocationAt(failAt);
      failAt = 0;
    }
  }
  long failAt = 0;
};

class RunEndMemoryTest : public JobRunTest {
 protected:
  // Runs the job on two sheets with the nth allocation from the start of
  // the saving failing; whether that allocation came before the run ended.
  bool RunFailingAt(long nth, int format) {
    for (const char* folder : {"docs", "state/lumidesk/scans"}) {
      platform::DeleteTree(Path(folder));
      std::filesystem::create_directories(Path(folder));
    }
    messages_.texts.clear();
    for (int i = 0; i < 2; ++i) Feed("a.png");
    CLaunchJobInfo* job = jobs_->GetJob(0);
    job->FileFormat = format;
    job->Extract = 0;
    job->PrefixType = 1;
    job->AceFoldarPath = Path("docs");
    ArmingWindow window;
    window.failAt = nth;
    result_ = RunJob(0, nullptr, &window);
    const bool met = velko::InjectedFailureMet();
    failing::FailAllocationAt(0);
    return met;
  }
  // The pages of the run: in the save folder (a PDF's pages, image files)
  // and kept in the runs' folder.
  int SavedPages(int format) {
    int pages = 0;
    for (const std::string& file : FilesIn(Path("docs"))) {
      if (format != FILE_FORMAT_PDF_MULTI) ++pages;
      else if (Capture("pdfinfo '" + file + "'").find("Pages:           2") != std::string::npos) pages += 2;
    }
    return pages;
  }
  int KeptFiles() {
    int kept = 0;
    for (const std::string& file : FilesIn(Path("state/lumidesk/scans")))
      if (file.find("/kept-") != std::string::npos) ++kept;
    return kept;
  }
  bool Said(const std::string& text) {
    for (const std::string& message : messages_.texts)
      if (message.find(text) != std::string::npos) return true;
    return false;
  }
  int result_ = -1;
};

TEST_F(RunEndMemoryTest, EveryAllocationOfTheRunsEndFailingInTurnLosesNoPageAndFailsNoSavedRun) {
  std::string reason;
  if (!UseBuildEngine(&reason)) GTEST_SKIP() << "the OCR engine cannot serve the PDF output: " << reason;
  if (!RenderSheet("a.png", "a sheet")) GTEST_SKIP() << "no ImageMagick to print sheets";
  if (access("/usr/bin/pdfinfo", X_OK) != 0) GTEST_SKIP() << "no pdfinfo to count the PDF's pages";
  const long step = SweepStep();
  for (const int format : {FILE_FORMAT_PDF_MULTI, FILE_FORMAT_JPEG}) {
    long runs = 0;
    for (long nth = format == FILE_FORMAT_JPEG ? step / 2 + 1 : 1; nth < 20000; nth += step) {
      const bool met = RunFailingAt(nth, format);
      const int saved = SavedPages(format);
      SCOPED_TRACE("format " + std::to_string(format) + ", allocation " + std::to_string(nth));
      if (!met) {
        // Past the run's end: the run as it goes without a failure.
        EXPECT_EQ(result_, LAUNCH_RETURN_OK);
        EXPECT_EQ(saved, 2);
        std::printf("format %d: %ld runs, the run's end made %ld allocations\n", format, runs, nth - 1);
        break;
      }
      ++runs;
      if (saved == 2) {
        EXPECT_NE(result_, LAUNCH_RETURN_NG);
        EXPECT_FALSE(Said("ファイルの保存に失敗しました。"));
      } else {
        // The pages that are not in the save folder are kept and named.
        EXPECT_EQ(result_, LAUNCH_RETURN_NG);
        EXPECT_GE(KeptFiles(), 1);
        if (format == FILE_FORMAT_JPEG) EXPECT_GE(saved + KeptFiles(), 2);
      }
      if (HasFailure()) break;
    }
    EXPECT_GT(runs * step, 100) << "format " << format;
  }
}

}  // namespace
