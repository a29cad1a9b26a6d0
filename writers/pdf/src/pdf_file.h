// One open file of the writer (the output file or a page's work file).
// Text is written as the Windows text-mode handle wrote it, every line feed
// becoming carriage return and line feed; stream data is written unchanged.
// Every write goes to the current end of the file. A failed write is
// remembered, so that a page or document never reports success over a
// short file. Owned by the document (output file) or a page writer (work
// file); closed by its destructor at the latest.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace zqpdf {

class CPdfFile {
 public:
  CPdfFile() = default;
  CPdfFile(const CPdfFile&) = delete;
  CPdfFile& operator=(const CPdfFile&) = delete;
  ~CPdfFile() { Close(); }

  // Creates or empties the file.
  bool Create(const std::string& path);
  // Opens an existing file for appending.
  bool OpenAppend(const std::string& path);
  bool Close();
  bool IsOpen() const { return file_ != nullptr; }
  // The offset of the next byte written (the file's length).
  int64_t Tell();
  bool WriteText(std::string_view text);
  bool WriteBinary(const void* data, size_t length);
  // True once any write or the close failed.
  bool Failed() const { return failed_; }

 private:
  std::FILE* file_ = nullptr;
  bool failed_ = false;
};

}  // namespace zqpdf
