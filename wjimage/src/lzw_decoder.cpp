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
        if (n <= 16 && op + 16 <= size && op - start[code] >= 16) {
          // Short strings as one 16-byte copy; the bytes past the string
          // are written over by the ones that follow it.
          std::memcpy(dst, src, 16);
        } else if (n <= 16) {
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

// Writes one decoded row (n bytes) into the image in the requested form.
void PutRow(BYTE* dst, const BYTE* src, size_t n, LzwRows form) {
  switch (form) {
    case LzwRows::kAsStored: std::memcpy(dst, src, n); break;
    case LzwRows::kDifferences: {
      BYTE v = 0;
      for (size_t k = 0; k < n; ++k) dst[k] = v = static_cast<BYTE>(v + src[k]);
      break;
    }
    case LzwRows::kRgbToBgr:
      for (size_t k = 0; k + 3 <= n; k += 3) {
        dst[k] = src[k + 2];
        dst[k + 1] = src[k + 1];
        dst[k + 2] = src[k];
      }
      break;
    case LzwRows::kRgbDifferencesToBgr: {
      BYTE r = 0, g = 0, b = 0;
      for (size_t k = 0; k + 3 <= n; k += 3) {
        r = static_cast<BYTE>(r + src[k]);
        g = static_cast<BYTE>(g + src[k + 1]);
        b = static_cast<BYTE>(b + src[k + 2]);
        dst[k] = b;
        dst[k + 1] = g;
        dst[k + 2] = r;
      }
      break;
    }
  }
}
}  // namespace

int DecodeLZWStrip(const BYTE* data, size_t len, BITMAPINFOHEADER* image, int firstRow, int rows, int width,
                   int bitsPerPixel, LzwRows form) {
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
  // Rows the data did not reach are 0 (as stored, before any form); the
  // padding of each image row is cleared.
  std::memset(strip.get() + got, 0, size - static_cast<size_t>(got));
  size_t stride = RowBytes(image->biBitCount, image->biWidth);
  for (int r = 0; r < rows; ++r) {
    BYTE* dst = DibRowFromTop(image, firstRow + r);
    PutRow(dst, strip.get() + static_cast<size_t>(r) * rowBytes, rowBytes, form);
    std::memset(dst + rowBytes, 0, stride - rowBytes);
  }
  return 0;
}

}  // namespace wjimage
