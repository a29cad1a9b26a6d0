#include "jpeg_frame.h"

#include <cstdio>
#include <memory>

#include "zq/zqpdf.h"

namespace zqpdf {

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

bool ReadAt(std::FILE* f, int64_t offset, unsigned char* out, size_t n) {
  if (std::fseek(f, static_cast<long>(offset), SEEK_SET) != 0) return false;
  return std::fread(out, 1, n, f) == n;
}

}  // namespace

int CheckJpegFrame(const std::string& path, JpegFrame* frame) {
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
  if (!f) return ZQPDF_EJPEGOPEN;
  if (std::fseek(f.get(), 0, SEEK_END) != 0) return ZQPDF_EJPEG;
  int64_t size = std::ftell(f.get());
  if (size < 10) return ZQPDF_EJPEG;
  int64_t pos = 0;
  // Every step advances by at least 2 bytes, so the walk ends.
  while (pos + 2 <= size) {
    unsigned char m[10];
    if (!ReadAt(f.get(), pos, m, 2)) return ZQPDF_EJPEG;
    if (m[0] == 0xFF && m[1] >= 0xD0 && m[1] <= 0xD9) {
      pos += 2;
      continue;
    }
    if (m[0] == 0xFF && m[1] == 0xC0) {
      if (!ReadAt(f.get(), pos, m, 10)) return ZQPDF_EJPEG;
      frame->height = (m[5] << 8) | m[6];
      frame->width = (m[7] << 8) | m[8];
      frame->components = m[9];
      frame->fileSize = size;
      if (frame->width == 0 || frame->height == 0) return ZQPDF_EJPEG;
      if (frame->components != 1 && frame->components != 3 && frame->components != 4) return ZQPDF_EJPEG;
      return ZQPDF_OK;
    }
    if (!ReadAt(f.get(), pos, m, 4)) return ZQPDF_EJPEG;
    pos += ((m[2] << 8) | m[3]) + 2;
  }
  return ZQPDF_EJPEG;
}

}  // namespace zqpdf
