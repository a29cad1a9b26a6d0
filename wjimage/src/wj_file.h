// WjFile: a binary file opened for the image library's readers and
// writers. Owns its descriptor and closes it when destroyed. Failures of
// reads, writes and seeks throw FileError carrying a cause number (the
// numbering of the library's 1000 + cause error codes: 2 not found, 5
// access denied, 9 bad seek, 10 hardware I/O, 13 disk full, ...); a short
// read at the end of the file is not a failure.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace wjimage {

struct FileError {
  int cause;
  unsigned long Code() const { return 1000ul + static_cast<unsigned long>(cause); }
};

class WjFile {
 public:
  enum Mode {
    kRead,          // existing file, read only
    kCreate,        // new or truncated file, read and write
    kCreateAppend,  // created when missing, never truncated, read and write
  };
  WjFile() = default;
  ~WjFile();
  WjFile(const WjFile&) = delete;
  WjFile& operator=(const WjFile&) = delete;

  // False with *cause set when the file cannot be opened.
  bool Open(const std::string& path, Mode mode, int* cause);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }

  // Reads up to n bytes; returns how many were read (fewer at the end).
  size_t Read(void* buffer, size_t n);
  void Write(const void* buffer, size_t n);
  // Moves to an absolute offset; returns it.
  uint64_t Seek(uint64_t offset);
  uint64_t SeekToEnd();
  uint64_t GetPosition() const;
  uint64_t GetLength() const;

  // Cause number of an errno value.
  static int CauseOf(int err);

 private:
  int fd_ = -1;
};

}  // namespace wjimage
