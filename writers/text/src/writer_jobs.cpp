#include "writer_jobs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/codepage.h"
#include "platform/files.h"
#include "zq/zqtxt.h"

namespace zqtxt {
namespace {

// Finishes a job's staging file: renamed over the output when every byte
// reached the disk, else removed. A job given no page has no document, and
// the output keeps what it held.
int Finish(WriterJob& job) {
  if (job.pages == 0) {
    std::fclose(job.file);
    job.file = nullptr;
    ::unlink(job.staging.c_str());
    return ZQTXT_EARGUMENT;
  }
  bool ok = !job.failed && std::fflush(job.file) == 0;
  const int fd = fileno(job.file);
  // The replaced file's permission bits, or a new file's by the umask, where
  // the file system keeps them (FAT has none).
  if (ok) platform::SetModeWherePossible(fd, platform::ModeForReplacement(job.path));
  if (ok) ok = ::fsync(fd) == 0;
  if (std::fclose(job.file) != 0) ok = false;
  job.file = nullptr;
  if (ok) ok = platform::RenameReplace(job.staging, job.path) == 0;
  if (!ok) ::unlink(job.staging.c_str());
  return ok ? 0 : ZQTXT_EFILE;
}

}  // namespace

WriterJobs::~WriterJobs() {
  for (auto& [handle, job] : jobs_) {
    std::fclose(job.file);
    ::unlink(job.staging.c_str());
  }
}

int WriterJobs::Open(int handle, const char* path, Encoding encoding) {
  if (path == nullptr || *path == '\0') return ZQTXT_EARGUMENT;
  std::lock_guard<std::mutex> lock(mutex_);
  if (jobs_.count(handle) != 0) return ZQTXT_EOPEN;
  // An output path that is a symbolic link stays one: the file it names
  // takes the document, the staging file beside that file.
  std::string output;
  if (const int error = platform::PublishTarget(path, &output)) {
    errno = error;
    return ZQTXT_EFILE;
  }
  const size_t slash = output.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : output.substr(0, slash));
  const std::string name = slash == std::string::npos ? output : output.substr(slash + 1);
  std::string staging;
  const int fd = platform::CreateUniqueFile(folder, "." + name + ".", ".tmp", &staging);
  if (fd < 0) return ZQTXT_EFILE;
  std::FILE* file = ::fdopen(fd, "wb");
  if (file == nullptr) {
    ::close(fd);
    ::unlink(staging.c_str());
    return ZQTXT_EFILE;
  }
  jobs_[handle] = WriterJob{file, encoding, 0, output, staging, false};
  return 0;
}

WriterJob* WriterJobs::Find(int handle) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = jobs_.find(handle);
  return it == jobs_.end() ? nullptr : &it->second;
}

int WriterJobs::Close(int handle) {
  WriterJob job;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = jobs_.find(handle);
    if (it == jobs_.end()) return ZQTXT_ENOJOB;
    job = it->second;
    jobs_.erase(it);
  }
  return Finish(job);
}

bool WriteText(WriterJob& job, const std::u16string& text) {
  std::u16string lines;
  if (job.encoding == Encoding::kUtf8Lf) {
    lines = text;
  } else {
    lines.reserve(text.size() + text.size() / 16);
    for (char16_t c : text) {
      if (c == u'\n') lines += u'\r';
      lines += c;
    }
  }
  const std::string bytes =
      job.encoding == Encoding::kCp932CrLf ? platform::Utf16ToCp932(lines) : platform::Utf16ToUtf8(lines);
  if (std::fwrite(bytes.data(), 1, bytes.size(), job.file) != bytes.size()) job.failed = true;
  return !job.failed;
}

}  // namespace zqtxt
