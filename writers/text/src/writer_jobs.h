// The open jobs of one writer library, by the driver's job handle: each
// has its output path, the staging file beside it that the pages go to,
// and the encoding it writes. The staging file replaces the output path
// only when the job closes without a failed write, so an existing file is
// kept until the whole new one is there. Jobs on several threads are kept
// apart by a lock; one job is used by one thread at a time.
#pragma once
#include <cstdio>
#include <map>
#include <mutex>
#include <string>

namespace zqtxt {

enum class Encoding { kUtf8Lf, kUtf8CrLf, kCp932CrLf };

struct WriterJob {
  std::FILE* file = nullptr;
  Encoding encoding = Encoding::kUtf8Lf;
  int pages = 0;
  std::string path;     // the output (the file it names where it is a link)
  std::string staging;  // beside it
  bool failed = false;  // a write failed: the output is not replaced
};

class WriterJobs {
 public:
  ~WriterJobs();  // jobs never closed leave no staging file
  // Creates the staging file beside the output path (beside the file it
  // names where it is a symbolic link, which stays one). 0, or the writer's
  // code (ZQTXT_EFILE and errno ELOOP for a loop of links).
  int Open(int handle, const char* path, Encoding encoding);
  // Runs `write` on the job's file; ZQTXT_ENOJOB when no job is open.
  template <typename Write>
  int With(int handle, Write write) {
    WriterJob* job = Find(handle);
    return job == nullptr ? kNoJob : write(*job);
  }
  // Closes the staging file and renames it over the output path;
  // ZQTXT_EFILE when a write failed, ZQTXT_EARGUMENT when the job was given
  // no page (the staging file is removed and the output path keeps what it
  // held).
  int Close(int handle);

 private:
  static constexpr int kNoJob = 1000;
  WriterJob* Find(int handle);
  std::mutex mutex_;
  std::map<int, WriterJob> jobs_;
};

// The text in the job's encoding, with LF as the line end in `text`.
// False when the file refused the bytes; the job is then failed.
bool WriteText(WriterJob& job, const std::u16string& text);

}  // namespace zqtxt
