// The application list without its window: the rows, their checks and
// renames, the row limit, and the list written and read back through the
// record operations.
#include "dialogs/app_dlg_logic.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "app/app_list.h"
#include "app/settings_guard.h"
#include "app/tests/app_fixture.h"
#include "platform/file_faults.h"
#include "platform/profile.h"
#include "settings/section_names.h"

namespace {

class AppList : public AppFolders {
 protected:
  void SetUp() override {
    AppFolders::SetUp();
    file_ = P("config/Rk5Assistant.ini");
    platform::WriteProfileString(file_, "ProgramData0", "SetName", "kept");
    WriteDefaultApps(file_);
    program_ = P("program/viewer");
    Touch(program_, "#!/bin/sh\n");
    chmod(program_.c_str(), 0755);
  }
  // A new user entry with its fields typed in.
  static void Type(CAppDlgLogic& logic, const std::string& name, const std::string& path) {
    std::string text = name;
    int caret = 0;
    logic.EditField(APP_FIELD_NAME, &text, &caret);
    text = path;
    logic.EditField(APP_FIELD_PATH, &text, &caret);
  }
  std::string file_, program_;
};

TEST_F(AppList, EntriesAreCheckedRenamedOrderedAndWrittenBack) {
  AppRenames renames;
  {
    CAppDlgLogic logic(file_);
    logic.SetSelectedName("Filoquick");
    logic.SetRenames(&renames);
    ASSERT_TRUE(logic.Init());
    ASSERT_EQ(logic.RowCount(), 4);
    // A built-in row: its registry reference unresolved, read-only, kept.
    EXPECT_EQ(logic.Path, "インストールされていません。");
    EXPECT_FALSE(logic.Editable);
    EXPECT_FALSE(logic.CanDelete);
    EXPECT_FALSE(logic.CanUp);
    ASSERT_TRUE(logic.SelectRow(3));
    EXPECT_EQ(logic.Path, "\t");  // the mail entry needs no program

    ASSERT_TRUE(logic.New());
    EXPECT_FALSE(logic.CanNew);
    EXPECT_TRUE(logic.CanDelete);
    Type(logic, "ビューア", program_);
    EXPECT_TRUE(logic.CanNew);
    logic.Command = "-x";
    logic.StartingType = 1;
    logic.Up();  // commits, then moves above the mail entry
    EXPECT_EQ(logic.Current(), 3);
    EXPECT_EQ(logic.RowText(3), "ビューア");
    ASSERT_TRUE(logic.Ok());
  }
  EXPECT_EQ(renames.Count(), 0);  // a new entry is no rename
  EXPECT_EQ(platform::GetProfileString(file_, "ListCount", "Count"), "5");
  EXPECT_EQ(ReadAppListEntry(file_, 3), J("ビューア"));
  EXPECT_EQ(ReadAppListEntry(file_, 4), J("新規メール"));
  EXPECT_EQ(platform::GetProfileString(file_, "ProgramData0", "SetName"), "kept");
  AppInfo stored;
  LoadAppInfo(file_, J("ビューア"), &stored);
  EXPECT_EQ(stored.Type, 1);
  EXPECT_EQ(stored.AppPath, program_);
  EXPECT_EQ(stored.ResolvePath(), program_);
  EXPECT_EQ(stored.CommandLine, "-x");
  EXPECT_EQ(stored.AppStartingType, 1);
  // The write went through a copy beside the file: none is left over.
  int entries = 0;
  DIR* dir = opendir(P("config").c_str());
  while (dirent* e = readdir(dir)) entries += e->d_name[0] != '.' || std::string(e->d_name).size() > 2;
  closedir(dir);
  EXPECT_EQ(entries, 1);

  // Read back: rename A to B and B to C before OK leaves one pair A to C;
  // deleting an entry keeps its section.
  {
    CAppDlgLogic logic(file_);
    logic.SetSelectedName(J("ビューア"));
    logic.SetRenames(&renames);
    ASSERT_TRUE(logic.Init());
    ASSERT_EQ(logic.RowCount(), 5);
    EXPECT_EQ(logic.Path, program_);
    EXPECT_EQ(logic.StartingType, 1);
    EXPECT_TRUE(logic.Editable);
    for (const char* name : {"B", "C"}) {
      Type(logic, name, program_);
      ASSERT_TRUE(logic.SelectRow(0));
      ASSERT_TRUE(logic.SelectRow(3));
    }
    ASSERT_TRUE(logic.New());
    Type(logic, "D", program_);
    ASSERT_TRUE(logic.Ok());
  }
  ASSERT_EQ(renames.Count(), 1);
  EXPECT_EQ(renames.before[0], J("ビューア"));
  EXPECT_EQ(renames.after[0], "C");
  {
    CAppDlgLogic logic(file_);
    logic.SetSelectedName("D");
    ASSERT_TRUE(logic.Init());
    EXPECT_EQ(logic.Current(), 5);
    EXPECT_FALSE(logic.CanDown);
    messages_.answers = {IDOK};
    ASSERT_TRUE(logic.Delete());
    EXPECT_EQ(messages_.texts.back(), "アプリケーション登録 D を削除します。よろしいですか？");
    EXPECT_EQ(logic.Current(), 4);
    ASSERT_TRUE(logic.Ok());
  }
  EXPECT_EQ(platform::GetProfileString(file_, "ListCount", "Count"), "5");
  EXPECT_EQ(platform::GetProfileString(file_, EncodeSectionName("APP_D"), "AppPath"), program_);
  // A selected name that is not in the list ends the dialog at once.
  CAppDlgLogic missing(file_);
  missing.SetSelectedName("nowhere");
  EXPECT_FALSE(missing.Init());
}

TEST_F(AppList, AFieldThatCannotBeStoredKeepsTheRowWithItsMessage) {
  const std::string script = P("program/run.bat");
  Touch(script);  // not executable
  const std::string link = P("program/link");
  symlink(program_.c_str(), link.c_str());
  const std::string advertised = P("program/{adv}");
  Touch(advertised);
  chmod(advertised.c_str(), 0755);
  const std::string badLink = P("program/bad");
  symlink(advertised.c_str(), badLink.c_str());

  CAppDlgLogic logic(file_);
  logic.SetSelectedName("Filoquick");
  ASSERT_TRUE(logic.Init());
  ASSERT_TRUE(logic.New());
  struct {
    std::string name, path;
    const char* message;  // nullptr: accepted
    AppField focus;
  } cases[] = {
      {"", program_, "登録名を入力してください。", APP_FIELD_NAME},
      {"X", "", "アプリケーションのパスを入力してください。", APP_FIELD_PATH},
      {"X", script, "アプリケーションが存在しません。", APP_FIELD_PATH},
      {"X", "viewer", "アプリケーションが存在しません。", APP_FIELD_PATH},
      {"X", badLink, "無効なショートカットです。", APP_FIELD_PATH},
      {"Filoquick", program_, "その登録名はすでに使われています。", APP_FIELD_NAME},
      {"X", link, nullptr, APP_FIELD_NONE},
  };
  for (const auto& c : cases) {
    logic.Name = c.name;
    logic.Path = c.path;
    messages_.texts.clear();
    AppField focus = APP_FIELD_NONE;
    EXPECT_EQ(logic.SelectRow(0, &focus), c.message == nullptr) << c.name << " " << c.path;
    EXPECT_EQ(focus, c.focus) << c.path;
    if (c.message) {
      ASSERT_EQ(messages_.texts.size(), 1u) << c.path;
      EXPECT_EQ(messages_.texts[0], c.message);
      EXPECT_EQ(messages_.captions[0], "Lumidesk W Assistant");
      EXPECT_EQ(logic.Current(), 4);
    }
  }
  // A leading blank is refused as typed; a later one stays.
  std::string text = " a";
  int caret = 1;
  EXPECT_FALSE(logic.EditField(APP_FIELD_COMMAND, &text, &caret));
  EXPECT_EQ(text, "");
  EXPECT_EQ(caret, 0);
  text = "a b";
  EXPECT_TRUE(logic.EditField(APP_FIELD_COMMAND, &text, &caret));
}

// A folder sync that fails fails the list's save: while the copy is being
// written the settings file keeps what it held; once the copy took its
// place (an I/O error in its last sync), the whole new file stays.
TEST_F(AppList, AFailedFolderSyncFailsTheSaveAndKeepsWhatIsWhole) {
  std::vector<std::string> record;
  platform::testing::RecordPublishing(&record);
  ASSERT_EQ(SaveAppList(file_, {}), 0);
  platform::testing::RecordPublishing(nullptr);
  const int syncs = static_cast<int>(std::count_if(record.begin(), record.end(),
                                                   [](const std::string& r) { return r.rfind("sync ", 0) == 0; }));
  ASSERT_GE(syncs, 1);
  for (int after : {0, syncs - 1}) {
    SCOPED_TRACE(after);
    ASSERT_TRUE(platform::WriteProfileString(file_, "ListCount", "Count", "7"));
    platform::testing::FailFolderSyncs(EIO, after);
    EXPECT_EQ(SaveAppList(file_, {}), 2);
    platform::testing::FailFolderSyncs(0);
    EXPECT_EQ(platform::GetProfileInt(file_, "ListCount", "Count", -1), after == 0 ? 7 : 0);
    for (const auto& entry : std::filesystem::directory_iterator(P("config")))
      EXPECT_EQ(entry.path().filename().string().rfind(".Rk5Assistant.ini.", 0), std::string::npos) << entry.path();
  }
}

// The list is copied and put back under the settings lock: while another
// program holds it for the whole wait, OK stores nothing and says so, with
// the file and why.
TEST_F(AppList, AListTheSettingsFileDidNotTakeIsSaidSo) {
  const std::string lockFile = P("config/.Rk5Assistant.lock");
  platform::GuardProfileFile(file_, {lockFile, 100, nullptr});
  const int other = open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_EQ(flock(other, LOCK_EX), 0);
  const std::string before = platform::GetProfileString(file_, "ListCount", "Count");
  CAppDlgLogic logic(file_);
  logic.SetSelectedName("Filoquick");
  ASSERT_TRUE(logic.Init());
  ASSERT_TRUE(logic.New());
  Type(logic, "viewer", program_);
  EXPECT_FALSE(logic.Ok());
  EXPECT_EQ(messages_.texts.back(), "設定情報の保存に失敗しました。\r\n" + file_ +
                                        "\r\n（設定ファイルを別のプログラムが使用したまま、10秒待っても空きませんでした。）");
  EXPECT_EQ(messages_.types.back(), MB_OK | MB_ICONERROR);
  EXPECT_EQ(platform::GetProfileString(file_, "ListCount", "Count"), before);
  close(other);
  EXPECT_TRUE(logic.Ok());
  EXPECT_EQ(ReadAppListEntry(file_, 4), "viewer");
}

// A settings file shared through a symbolic link stays one: the list is
// written into the file it names, under the lock beside that file.
TEST_F(AppList, ALinkedSettingsFileStaysALink) {
  ASSERT_TRUE(platform::MakePrivateFolder(P("shared")));
  const std::string target = P("shared/Rk5Assistant.ini");
  ASSERT_EQ(rename(file_.c_str(), target.c_str()), 0);
  ASSERT_EQ(symlink(target.c_str(), file_.c_str()), 0);
  ASSERT_EQ(SaveAppList(file_, {}), 0);
  struct stat st {};
  ASSERT_EQ(lstat(file_.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(platform::GetProfileString(target, "ListCount", "Count"), "0");
  EXPECT_EQ(platform::GetProfileString(target, "ProgramData0", "SetName"), "kept");
  // Its lock is the one beside the file written.
  EXPECT_EQ(SettingsLockFile(file_), P("shared/.Rk5Assistant.lock"));
}

TEST_F(AppList, TheListHoldsTwentyRows) {
  CAppDlgLogic logic(file_);
  logic.SetSelectedName("Filoquick");
  ASSERT_TRUE(logic.Init());
  for (int n = 4; n < kMaxAppRows; ++n) {
    ASSERT_TRUE(logic.New()) << n;
    Type(logic, "app" + std::to_string(n), program_);
  }
  EXPECT_FALSE(logic.New());
  EXPECT_EQ(messages_.texts.back(), "登録件数が一杯です。");
  EXPECT_EQ(logic.RowCount(), kMaxAppRows);
  ASSERT_TRUE(logic.Ok());
  EXPECT_EQ(platform::GetProfileString(file_, "ListCount", "Count"), "20");
  EXPECT_EQ(ReadAppListEntry(file_, 19), "app19");
  EXPECT_EQ(ReadAppListEntry("", 0), "");
  EXPECT_EQ(WriteAppListEntry("", 0, "x"), 2);
}

TEST_F(AppList, BrowsingStartsAtTheFieldsFolder) {
  std::string proposed;
  EXPECT_EQ(BrowseStartFolder("", &proposed), "/usr/bin");
  EXPECT_EQ(BrowseStartFolder("  " + P("program") + "/ ", &proposed), P("program"));
  EXPECT_EQ(BrowseStartFolder(program_, &proposed), P("program"));
  EXPECT_EQ(proposed, program_);
  EXPECT_EQ(BrowseStartFolder(P("program/missing"), &proposed), P("program"));
  EXPECT_TRUE(proposed.empty());
  EXPECT_EQ(BrowseStartFolder(P("gone/missing"), &proposed), "/usr/bin");
}

}  // namespace
