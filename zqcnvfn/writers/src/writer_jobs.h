// The open jobs of one writer library, by the driver's job handle: each
// has its output file and the encoding it writes. Jobs on several threads
// are kept apart by a lock; one job is used by one thread at a time.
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
};

class WriterJobs {
 public:
  // Creates (or empties) the output file. 0, or the writer's code.
  int Open(int handle, const char* path, Encoding encoding);
  // Runs `write` on the job's file; ZQTXT_ENOJOB when no job is open.
  template <typename Write>
  int With(int handle, Write write) {
    WriterJob* job = Find(handle);
    return job == nullptr ? kNoJob : write(*job);
  }
  // Closes the file; ZQTXT_EFILE when the last bytes could not be written.
  int Close(int handle);

 private:
  static constexpr int kNoJob = 1000;
  WriterJob* Find(int handle);
  std::mutex mutex_;
  std::map<int, WriterJob> jobs_;
};

// The text in the job's encoding, with LF as the line end in `text`.
// False when the file refused the bytes.
bool WriteText(const WriterJob& job, const std::u16string& text);

}  // namespace zqtxt
