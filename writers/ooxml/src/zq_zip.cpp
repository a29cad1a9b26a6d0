// The packager over libzip. The archive is written through a source of our
// own into a work file beside the final path, whose name carries the
// writing process (platform/stale_files.h), so that the work file of a
// writer that was killed goes with the next package written into that
// folder; libzip makes no file of its own. The work file is synced and
// published through the shared rename, which syncs the new name into its
// folder: the final path keeps its old content until a whole package
// replaces it.
#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/files.h"
#include "platform/stale_files.h"
#include "zqooxml/zq_zip.h"

namespace {

namespace fs = std::filesystem;

// The regular files below the folder, relative, with "/" separators.
std::vector<std::string> FilesBelow(const fs::path& folder) {
  std::vector<std::string> files;
  std::error_code ec;
  fs::recursive_directory_iterator it(folder, fs::directory_options::none, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const fs::file_status st = it->symlink_status(ec);
    if (ec) break;
    if (fs::is_regular_file(st)) files.push_back(it->path().lexically_relative(folder).generic_string());
  }
  return ec ? std::vector<std::string>{} : files;
}

std::vector<std::string> InPackageOrder(std::vector<std::string> files, const std::vector<std::string>& order) {
  std::sort(files.begin(), files.end());
  std::vector<std::string> leading = {"[Content_Types].xml"};
  leading.insert(leading.end(), order.begin(), order.end());
  std::vector<std::string> out;
  for (const std::string& name : leading) {
    auto it = std::find(files.begin(), files.end(), name);
    if (it == files.end()) continue;
    out.push_back(*it);
    files.erase(it);
  }
  out.insert(out.end(), files.begin(), files.end());
  return out;
}

// The start of the name of a package's work file beside its final path.
constexpr const char* kWorkPrefix = ".zqzip";

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The work file as libzip's archive source: a new archive is written into
// it from its start; it reads as missing until the archive was committed
// (synced).
struct WorkFile {
  int fd = -1;
  bool committed = false;
  zip_error_t error;
};

zip_int64_t Failed(WorkFile* work, int zipError) {
  zip_error_set(&work->error, zipError, errno);
  return -1;
}

zip_int64_t Seek(WorkFile* work, void* data, zip_uint64_t length) {
  auto* args = ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, data, length, &work->error);
  if (args == nullptr) return -1;
  return ::lseek(work->fd, static_cast<off_t>(args->offset), args->whence) < 0 ? Failed(work, ZIP_ER_SEEK) : 0;
}

zip_int64_t WorkFileSource(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  auto* work = static_cast<WorkFile*>(state);
  switch (command) {
    case ZIP_SOURCE_SUPPORTS:
      return ZIP_SOURCE_SUPPORTS_WRITABLE | ZIP_SOURCE_MAKE_COMMAND_BITMASK(ZIP_SOURCE_ACCEPT_EMPTY);
    case ZIP_SOURCE_ACCEPT_EMPTY:
      return 0;
    case ZIP_SOURCE_STAT: {
      if (!work->committed) {
        errno = ENOENT;  // a new archive
        return Failed(work, ZIP_ER_READ);
      }
      auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &work->error);
      if (st == nullptr) return -1;
      const off_t size = ::lseek(work->fd, 0, SEEK_END);
      if (size < 0) return Failed(work, ZIP_ER_SEEK);
      zip_stat_init(st);
      st->size = static_cast<zip_uint64_t>(size);
      st->valid |= ZIP_STAT_SIZE;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_BEGIN_WRITE:
      if (::ftruncate(work->fd, 0) != 0 || ::lseek(work->fd, 0, SEEK_SET) != 0) return Failed(work, ZIP_ER_WRITE);
      return 0;
    case ZIP_SOURCE_WRITE:
      for (zip_uint64_t done = 0; done < length;) {
        const ssize_t n = ::write(work->fd, static_cast<const char*>(data) + done, length - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return Failed(work, ZIP_ER_WRITE);
        done += static_cast<zip_uint64_t>(n);
      }
      return static_cast<zip_int64_t>(length);
    case ZIP_SOURCE_SEEK_WRITE:
    case ZIP_SOURCE_SEEK:
      return Seek(work, data, length);
    case ZIP_SOURCE_TELL_WRITE:
    case ZIP_SOURCE_TELL: {
      const off_t at = ::lseek(work->fd, 0, SEEK_CUR);
      return at < 0 ? Failed(work, ZIP_ER_TELL) : at;
    }
    case ZIP_SOURCE_COMMIT_WRITE:
      if (::fsync(work->fd) != 0) return Failed(work, ZIP_ER_WRITE);
      work->committed = true;
      return 0;
    case ZIP_SOURCE_OPEN:
      return ::lseek(work->fd, 0, SEEK_SET) < 0 ? Failed(work, ZIP_ER_SEEK) : 0;
    case ZIP_SOURCE_READ: {
      ssize_t n;
      while ((n = ::read(work->fd, data, length)) < 0 && errno == EINTR) {
      }
      return n < 0 ? Failed(work, ZIP_ER_READ) : n;
    }
    case ZIP_SOURCE_ROLLBACK_WRITE:
    case ZIP_SOURCE_REMOVE:  // the caller removes the work file
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:
      return 0;
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&work->error, data, length);
    default:
      zip_error_set(&work->error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

// Writes the files of the folder, deflated, as an archive into the work
// file and syncs it. False on any failure.
bool WriteArchive(int fd, const fs::path& root, const std::vector<std::string>& files) {
  WorkFile work;
  work.fd = fd;
  zip_error_init(&work.error);
  zip_error_t error;
  zip_error_init(&error);
  zip_t* archive = nullptr;
  zip_source_t* target = zip_source_function_create(WorkFileSource, &work, &error);
  if (target != nullptr) {
    archive = zip_open_from_source(target, ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) zip_source_free(target);
  }
  bool ok = archive != nullptr;
  for (size_t n = 0; ok && n < files.size(); ++n) {
    const std::string full = (root / files[n]).string();
    zip_source_t* source = zip_source_file(archive, full.c_str(), 0, -1);
    const zip_int64_t index = source != nullptr ? zip_file_add(archive, files[n].c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
    if (source != nullptr && index < 0) zip_source_free(source);
    ok = index >= 0 && zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0) == 0;
  }
  if (ok && zip_close(archive) == 0) archive = nullptr;
  else ok = false;
  if (archive != nullptr) zip_discard(archive);
  zip_error_fini(&error);
  zip_error_fini(&work.error);
  return ok && work.committed;
}

}  // namespace

int ZqZip(const char* zipPath, const char* folder) { return ZqZip(zipPath, folder, {}); }

int ZqZip(const char* zipPath, const char* folder, const std::vector<std::string>& partOrder) {
  if (zipPath == nullptr || folder == nullptr || *zipPath == 0) return ZQZIP_EARGUMENT;
  const fs::path root(folder);
  const std::vector<std::string> files = InPackageOrder(FilesBelow(root), partOrder);
  if (files.empty()) return ZQZIP_EARGUMENT;

  // A path that is a symbolic link stays one: the file it names is written.
  std::string out;
  if (const int error = platform::PublishTarget(zipPath, &out)) {
    errno = error;
    return ZQZIP_EWRITE;
  }
  const std::string outFolder = FolderOf(out);
  // Work files of writers that were killed go first.
  platform::RemoveStaleTagged(outFolder, kWorkPrefix);
  std::string work;
  const int fd = platform::CreateUniqueFile(outFolder, platform::ProcessTag(kWorkPrefix), ".tmp", &work);
  if (fd < 0) return ZQZIP_EWRITE;
  platform::SetModeWherePossible(fd, platform::ModeForReplacement(out));  // where the file system keeps them
  bool ok = WriteArchive(fd, root, files);
  ok = ::close(fd) == 0 && ok;
  const int published = ok ? platform::RenameReplace(work, out) : EIO;
  if (published == 0) return ZQZIP_OK;
  // A whole package whose name could not be synced into its folder stays.
  if (published == platform::kPublishedUnsynced) return ZQZIP_ESYNC;
  ::unlink(work.c_str());
  return ZQZIP_EWRITE;
}
