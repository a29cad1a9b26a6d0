// Each sheet the scanner fed is in a file of the run's folder from the
// moment it is read, before its processing: a program that ends there (a
// library that calls exit, as the Latin engine's OpenMP runtime does when
// an allocation fails) leaves it for the next start to name. A run that
// ends as it should leaves no sheet file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "app/app_utils.h"
#include "app/run_folder.h"
#include "job/tests/job_fixture.h"
#include "platform/files.h"

namespace {

// The processing of the second sheet: notes whether its file is in the
// run's folder; ends the program there when asked.
std::atomic<int> g_sheetFileSeen{-1};
std::atomic<bool> g_endProgram{false};

int32_t SecondSheetProcessing(Rk5PageHost* host, RK5_IMAGE_GROUP* group) {
  if (group->imageCounter == 2) {
    g_sheetFileSeen = platform::FileExists(CurrentRunFolder() + "sheet0002-1.bmp") ? 1 : 0;
    if (g_endProgram) std::exit(1);
  }
  return ExecImageGroup(host, group);
}

class SheetFilesTest : public JobRunTest {
 protected:
  int RunThreeSheets() {
    for (int i = 0; i < 3; ++i) Feed("a.png");
    CLaunchJobInfo* job = jobs_->GetJob(0);
    job->FileFormat = FILE_FORMAT_JPEG;
    job->PrefixType = 1;
    job->AceFoldarPath = Path("docs");
    profiles_->GetCurrentInfo(0)->TransferMode = 1;
    Rk5_SetGroupProcessing(&SecondSheetProcessing);
    const int result = RunJob(0);
    Rk5_SetGroupProcessing(nullptr);
    return result;
  }
};

TEST_F(SheetFilesTest, ASheetIsInTheRunsFolderBeforeItsProcessingAndGoesOnceSaved) {
  if (!RenderSheet("a.png", "a sheet")) GTEST_SKIP() << "no ImageMagick to print sheets";
  g_sheetFileSeen = -1;
  EXPECT_EQ(RunThreeSheets(), LAUNCH_RETURN_OK);
  EXPECT_EQ(g_sheetFileSeen.load(), 1);
  EXPECT_EQ(FilesIn(Path("docs")).size(), 3u);
  EXPECT_TRUE(WorkFiles().empty());
}

// The program ends (exit(1) from a library) while the second sheet waits
// for its processing: the sheet is in the run's folder as a bitmap of the
// page as read, with the first sheet's page, and the next start keeps the
// folder and names it.
TEST_F(SheetFilesTest, ASheetFedWhenALibraryEndsTheProgramIsNamedByTheNextStart) {
  if (!RenderSheet("a.png", "a sheet")) GTEST_SKIP() << "no ImageMagick to print sheets";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The ended program's runs go to this test's state folder.
  if (!std::getenv("RK5_SHEET_TEST_STATE")) setenv("RK5_SHEET_TEST_STATE", Path("state").c_str(), 1);
  const std::string state = std::getenv("RK5_SHEET_TEST_STATE");
  EXPECT_EXIT(
      {
        setenv("XDG_STATE_HOME", state.c_str(), 1);
        g_endProgram = true;
        RunThreeSheets();
      },
      [](int) { return true; }, "");  // however it ends: what counts is what it leaves
  unsetenv("RK5_SHEET_TEST_STATE");
  const std::vector<std::string> kept = RescueDeadRuns();
  ASSERT_EQ(kept.size(), 1u);
  const std::string sheet = kept[0] + "sheet0002-1.bmp";
  std::string bytes;
  ASSERT_TRUE(platform::ReadWholeFile(sheet, &bytes)) << sheet;
  ASSERT_GT(bytes.size(), 54u);
  EXPECT_EQ(bytes.compare(0, 2, "BM"), 0);
  // The first sheet, as read or as its page (the job may be writing it).
  EXPECT_TRUE(platform::FileExists(kept[0] + "sheet0001-1.bmp") || platform::FileExists(kept[0] + "temp0.jpg"))
      << ::testing::PrintToString(FilesIn(kept[0]));
  PageOutputHost host;
  ReportDeadRuns(kept, host);
  ASSERT_FALSE(messages_.texts.empty());
  EXPECT_NE(messages_.texts.back().find(kept[0]), std::string::npos) << messages_.texts.back();
}

}  // namespace
