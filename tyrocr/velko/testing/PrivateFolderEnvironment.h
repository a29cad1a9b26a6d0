// Test support: a private folder made before the first test of a program
// and deleted after the last, with environment variables pointing at it.
// The engine's folder caches are filled once per process, so their sources
// must be fixed before any test runs: register this environment at load.
// Every environment of a program shares the one folder, made by the first
// to set up and deleted by the last to tear down.
#pragma once
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/folders.h"

class PrivateFolderEnvironment : public ::testing::Environment {
 public:
  // Variables named in `pointAtFolder` get the folder; `fixed` get their
  // own value.
  PrivateFolderEnvironment(std::string prefix, std::initializer_list<const char*> pointAtFolder,
                           std::initializer_list<std::pair<const char*, const char*>> fixed = {})
      : prefix_(std::move(prefix)), names_(pointAtFolder), fixed_(fixed) {}

  void SetUp() override {
    if (users_++ == 0) folder_ = platform::CreateUniqueFolder(platform::GetPrivateTempFolder(), prefix_);
    ASSERT_FALSE(folder_.empty());
    for (const char* name : names_) setenv(name, folder_.c_str(), 1);
    for (const auto& [name, value] : fixed_) setenv(name, value, 1);
  }
  void TearDown() override {
    if (--users_ > 0) return;
    platform::DeleteTree(folder_);
    folder_.clear();
  }

  // The folder of the running test program.
  static const std::string& Folder() { return folder_; }

 private:
  std::string prefix_;
  std::vector<const char*> names_;
  std::vector<std::pair<const char*, const char*>> fixed_;
  static inline std::string folder_;
  static inline int users_ = 0;
};
