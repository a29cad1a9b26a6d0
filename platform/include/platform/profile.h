// Private-profile (INI) files with Windows semantics: section and key names
// match without regard to ASCII case, values are trimmed and lose one pair
// of surrounding quotes, results are cut to the caller's buffer. Files are
// bytes (code page 932 text); lines end in CR LF. A change rewrites the file
// through a temporary file and a rename; a write that changes nothing
// leaves the file as it is. A file that is there but cannot be read whole
// (no permission, a read error, UTF-16 text) reads as empty and is never
// written: its writes fail (errno the read's error).
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "platform/settings_lock.h"
#include "platform/wintypes.h"

// A null section lists the section names, a null key lists the keys of the
// section, each ending in a null with one more null at the end. A value that
// does not fit is cut to size - 1 bytes (size - 2 for lists) and the length
// copied is returned.
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR returned, DWORD size,
                               LPCSTR fileName);
// The leading integer of the value (decimal, or hexadecimal after "0x");
// the default when the key is missing or empty; 0 when it is not a number.
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName);
// Sets a value; a null value deletes the key, a null key the whole section.
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);

namespace platform {
// Convenience forms over std::string.
std::string GetProfileString(const std::string& file, const std::string& section, const std::string& key,
                             const std::string& defaultValue = {});
int GetProfileInt(const std::string& file, const std::string& section, const std::string& key, int defaultValue);
bool WriteProfileString(const std::string& file, const std::string& section, const std::string& key,
                        const std::string& value);
std::vector<std::string> GetProfileSectionNames(const std::string& file);
std::vector<std::string> GetProfileKeys(const std::string& file, const std::string& section);

// Settings files that several programs share. Every rewrite of a guarded
// file by the profile functions takes its lock (settings_lock.h): each
// write, and a ProfileBatch from its opening, when it reads the file, to
// its commit. A write that cannot have the lock is not made: it fails
// (errno the lock's Error()) and `refused` is told.
struct ProfileGuard {
  std::string lockFile;
  int waitMs = kSettingsLockWaitMs;
  std::function<void(const std::string& file, int error)> refused;
  // Told true before a wait for a lock another holder has, false after it.
  std::function<void(bool waiting)> waiting;
};
// Guards the file (the path as the writers name it), in place of an
// earlier guard of it.
void GuardProfileFile(const std::string& file, const ProfileGuard& guard);

// 0 when the file can be read whole (or is not there), else why not: the
// error of its open or read (EACCES, EIO ...), EISDIR for a folder, EFBIG
// past the size limit, EILSEQ for text this program does not read as its
// own (UTF-16 or UTF-32, which it would break on a rewrite). Tried again at
// each call (inside the thread's batch of the file: the batch's answer).
int ProfileReadError(const std::string& file);
// The error of the last read of the file that failed in this process since
// the program last took the file up (0 when none). While there is one, the
// file's records in memory may be built-in defaults: no batch writes the
// file, whose records it writes whole; a single write, which changes one
// value of the file as it reads now, is made once the file can be read.
int ProfileReadFailure(const std::string& file);
// Says that the program has read the file again and rebuilt from it every
// record of it that it keeps: its batches write again.
void ProfileTakenUp(const std::string& file);

// Holds the lock that guards the file (nothing when it has none) while it
// lives: for a rewrite of the whole file made by other means. Inside the
// thread's batch of the file that could not have the lock (or read the
// file) it fails at once with the batch's error.
class ProfileLock {
 public:
  explicit ProfileLock(const std::string& file);
  ~ProfileLock();
  ProfileLock(const ProfileLock&) = delete;
  ProfileLock& operator=(const ProfileLock&) = delete;
  // 0 when the file may be rewritten, else why not (SettingsLock::Error).
  int Error() const { return error_; }

 private:
  std::unique_ptr<SettingsLock> lock_;
  int error_ = 0;
};

// Gathers the calling thread's writes to one file and writes the file once:
// a record of many keys reaches the file whole (a kill leaves the old or
// the new record, never half of each), and a first start writes a file
// once instead of once a key. While the batch is open the thread's reads
// of that file see the gathered writes; other threads and processes see
// the file as it was. A batch opened inside another one of the same file
// joins it. The destructor commits what is left. A guarded file's batch
// holds its lock from its opening to its commit.
class ProfileBatch {
 public:
  explicit ProfileBatch(const std::string& file);
  // recordsReadWhole: what the caller writes comes from a whole read of the
  // file, so an earlier failed read (which may have left other records of
  // it at the built-in defaults) does not keep this batch from writing.
  ProfileBatch(const std::string& file, bool recordsReadWhole);
  ~ProfileBatch();
  ProfileBatch(const ProfileBatch&) = delete;
  ProfileBatch& operator=(const ProfileBatch&) = delete;
  // Writes the file when the writes changed what it holds. False when that
  // failed: the file then keeps what it held, and the gathered writes are
  // dropped (errno ENOMEM when memory ran short). Never throws.
  bool Commit() noexcept;
  // 0 when the batch may write its file, else why not (the lock could not
  // be had, or the file could not be read): its writes then fail and its
  // commit writes nothing.
  int Error() const { return error_; }

 private:
  std::unique_ptr<ProfileLock> lock_;
  bool owner_ = false;
  bool committed_ = false;
  int error_ = 0;
};

}  // namespace platform
