// Replacing a file through a work file beside it, and adding to a file in
// place with the means to put it back.
#include "file_update.h"
#include <unistd.h>
#include <cerrno>
#include <new>
#include "last_error.h"
#include "platform/files.h"
#include "platform/stale_files.h"

namespace wjimage {

unsigned long FileFailureCode(int err) {
  return err == ENOMEM ? kErrNoMemory : kErrFileBase + static_cast<unsigned long>(WjFile::CauseOf(err));
}

namespace {
// Whether the path still names the file found before (same file, size and
// time of change).
bool StillFound(const std::string& path, const struct stat& found) {
  struct stat now {};
  return ::stat(path.c_str(), &now) == 0 && now.st_dev == found.st_dev && now.st_ino == found.st_ino &&
         now.st_size == found.st_size && now.st_mtim.tv_sec == found.st_mtim.tv_sec &&
         now.st_mtim.tv_nsec == found.st_mtim.tv_nsec;
}
constexpr unsigned long kChangedMeanwhile = kErrFileBase + 32;
constexpr unsigned long kUnsynced = kErrFileBase + 10;
}  // namespace

ReplacingFile::~ReplacingFile() {
  file_.Close();
  if (!published_ && !work_.empty()) ::unlink(work_.c_str());
}

bool ReplacingFile::Open(const char* path, unsigned long* code) {
  if (!path || !*path) {
    *code = kErrFileBase + 3;
    return false;
  }
  try {
    target_ = platform::FileLinkTarget(path);
    const size_t slash = target_.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target_.substr(0, slash);
    // (A long name is cut, so that the work file's name stays within the
    // system's limit.)
    const std::string base = (slash == std::string::npos ? target_ : target_.substr(slash + 1)).substr(0, 120);
    existed_ = ::stat(target_.c_str(), &found_) == 0;
    if (existed_ && !S_ISREG(found_.st_mode)) {
      *code = kErrFileBase + 5;  // a folder or a device is not replaced
      return false;
    }
    // Named as the file helpers name their work files, so that what a
    // killed writer left can be told from a live one's, and is removed
    // here.
    platform::RemoveStaleTagged(folder, "." + base + ".");
    const int fd = platform::CreateUniqueFile(folder, platform::ProcessTag("." + base + "."), ".tmp", &work_);
    if (fd < 0) {
      *code = FileFailureCode(errno);
      return false;
    }
    file_.Attach(fd);
    return true;
  } catch (const std::bad_alloc&) {
    *code = kErrNoMemory;
    return false;
  }
}

unsigned long ReplacingFile::Finish() {
  if (finished_) return 0;
  try {
    file_.Sync();
  } catch (const FileError& e) {
    return e.Code();
  }
  platform::SetModeWherePossible(file_.Descriptor(), platform::ModeForReplacement(target_));
  file_.Close();
  finished_ = true;
  return 0;
}

unsigned long ReplacingFile::Publish() {
  if (const unsigned long code = Finish()) return code;
  if (existed_ ? !StillFound(target_, found_) : ::lstat(target_.c_str(), &found_) == 0) return kChangedMeanwhile;
  const int rc = existed_ ? platform::RenameReplace(work_, target_) : platform::RenameNoReplace(work_, target_);
  if (rc == 0) {
    published_ = true;
    return 0;
  }
  if (rc == platform::kPublishedUnsynced) {
    published_ = true;
    return kUnsynced;
  }
  return rc == EEXIST ? kChangedMeanwhile : FileFailureCode(rc);
}

AppendedFile::~AppendedFile() {
  if (!file_.IsOpen() || kept_) return;
  // What this call made goes again; what it found is put back.
  if (created_ && platform::NamesOpenFile(path_, file_.Descriptor())) {
    ::unlink(path_.c_str());
  } else {
    file_.Undo();
  }
  file_.Close();
}

bool AppendedFile::Open(const char* path, unsigned long* code) {
  if (!path || !*path) {
    *code = kErrFileBase + 3;
    return false;
  }
  try {
    path_ = platform::FileLinkTarget(path);
  } catch (const std::bad_alloc&) {
    *code = kErrNoMemory;
    return false;
  }
  int cause = 0;
  // A file made by another writer between the two opens is taken as found.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (file_.Open(path_, WjFile::kUpdate, &cause)) break;
    if (cause != 2) break;
    created_ = file_.Open(path_, WjFile::kCreateNew, &cause);
    if (created_ || cause != 80) break;
  }
  if (!file_.IsOpen()) {
    *code = kErrFileBase + static_cast<unsigned long>(cause);
    return false;
  }
  try {
    file_.KeepForUndo();
  } catch (const FileError& e) {
    *code = e.Code();
    file_.Close();
    return false;
  }
  return true;
}

void AppendedFile::Keep() {
  kept_ = true;
  file_.ForgetUndo();
}

}  // namespace wjimage
