// A private folder with a profile file path for the settings tests, and
// small readers of the file as written.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "platform/files.h"
#include "platform/folders.h"
#include "platform/profile.h"
#include "settings/settings_text.h"

class SettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every key written rewrites and syncs the file; a memory file system
    // keeps the tests quick where there is one.
    std::string base = platform::FolderExists("/dev/shm") ? "/dev/shm" : platform::GetPrivateTempFolder();
    dir_ = platform::CreateUniqueFolder(base, "rk5settings");
    ASSERT_FALSE(dir_.empty());
    file_ = dir_ + "/Rk5AssistantProfile.ini";
  }
  void TearDown() override { platform::DeleteTree(dir_); }

  // Writes the file from UTF-8 text (converted to code page 932, lines
  // ending in CR LF).
  void WriteFile(const std::string& utf8) {
    std::string text;
    for (char c : SettingsText(utf8)) {
      if (c == '\n') text += '\r';
      text += c;
    }
    ASSERT_TRUE(platform::WriteFileAtomic(file_, text));
  }
  std::string Value(const std::string& section, const std::string& key) {
    return platform::GetProfileString(file_, section, key, "<missing>");
  }
  std::string FileBytes() {
    std::string data;
    platform::ReadWholeFile(file_, &data);
    return data;
  }

  std::string dir_;
  std::string file_;
};

// Code page 932 of a UTF-8 literal.
inline std::string J(const char* utf8) { return SettingsText(utf8); }
