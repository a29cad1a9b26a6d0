/*
 * Checks the header of a packed DIB and decodes its pixels to RGB straight from the caller's
 * memory, without a copy. Set has to come first: it works out where the palette and the rows start
 * and how long a row is, and the other methods rely on those values. PixelColor finds the row,
 * extracts the sample and, up to 8 bits, resolves it through PaletteEntry. On a fresh accessor
 * there are no rows yet, and PixelColor returns false.
 */
#include "pdf_dib.h"

#include <cstdlib>

#include "zq/zqpdf.h"

namespace zqpdf {

namespace {

inline constexpr int32_t kMaxDibSide = 65535;
inline constexpr uint32_t kMaxHeaderSize = 124;  // the largest header (version 5)
inline constexpr uint32_t kLastCompression = 6;

}  // namespace

int CPdfDIB::Set(const BITMAPINFOHEADER* dib) {
  if (dib == nullptr || dib->biSize < sizeof(BITMAPINFOHEADER) || dib->biSize > kMaxHeaderSize) return ZQPDF_EARGUMENT;
  // The lower bound on the height also keeps INT_MIN, which has no positive counterpart, away from
  // std::abs below.
  if (dib->biWidth <= 0 || dib->biWidth > kMaxDibSide || dib->biHeight == 0 || dib->biHeight < -kMaxDibSide ||
      dib->biHeight > kMaxDibSide || dib->biPlanes != 1)
    return ZQPDF_EARGUMENT;
  int bits = dib->biBitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return ZQPDF_EARGUMENT;
  if (dib->biCompression > kLastCompression) return ZQPDF_EARGUMENT;
  // The colour table has the colours-used count of entries (also in front
  // of 16- and 24-bit rows), else a full palette for 1, 4 and 8 bits.
  uint32_t entries = dib->biClrUsed != 0 ? dib->biClrUsed : (bits <= 8 ? (1u << bits) : 0);
  // The count decides where the rows start, so it is bounded first: a 4-bit image may have at most
  // 16 entries, a 16-bit one 256.
  if (entries > (bits <= 8 ? (1u << bits) : 256u)) return ZQPDF_EARGUMENT;
  if (bits == 32 || dib->biCompression != BI_RGB) return ZQPDF_EPIXEL;
  stride_ = platform::DibRowBytes(dib->biWidth, bits);
  if (stride_ == 0) return ZQPDF_EARGUMENT;
  width_ = dib->biWidth;
  height_ = std::abs(dib->biHeight);
  bottomUp_ = dib->biHeight > 0;
  bits_ = bits;
  paletteCount_ = entries;
  palette_ = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const uint8_t*>(dib) + dib->biSize);
  rows_ = reinterpret_cast<const uint8_t*>(palette_ + entries);
  return ZQPDF_OK;
}

bool CPdfDIB::PaletteEntry(uint32_t index, uint8_t* r, uint8_t* g, uint8_t* b) const {
  // The table may be shorter than the depth allows, so a pixel can hold an index that has no
  // entry.
  if (index >= paletteCount_) return false;
  *r = palette_[index].rgbRed;
  *g = palette_[index].rgbGreen;
  *b = palette_[index].rgbBlue;
  return true;
}

bool CPdfDIB::PixelColor(int x, int y, uint8_t* r, uint8_t* g, uint8_t* b) const {
  if (rows_ == nullptr || x < 0 || y < 0 || x >= width_ || y >= height_) return false;
  const uint8_t* row = Row(y);
  switch (bits_) {
    case 1:
      // The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 5.
      return PaletteEntry((row[x / 8] >> (7 - x % 8)) & 1, r, g, b);
    case 4:
      return PaletteEntry(x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0xF, r, g, b);
    case 8:
      return PaletteEntry(row[x], r, g, b);
    case 16: {
      // The low byte comes first. A component of 31 widens to 248 | 7 = 255, and 16 to 128 | 4 =
      // 132.
      unsigned v = row[2 * x] | (row[2 * x + 1] << 8);
      // Five bits per component, widened to the full 0..255 range.
      auto widen = [](unsigned c) { return static_cast<uint8_t>((c << 3) | (c >> 2)); };
      *r = widen((v >> 10) & 0x1F);
      *g = widen((v >> 5) & 0x1F);
      *b = widen(v & 0x1F);
      return true;
    }
    case 24:
      *b = row[3 * x];
      *g = row[3 * x + 1];
      *r = row[3 * x + 2];
      return true;
    default:
      return false;
  }
}

bool CPdfDIB::IsBiLevel() const {
  if (bits_ != 1 || paletteCount_ < 2) return false;
  auto isBlack = [](const RGBQUAD& q) { return q.rgbRed == 0 && q.rgbGreen == 0 && q.rgbBlue == 0; };
  auto isWhite = [](const RGBQUAD& q) { return q.rgbRed == 255 && q.rgbGreen == 255 && q.rgbBlue == 255; };
  return (isBlack(palette_[0]) && isWhite(palette_[1])) || (isWhite(palette_[0]) && isBlack(palette_[1]));
}

}  // namespace zqpdf
