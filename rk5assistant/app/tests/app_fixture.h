// A private folder that stands in for the user's folders (application data,
// documents, pictures, desktop, temporary and runtime folders, all through
// the environment), local time in UTC, and a message service that records
// every box and answers from a script.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <deque>
#include <fstream>
#include <string>
#include <vector>

#include "app/message_service.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/folders.h"

class ScriptedMessages : public MessageService {
 public:
  int ShowMessage(int type, void*, const std::string& text, const std::string& caption) override {
    texts.push_back(text);
    captions.push_back(caption);
    types.push_back(type);
    if ((type & 0x0F) == MB_OK) return IDOK;
    if (answers.empty()) return IDCANCEL;
    int answer = answers.front();
    answers.pop_front();
    return answer;
  }
  bool AskSavePath(void*, const std::string& initialPath, std::string* chosen) override {
    dialogs.push_back(initialPath);
    if (savePaths.empty() || savePaths.front().empty()) {
      if (!savePaths.empty()) savePaths.pop_front();
      return false;
    }
    *chosen = savePaths.front();
    savePaths.pop_front();
    return true;
  }
  std::vector<std::string> texts;
  std::vector<int> types;
  std::vector<std::string> captions;
  std::vector<std::string> dialogs;
  std::deque<int> answers;            // for question boxes; IDCANCEL when empty
  std::deque<std::string> savePaths;  // "" cancels the dialog; cancelled when empty
};

class AppFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string base = platform::FolderExists("/dev/shm") ? "/dev/shm" : platform::GetPrivateTempFolder();
    dir_ = platform::CreateUniqueFolder(base, "rk5app");
    ASSERT_FALSE(dir_.empty());
    for (const char* sub : {"config", "docs", "pics", "desk", "tmp", "state", "run", "program"})
      ASSERT_EQ(mkdir(P(sub).c_str(), 0700), 0);
    setenv("XDG_CONFIG_HOME", P("config").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", P("docs").c_str(), 1);
    setenv("XDG_PICTURES_DIR", P("pics").c_str(), 1);
    setenv("XDG_DESKTOP_DIR", P("desk").c_str(), 1);
    setenv("TMPDIR", P("tmp").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", P("run").c_str(), 1);
    setenv("XDG_STATE_HOME", P("state").c_str(), 1);  // the runs' folders
    setenv("TZ", "UTC", 1);
    tzset();
    SetMessageService(&messages_);
  }
  void TearDown() override {
    SetMessageService(nullptr);
    platform::DeleteTree(dir_);
  }
  std::string P(const std::string& rel) const { return dir_ + "/" + rel; }
  static void Touch(const std::string& path, const std::string& text = "x") { std::ofstream(path) << text; }
  static std::string Read(const std::string& path) {
    std::string data;
    platform::ReadWholeFile(path, &data);
    return data;
  }
  // A local (UTC) time.
  static time_t At(int year, int month, int day, int hour = 12, int minute = 0, int second = 0) {
    struct tm t = {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return timegm(&t);
  }

  std::string dir_;
  ScriptedMessages messages_;
};

// Code page 932 of a UTF-8 literal.
inline std::string J(const char* utf8) { return platform::Utf8ToCp932(utf8); }
