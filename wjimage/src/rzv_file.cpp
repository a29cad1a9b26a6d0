// RZV files: the library's own fax pages, each a 62-byte header and its
// coded data (raw, T.4 one- or two-dimensional, or T.6).
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>
#include "fax_codec.h"
#include "image_files.h"
#include "dib_internal.h"
#include "last_error.h"

namespace wjimage {
namespace {
constexpr size_t kHeader = 62;

struct RzvHeader {
  char coding[2];
  uint32_t length, width, height;
  uint16_t pages, fillOrder, h, v;
};

RzvHeader Parse(const uint8_t* p) {
  auto u16 = [&](size_t o) { return static_cast<uint16_t>(p[o] | (p[o + 1] << 8)); };
  auto u32 = [&](size_t o) { return uint32_t{u16(o)} | (uint32_t{u16(o + 2)} << 16); };
  return RzvHeader{{static_cast<char>(p[0]), static_cast<char>(p[1])}, u32(2), u32(6), u32(10), u16(14), u16(18),
                   u16(20), u16(22)};
}

int Coding(const char* c) {
  if (c[0] == 'M' && c[1] == 'H') return 1;
  if (c[0] == 'M' && c[1] == 'R') return 2;
  if (c[0] == 'M' && c[1] == 'Z') return 3;
  return 0;  // "RZ" and anything else: raw rows
}

// Resolution from the header's words; a zero word gives 200 dpi.
_RESOLUTION Resolution(unsigned h, unsigned v) {
  if (h == 0 || v == 0) return _RESOLUTION{200, 200, 2};
  if (v > 200) return _RESOLUTION{v / h == 1 ? 400 : 200, 400, 2};
  if (h / v < 2) return _RESOLUTION{200, 200, 2};
  if (h <= 200) return _RESOLUTION{200, 100, 2};
  return _RESOLUTION{400, 200, 2};
}
}  // namespace

int GetRZVPageCount(WjFile* file) {
  SetLastError(0);
  try {
    uint8_t h[kHeader];
    file->Seek(0);
    if (file->Read(h, kHeader) < kHeader) return 0;
    return Parse(h).pages;
  } catch (const FileError& e) {
    SetLastError(e.Code());
    return -1;
  }
}

BITMAPINFOHEADER* ReadRZVPage(WjFile* file, int page, _RESOLUTION* res) {
  SetLastError(0);
  try {
    uint8_t raw[kHeader];
    file->Seek(0);
    if (file->Read(raw, kHeader) < kHeader) {
      SetLastError(kErrFormat);
      return nullptr;
    }
    int count = Parse(raw).pages;
    if (page > count || page <= 0) {
      SetLastError(kErrShortRead);
      return nullptr;
    }
    uint64_t pos = 0, length = file->GetLength();
    RzvHeader h{};
    for (int p = 1;; ++p) {
      file->Seek(pos);
      if (file->Read(raw, kHeader) < kHeader) {
        SetLastError(kErrShortRead);
        return nullptr;
      }
      h = Parse(raw);
      if (p == page) break;
      pos += kHeader + uint64_t{h.length};
      if (pos >= length) {
        SetLastError(kErrShortRead);
        return nullptr;
      }
    }
    uint64_t dataAt = pos + kHeader;
    if (h.length > length - std::min(length, dataAt)) {
      SetLastError(kErrDecode);
      return nullptr;
    }
    std::vector<char> data(h.length);
    if (file->Read(data.data(), data.size()) < data.size()) {
      SetLastError(kErrDecode);
      return nullptr;
    }
    unsigned width = h.width & 0xFFFF;
    // Data that cannot fill the page are refused before it is allocated:
    // raw rows byte for byte, coded rows at one bit a row at least.
    int coding = Coding(h.coding);
    uint64_t rowBytes = (uint64_t{width} + 7) / 8;
    if (coding == 0 ? uint64_t{h.length} < rowBytes * h.height : uint64_t{h.length} * 8 < h.height) {
      SetLastError(kErrDecode);
      return nullptr;
    }
    BITMAPINFOHEADER* img = DecodeFaxImage(h.height, data.data(), data.size(), width, coding, h.fillOrder);
    if (img && res) *res = Resolution(h.h, h.v);
    return img;
  } catch (const FileError& e) {
    SetLastError(e.Code());
    return nullptr;
  } catch (const std::bad_alloc&) {
    SetLastError(kErrNoMemory);
    return nullptr;
  }
}

}  // namespace wjimage
