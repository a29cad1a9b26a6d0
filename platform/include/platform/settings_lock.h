// The lock of a settings folder that several programs share: every program
// that reads a settings file, changes it and writes it back takes it first,
// so that no write puts back what another program stored meanwhile. It is
// a lock file (flock) in the settings folder itself, so that programs with
// different runtime folders (two machines sharing a home folder, say)
// share it too; the file is made when missing and never removed.
// Within a process there is one lock per lock file: the thread that holds
// it may take it again (a write of a record inside the taking of a
// number), other threads wait their turn.
#pragma once
#include <string>

namespace platform {

// How long a taker waits for another holder: a holder keeps the lock while
// it reads and writes a settings file; far longer means that it hangs.
inline constexpr int kSettingsLockWaitMs = 10000;

class SettingsLock {
 public:
  // Takes the lock, waiting `waitMs` at most.
  explicit SettingsLock(const std::string& lockFile, int waitMs = kSettingsLockWaitMs);
  ~SettingsLock();
  SettingsLock(const SettingsLock&) = delete;
  SettingsLock& operator=(const SettingsLock&) = delete;
  bool Held() const { return error_ == 0; }
  // Why it is not held: ETIMEDOUT when another holder kept it for the whole
  // wait, else the errno of the lock file's open or of flock.
  int Error() const { return error_; }

 private:
  std::string lockFile_;
  int error_ = 0;
};

}  // namespace platform
