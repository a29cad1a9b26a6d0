/*
 * Wraps one C stream and keeps a sticky failure flag, which Create and OpenAppend reset, so a
 * caller may write many pieces and ask once at the end.
 */
#include "pdf_file.h"

namespace zqpdf {

bool CPdfFile::Create(const std::string& path) {
  Close();
  failed_ = false;
  // Binary mode leaves line ends to WriteText, so offsets from Tell count the bytes really in the
  // file.
  file_ = std::fopen(path.c_str(), "wb");
  return file_ != nullptr;
}

bool CPdfFile::OpenAppend(const std::string& path) {
  Close();
  failed_ = false;
  file_ = std::fopen(path.c_str(), "ab");
  return file_ != nullptr;
}

bool CPdfFile::Close() {
  if (file_ == nullptr) return !failed_;
  if (std::fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
  return !failed_;
}

int64_t CPdfFile::Tell() {
  if (file_ == nullptr) return -1;
  // A stream opened for appending need not stand at its end before the first write.
  if (std::fseek(file_, 0, SEEK_END) != 0) {
    failed_ = true;
    return -1;
  }
  return static_cast<int64_t>(std::ftell(file_));
}

bool CPdfFile::WriteText(std::string_view text) {
  if (file_ == nullptr) {
    failed_ = true;
    return false;
  }
  size_t start = 0;
  while (start < text.size()) {
    // A line feed goes out as two bytes, so the text a, LF, b takes four bytes in the file.
    size_t lf = text.find('\n', start);
    size_t end = lf == std::string_view::npos ? text.size() : lf;
    if (end > start && std::fwrite(text.data() + start, 1, end - start, file_) != end - start) failed_ = true;
    if (lf == std::string_view::npos) break;
    if (std::fwrite("\r\n", 1, 2, file_) != 2) failed_ = true;
    start = lf + 1;
  }
  return !failed_;
}

bool CPdfFile::WriteBinary(const void* data, size_t length) {
  if (file_ == nullptr) {
    failed_ = true;
    return false;
  }
  if (length > 0 && std::fwrite(data, 1, length, file_) != length) failed_ = true;
  return !failed_;
}

}  // namespace zqpdf
