// The profile file as a first start writes it: every job slot's default
// profile and the standard paper sizes. The stores write it key by key,
// each key rewriting and syncing the whole file, which costs a fixture
// seconds; a test program makes it once with the stores and gives every
// later test a copy.
#pragma once
#include <string>

#include "platform/files.h"
#include "settings/paper_size.h"
#include "settings/profile_manager.h"

// Makes the file at path (which must not exist); false when it could not.
inline bool WriteDefaultProfileFile(const std::string& path) {
  static std::string made;
  if (!made.empty()) return platform::WriteFileAtomic(path, made);
  {
    CProfileManager profiles(path);
    CPaperSizeManager papers(path);
  }
  return platform::ReadWholeFile(path, &made) && !made.empty();
}
