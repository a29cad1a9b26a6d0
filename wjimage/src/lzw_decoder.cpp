// TIFF LZW decoding.
#include "lzw_decoder.h"
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include "dib_internal.h"
#include "last_error.h"

namespace wjimage {
namespace {
constexpr int kClear = 256, kEoi = 257, kTableSize = 4096;

// Codes of the given width, most significant bit first.
class CodeReader {
 public:
  CodeReader(const BYTE* d, size_t n) : data_(d), len_(n) {}
  // The next code, or -1 at the end of the data.
  int Read(int width) {
    if (bits_ < width) {
      if (pos_ + 8 <= len_) {
        // Whole bytes up to 56 bits in the accumulator.
        while (bits_ <= 56) {
          acc_ = (acc_ << 8) | data_[pos_++];
          bits_ += 8;
        }
      } else {
        while (bits_ < width) {
          if (pos_ >= len_) return -1;
          acc_ = (acc_ << 8) | data_[pos_++];
          bits_ += 8;
        }
      }
    }
    bits_ -= width;
    return static_cast<int>((acc_ >> bits_) & ((1u << width) - 1));
  }

 private:
  const BYTE* data_;
  size_t len_;
  size_t pos_ = 0;
  uint64_t acc_ = 0;
  int bits_ = 0;
};

// Decodes into out[0, size): each string is copied from where it was
// written before (a table entry is the place and length of an earlier
// string plus one byte). Returns the bytes written, or -1 for bad data.
long DecodeInto(const BYTE* data, size_t len, BYTE* out, size_t size) {
  uint32_t start[kTableSize];
  uint16_t length[kTableSize];
  CodeReader in(data, len);
  int code = in.Read(9);
  if (code != kClear) return -1;
  size_t op = 0;
  int width = 9, next = 258;
  int prev = -1;
  size_t prevAt = 0;  // where prev's string was written
  for (;;) {
    if (code == kClear) {
      width = 9;
      next = 258;
      do {
        code = in.Read(width);
      } while (code == kClear);
      if (code < 0) return -1;
      if (code == kEoi) return static_cast<long>(op);
      if (code > 255) return -1;
      if (op >= size) return static_cast<long>(op);
      prevAt = op;
      out[op++] = static_cast<BYTE>(code);
      prev = code;
    } else {
      size_t at = op;
      if (code < 256) {
        if (op >= size) return static_cast<long>(op);
        out[op++] = static_cast<BYTE>(code);
      } else if (code < next) {
        // An earlier string; the copy is cut at the end of the output.
        size_t n = std::min<size_t>(length[code], size - op);
        const BYTE* src = out + start[code];
        BYTE* dst = out + op;
        if (n <= 16) {
          for (size_t k = 0; k < n; ++k) dst[k] = src[k];
        } else {
          std::memcpy(dst, src, n);
        }
        op += n;
      } else if (code == next && prev >= 0) {
        // prev's string and its own first byte: a forward byte copy from
        // prev's place repeats that byte at the end.
        size_t n = std::min<size_t>(size_t{prev < 256 ? 1u : length[prev]} + 1, size - op);
        for (size_t k = 0; k < n; ++k) out[op + k] = out[prevAt + k];
        op += n;
      } else {
        return -1;
      }
      if (op >= size) return static_cast<long>(op);
      if (next < kTableSize) {
        start[next] = static_cast<uint32_t>(prevAt);
        length[next] = static_cast<uint16_t>((prev < 256 ? 1 : length[prev]) + 1);
        ++next;
        if (next == (1 << width) - 1 && width < 12) ++width;
      }
      prev = code;
      prevAt = at;
    }
    code = in.Read(width);
    if (code < 0) return static_cast<long>(op) == static_cast<long>(size) ? static_cast<long>(op) : -1;
    if (code == kEoi) return static_cast<long>(op);
  }
}
}  // namespace

int DecodeLZWStrip(const BYTE* data, size_t len, BITMAPINFOHEADER* image, int firstRow, int rows, int width,
                   int bitsPerPixel) {
  long height = std::labs(image->biHeight);
  rows = static_cast<int>(std::min<long>(rows, height - firstRow));
  size_t rowBytes = (static_cast<size_t>(width) * bitsPerPixel + 7) / 8;
  if (rows <= 0) return 0;
  if (rowBytes > RowBytes(image->biBitCount, image->biWidth)) {
    SetLastError(kErrFormat);
    return -1;
  }
  // The strip is decoded in one piece and then handed out row by row.
  size_t size = rowBytes * static_cast<size_t>(rows);
  std::unique_ptr<BYTE[]> strip(new BYTE[size]);
  long got = DecodeInto(data, len, strip.get(), size);
  if (got < 0) {
    SetLastError(kErrDecode);
    return -1;
  }
  for (int r = 0; r < rows; ++r) {
    BYTE* dst = DibRowFromTop(image, firstRow + r);
    size_t from = static_cast<size_t>(r) * rowBytes;
    size_t n = static_cast<size_t>(got) > from ? std::min(rowBytes, static_cast<size_t>(got) - from) : 0;
    std::memcpy(dst, strip.get() + from, n);
    std::memset(dst + n, 0, rowBytes - n);
  }
  return 0;
}

}  // namespace wjimage
