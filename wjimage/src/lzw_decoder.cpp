// TIFF LZW decoding.
#include "lzw_decoder.h"
#include <cstdlib>
#include <cstring>
#include <vector>
#include "wjimage/dib.h"
#include "wjimage/errors.h"

namespace wjimage {
namespace {
constexpr int kClear = 256, kEoi = 257, kTableSize = 4096, kMaxString = 5019;

class CodeReader {
 public:
  CodeReader(const BYTE* d, size_t n) : data_(d), len_(n) {}
  // The next code of the given width, or -1 at the end of the data.
  int Read(int width) {
    while (bits_ < width) {
      if (pos_ >= len_) return -1;
      acc_ = (acc_ << 8) | data_[pos_++];
      bits_ += 8;
    }
    bits_ -= width;
    return static_cast<int>((acc_ >> bits_) & ((1u << width) - 1));
  }

 private:
  const BYTE* data_;
  size_t len_;
  size_t pos_ = 0;
  uint32_t acc_ = 0;
  int bits_ = 0;
};

class RowWriter {
 public:
  RowWriter(BITMAPINFOHEADER* img, int firstRow, int rows, size_t rowBytes)
      : img_(img), first_(firstRow), rows_(rows), rowBytes_(rowBytes) {}
  // False once every row is full.
  bool Put(const BYTE* s, size_t n) {
    while (n > 0) {
      if (row_ >= rows_) return false;
      size_t k = std::min(n, rowBytes_ - col_);
      std::memcpy(DibRowFromTop(img_, first_ + row_) + col_, s, k);
      s += k;
      n -= k;
      col_ += k;
      if (col_ == rowBytes_) {
        col_ = 0;
        ++row_;
      }
    }
    return row_ < rows_;
  }
  bool Full() const { return row_ >= rows_; }

 private:
  BITMAPINFOHEADER* img_;
  int first_, rows_;
  size_t rowBytes_;
  int row_ = 0;
  size_t col_ = 0;
};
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
  std::vector<uint16_t> prefix(kTableSize);
  std::vector<BYTE> suffix(kTableSize), firstByte(kTableSize);
  std::vector<uint16_t> length(kTableSize);
  std::vector<BYTE> stack(kMaxString + 1);
  for (int i = 0; i < 256; ++i) {
    suffix[i] = firstByte[i] = static_cast<BYTE>(i);
    length[i] = 1;
  }
  CodeReader in(data, len);
  RowWriter out(image, firstRow, rows, rowBytes);
  auto fail = [] {
    SetLastError(kErrDecode);
    return -1;
  };
  int codeWidth = 9;
  int next = 258;
  int prev = -1;
  int code = in.Read(codeWidth);
  if (code != kClear) return fail();
  for (;;) {
    if (code == kClear) {
      codeWidth = 9;
      next = 258;
      code = in.Read(codeWidth);
      if (code < 0) return fail();
      if (code == kEoi) return 0;
      if (code == kClear) continue;
      if (code > 255) return fail();
      BYTE b = static_cast<BYTE>(code);
      if (!out.Put(&b, 1)) return 0;
      prev = code;
    } else {
      // Produce the string of code (or of prev plus its first byte).
      size_t n;
      BYTE first;
      if (code < next) {
        n = length[code];
        if (n > kMaxString) return fail();
        int c = code;
        for (size_t k = n; k-- > 0;) {
          stack[k] = suffix[c];
          c = prefix[c];
        }
        first = firstByte[code];
      } else if (code == next && prev >= 0) {
        n = size_t{length[prev]} + 1;
        if (n > kMaxString) return fail();
        int c = prev;
        for (size_t k = n - 1; k-- > 0;) {
          stack[k] = suffix[c];
          c = prefix[c];
        }
        first = firstByte[prev];
        stack[n - 1] = first;
      } else {
        return fail();
      }
      if (!out.Put(stack.data(), n)) return 0;
      if (next < kTableSize) {
        prefix[next] = static_cast<uint16_t>(prev);
        suffix[next] = first;
        firstByte[next] = firstByte[prev];
        length[next] = static_cast<uint16_t>(std::min<size_t>(length[prev] + 1u, 0xFFFF));
        ++next;
        if (next == (1 << codeWidth) - 1 && codeWidth < 12) ++codeWidth;
      }
      prev = code;
    }
    code = in.Read(codeWidth);
    if (code < 0) return out.Full() ? 0 : fail();
    if (code == kEoi) return 0;
  }
}

}  // namespace wjimage
