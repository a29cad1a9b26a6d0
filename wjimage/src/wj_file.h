// WjFile: a binary file opened for the image library's readers and
// writers. Owns its descriptor and closes it when destroyed. Failures of
// reads, writes and seeks throw FileError carrying a cause number (the
// numbering of the library's 1000 + cause error codes: 2 not found, 5
// access denied, 9 bad seek, 10 hardware I/O, 13 disk full, 80 file
// exists, ...); a short read at the end of the file is not a failure.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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
    kUpdate,        // existing file, read and write
    kCreateNew,     // made now (fails with 80 when the name is taken), read and write
  };
  WjFile() = default;
  ~WjFile();
  WjFile(const WjFile&) = delete;
  WjFile& operator=(const WjFile&) = delete;

  // False with *cause set when the file cannot be opened.
  bool Open(const std::string& path, Mode mode, int* cause);
  // Takes over an open descriptor (of a regular file, at its start).
  void Attach(int fd);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  int Descriptor() const { return fd_; }

  // Reads up to n bytes; returns how many were read (fewer at the end).
  size_t Read(void* buffer, size_t n);
  void Write(const void* buffer, size_t n);
  // Moves to an absolute offset; returns it.
  uint64_t Seek(uint64_t offset);
  uint64_t SeekToEnd();
  uint64_t GetPosition() const;
  uint64_t GetLength() const;
  // Writes the file's data through to the disk.
  void Sync();

  // From now on the file's length and every byte a write overwrites below
  // it are kept (before the write), so that Undo can put the file back as
  // it is now. ForgetUndo lets the writes stand.
  void KeepForUndo();
  // Cuts the file back to the kept length and puts the overwritten bytes
  // back; false when the system refused (the file may then differ).
  bool Undo();
  void ForgetUndo();

  // Cause number of an errno value.
  static int CauseOf(int err);

 private:
  void KeepBeforeWrite(size_t n);

  int fd_ = -1;
  uint64_t pos_ = 0;  // the descriptor's offset, moved only by this object
  struct Kept {
    uint64_t at;
    size_t size;
  };
  bool keeping_ = false;
  uint64_t keptLength_ = 0;
  std::vector<Kept> kept_;       // the overwritten stretches, in order
  std::vector<uint8_t> keptBytes_;
};

}  // namespace wjimage
