#include "output_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/files.h"
#include "platform/folders.h"
#include "platform/stale_files.h"

namespace zqpdf {
namespace {
constexpr const char* kTempPrefix = "pdf-";
// The staging copy beside the output (the scanner utility's run folders
// know this start of its name).
constexpr const char* kStagingPrefix = ".zqpdf";
}  // namespace

bool MakeParentFolders(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return true;
  std::string folder = path.substr(0, slash);
  for (size_t pos = 1; pos <= folder.size(); ++pos) {
    if (pos != folder.size() && folder[pos] != '/') continue;
    std::string part = folder.substr(0, pos);
    if (part.empty() || part.back() == '/') continue;
    struct stat st;
    if (::stat(part.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return false;
      continue;
    }
    if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  return true;
}

bool IsSafeSubFolder(const std::string& name) {
  return name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
         name.find("..") == std::string::npos;
}

std::string MakeTempFile(const std::string& subFolder) {
  std::string folder = platform::GetPrivateTempFolder();
  if (folder.empty()) return std::string();
  if (!subFolder.empty()) {
    folder = platform::JoinPath(folder, subFolder);
    if (!platform::MakePrivateFolder(folder)) return std::string();
  }
  // The temporary file and its page work files carry the process's id;
  // those of jobs whose process was killed go first.
  platform::RemoveStaleTagged(folder, kTempPrefix);
  std::string path;
  int fd = platform::CreateUniqueFile(folder, platform::ProcessTag(kTempPrefix), ".tmp", &path);
  if (fd < 0) return std::string();
  ::close(fd);
  return path;
}

bool PublishFile(const std::string& from, const std::string& linkedTo) {
  if (!MakeParentFolders(linkedTo)) return false;
  // An output path that is a symbolic link stays one: the file it names
  // takes the document.
  std::string to;
  if (const int error = platform::PublishTarget(linkedTo, &to)) {
    errno = error;
    return false;
  }
  size_t slash = to.find_last_of('/');
  std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : to.substr(0, slash));
  // Staging copies of writers that were killed go first.
  platform::RemoveStaleTagged(folder, kStagingPrefix);
  std::string staging;
  int out = platform::CreateUniqueFile(folder, platform::ProcessTag(kStagingPrefix), ".tmp", &staging);
  if (out < 0) return false;
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  bool ok = in >= 0;
  std::vector<char> block(65536);
  while (ok) {
    ssize_t n = ::read(in, block.data(), block.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    for (ssize_t done = 0; ok && done < n;) {
      ssize_t w = ::write(out, block.data() + done, n - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) ok = false;
      else done += w;
    }
  }
  if (in >= 0) ::close(in);
  // The replaced file's permission bits, or a new file's by the umask, where
  // the file system keeps them (FAT has none).
  if (ok) platform::SetModeWherePossible(out, platform::ModeForReplacement(to));
  if (ok) ok = ::fsync(out) == 0;
  if (::close(out) != 0) ok = false;
  const int published = ok ? platform::RenameReplace(staging, to) : EIO;
  // A published copy whose folder sync failed stays: the output is whole.
  if (published != 0 && published != platform::kPublishedUnsynced) ::unlink(staging.c_str());
  return published == 0;
}

}  // namespace zqpdf
