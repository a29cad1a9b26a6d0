/*
 * Finds the size and component count of a JPEG without decoding it. Both CheckJpegFrame overloads
 * hand WalkToFrame a callback that reads at an offset, so one walk serves files and memory alike.
 * The frame is filled before its values are checked, so it counts only when the result is
 * ZQPDF_OK.
 */
#include "jpeg_frame.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <memory>

#include "zq/zqpdf.h"

namespace zqpdf {

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// Reads n bytes at an offset of the image; false past its end.
using ReadAtFn = std::function<bool(int64_t offset, unsigned char* out, size_t n)>;

int WalkToFrame(int64_t size, const ReadAtFn& readAt, JpegFrame* frame) {
  if (size < 10) return ZQPDF_EJPEG;
  bool adobe = false;
  int64_t pos = 0;
  // Every step advances by at least 2 bytes, so the walk ends.
  while (pos + 2 <= size) {
    unsigned char m[10];
    if (!readAt(pos, m, 2)) return ZQPDF_EJPEG;
    // FF D0 to FF D9 (restart, start and end of image) carry no length field, so only the marker
    // itself is skipped.
    if (m[0] == 0xFF && m[1] >= 0xD0 && m[1] <= 0xD9) {
      pos += 2;
      continue;
    }
    if (m[0] == 0xFF && m[1] == 0xC0) {
      if (!readAt(pos, m, 10)) return ZQPDF_EJPEG;
      // Sizes are stored high byte first, after the marker, the length and the precision byte: 01
      // 2C gives 300.
      frame->height = (m[5] << 8) | m[6];
      frame->width = (m[7] << 8) | m[8];
      frame->components = m[9];
      frame->fileSize = size;
      frame->adobe = adobe;
      if (frame->width == 0 || frame->height == 0) return ZQPDF_EJPEG;
      if (frame->components != 1 && frame->components != 3 && frame->components != 4) return ZQPDF_EJPEG;
      return ZQPDF_OK;
    }
    if (!readAt(pos, m, 4)) return ZQPDF_EJPEG;
    int length = (m[2] << 8) | m[3];
    // APP14 of the Adobe form: its CMYK samples are stored inverted.
    unsigned char tag[5];
    if (m[0] == 0xFF && m[1] == 0xEE && length >= 2 + 5 && readAt(pos + 4, tag, 5) &&
        std::memcmp(tag, "Adobe", 5) == 0)
      adobe = true;
    // The length counts its own two bytes but not the marker: a length of 16 moves the walk on by
    // 18.
    pos += length + 2;
  }
  return ZQPDF_EJPEG;
}

}  // namespace

std::FILE* OpenRegularFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  // Checking the open descriptor rather than the path ensures that the file tested is the one
  // read.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  std::FILE* f = ::fdopen(fd, "rb");
  // On success the stream owns the descriptor; only a failed fdopen leaves it to be closed here.
  if (f == nullptr) ::close(fd);
  return f;
}

int CheckJpegFrame(const std::string& path, JpegFrame* frame) {
  std::unique_ptr<std::FILE, FileCloser> f(OpenRegularFile(path));
  if (!f) return ZQPDF_EJPEGOPEN;
  if (std::fseek(f.get(), 0, SEEK_END) != 0) return ZQPDF_EJPEG;
  int64_t size = std::ftell(f.get());
  return WalkToFrame(size, [&](int64_t offset, unsigned char* out, size_t n) {
    if (std::fseek(f.get(), static_cast<long>(offset), SEEK_SET) != 0) return false;
    return std::fread(out, 1, n, f.get()) == n;
  }, frame);
}

int CheckJpegFrame(const unsigned char* data, size_t size, JpegFrame* frame) {
  return WalkToFrame(static_cast<int64_t>(size), [&](int64_t offset, unsigned char* out, size_t n) {
    // Comparing n with the bytes left, instead of adding it to the offset, cannot overflow.
    if (offset < 0 || static_cast<uint64_t>(offset) > size || n > size - static_cast<size_t>(offset)) return false;
    std::memcpy(out, data + offset, n);
    return true;
  }, frame);
}

}  // namespace zqpdf
