// Test support for the outside engine: the stand-in module (standin/) put
// in erecog/ beside the test program for the life of a scope, under a lock
// file that keeps test programs running at the same time apart, and its
// control block. A process loads the module once: whichever scope comes
// first decides for the whole process.
#pragma once
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "engine/outside/AbyModule.h"
#include "engine/outside/tests/standin/aby_standin_state.h"
#include "platform/dynload.h"
#include "platform/folders.h"

namespace abytest {

class StandinScope {
 public:
  // place: the stand-in is put there; else no module is there.
  explicit StandinScope(bool place = true) {
    m_folder = platform::GetModuleFolder(reinterpret_cast<const void*>(&AbyLoadModule));
    m_lock = ::open((m_folder + "/libFREngine.lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    EXPECT_GE(m_lock, 0);
    if (m_lock >= 0) {
      EXPECT_EQ(::flock(m_lock, LOCK_EX), 0);
    }
    std::filesystem::remove(Target());
    if (place) {
      std::filesystem::create_directories(std::filesystem::path(Target()).parent_path());
      std::filesystem::copy_file(std::string(std::getenv("TYR_BINARY_DIR")) + "/standin/libFREngine_standin.so", Target(),
                                 std::filesystem::copy_options::overwrite_existing);
    }
  }
  ~StandinScope() {
    std::filesystem::remove(Target());
    if (m_lock >= 0) {
      ::flock(m_lock, LOCK_UN);
      ::close(m_lock);
    }
  }
  StandinScope(const StandinScope&) = delete;
  StandinScope& operator=(const StandinScope&) = delete;

  std::string Target() const { return m_folder + "/" + kAbyModuleFile; }

  // True once this process has loaded the stand-in.
  static bool& LoadedHere() {
    static bool loaded = false;
    return loaded;
  }

  // The stand-in's control block (loads the module); null when the
  // process could not load it.
  static AbyStandinState* State() {
    try {
      HMODULE module = AbyLoadModule();
      auto control = reinterpret_cast<AbyStandinControlFn>(platform::GetProcAddress(module, "AbyStandinControl"));
      LoadedHere() = true;
      return control != nullptr ? control() : nullptr;
    } catch (...) {
      return nullptr;
    }
  }

 private:
  std::string m_folder;
  int m_lock = -1;
};

}  // namespace abytest
