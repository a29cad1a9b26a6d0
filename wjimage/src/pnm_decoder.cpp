// Portable anymap reading for the stand-in imaging control: bitmaps (P1,
// P4) as 1-bit pages (1 is black), greymaps (P2, P5) as 8-bit grey pages
// and pixmaps (P3, P6) as 24-bit colour, samples of any maximum value
// scaled to 8 bits. The images of a file one after another (each next one
// starting right after the last) are its pages. A page's declared size is
// judged against the bytes that follow its header before anything is
// allocated: raw rows must all be there, and each ASCII sample takes at
// least a digit (and a separator, but for bitmaps).
#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "control_decoders.h"
#include "dib_internal.h"

namespace wjimage {
namespace {
bool IsSpace(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

struct Reader {
  const uint8_t* data;
  size_t size, pos = 0;
  std::string comment;  // the header's comments, each line's text and a line end

  // Passes over whitespace and the header's comments (to the line's end).
  void SkipSpace() {
    while (pos < size) {
      if (IsSpace(data[pos])) {
        ++pos;
      } else if (data[pos] == '#') {
        const size_t start = ++pos;
        while (pos < size && data[pos] != '\n' && data[pos] != '\r') ++pos;
        comment.append(reinterpret_cast<const char*>(data + start), pos - start);
        comment += '\n';
      } else {
        return;
      }
    }
  }
  // A header number (saturated above 2^32); false when none is there.
  bool Number(uint64_t* value) {
    SkipSpace();
    if (pos >= size || !IsDigit(data[pos])) return false;
    *value = 0;
    for (; pos < size && IsDigit(data[pos]); ++pos)
      *value = std::min<uint64_t>(*value * 10 + (data[pos] - '0'), 1ull << 32);
    return true;
  }
};

// One image's header.
struct Header {
  int kind = 0;  // 1 to 6, the digit after "P"
  uint64_t width = 0, height = 0, maxval = 1;
  bool Raw() const { return kind >= 4; }
  int Samples() const { return kind == 3 || kind == 6 ? 3 : 1; }
  bool Bitmap() const { return kind == 1 || kind == 4; }
  // Bytes of a raw row.
  uint64_t RowBytes() const { return Bitmap() ? (width + 7) / 8 : width * Samples() * (maxval > 255 ? 2 : 1); }
};

// Reads the header at r.pos; the control's code.
int ReadHeader(Reader& r, Header* h) {
  if (r.pos + 2 > r.size || r.data[r.pos] != 'P' || r.data[r.pos + 1] < '1' || r.data[r.pos + 1] > '6')
    return kCtlReadFailed;
  h->kind = r.data[r.pos + 1] - '0';
  r.pos += 2;
  if (!r.Number(&h->width) || !r.Number(&h->height)) return kCtlReadFailed;
  if (!h->Bitmap() && !r.Number(&h->maxval)) return kCtlReadFailed;
  if (h->maxval == 0 || h->maxval > 65535) return kCtlReadFailed;
  if (h->width == 0 || h->height == 0 || h->width > 0xFFFF || h->height > 0xFFFF) return kCtlBadSize;
  // One whitespace byte ends a raw image's header; an ASCII one's samples
  // may follow any whitespace.
  if (r.pos >= r.size || !IsSpace(r.data[r.pos])) return h->Raw() && r.pos >= r.size ? kCtlBadSize : kCtlReadFailed;
  if (h->Raw()) ++r.pos;
  // What the bytes left can hold.
  const uint64_t left = r.size - r.pos;
  if (h->Raw()) return left / h->RowBytes() >= h->height ? kCtlOk : kCtlBadSize;
  const uint64_t samples = h->width * h->height * h->Samples();
  return samples <= (h->Bitmap() ? left : left / 2 + 1) ? kCtlOk : kCtlBadSize;
}

// The next ASCII sample (a bitmap's is one digit); false when the data
// ends or holds anything else.
bool AsciiSample(Reader& r, const Header& h, uint32_t* value) {
  while (r.pos < r.size && IsSpace(r.data[r.pos])) ++r.pos;
  if (r.pos >= r.size || !IsDigit(r.data[r.pos])) return false;
  if (h.Bitmap()) {
    *value = r.data[r.pos++] == '1' ? 1 : 0;
    return true;
  }
  uint64_t v = 0;
  for (; r.pos < r.size && IsDigit(r.data[r.pos]); ++r.pos)
    v = std::min<uint64_t>(v * 10 + (r.data[r.pos] - '0'), 65535);
  *value = static_cast<uint32_t>(std::min<uint64_t>(v, h.maxval));
  return true;
}

// Passes over an image's samples; false when they run out.
bool SkipRaster(Reader& r, const Header& h) {
  if (h.Raw()) {
    r.pos += static_cast<size_t>(h.RowBytes() * h.height);
    return true;
  }
  uint32_t v = 0;
  for (uint64_t n = h.width * h.height * h.Samples(); n > 0; --n)
    if (!AsciiSample(r, h, &v)) return false;
  return true;
}

// Decodes an image's samples into a new page; the control's code.
BITMAPINFOHEADER* ReadRaster(Reader& r, const Header& h, int* code) {
  const int width = static_cast<int>(h.width), height = static_cast<int>(h.height);
  const int bits = h.Bitmap() ? 1 : h.Samples() == 3 ? 24 : 8;
  BITMAPINFOHEADER* dib = AllocDIB(bits, width, height);
  if (!dib) {
    *code = kCtlNoMemory;
    return nullptr;
  }
  RGBQUAD* colours = DibColors(dib);
  if (bits == 1) {
    colours[0] = RGBQUAD{255, 255, 255, 0};
    colours[1] = RGBQUAD{0, 0, 0, 0};
  } else if (bits == 8) {
    for (int k = 0; k < 256; ++k) colours[k] = RGBQUAD{BYTE(k), BYTE(k), BYTE(k), 0};
  }
  const uint64_t maxval = h.maxval;
  auto scale = [maxval](uint32_t v) { return static_cast<BYTE>((v * 255 + maxval / 2) / maxval); };
  const bool wide = maxval > 255;
  for (int y = 0; y < height; ++y) {
    BYTE* row = DibRowFromTop(dib, y);
    if (h.kind == 4) {
      // Raw bitmap rows are the page's rows; the bits past the width stay white.
      const size_t n = static_cast<size_t>(h.RowBytes());
      std::memcpy(row, r.data + r.pos, n);
      r.pos += n;
      if (width % 8) row[n - 1] = static_cast<BYTE>(row[n - 1] & (0xFF00 >> (width % 8)));
      continue;
    }
    for (int x = 0; x < width; ++x) {
      uint32_t s[3] = {0, 0, 0};
      for (int k = 0; k < h.Samples(); ++k) {
        if (h.Raw()) {
          s[k] = wide ? (r.data[r.pos] << 8 | r.data[r.pos + 1]) : r.data[r.pos];
          r.pos += wide ? 2 : 1;
          s[k] = std::min<uint32_t>(s[k], static_cast<uint32_t>(maxval));
        } else if (!AsciiSample(r, h, &s[k])) {
          FreeDIB(dib);
          *code = kCtlReadFailed;
          return nullptr;
        }
      }
      if (bits == 1) {
        if (s[0]) row[x >> 3] = static_cast<BYTE>(row[x >> 3] | (0x80 >> (x & 7)));
      } else if (bits == 8) {
        row[x] = scale(s[0]);
      } else {
        row[3 * x] = scale(s[2]), row[3 * x + 1] = scale(s[1]), row[3 * x + 2] = scale(s[0]);
      }
    }
  }
  return dib;
}
}  // namespace

bool IsPNMData(const uint8_t* data, size_t size) {
  return size >= 3 && data[0] == 'P' && data[1] >= '1' && data[1] <= '6' && IsSpace(data[2]);
}

BITMAPINFOHEADER* DecodePNM(const uint8_t* data, size_t size, int page, int* pages, std::string* comment, int* code) {
  *pages = 0;
  if (!data || !IsPNMData(data, size)) {
    *code = kCtlReadFailed;
    return nullptr;
  }
  Reader r{data, size};
  BITMAPINFOHEADER* wanted = nullptr;
  bool damaged = false;
  // Every image is walked: the page count is the file's.
  for (;;) {
    Header h;
    r.comment.clear();
    const int read = ReadHeader(r, &h);
    if (read != kCtlOk) {
      if (*pages == 0) {
        *code = read;
        return nullptr;
      }
      break;  // what follows the pages is not another image
    }
    if (*pages + 1 == page) {
      *comment = r.comment;
      wanted = ReadRaster(r, h, code);
      if (!wanted) return nullptr;
    } else if (!SkipRaster(r, h)) {
      damaged = true;
      break;
    }
    ++*pages;
    // The next image starts right after this one.
    if (r.pos >= r.size || r.data[r.pos] != 'P' || *pages == INT_MAX) break;
  }
  // A page past the last, or behind a damaged one.
  if (!wanted) *code = damaged ? kCtlReadFailed : kCtlBadParameter;
  return wanted;
}
}  // namespace wjimage
