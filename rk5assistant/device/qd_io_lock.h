// A held device lock: a lock file "QdIoComm[<text>]" in the private runtime
// folder, locked with flock. It stands for a named mutex that its creator
// owns: a second lock of the same name, from this process or another, fails
// until the holder releases it (or ends).
#pragma once
#include <string>

class QdIoLock {
 public:
  // Takes the lock named "QdIoComm[<text>]" ("\" and "/" in the text become
  // "@"); null when it is held elsewhere (errno EWOULDBLOCK) or cannot be
  // made (another errno; EACCES when the private runtime folder is unsafe).
  static QdIoLock* Acquire(const std::string& text);
  // Takes the lock file of that name in the private runtime folder, with
  // the same results.
  static QdIoLock* AcquireFile(const std::string& fileName);
  // Why AcquireFile of that file failed with the error, for a message that
  // says a program cannot start: the private runtime folder that cannot be
  // made, or the lock file and the system's reason. Empty for EWOULDBLOCK
  // (another holder has it: no fault).
  static std::string FailureText(const std::string& fileName, int error);
  // The file name the text gives (at most 260 characters).
  static std::string LockName(const std::string& text);
  ~QdIoLock();
  QdIoLock(const QdIoLock&) = delete;
  QdIoLock& operator=(const QdIoLock&) = delete;

 private:
  explicit QdIoLock(int fd) : fd_(fd) {}
  int fd_;
};
