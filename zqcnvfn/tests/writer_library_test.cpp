// The outside text and CSV writers: loaded by absolute path from the
// driver's own folder only, bound by their three entries, and called with
// the job's handle.
#include <unistd.h>

#include "conv_ctrl.h"
#include "driver_fixture.h"
#include "job_table.h"

namespace {

using WriterLibraryTest = DriverTest;

// Two text jobs are open at once and must stay apart, each with its own output and its own variant
// in the writer's #init line.
TEST_F(WriterLibraryTest, TextJobsCallTheWriterWithTheirVariant) {
  const int plain = StartText("plain.txt", ZQCNV_FORMAT_TEXT);
  const int variant = StartText("variant.txt", ZQCNV_FORMAT_TEXT_VARIANT);
  BITMAPINFOHEADER page = Page();
  // Only the variant job gets a page, so a page sent to the wrong job would show as an extra line
  // in plain.txt.
  EXPECT_EQ(TYRExecConvert(variant, engine_.Handle(), &page, nullptr, 0), 0);
  EXPECT_EQ(TYRTerminateConvert(plain, nullptr), 0);
  EXPECT_EQ(TYRTerminateConvert(variant, nullptr), 0);
  EXPECT_EQ(Lines("plain.txt"), (std::vector<std::string>{"#init 0 0", "#end"}));
  EXPECT_EQ(Lines("variant.txt", "#init"), std::vector<std::string>{"#init 1 1"});
  EXPECT_EQ(Lines("variant.txt", "#page").size(), 1u);
}

// The current folder is the test's own only while the job starts. It is changed back before the
// job ends, so a name still relative by then would lead to another folder.
TEST_F(WriterLibraryTest, RelativeOutputPathsReachTheWriterInFull) {
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(folder_);
  int handle = -1;
  EXPECT_EQ(TYRInitConvert(&handle, u"relative.txt", ZQCNV_FORMAT_TEXT, nullptr), 0);
  std::filesystem::current_path(before);
  EXPECT_EQ(TYRTerminateConvert(handle, nullptr), 0);
  EXPECT_EQ(Lines("relative.txt").back(), "#end");
}

TEST_F(WriterLibraryTest, MissingLibrariesAndEntriesGiveTheirCodes) {
  // Starting from 3 shows that the failed start itself sets the handle to -1.
  int handle = 3;
  // The CSV stand-in has no finish entry: the start fails and unloads it.
  EXPECT_EQ(TYRInitConvert(&handle, Path16("out.csv").c_str(), ZQCNV_FORMAT_CSV, nullptr), ZQCNV_ERR_ENTRY);
  EXPECT_EQ(handle, -1);

  // With neither library present, text and CSV give the same code, which differs from the one for
  // a library that loads but lacks an entry.
  zqcnv::SetWriterNames({"libzqtxt_absent.so", "libzqcsv_absent.so"});
  EXPECT_EQ(TYRInitConvert(&handle, Path16().c_str(), ZQCNV_FORMAT_TEXT, nullptr), ZQCNV_ERR_FORMAT_OR_LIBRARY);
  EXPECT_EQ(TYRInitConvert(&handle, Path16().c_str(), ZQCNV_FORMAT_CSV, nullptr), ZQCNV_ERR_FORMAT_OR_LIBRARY);
  EXPECT_EQ(handle, -1);
  // A job whose writer never loaded has no bound entries.
  zqcnv::CConvCtrl job;
  EXPECT_EQ(job.ExecTextConvert(nullptr), ZQCNV_ERR_ENTRY);
  EXPECT_EQ(job.TermCsvConvert(), ZQCNV_ERR_ENTRY);
}

TEST_F(WriterLibraryTest, AWriterInTheCurrentFolderIsNotLoaded) {
  // A writer present only in the current folder.
  const std::filesystem::path fixture = zqcnv::GetModuleFolder() / "libzqtxt_fixture.so";
  // Without this check a missing fixture would surface as an exception from the copy below.
  ASSERT_TRUE(std::filesystem::exists(fixture));
  std::filesystem::copy_file(fixture, folder_ / "libzqtxt_here.so");
  // The text writer is named without a folder, so a search that included the current folder would
  // find the copy and the start would succeed.
  zqcnv::SetWriterNames({"libzqtxt_here.so", "libzqcsv.so"});
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(folder_);
  int handle = 3;
  const int result = TYRInitConvert(&handle, Path16().c_str(), ZQCNV_FORMAT_TEXT, nullptr);
  // The folder is put back before the results are checked, as it belongs to the whole process and
  // later tests would inherit it.
  std::filesystem::current_path(before);
  EXPECT_EQ(result, ZQCNV_ERR_FORMAT_OR_LIBRARY);
  EXPECT_EQ(handle, -1);
}

// A second start on the running job is refused with a code of its own, and the job must still end
// normally afterwards.
TEST_F(WriterLibraryTest, AJobLoadsItsWriterOnce) {
  const int handle = StartText();
  zqcnv::CConvCtrl* job = zqcnv::FindJob(handle);
  ASSERT_NE(job, nullptr);
  EXPECT_EQ(job->InitTextConvert(Output().string(), 0), ZQCNV_ERR_ALREADY_LOADED);
  EXPECT_EQ(TYRTerminateConvert(handle, nullptr), 0);
}

}  // namespace

namespace {

TEST_F(WriterLibraryTest, AWriterFailureIsThePagesCodeAndTheJobGoesOn) {
  const int handle = StartText();
  zqcnv::CConvCtrl* job = zqcnv::FindJob(handle);
  BITMAPINFOHEADER page = Page();
  FlatRegions refused;
  refused.Add(7777, 0, 10, 10, 2);
  // The writer refuses this page, and its 777 must come back unchanged from TYRExecConvert, with
  // pagesDone still 0.
  EXPECT_EQ(TYRExecConvert(handle, engine_.Handle(), &page, refused.First(), 0), 777);
  EXPECT_EQ(job->pagesDone, 0);
  // The same page index is sent again, now without regions. It succeeds and is the only page
  // counted and the only #page line in the output.
  EXPECT_EQ(TYRExecConvert(handle, engine_.Handle(), &page, nullptr, 0), 0);
  EXPECT_EQ(job->pagesDone, 1);
  EXPECT_EQ(TYRTerminateConvert(handle, nullptr), 0);
  EXPECT_EQ(Lines("out.txt", "#page").size(), 1u);
}

}  // namespace
