// Jobs: the slot table, the codes of the page calls, and what a failure
// leaves behind.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

#include "linked_files.h"
#include "pdf_job.h"
#include "platform/file_faults.h"
#include "test_support.h"
#include "work_file_tags.h"

using namespace zqtest;

namespace {

struct PageCase {
  const char* name;
  const char* jpeg;  // file name in the test folder, or null
  int width, height, mode;
  bool regions;
  int expected;
};

}  // namespace

TEST(Jobs, PageCallCodesEndTheJobAndLeaveNothing) {
  TestFolder dir;
  WriteJpeg(dir.File("ok.jpg"), 8, 8, 3);
  WriteJpeg(dir.File("ok.JPEG"), 8, 8, 1);
  WriteJpeg(dir.File("progressive.jpg"), 8, 8, 3, true);
  WriteFile(dir.File("short.jpg"), "\xFF\xD8\xFF\xD9");
  // An APP1 segment of 6000 bytes before the frame header.
  std::string plain = ReadFile(dir.File("ok.jpg"));
  std::string app1 = std::string("\xFF\xE1\x17\x70", 4) + std::string(6000 - 2, 'e');
  WriteFile(dir.File("app1.jpg"), plain.substr(0, 2) + app1 + plain.substr(2));
  WriteFile(dir.File("image.png"), std::string(100, 'x'));
  WriteFile(dir.File("x.jp"), std::string(100, 'x'));
  const PageCase cases[] = {
      {"jpeg", "ok.jpg", 100, 100, 1, true, 0},
      {"capital extension", "ok.JPEG", 100, 100, 1, true, 0},
      {"large APP1 segment", "app1.jpg", 100, 100, 1, true, 0},
      {"no image", nullptr, 100, 100, 1, true, 0},
      {"no regions", "ok.jpg", 100, 100, 1, false, 103},
      {"zero width", "ok.jpg", 0, 100, 1, true, 103},
      {"zero height", "ok.jpg", 100, 0, 1, true, 103},
      {"mode 2", "ok.jpg", 100, 100, 2, true, 103},
      {"png extension", "image.png", 100, 100, 1, true, 103},
      {"two-letter extension", "x.jp", 100, 100, 1, true, 103},
      {"missing jpeg", "missing.jpg", 100, 100, 1, true, 121},
      {"progressive jpeg", "progressive.jpg", 100, 100, 1, true, 124},
      {"short jpeg", "short.jpg", 100, 100, 1, true, 124},
  };
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out = dir.File("out.pdf");
    _APL_REGN region = MakeRegion(APL_KIND_PICTURE, 200);
    ASSERT_EQ(TyrSavePdfInit(5, out.c_str(), 0, nullptr), 0);
    std::string jpeg = c.jpeg ? dir.File(c.jpeg) : std::string();
    int rc = TyrSavePdfFile4(5, nullptr, c.jpeg ? jpeg.c_str() : nullptr, c.regions ? &region : nullptr, 1, c.width,
                             c.height, c.mode, nullptr);
    EXPECT_EQ(rc, c.expected);
    _PROPERTYINFO p = EmptyProperties();
    int term = TyrSavePdfTerminate(5, &p);
    if (c.expected == 0) {
      EXPECT_EQ(term, 0);
      EXPECT_TRUE(QpdfCheck(out));
    } else {
      EXPECT_EQ(term, 1000);  // the failure already ended the job
      EXPECT_FALSE(Exists(out));
    }
    EXPECT_TRUE(dir.TempFiles().empty());
    ::unlink(out.c_str());
  }
  // A three-character path is refused before the file is looked at.
  _APL_REGN region = MakeRegion(APL_KIND_PICTURE, 200);
  ASSERT_EQ(TyrSavePdfInit(5, dir.File("o.pdf").c_str(), 0, nullptr), 0);
  EXPECT_EQ(TyrSavePdfFile4(5, nullptr, "a.j", &region, 1, 10, 10, 1, nullptr), 103);
}

TEST(Jobs, InitArgumentsAndUninitialisedJobs) {
  TestFolder dir;
  std::string out = dir.File("o.pdf");
  _APL_REGN region = MakeRegion(APL_KIND_PICTURE, 200);
  EXPECT_EQ(TyrSavePdfFile4(7, nullptr, nullptr, &region, 1, 10, 10, 0, nullptr), 1000);
  EXPECT_EQ(TyrSavePdfTerminate(7, nullptr), 1000);
  EXPECT_EQ(TyrSavePdfInit(7, nullptr, 0, nullptr), 103);
  EXPECT_EQ(TyrSavePdfInit(7, out.c_str(), 3, nullptr), 103);
  EXPECT_EQ(TyrSavePdfInit(7, out.c_str(), -1, nullptr), 103);
  EXPECT_EQ(TyrSavePdfInit(7, out.c_str(), 0, "../escape"), 103);
  EXPECT_EQ(TyrSavePdfInit(7, out.c_str(), 0, "a/b"), 103);
  EXPECT_EQ(TyrSavePdfInit(64, out.c_str(), 0, nullptr), 103);
  EXPECT_EQ(TyrSavePdfInit(-1, out.c_str(), 0, nullptr), 103);
  // No temporary file can be made: 120, and the slot is empty again.
  std::string blocker = dir.File("blocker");
  WriteFile(blocker, "x");
  setenv("TMPDIR", blocker.c_str(), 1);
  EXPECT_EQ(TyrSavePdfInit(7, out.c_str(), 0, nullptr), 120);
  setenv("TMPDIR", dir.Path().c_str(), 1);
  EXPECT_EQ(TyrSavePdfTerminate(7, nullptr), 1000);
  // The document of an open job is not opened a second time over it.
  ASSERT_EQ(TyrSavePdfInit(7, out.c_str(), 0, nullptr), 0);
  std::string other = dir.File("other.tmp");
  EXPECT_EQ(_PDF_Init(other.data(), 0), 103);
  EXPECT_FALSE(Exists(other));
  ASSERT_EQ(TyrSavePdfFile4(7, nullptr, nullptr, &region, 1, 10, 10, 0, nullptr), 0);
  _PROPERTYINFO p = EmptyProperties();
  ASSERT_EQ(TyrSavePdfTerminate(7, &p), 0);
  EXPECT_TRUE(QpdfCheck(out));
  ::unlink(out.c_str());
  // Pages come in order.
  ASSERT_EQ(TyrSavePdfInit(7, out.c_str(), 0, nullptr), 0);
  EXPECT_EQ(TyrSavePdfFile4(7, nullptr, nullptr, &region, 2, 10, 10, 0, nullptr), 103);
  EXPECT_FALSE(Exists(out));
  EXPECT_TRUE(dir.TempFiles().empty());
}

TEST(Jobs, FailedJobNeverTouchesAnExistingOutput) {
  TestFolder dir;
  std::string out = dir.File("keep.pdf");
  WriteFile(out, "previous");
  _APL_REGN region = MakeRegion(APL_KIND_PICTURE, 200);
  ASSERT_EQ(TyrSavePdfInit(2, out.c_str(), 0, nullptr), 0);
  ASSERT_EQ(TyrSavePdfFile4(2, nullptr, nullptr, &region, 1, 10, 10, 0, nullptr), 0);
  std::string missing = dir.File("missing.jpg");
  EXPECT_EQ(TyrSavePdfFile4(2, nullptr, missing.c_str(), &region, 2, 10, 10, 1, nullptr), 121);
  EXPECT_EQ(ReadFile(out), "previous");
  EXPECT_TRUE(dir.TempFiles().empty());
}

// A job whose process is killed cannot remove its temporary files; the
// next job, in another process, does.
TEST(Jobs, TheNextJobRemovesWhatAKilledJobLeft) {
  TestFolder dir;
  _APL_REGN region = MakeRegion(APL_KIND_PICTURE, 200);
  const pid_t child = fork();
  if (child == 0) {
    const std::string killed = dir.File("killed.pdf");
    if (TyrSavePdfInit(3, killed.c_str(), 0, nullptr) == 0)
      TyrSavePdfFile4(3, nullptr, nullptr, &region, 1, 10, 10, 0, nullptr);
    raise(SIGKILL);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_FALSE(dir.TempFiles().empty());
  const std::string out = dir.File("next.pdf");
  ASSERT_EQ(TyrSavePdfInit(4, out.c_str(), 0, nullptr), 0);
  ASSERT_EQ(TyrSavePdfFile4(4, nullptr, nullptr, &region, 1, 10, 10, 0, nullptr), 0);
  _PROPERTYINFO p = EmptyProperties();
  ASSERT_EQ(TyrSavePdfTerminate(4, &p), 0);
  EXPECT_TRUE(Exists(out));
  EXPECT_FALSE(Exists(dir.File("killed.pdf")));
  EXPECT_TRUE(dir.TempFiles().empty());
}

TEST(Jobs, UnwritableOutputGives120) {
  TestFolder dir;
  WriteFile(dir.File("file"), "x");
  std::string out = dir.File("file/below/o.pdf");  // a file where a folder should be
  _APL_REGN region = MakeRegion(APL_KIND_PICTURE, 200);
  ASSERT_EQ(TyrSavePdfInit(4, out.c_str(), 0, nullptr), 0);
  ASSERT_EQ(TyrSavePdfFile4(4, nullptr, nullptr, &region, 1, 10, 10, 0, nullptr), 0);
  _PROPERTYINFO p = EmptyProperties();
  EXPECT_EQ(TyrSavePdfTerminate(4, &p), 120);
  EXPECT_TRUE(dir.TempFiles().empty());
  // A folder at the output path: the copy made beside it is removed again.
  std::string folder = dir.File("folder.pdf");
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  ASSERT_EQ(TyrSavePdfInit(4, folder.c_str(), 0, nullptr), 0);
  ASSERT_EQ(TyrSavePdfFile4(4, nullptr, nullptr, &region, 1, 10, 10, 0, nullptr), 0);
  EXPECT_EQ(TyrSavePdfTerminate(4, &p), 120);
  EXPECT_TRUE(dir.TempFiles().empty());
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
    EXPECT_EQ(entry.path().filename().string().find(".zqpdf"), std::string::npos) << entry.path();
}

TEST(Jobs, FailedStreamWriteGives123) {
  TestFolder dir;
  std::string jpeg = dir.File("big.jpg");
  WriteJpeg(jpeg, 400, 400, 3, false, 100);
  std::string out = dir.File("o.pdf");
  pid_t pid = fork();
  if (pid == 0) {
    // Files may not grow beyond 4 KB: the image data cannot be written.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    _APL_REGN region = MakeRegion(APL_KIND_PICTURE, 200);
    if (TyrSavePdfInit(0, out.c_str(), 0, nullptr) != 0) _exit(1);
    int rc = TyrSavePdfFile4(0, nullptr, jpeg.c_str(), &region, 1, 100, 100, 1, nullptr);
    _exit(rc == 123 ? 0 : 2);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_FALSE(Exists(out));
  EXPECT_TRUE(dir.TempFiles().empty());
}

TEST(Jobs, SixtyFourJobsAtOnceOnTwoThreads) {
  TestFolder dir;
  _APL_REGN region = MakeRegion(APL_KIND_PICTURE, 200);
  for (int i = 0; i < 64; ++i)
    ASSERT_EQ(TyrSavePdfInit(i, dir.File("j" + std::to_string(i) + ".pdf").c_str(), 0, nullptr), 0) << i;
  EXPECT_EQ(TyrSavePdfInit(64, dir.File("j64.pdf").c_str(), 0, nullptr), 103);
  WriteJpeg(dir.File("a.jpg"), 32, 32, 3);
  auto run = [&](int first) {
    for (int i = first; i < 64; i += 2)
      for (int page = 1; page <= 3; ++page)
        if (TyrSavePdfFile4(i, nullptr, dir.File("a.jpg").c_str(), &region, page, 100, 100, 1, nullptr) != 0) return;
  };
  std::thread a(run, 0), b(run, 1);
  a.join();
  b.join();
  _PROPERTYINFO p = EmptyProperties();
  for (int i = 0; i < 64; ++i) {
    ASSERT_EQ(TyrSavePdfTerminate(i, &p), 0) << i;
    std::string path = dir.File("j" + std::to_string(i) + ".pdf");
    if (i < 2 || i > 61) {
      EXPECT_TRUE(QpdfCheck(path)) << i;
      EXPECT_EQ(GetPdfInfo(path).pages, 3);
    }
  }
  EXPECT_TRUE(dir.TempFiles().empty());
}

TEST(Jobs, AnExceptionInsideACallEndsTheJobWith100) {
  TestFolder dir;
  std::string out = dir.File("o.pdf");
  _APL_REGN region = MakeRegion(APL_KIND_PICTURE, 200);
  ASSERT_EQ(TyrSavePdfInit(6, out.c_str(), 0, nullptr), 0);
  ASSERT_EQ(TyrSavePdfFile4(6, nullptr, nullptr, &region, 1, 10, 10, 0, nullptr), 0);
  // Memory running out inside a container: the call returns 100 instead of
  // letting the exception leave the library, and the job ends.
  EXPECT_EQ(zqpdf::GuardedCall(6, []() -> int { throw std::bad_alloc(); }), 100);
  _PROPERTYINFO p = EmptyProperties();
  EXPECT_EQ(TyrSavePdfTerminate(6, &p), 1000);
  EXPECT_FALSE(Exists(out));
  EXPECT_TRUE(dir.TempFiles().empty());
}

// An output folder on a FAT volume (a USB stick) keeps no permission bits
// and no links: the whole document replaces the file there all the same.
TEST(Jobs, AnOutputOnAFatVolumeIsPublished) {
  TestFolder dir;
  const std::string stick = dir.File("stick");
  ASSERT_EQ(::mkdir(stick.c_str(), 0700), 0);
  const std::string out = stick + "/scan.pdf";
  WriteFile(out, "previous");
  platform::testing::ActAsFatVolume(stick);
  _APL_REGN region = MakeRegion(APL_KIND_PICTURE, 200);
  ASSERT_EQ(TyrSavePdfInit(8, out.c_str(), 0, nullptr), 0);
  ASSERT_EQ(TyrSavePdfFile4(8, nullptr, nullptr, &region, 1, 10, 10, 0, nullptr), 0);
  _PROPERTYINFO p = EmptyProperties();
  EXPECT_EQ(TyrSavePdfTerminate(8, &p), 0);
  platform::testing::ActAsFatVolume("");
  EXPECT_TRUE(QpdfCheck(out));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(stick), {}), 1);  // no staging file left
  EXPECT_TRUE(dir.TempFiles().empty());
}

// The staging copy beside the output carries its writer's tag: those of
// killed writers go with the next document published into the folder,
// another machine's stay. A folder sync that fails after the copy took the
// output's name fails the job, and the whole new document stays there.
TEST(Jobs, StagingCopiesOfDeadWritersGoAndAFailedSyncKeepsTheDocument) {
  TestFolder dir;
  const std::string out = dir.File("scan.pdf");
  WriteFile(out, "previous");
  const pid_t gone = worktags::GoneProcess();
  const std::string dead = dir.File(worktags::TagOf(".zqpdf", gone) + "Ab12Cd.tmp");
  const std::string otherHost = dir.File(worktags::TagOf(".zqpdf", gone, worktags::kOtherMachine) + "Ef34Gh.tmp");
  WriteFile(dead, "%PDF-1.4 cut");
  WriteFile(otherHost, "%PDF-1.4 cut");
  platform::testing::FailFolderSyncs(EIO);
  _APL_REGN region = MakeRegion(APL_KIND_PICTURE, 200);
  ASSERT_EQ(TyrSavePdfInit(8, out.c_str(), 0, nullptr), 0);
  ASSERT_EQ(TyrSavePdfFile4(8, nullptr, nullptr, &region, 1, 10, 10, 0, nullptr), 0);
  _PROPERTYINFO p = EmptyProperties();
  EXPECT_EQ(TyrSavePdfTerminate(8, &p), 120);
  platform::testing::FailFolderSyncs(0);
  EXPECT_TRUE(QpdfCheck(out));
  EXPECT_FALSE(Exists(dead));
  EXPECT_TRUE(Exists(otherHost));
  int staging = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
    staging += entry.path().filename().string().rfind(".zqpdf", 0) == 0;
  EXPECT_EQ(staging, 1);  // the other machine's
  EXPECT_TRUE(dir.TempFiles().empty());
}

TEST(Jobs, AJobWithoutPagesFailsAndLeavesNoFile) {
  TestFolder dir;
  std::string out = dir.File("empty.pdf");
  _PROPERTYINFO p = EmptyProperties();
  ASSERT_EQ(TyrSavePdfInit(6, out.c_str(), 0, nullptr), 0);
  EXPECT_EQ(TyrSavePdfTerminate(6, &p), 103);
  EXPECT_FALSE(Exists(out));
  ASSERT_EQ(TyrSavePdfInit2(6, out.c_str(), 0, nullptr, "secret"), 0);
  EXPECT_EQ(TyrSavePdfTerminate(6, nullptr), 103);
  EXPECT_FALSE(Exists(out));
  EXPECT_TRUE(dir.TempFiles().empty());
  // The slot is free again.
  EXPECT_EQ(TyrSavePdfTerminate(6, &p), 1000);
}

// A document written over the user's file keeps its permission bits (a
// private file stays private); a new one takes the umask.
TEST(Jobs, OutputsKeepAReplacedFilesModeAndTakeTheUmaskWhenNew) {
  TestFolder dir;
  const mode_t mask = ::umask(027);
  const std::string fresh = dir.File("new.pdf"), replaced = dir.File("old.pdf");
  WriteFile(replaced, "previous");
  ASSERT_EQ(::chmod(replaced.c_str(), 0600), 0);
  for (const std::string& out : {fresh, replaced}) {
    _APL_REGN region = MakeRegion(APL_KIND_PICTURE, 200);
    ASSERT_EQ(TyrSavePdfInit(9, out.c_str(), 0, nullptr), 0);
    ASSERT_EQ(TyrSavePdfFile4(9, nullptr, nullptr, &region, 1, 10, 10, 0, nullptr), 0);
    _PROPERTYINFO p = EmptyProperties();
    EXPECT_EQ(TyrSavePdfTerminate(9, &p), 0);
    EXPECT_TRUE(QpdfCheck(out));
  }
  ::umask(mask);
  struct stat st {};
  ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  ASSERT_EQ(::stat(replaced.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// A document named through a link (or a link to a link) stays a link: the
// file it leads to takes the document, its copy made beside that file, and
// keeps its mode. A loop of links is refused and changes nothing.
TEST(Jobs, OutputsThroughLinksWriteTheFileTheyNameAndALoopIsRefused) {
  TestFolder dir;
  const linktest::LinkedFile f = linktest::MakeLinkedFile(dir.Path(), "t.pdf", "the user's", 0600);
  auto write = [](const std::string& out) {
    _APL_REGN region = MakeRegion(APL_KIND_PICTURE, 200);
    EXPECT_EQ(TyrSavePdfInit(9, out.c_str(), 0, nullptr), 0);
    EXPECT_EQ(TyrSavePdfFile4(9, nullptr, nullptr, &region, 1, 10, 10, 0, nullptr), 0);
    _PROPERTYINFO p = EmptyProperties();
    return TyrSavePdfTerminate(9, &p);
  };
  for (const std::string& name : {f.link, f.chain}) {
    WriteFile(f.target, "the user's");
    EXPECT_EQ(write(name), 0) << name;
    EXPECT_TRUE(QpdfCheck(f.target)) << name;
  }
  WriteFile(f.target, "the user's");
  EXPECT_EQ(write(f.loop), ZQPDF_EFILE);
  EXPECT_EQ(ReadFile(f.target), "the user's");
  EXPECT_EQ(linktest::ModeOf(f.target), 0600u);
  EXPECT_EQ(linktest::LinkChanges(f), "");
}
