// The job table, the status codes of the interface and the job's settings.
#include <sys/stat.h>

#include "conv_ctrl.h"
#include "driver_fixture.h"
#include "job_table.h"

namespace {

using JobTableTest = DriverTest;

// Needs an empty job table at the start, since the handles must come out as 0 to 63 in order. The
// 65th start fails, and after job 17 ends its number is the only free one, so the next start has
// to return 17.
TEST_F(JobTableTest, SixtyFifthJobIsRefusedAndAFreedNumberIsReused) {
  std::vector<int> handles;
  for (int i = 0; i < 64; ++i) {
    handles.push_back(StartText("out" + std::to_string(i) + ".txt"));
    EXPECT_EQ(handles.back(), i);
  }
  // Preset to a value no call returns, so that the -1 below proves a refused start writes the
  // handle.
  int handle = 99;
  EXPECT_EQ(TYRInitConvert(&handle, Path16("extra.txt").c_str(), ZQCNV_FORMAT_TEXT, nullptr), ZQCNV_ERR_NO_SLOT);
  EXPECT_EQ(handle, -1);

  EXPECT_EQ(TYRTerminateConvert(17, nullptr), 0);
  EXPECT_EQ(TYRInitConvert(&handle, Path16("extra.txt").c_str(), ZQCNV_FORMAT_TEXT, nullptr), 0);
  EXPECT_EQ(handle, 17);
  handles[17] = handle;
  for (int h : handles) EXPECT_EQ(TYRTerminateConvert(h, nullptr), 0);
}

// Every row breaks one argument and keeps the others good, so each code can be traced to its
// cause. Handles run from 0 to 63, which makes 64 and -1 the nearest values outside.
TEST_F(JobTableTest, HandlesEnginesImagesAndFormatsOutOfRangeGiveTheirCodes) {
  const int handle = StartText();
  BITMAPINFOHEADER page = Page();
  BITMAPINFOHEADER deep = Page(640, 480, 48);
  struct Case {
    const char* what;
    int handle;
    void* engine;
    const BITMAPINFOHEADER* image;
    int expected;
  } cases[] = {
      {"handle 64", 64, engine_.Handle(), &page, ZQCNV_ERR_NOT_OPEN},
      {"handle -1", -1, engine_.Handle(), &page, ZQCNV_ERR_NOT_OPEN},
      {"null engine", handle, nullptr, &page, ZQCNV_ERR_ENGINE},
      {"48-bit image", handle, engine_.Handle(), &deep, ZQCNV_ERR_DEPTH},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TYRExecConvert(c.handle, c.engine, c.image, nullptr, 0), c.expected) << c.what;
    EXPECT_EQ(zqcnv::ThreadEngine(), nullptr) << c.what;  // the page values end with the call
  }
  EXPECT_EQ(TYRSetPDFQuality(64, 50), ZQCNV_ERR_NOT_OPEN);
  EXPECT_EQ(TYRSetCellMerge(-1, true), ZQCNV_ERR_NOT_OPEN);
  // 40 lies inside the table but has no job. The null settings would be accepted for an open job,
  // so the handle must be checked first.
  EXPECT_EQ(TYRSetConvInfo(40, nullptr), ZQCNV_ERR_NOT_OPEN);

  // The failed pages left the job usable.
  EXPECT_EQ(TYRExecConvert(handle, engine_.Handle(), &page, nullptr, 0), 0);
  EXPECT_EQ(TYRTerminateConvert(handle, nullptr), 0);
  EXPECT_EQ(TYRTerminateConvert(handle, nullptr), 0);  // a second finish does nothing
  // Four failed calls and one good one leave a single page line: a page refused for its arguments
  // writes nothing.
  EXPECT_EQ(Lines("out.txt", "#page").size(), 1u);

  for (int format : {13, -1, 1, 33}) {
    int h = 5;
    EXPECT_EQ(TYRInitConvert(&h, Path16().c_str(), format, nullptr), ZQCNV_ERR_FORMAT_OR_LIBRARY) << format;
    EXPECT_EQ(h, -1);
  }
  // The class interface reports the same code by an exception, so returning normally is the
  // failure here.
  try {
    TYR::ConvertInit(Path16().c_str(), 13, nullptr);
    ADD_FAILURE() << "format 13 started";
  } catch (const TYRCnvException& e) {
    EXPECT_EQ(e.No(), ZQCNV_ERR_FORMAT_OR_LIBRARY);
    EXPECT_EQ(std::u16string(e.ToString()), u"コンバートエラー");
    EXPECT_EQ(e.GetLevel(), 1);
  }
}

// Formats 9, 10 and 11 refuse a space, a tab and the byte 0x80, while an empty password and
// "~!Az09" pass. Formats 25, 0 and 12 take the same kinds of characters without this check.
TEST_F(JobTableTest, PasswordsAreCheckedForThePdfFormatsOnly) {
  struct Case {
    int format;
    const char* password;
    bool refused;
  } cases[] = {
      {10, "a b", true},   {9, "pass\x80", true}, {11, "tab\t", true}, {10, "~!Az09", false},
      {10, "", false},     {25, "a b", false},    {0, "a b", false},  {12, "\x01", false},
  };
  for (const Case& c : cases) {
    int handle = 7;
    const int r = TYRInitConvert(&handle, Path16().c_str(), c.format, c.password);
    if (c.refused) {
      EXPECT_EQ(r, ZQCNV_ERR_PASSWORD) << c.format << " " << c.password;
      EXPECT_EQ(handle, -1);
    } else {
      // Only the password code is ruled out, because a start may still fail for another reason; a
      // job is therefore finished below only if one was started.
      EXPECT_NE(r, ZQCNV_ERR_PASSWORD) << c.format << " " << c.password;
    }
    if (r == 0) TYRTerminateConvert(handle, nullptr);
  }
  // The CS form refuses a password the code page cannot carry.
  int handle = 7;
  // The text format does not check password characters, so this refusal comes from the conversion
  // of é to the code page, before any format rule.
  EXPECT_EQ(TYRInitConvertCS(&handle, Path16().c_str(), ZQCNV_FORMAT_TEXT, u"caf\u00e9"), ZQCNV_ERR_PASSWORD);
  EXPECT_EQ(handle, -1);
  EXPECT_EQ(TYRInitConvertCS(&handle, Path16().c_str(), ZQCNV_FORMAT_TEXT, nullptr), 0);
  EXPECT_EQ(TYRTerminateConvertCS(handle, nullptr), 0);
}

TEST_F(JobTableTest, QualityIsClampedAndSettingsAreKept) {
  const int handle = StartText();
  zqcnv::CConvCtrl* job = zqcnv::FindJob(handle);
  ASSERT_NE(job, nullptr);
  EXPECT_EQ(job->jpegQuality, 75);
  // Values are clamped to 0 to 100: -5 is stored as 0 and 250 as 100, while 0 and 60 stay as
  // given. The call returns 0 even when it clamps.
  for (auto [given, stored] : {std::pair{-5, 0}, {250, 100}, {0, 0}, {60, 60}}) {
    EXPECT_EQ(TYRSetPDFQualityCS(handle, given), 0);
    EXPECT_EQ(job->jpegQuality, stored) << given;
  }
  EXPECT_EQ(job->cellMerge, 1);
  EXPECT_EQ(TYRSetCellMerge(handle, false), 0);
  EXPECT_EQ(job->cellMerge, 0);

  _TYRCONVINF info{};
  info.option1 = 5;
  info.option2 = 2;
  // Seven values, 10 to 16, are handed over; the job's eighth entry must stay 0.
  for (int i = 0; i < 7; ++i) info.charSettings[i] = int16_t(i + 10);
  EXPECT_EQ(TYRSetConvInfo(handle, &info), 0);
  EXPECT_EQ(job->convInf.option1, 5u);
  EXPECT_EQ(job->convInf.option2, 2u);
  EXPECT_EQ(job->charSettings[0], 10);
  EXPECT_EQ(job->charSettings[6], 16);
  EXPECT_EQ(job->charSettings[7], 0);
  EXPECT_EQ(TYRSetConvInfo(handle, nullptr), 0);  // null changes nothing
  EXPECT_EQ(job->charSettings[6], 16);
  EXPECT_EQ(TYRTerminateConvert(handle, nullptr), 0);
}

TEST_F(JobTableTest, TheThousandthPageIsRefused) {
  const int handle = StartText();
  BITMAPINFOHEADER page = Page(100, 50);
  // The last argument runs from 0 to 998, giving 999 accepted pages. ASSERT stops at the first
  // failure instead of repeating it for the rest of the loop.
  for (int i = 0; i < 999; ++i) ASSERT_EQ(TYRExecConvert(handle, engine_.Handle(), &page, nullptr, i), 0) << i;
  EXPECT_EQ(TYRExecConvert(handle, engine_.Handle(), &page, nullptr, 999), ZQCNV_ERR_PAGE_LIMIT);
  EXPECT_EQ(TYRTerminateConvert(handle, nullptr), 0);  // the refused page was reported and is missing
  EXPECT_EQ(Lines("out.txt", "#page").size(), 999u);
  engine_.ExpectBalanced();
}

TEST_F(JobTableTest, JobsGetPrivateWorkFoldersByHandle) {
  const int first = StartText("a.txt");
  const int second = StartText("b.txt");
  const std::filesystem::path a = zqcnv::FindJob(first)->GetWorkFolder();
  const std::filesystem::path b = zqcnv::FindJob(second)->GetWorkFolder();
  // The folder name is the handle in four digits, so this too relies on the two jobs getting slots
  // 0 and 1.
  EXPECT_EQ(a.filename(), "0000");
  EXPECT_EQ(b.filename(), "0001");
  EXPECT_EQ(a.parent_path(), b.parent_path());
  EXPECT_EQ(a.parent_path().parent_path(), std::filesystem::path(platform::GetPrivateTempFolder()));
  struct stat st {};
  ASSERT_EQ(stat(a.parent_path().c_str(), &st), 0);
  // st_mode also holds the file type; the mask leaves the permission bits, which must admit the
  // owner alone, for the shared root as well as the job's folder.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(stat(a.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(TYRTerminateConvert(first, nullptr), 0);
  EXPECT_EQ(TYRTerminateConvert(second, nullptr), 0);
}

// A resident program outlives its temporary files: once a cleaner has
// removed the work root, the next job gets a new one instead of failing
// every page for the rest of the process.
TEST_F(JobTableTest, AWorkRootRemovedByACleanerIsMadeAgain) {
  const int first = StartText("a.txt");
  // Read before the job ends, while its handle still finds it.
  const std::filesystem::path root = zqcnv::FindJob(first)->GetWorkFolder().parent_path();
  EXPECT_EQ(TYRTerminateConvert(first, nullptr), 0);
  std::filesystem::remove_all(root);
  const int second = StartText("b.txt");
  const std::filesystem::path folder = zqcnv::FindJob(second)->GetWorkFolder();
  EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder;
  // The new root gets another name; the old path is not created again.
  EXPECT_NE(folder.parent_path(), root);
  EXPECT_EQ(TYRTerminateConvert(second, nullptr), 0);
}

// Works on a job object directly, without a slot or an output file.
TEST(ConvCtrlTest, PropertiesNameTheApplicationByFormat) {
  zqcnv::CConvCtrl job;
  _TYRPROPINFO props{};
  std::u16string title = u"見積書";
  // The copy writes no terminator; the zeroed structure supplies it.
  std::copy(title.begin(), title.end(), props.title);
  std::u16string author = u"Tanaka";
  std::copy(author.begin(), author.end(), props.author);

  zqcnv::PropertyStrings none;
  job.format = 10;
  job.MakePropertyInfo(&none);  // no properties given: all empty
  // Format 10 does have an application name, as the loop below shows, so the empty string comes
  // from the missing properties.
  EXPECT_EQ(none.application, "");

  job.SetPropInfo(&props);
  for (auto [format, application] : {std::pair{10, "ZqPDF"}, {25, ""}, {28, "ZqOOXMLEXCEL"}, {27, "ZqOOXMLWord"},
                                     {31, "ZqOOXMLPowerPoint"}, {32, "ZqXPS"}, {0, ""}}) {
    // Fresh for each format, so an empty application name cannot hide behind one left from the
    // round before.
    zqcnv::PropertyStrings p;
    job.format = format;
    job.MakePropertyInfo(&p);
    EXPECT_EQ(p.application, application) << format;
    // The title is held in code page 932 and is converted back for the comparison; the ASCII
    // author has the same bytes in both encodings.
    EXPECT_EQ(platform::Cp932ToUtf8(p.title), "見積書");
    EXPECT_EQ(p.author, "Tanaka");
    EXPECT_EQ(p.lastModifiedBy, "Tanaka");
    EXPECT_EQ(p.subject, "");
  }
}

}  // namespace

namespace {

// Without a usable temporary folder no work folder can be made: the start
// fails with 0x40000000 and frees its slot. Run in a fresh process, since
// the work root is made once per process.
TEST(WorkFolderDeathTest, AnUnusableTemporaryFolderFailsTheStart) {
  // This style starts the test program anew for the child instead of only forking, so no work root
  // is inherited from earlier tests.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Failed expectations in the child would not reach the parent, so all checks are folded into the
  // exit code. TakeSlot runs after both failed starts and returns 0 only if neither kept its slot.
  EXPECT_EXIT(
      {
        setenv("TMPDIR", "/proc/nonexistent", 1);
        int handle = 5;
        const int r = TYRInitConvert(&handle, u"/proc/nonexistent/out.txt", ZQCNV_FORMAT_TEXT, nullptr);
        std::string message;
        try {
          TYR::ConvertInit(u"/proc/nonexistent/out.txt", ZQCNV_FORMAT_TEXT, nullptr);
        } catch (const TYRCnvException& e) {
          message = platform::Utf16ToUtf8(e.ToString());
        }
        const bool ok = r == ZQCNV_ERR_TEMP_FOLDER && handle == -1 && zqcnv::TakeSlot() == 0 &&
                        message == "TEMPフォルダパスの取得に失敗しました。";
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
