/*
 * Keeps the open output files in a map keyed by handle and turns UTF-16 text into the bytes a
 * job's encoding asks for. Open adds an entry, Find looks it up for the calls in between, and
 * Close takes it out. The map is touched only under the lock; WriteText works on a job alone and
 * takes none.
 */
#include "writer_jobs.h"

#include "platform/codepage.h"
#include "zq/zqtxt.h"

namespace zqtxt {

int WriterJobs::Open(int handle, const char* path, Encoding encoding) {
  if (path == nullptr || *path == '\0') return ZQTXT_EARGUMENT;
  std::lock_guard<std::mutex> lock(mutex_);
  // Must come before fopen, since "wb" would empty the file even for a refused handle.
  if (jobs_.count(handle) != 0) return ZQTXT_EOPEN;
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return ZQTXT_EFILE;
  jobs_[handle] = WriterJob{file, encoding, 0};
  return 0;
}

WriterJob* WriterJobs::Find(int handle) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = jobs_.find(handle);
  return it == jobs_.end() ? nullptr : &it->second;
}

int WriterJobs::Close(int handle) {
  std::FILE* file = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = jobs_.find(handle);
    if (it == jobs_.end()) return ZQTXT_ENOJOB;
    file = it->second.file;
    jobs_.erase(it);
  }
  return std::fclose(file) == 0 ? 0 : ZQTXT_EFILE;
}

bool WriteText(const WriterJob& job, const std::u16string& text) {
  std::u16string lines;
  if (job.encoding == Encoding::kUtf8Lf) {
    lines = text;
  } else {
    lines.reserve(text.size() + text.size() / 16);
    for (char16_t c : text) {
      // "a\nb" becomes "a\r\nb"; a CR already in the text is kept too.
      if (c == u'\n') lines += u'\r';
      lines += c;
    }
  }
  const std::string bytes =
      job.encoding == Encoding::kCp932CrLf ? platform::Utf16ToCp932(lines) : platform::Utf16ToUtf8(lines);
  return std::fwrite(bytes.data(), 1, bytes.size(), job.file) == bytes.size();
}

}  // namespace zqtxt
