#include "app/save_files.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <thread>

#include "app/app_utils.h"
#include "app/file_naming.h"
#include "app/settings_guard.h"
#include "app/tests/output_fixture.h"
#include "linked_files.h"
#include "platform/file_faults.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "umask_calls.h"
#include "work_file_tags.h"

namespace {

class SaveFiles : public OutputRun {
 protected:
  // A run of numbered pages ("Scan001.jpg" on) with overwriting on.
  void NumberedRun(int files) {
    job_->PrefixType = 1;
    job_->PrefixNumberDigit = 3;
    job_->PrefixNumberStart = 1;
    job_->UpdateFileName = 1;
    MakeRun(files);
  }
};

TEST_F(SaveFiles, PagesMoveToTheirNamesAndAreListed) {
  job_->PrefixType = 1;
  job_->PrefixNumberDigit = 3;
  job_->PrefixNumberStart = 1;
  MakeRun(3);
  std::string last;
  EXPECT_EQ(SaveScannedFiles(&last, job_, host_, Profile(), 0), 0);
  std::vector<std::string> expected = {P("out/Scan001.jpg"), P("out/Scan002.jpg"), P("out/Scan003.jpg")};
  EXPECT_EQ(host_.SavedFiles, expected);
  EXPECT_EQ(last, expected.back());
  for (int n = 0; n < 3; ++n) {
    EXPECT_EQ(Read(expected[n]), "page" + std::to_string(n));
    EXPECT_FALSE(platform::FileExists(TempFile(n)));
  }
  EXPECT_TRUE(messages_.texts.empty());
}

TEST_F(SaveFiles, ExistingNamesAreReplacedOnlyWhenAllowed) {
  Touch(P("out/Scan.jpg"), "old");
  job_->UpdateFileName = 1;
  MakeRun(1);
  EXPECT_EQ(SaveScannedFiles(nullptr, job_, host_, Profile(), 0), 0);
  EXPECT_EQ(Read(P("out/Scan.jpg")), "page0");

  // Without overwriting: the message, then the dialog; its name gets the
  // job's extension.
  job_->UpdateFileName = 0;
  MakeRun(1);
  host_.SavedFiles.clear();
  messages_.savePaths = {P("out/Other.JPG")};
  EXPECT_EQ(SaveScannedFiles(nullptr, job_, host_, Profile(), 0), 0);
  ASSERT_EQ(messages_.texts.size(), 1u);
  EXPECT_EQ(messages_.texts[0].find("同じファイル名がありました。\r\n自動で上書きする場合は"), 0u);
  EXPECT_EQ(messages_.dialogs, std::vector<std::string>{P("out/Scan.jpg")});
  EXPECT_EQ(host_.SavedFiles, std::vector<std::string>{P("out/Other.JPG.jpg")});
  EXPECT_EQ(Read(P("out/Scan.jpg")), "page0");

  // Dialog cancelled: "no" skips the page (its temporary file deleted) and
  // gives its sequence number to the next page, "yes" overwrites, "cancel"
  // stops the run with the number given back and the pages kept.
  job_->PrefixType = 1;
  job_->PrefixNumberDigit = 1;
  job_->PrefixNumberStart = 1;
  Touch(P("out/Scan1.jpg"), "old1");
  MakeRun(3);
  host_.SavedFiles.clear();
  messages_.texts.clear();
  messages_.answers = {IDNO, IDYES};
  EXPECT_EQ(SaveScannedFiles(nullptr, job_, host_, Profile(), 0), 0);
  EXPECT_EQ(messages_.texts.back(), P("out/Scan1.jpg") + "でファイルを上書きしますか？");
  EXPECT_EQ(host_.SavedFiles, (std::vector<std::string>{P("out/Scan1.jpg"), P("out/Scan2.jpg")}));
  EXPECT_EQ(Read(P("out/Scan1.jpg")), "page1");
  EXPECT_EQ(Read(P("out/Scan2.jpg")), "page2");
  EXPECT_EQ(job_->PrefixNumberStart, 3);

  int refreshed = 0;
  host_.RefreshFileNameExample = [&refreshed] { ++refreshed; };
  Touch(P("out/Scan3.jpg"), "old3");
  MakeRun(2);
  messages_.answers = {IDCANCEL};
  EXPECT_EQ(SaveScannedFiles(nullptr, job_, host_, Profile(), 0), 1);
  EXPECT_EQ(job_->PrefixNumberStart, 3);
  EXPECT_EQ(refreshed, 1);
  EXPECT_EQ(Read(P("out/Scan3.jpg")), "old3");
  for (int n = 0; n < 2; ++n) EXPECT_TRUE(platform::FileExists(TempFile(n))) << n;  // the pages stay
}

TEST_F(SaveFiles, ReadOnlyDestinationSkippedOnYesOthersStillSaved) {
  job_->PrefixType = 1;
  job_->PrefixNumberDigit = 1;
  job_->PrefixNumberStart = 1;
  job_->UpdateFileName = 1;
  Touch(P("out/Scan1.jpg"), "kept");
  ASSERT_EQ(chmod(P("out/Scan1.jpg").c_str(), 0444), 0);
  MakeRun(2);
  messages_.answers = {IDYES};
  EXPECT_EQ(SaveScannedFiles(nullptr, job_, host_, Profile(), 0), 0);
  EXPECT_EQ(messages_.texts[0], "同名の読み取り専用ファイルが存在します。ファイル名を変更してください。");
  EXPECT_EQ(messages_.texts[1], "この原稿の保存を行わずに、次の原稿の保存を行いますか？");
  EXPECT_EQ(Read(P("out/Scan1.jpg")), "kept");
  EXPECT_EQ(host_.SavedFiles, std::vector<std::string>{P("out/Scan2.jpg")});
  EXPECT_TRUE(platform::FileExists(TempFile(0)));  // the skipped page stays

  // The last page: another name chosen in the dialog.
  job_->PrefixNumberStart = 1;
  Touch(TempFile(0), "again");
  host_.FileCounter = 1;
  messages_.texts.clear();
  messages_.savePaths = {P("out/Renamed")};
  EXPECT_EQ(SaveScannedFiles(nullptr, job_, host_, Profile(), 0), 0);
  EXPECT_EQ(Read(P("out/Renamed.jpg")), "again");
}

TEST_F(SaveFiles, PathOverTheLimitFailsTheRunAndWritesNothing) {
  std::string folder = P("out/") + std::string(200, 'd');
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  job_->AceFoldarPath = folder;
  job_->SaveFileName = std::string(255 - PathChars(folder + "/.jpg"), 'n');
  MakeRun(1);
  std::string base;
  ASSERT_EQ(MakeDestinationBase(job_, Profile(), &base), 0);
  ASSERT_EQ(PathChars(base), 255u);
  EXPECT_EQ(SaveScannedFiles(nullptr, job_, host_, Profile(), 0), 0);  // 255 characters are written

  job_->SaveFileName += "n";
  MakeRun(2);
  host_.SavedFiles.clear();
  EXPECT_EQ(SaveScannedFiles(nullptr, job_, host_, Profile(), 0), -1);
  EXPECT_TRUE(host_.SavedFiles.empty());
  EXPECT_FALSE(platform::FileExists(folder + "/" + job_->SaveFileName + ".jpg"));
}

TEST_F(SaveFiles, FailedMoveIsNotListedAndFailsTheRun) {
  job_->PrefixType = 1;
  job_->PrefixNumberDigit = 1;
  job_->PrefixNumberStart = 1;
  job_->UpdateFileName = 1;
  ASSERT_EQ(mkdir(P("out/Scan1.jpg").c_str(), 0755), 0);  // a folder is in the way
  Touch(P("out/Scan1.jpg/inside"));
  MakeRun(2);
  EXPECT_EQ(SaveScannedFiles(nullptr, job_, host_, Profile(), 0), -1);
  EXPECT_EQ(host_.SavedFiles, std::vector<std::string>{P("out/Scan2.jpg")});
  EXPECT_EQ(Read(TempFile(0)), "page0");  // the page is not lost
  EXPECT_TRUE(platform::FileExists(P("out/Scan1.jpg/inside")));
}

TEST_F(SaveFiles, MoveAcrossFileSystemsReplacesOnlyWhenComplete) {
  unsetenv("TMPDIR");  // the system's temporary folder, outside the test folder
  std::string system = platform::CreateUniqueFolder(platform::GetPrivateTempFolder(), "rk5move");
  ASSERT_FALSE(system.empty());
  struct stat a, b;
  ASSERT_EQ(stat(dir_.c_str(), &a), 0);
  ASSERT_EQ(stat(system.c_str(), &b), 0);
  if (a.st_dev == b.st_dev) {
    platform::DeleteTree(system);
    GTEST_SKIP() << "the temporary folders share one file system";
  }
  Touch(P("from"), "new");
  Touch(system + "/to", "old");
  EXPECT_EQ(MoveSavedFile(P("from"), system + "/to", true), 0);
  EXPECT_EQ(Read(system + "/to"), "new");
  EXPECT_FALSE(platform::FileExists(P("from")));
  EXPECT_NE(MoveSavedFile(P("from"), system + "/to", true), 0);  // nothing to move: the old file stays
  EXPECT_EQ(Read(system + "/to"), "new");
  platform::DeleteTree(system);
}

// A program that ends at once while a page is being copied into a save
// folder on another file system leaves no part of the page there: the
// copy's work file goes, and the page stays in the run's folder.
TEST_F(SaveFiles, AProgramEndingAtOnceLeavesNoPartOfACopy) {
  platform::testing::ActAsFatVolume(P("out"));
  struct Reset {
    ~Reset() { platform::testing::ActAsFatVolume(""); }
  } reset;
  Touch(P("out/other.jpg"), "the user's");
  // The page comes through a pipe, so that its copy waits half done.
  const std::string page = P("page.fifo");
  ASSERT_EQ(mkfifo(page.c_str(), 0600), 0);
  int moved = 0;
  std::thread copy([&] { moved = MoveSavedFile(page, P("out/Scan001.jpg"), false); });
  const int writer = open(page.c_str(), O_WRONLY | O_CLOEXEC);
  const bool wrote = writer >= 0 && write(writer, "part", 4) == 4;
  auto workFiles = [this] {
    size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(P("out")))
      n += e.path().filename().string().rfind(".save", 0) == 0 ? 1 : 0;
    return n;
  };
  for (int wait = 0; wait < 500 && workFiles() == 0; ++wait) usleep(10000);
  const size_t during = workFiles();
  RemoveCopyInProgress();
  const size_t after = workFiles();
  if (writer >= 0) close(writer);
  copy.join();
  EXPECT_TRUE(wrote);
  EXPECT_EQ(during, 1u);
  EXPECT_EQ(after, 0u);
  EXPECT_NE(moved, 0);
  EXPECT_FALSE(platform::FileExists(P("out/Scan001.jpg")));
  EXPECT_EQ(Read(P("out/other.jpg")), "the user's");
  EXPECT_EQ(workFiles(), 0u);
}

// A save folder on a FAT volume (a USB stick or an SD card) keeps no
// permission bits and no links, and lies on another device than the run's
// folder: the pages are copied there and take their names all the same,
// replacing a file only where that is allowed, and every saved name is
// synced into the folder.
TEST_F(SaveFiles, ASaveFolderOnAFatVolumeTakesThePages) {
  platform::testing::ActAsFatVolume(P("out"));
  std::vector<std::string> published;
  platform::testing::RecordPublishing(&published);
  struct Reset {
    ~Reset() {
      platform::testing::ActAsFatVolume("");
      platform::testing::RecordPublishing(nullptr);
    }
  } reset;
  Touch(P("out/Scan001.jpg"), "old");
  NumberedRun(3);
  job_->PrefixNumberStart = 1;
  EXPECT_EQ(SaveScannedFiles(nullptr, job_, host_, Profile(), 0), 0);
  EXPECT_TRUE(messages_.texts.empty());
  for (int n = 0; n < 3; ++n) {
    SCOPED_TRACE(n);
    const std::string saved = P("out/Scan00" + std::to_string(n + 1) + ".jpg");
    EXPECT_EQ(Read(saved), "page" + std::to_string(n));
    EXPECT_FALSE(platform::FileExists(TempFile(n)));
    const auto renamed = std::find(published.begin(), published.end(), "rename " + saved);
    ASSERT_NE(renamed, published.end());
    EXPECT_NE(std::find(renamed, published.end(), "sync " + P("out")), published.end());
  }
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(P("out"))) ++entries;
  EXPECT_EQ(entries, 3u);  // no work file or claim left

  // A name that must stay free is not taken from a file that is there.
  Touch(P("from"), "new");
  EXPECT_EQ(MoveSavedFile(P("from"), P("out/Scan001.jpg"), false), EEXIST);
  EXPECT_EQ(Read(P("out/Scan001.jpg")), "page0");
  EXPECT_EQ(Read(P("from")), "new");
}

// Every save keeps the permission bits of the file it replaces (a private
// file stays private; never the set-user bit) and gives a new file those
// the umask leaves, whatever the format, the kind of name (a number, a
// date, a name chosen at the scan), and whether the page is renamed or
// copied from another disk; the umask is never changed to read it.
TEST_F(SaveFiles, EverySaveKeepsAReplacedFilesModeAndGivesANewOneTheUmask) {
  struct Reset {
    mode_t mask = umask(022);
    ~Reset() {
      platform::testing::ActAsOtherDevice("");
      umask(mask);
    }
  } reset;
  const struct {
    const char* name;
    int format, extract;
  } formats[] = {{"PDF", FILE_FORMAT_PDF_MULTI, 0},
                 {"searchable PDF", FILE_FORMAT_PDF_MULTI, 1},
                 {"single-page PDF", FILE_FORMAT_PDF_SINGLE, 0},
                 {"JPEG", FILE_FORMAT_JPEG, 0},
                 {"TIFF", FILE_FORMAT_TIFF_LZW, 0}};
  const struct {
    int existing;  // the mode of the user's file of that name, -1 for none
    mode_t umask;
    unsigned expected;
  } modes[] = {{0600, 022, 0600}, {0640, 077, 0640}, {04755, 022, 0755},
               {-1, 022, 0644},   {-1, 027, 0640},   {-1, 077, 0600}};
  enum Naming { kNumbered, kDated, kChosen };
  const char* const namings[] = {"numbered", "dated", "chosen at the scan"};
  for (const bool copied : {false, true}) {
    platform::testing::ActAsOtherDevice(copied ? P("out") : "");
    for (const Naming naming : {kNumbered, kDated, kChosen}) {
      for (const auto& f : formats) {
        for (const auto& m : modes) {
          // A dated name is never one a file has: it counts on past them.
          if (naming == kDated && m.existing >= 0) continue;
          SCOPED_TRACE(std::string(f.name) + ", " + namings[naming] + (copied ? ", copied" : "") + ", mode " +
                       std::to_string(m.existing) + ", umask " + std::to_string(m.umask));
          std::filesystem::remove_all(P("out"));
          ASSERT_EQ(mkdir(P("out").c_str(), 0755), 0);
          job_->FileFormat = f.format;
          job_->Extract = f.extract;
          job_->PrefixType = naming == kNumbered ? 1 : naming == kDated ? 0 : 2;
          job_->PrefixNumberDigit = 3;
          job_->PrefixNumberStart = 1;
          job_->PrefixDateTimePattern = 0;
          job_->FileNameChangeAtScan = naming == kChosen ? 1 : 0;
          job_->UpdateFileName = 1;
          const std::string user = naming == kNumbered ? P("out/Scan001" + GetFormatExtension(f.format))
                                                       : P("out/Mine" + GetFormatExtension(f.format));
          if (m.existing >= 0) {
            Touch(user, "the user's");
            ASSERT_EQ(chmod(user.c_str(), static_cast<mode_t>(m.existing)), 0);
          }
          MakeRun(1);
          host_.SavedFiles.clear();
          host_.DatePrefixes[0] = "2024-01-05-10-00-00-";  // a clock that stands still
          messages_.savePaths = {user};
          umask(m.umask);
          const int calls = umasktest::UmaskCalls();
          EXPECT_EQ(SaveScannedFiles(nullptr, job_, host_, Profile(), 0), 0);
          EXPECT_EQ(umasktest::UmaskCalls(), calls);
          umask(022);
          ASSERT_EQ(host_.SavedFiles.size(), 1u);
          const std::string saved = host_.SavedFiles[0];
          if (naming != kDated) EXPECT_EQ(saved, user);
          EXPECT_EQ(Read(saved), "page0");
          EXPECT_EQ(linktest::ModeOf(saved), m.expected);
          EXPECT_EQ(linktest::Entries(P("out")).size(), 1u);  // no work file left
        }
      }
    }
  }
}

// A name that is a symbolic link (or a link to one) stays a link: the
// file it leads to takes the page, in its own folder, with its mode, also
// when the page is copied from another disk. A loop of links is refused
// with the reason, and the page stays in the run's folder.
TEST_F(SaveFiles, ANameThatIsALinkSavesWhereItLeads) {
  struct Reset {
    ~Reset() { platform::testing::ActAsOtherDevice(""); }
  } reset;
  ASSERT_EQ(mkdir(P("links").c_str(), 0755), 0);
  const linktest::LinkedFile f = linktest::MakeLinkedFile(P("links"), "Scan.jpg", "the user's", 0600);
  job_->AceFoldarPath = P("links/docs");
  job_->UpdateFileName = 1;
  const struct {
    const char* what;
    const char* name;  // the job's file name
    bool copied;
  } cases[] = {{"link", "Scan", false}, {"link to a link", "to-Scan", false}, {"link, copied", "Scan", true},
               {"link to a link, copied", "to-Scan", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    platform::testing::ActAsOtherDevice(c.copied ? P("links/else") : "");
    job_->SaveFileName = c.name;
    MakeRun(1);
    host_.SavedFiles.clear();
    EXPECT_EQ(SaveScannedFiles(nullptr, job_, host_, Profile(), 0), 0);
    EXPECT_EQ(host_.SavedFiles, std::vector<std::string>{P("links/docs/") + c.name + ".jpg"});
    EXPECT_EQ(Read(f.target), "page0");
    EXPECT_EQ(linktest::ModeOf(f.target), 0600u);
    EXPECT_EQ(linktest::LinkChanges(f), "");
    Touch(f.target, "the user's");
  }
  EXPECT_TRUE(messages_.texts.empty());

  platform::testing::ActAsOtherDevice("");
  job_->SaveFileName = "loop-Scan";
  MakeRun(1);
  host_.SavedFiles.clear();
  EXPECT_EQ(SaveScannedFiles(nullptr, job_, host_, Profile(), 0), -1);
  EXPECT_TRUE(host_.SavedFiles.empty());
  ASSERT_EQ(messages_.texts.size(), 1u);
  EXPECT_EQ(messages_.texts[0], "保存先のファイル名のシンボリックリンクが循環しているため、このページは保存しませんでした。\r\n" +
                                    P("links/docs/loop-Scan.jpg"));
  EXPECT_EQ(Read(TempFile(0)), "page0");
  EXPECT_EQ(Read(f.target), "the user's");
  EXPECT_EQ(linktest::LinkChanges(f), "");
}

// A page that took its name but whose folder sync failed (an I/O error)
// fails the save and is named as not surely on the disk; nothing is
// deleted: the saved file stays and is listed, and a page copied onto
// another file system (a USB stick) stays in the run's folder as well.
TEST_F(SaveFiles, AFailedFolderSyncDeletesNothingAndIsReported) {
  struct Reset {
    ~Reset() {
      platform::testing::FailFolderSyncs(0);
      platform::testing::ActAsFatVolume("");
    }
  } reset;
  const struct {
    const char* what;
    bool fat, existing;
  } cases[] = {{"rename", false, false}, {"rename over a file", false, true},
               {"copy", true, false},    {"copy over a file", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string saved = P("out/Scan.jpg");
    unlink(saved.c_str());
    if (c.existing) Touch(saved, "old");
    platform::testing::ActAsFatVolume(c.fat ? P("out") : "");
    job_->UpdateFileName = 1;
    MakeRun(1);
    host_.SavedFiles.clear();
    messages_.texts.clear();
    platform::testing::FailFolderSyncs(EIO);
    EXPECT_EQ(SaveScannedFiles(nullptr, job_, host_, Profile(), 0), -1);
    platform::testing::FailFolderSyncs(0);
    EXPECT_EQ(Read(saved), "page0");
    EXPECT_EQ(host_.SavedFiles, std::vector<std::string>{saved});
    EXPECT_EQ(platform::FileExists(TempFile(0)), c.fat);
    if (c.fat) EXPECT_EQ(Read(TempFile(0)), "page0");
    ASSERT_EQ(messages_.texts.size(), 1u);
    EXPECT_NE(messages_.texts[0].find("ディスクに書き込まれたか確認できませんでした"), std::string::npos);
    EXPECT_NE(messages_.texts[0].find(saved), std::string::npos);
    EXPECT_EQ(messages_.texts[0].find(TempFile(0)) != std::string::npos, c.fat);
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(P("out"))) ++entries;
    EXPECT_EQ(entries, 1u);  // no work file left
    unlink(TempFile(0).c_str());
  }
}

// A copy's work file beside its target carries its writer's tag: those of
// copies that were cut off go when the next page is copied into that
// folder (of an earlier boot once a day old); another machine's (a folder
// shared over the network) stay.
TEST_F(SaveFiles, WorkFilesOfDeadCopiesGoWithTheNextSave) {
  platform::testing::ActAsFatVolume(P("out"));
  struct Reset {
    ~Reset() { platform::testing::ActAsFatVolume(""); }
  } reset;
  const pid_t gone = worktags::GoneProcess();
  const std::string dead = P("out/" + worktags::TagOf(".save", gone) + "Ab12Cd.tmp");
  const std::string earlierBoot = P("out/" + worktags::TagOf(".save", getpid(), "", "0ld8oot") + "Ab12Ce.tmp");
  const std::string otherHost = P("out/" + worktags::TagOf(".save", gone, worktags::kOtherMachine) + "Ef34Gh.tmp");
  for (const std::string& path : {dead, earlierBoot, otherHost}) Touch(path, "cut");
  const timespec dayOld[2] = {{time(nullptr) - 25 * 3600, 0}, {time(nullptr) - 25 * 3600, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, earlierBoot.c_str(), dayOld, 0), 0);
  MakeRun(1);
  EXPECT_EQ(SaveScannedFiles(nullptr, job_, host_, Profile(), 0), 0);
  EXPECT_EQ(Read(P("out/Scan.jpg")), "page0");
  EXPECT_FALSE(platform::FileExists(dead));
  EXPECT_FALSE(platform::FileExists(earlierBoot));
  EXPECT_TRUE(platform::FileExists(otherHost));
}

TEST_F(SaveFiles, SaveFolderChecks) {
  EXPECT_EQ(CheckSaveFolder(job_, host_), 0);
  job_->AceFoldarPath = P("out/new/deeper");
  messages_.answers = {IDNO};
  EXPECT_EQ(CheckSaveFolder(job_, host_), -1);
  EXPECT_TRUE(messages_.texts.size() == 1 &&
              messages_.texts[0] == "フォルダが存在しません。この保存先にフォルダを作成しますか？");
  messages_.answers = {IDYES};
  EXPECT_EQ(CheckSaveFolder(job_, host_), 0);
  EXPECT_TRUE(platform::FolderExists(P("out/new/deeper")));

  Touch(P("out/file"));
  job_->AceFoldarPath = P("out/file");
  messages_.texts.clear();
  messages_.answers = {IDNO};
  EXPECT_EQ(CheckSaveFolder(job_, host_), -1);
  EXPECT_EQ(messages_.texts.back(), "フォルダを作成しませんでした。");
  messages_.answers = {IDYES};
  EXPECT_EQ(CheckSaveFolder(job_, host_), -1);
  EXPECT_EQ(messages_.texts.back(), "フォルダの作成に失敗しました。");

  for (const char* folder : {"", "relative/folder"}) {
    job_->AceFoldarPath = folder;
    EXPECT_EQ(CheckSaveFolder(job_, host_), -1) << folder;
    EXPECT_EQ(messages_.texts.back(), "保存フォルダを指定してください。");
  }
  job_->AceFoldarPath = "/";
  EXPECT_EQ(CheckSaveFolder(job_, host_), 0);
  job_->AceFoldarPath = "";
  job_->StartUp = 2;  // no scan, no folder
  EXPECT_EQ(CheckSaveFolder(job_, host_), 0);
  EXPECT_EQ(host_.ModalCount, 0);
}

TEST_F(SaveFiles, BuiltInApplicationTakesTheTemporaryFiles) {
  job_->StartUp = 1;
  job_->SetApplicationName("Filoquick");
  ASSERT_FALSE(BeginRunFolder().empty());
  MakeRun(2);
  EXPECT_EQ(SaveScannedFiles(nullptr, job_, host_, Profile(), 0), 0);
  EXPECT_EQ(host_.SavedFiles, (std::vector<std::string>{TempFile(0), TempFile(1)}));
  // The run ends without naming them as pages left unsaved; the
  // application finds them where the list says.
  EXPECT_EQ(EndRunFolder(), "");
  for (const std::string& file : host_.SavedFiles) EXPECT_TRUE(platform::FileExists(file)) << file;
  EXPECT_EQ(SaveScannedFiles(nullptr, job_, host_, nullptr, 0), 2);
}

}  // namespace

namespace {

TEST_F(SaveFiles, NameChangeAfterScanAsksEveryPage) {
  job_->FileNameChangeAtScan = 1;
  job_->FileFormat = 0;
  std::string path;
  messages_.savePaths = {P("out/ABC.PDF")};
  EXPECT_EQ(ConfirmDestinationName(job_, P("out/Scan.pdf"), host_, &path), CONFIRM_USE);
  EXPECT_EQ(path, P("out/ABC.PDF.pdf"));  // the extension check heeds letter case
  struct {
    int answer;
    int result;
  } cases[] = {{IDYES, CONFIRM_USE}, {IDNO, CONFIRM_SKIP}, {IDCANCEL, CONFIRM_STOP}};
  for (const auto& c : cases) {
    messages_.answers = {c.answer};
    path.clear();
    EXPECT_EQ(ConfirmDestinationName(job_, P("out/Scan.pdf"), host_, &path), c.result) << c.answer;
    if (c.result == CONFIRM_USE) EXPECT_EQ(path, P("out/Scan.pdf"));
  }
  EXPECT_EQ(messages_.captions.back(), kAssistantCaption);
  EXPECT_EQ(ConfirmDestinationName(nullptr, P("out/Scan.pdf"), host_, &path), -1);
}

// A file that appears under the name between its check and the move is
// the user's: it is never replaced (also with overwriting on), the page
// stays and the run fails with a message naming the file.
TEST_F(SaveFiles, AFileThatAppearsWhileSavingIsNeverReplaced) {
  NumberedRun(2);
  SetBeforeMoveHook([this](const std::string& to) {
    if (to == P("out/Scan002.jpg")) Touch(to, "made meanwhile");
  });
  EXPECT_EQ(SaveScannedFiles(nullptr, job_, host_, Profile(), 0), -1);
  SetBeforeMoveHook(nullptr);
  EXPECT_EQ(Read(P("out/Scan002.jpg")), "made meanwhile");
  EXPECT_EQ(host_.SavedFiles, std::vector<std::string>{P("out/Scan001.jpg")});
  EXPECT_EQ(Read(TempFile(1)), "page1");  // the page is not lost
  ASSERT_FALSE(messages_.texts.empty());
  EXPECT_EQ(messages_.texts.back(),
            "保存中に同じ名前のファイルが作られたため、このページは保存しませんでした。\r\n" + P("out/Scan002.jpg"));
}

// A name takes at most one page of a run: a date counter that ran out
// (it gives the name of the file with the nines) and a job without suffix
// both stop at the second page with the pages kept, overwriting or not.
TEST_F(SaveFiles, NoNameTakesTwoPagesOfOneRun) {
  const std::string prefix = "2024-01-05-10-00-00-";
  const struct {
    const char* name;
    int prefixType;
    const char* existing;  // a file of the user's under the first name
    int saved;             // pages saved before the run stops
    const char* text;
  } cases[] = {
      {"counter full", 0, "Scan2024-01-05-10-00-00-99.jpg", 0, "ファイル名の番号が上限に達したため"},
      {"no suffix", 2, nullptr, 1, "このスキャンの別のページと同じファイル名になるため"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(P("out"));
    std::filesystem::create_directory(P("out"));
    if (c.existing) Touch(P(std::string("out/") + c.existing), "mine");
    job_->PrefixType = c.prefixType;
    job_->PrefixDateTimePattern = 0;
    job_->UpdateFileName = 1;
    MakeRun(3);
    for (int n = 0; n < 3; ++n) host_.DatePrefixes[n] = prefix;  // a clock that stands still
    host_.SavedFiles.clear();
    messages_.texts.clear();
    EXPECT_EQ(SaveScannedFiles(nullptr, job_, host_, Profile(), 0), 1);
    EXPECT_EQ(static_cast<int>(host_.SavedFiles.size()), c.saved);
    if (c.existing) EXPECT_EQ(Read(P(std::string("out/") + c.existing)), "mine");
    if (c.saved == 1) EXPECT_EQ(Read(host_.SavedFiles[0]), "page0");
    for (int n = c.saved; n < 3; ++n) EXPECT_EQ(Read(TempFile(n)), "page" + std::to_string(n));
    ASSERT_FALSE(messages_.texts.empty());
    EXPECT_EQ(messages_.texts[0].find(c.text), 0u) << messages_.texts[0];
  }
}

// The number after each file is stored before the file is saved, under the
// settings lock: when the settings cannot be written (their folder is
// gone), or read (their reads fail: the file stays as it was), or their
// lock cannot be had (held by another program for the whole
// wait, or no lock file can be made), no number is handed out and nothing
// is saved, so that no name of this run can go to another scan; the pages
// stay, and the message names the settings file, the folder (that of the
// file a link names) and why.
TEST_F(SaveFiles, ASequenceNumberThatCannotBeStoredSavesNothing) {
  const std::string ini = P("config/Rk5Assistant.ini"), lock = P("config/.Rk5Assistant.lock");
  int held = -1;
  const struct {
    const char* what;
    std::function<void()> spoil;
    std::string reason;
  } cases[] = {
      {"settings folder gone", [&] { platform::DeleteTree(P("config")); },
       "（設定フォルダ " + P("config") + " をロックできません: フォルダがありません）"},
      {"lock file's place taken",
       [&] {
         unlink(lock.c_str());
         ASSERT_EQ(mkdir(lock.c_str(), 0700), 0);
       },
       "（設定フォルダ " + P("config") + " をロックできません: 同じ名前のフォルダがあります）"},
      {"lock held elsewhere",
       [&] {
         held = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
         ASSERT_EQ(flock(held, LOCK_EX), 0);
       },
       "（設定ファイルを別のプログラムが使用したまま、10秒待っても空きませんでした。）"},
      {"settings file's reads fail",
       [&] {
         // Put in place anew, so that this process reads it again.
         ASSERT_TRUE(platform::WriteFileAtomic(ini, Read(ini)));
         platform::testing::FailReadsOf(ini, EIO);
       },
       "設定ファイル " + ini +
           " を読み取れません（読み取り中に入出力エラーが発生しました）。"},
      {"settings file a link into a folder whose lock's place is taken",
       [&] {
         // The lock lies beside the file the link names: the message names
         // that folder. (Last: the file stays guarded by that lock.)
         const std::string target = P("elsewhere/Rk5Assistant.ini");
         ASSERT_TRUE(platform::MakePrivateFolder(P("elsewhere")));
         ASSERT_EQ(rename(ini.c_str(), target.c_str()), 0);
         ASSERT_EQ(symlink(target.c_str(), ini.c_str()), 0);
         ASSERT_EQ(mkdir(P("elsewhere/.Rk5Assistant.lock").c_str(), 0700), 0);
         platform::GuardProfileFile(ini, {SettingsLockFile(ini), 200, nullptr});
       },
       "（設定フォルダ " + P("elsewhere") + " をロックできません: 同じ名前のフォルダがあります）"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    messages_.texts.clear();
    ASSERT_TRUE(platform::MakePrivateFolder(P("config")));
    NumberedRun(2);
    ASSERT_TRUE(jobs_->SaveJob(0));
    platform::GuardProfileFile(ini, {lock, 200, nullptr});  // a short wait
    const std::string before = Read(ini);
    c.spoil();
    EXPECT_EQ(SaveScannedFiles(nullptr, job_, host_, Profile(), 0), -1);
    EXPECT_TRUE(host_.SavedFiles.empty());
    EXPECT_FALSE(platform::FileExists(P("out/Scan001.jpg")));
    for (int n = 0; n < 2; ++n) EXPECT_EQ(Read(TempFile(n)), "page" + std::to_string(n));
    ASSERT_FALSE(messages_.texts.empty());
    EXPECT_EQ(messages_.texts.back(),
              "ファイル名の連番を設定ファイルに保存できないため、ファイルを保存しませんでした。\r\n" + ini + "\r\n" + c.reason);
    platform::testing::FailReadsOf("", 0);
    platform::ProfileTakenUp(ini);  // each case starts as a new run would
    if (platform::FileExists(ini)) EXPECT_EQ(Read(ini), before);
    if (held >= 0) close(held);
    held = -1;
    platform::DeleteTree(P("config"));
  }
}

}  // namespace
