// Reduction and enlargement kernels of the zoomed display copy.
#include "zoom_kernels.h"
#include <algorithm>
#include <cstring>
#include "dib_internal.h"
#include "last_error.h"
#include "pixel_ops.h"

namespace wjimage {

namespace {

// Grey values of small blocks (D pixels, E of them set), rows D = 1..16.
const uint8_t kSmallBlockGrey[16][16] = {
    {255},
    {255, 128},
    {255, 170, 85},
    {255, 192, 128, 64},
    {255, 204, 153, 102, 51},
    {255, 210, 168, 126, 84, 42},
    {255, 216, 180, 144, 108, 72, 36},
    {255, 224, 192, 160, 128, 96, 64, 32},
    {255, 225, 197, 169, 140, 112, 84, 56, 28},
    {255, 227, 202, 177, 152, 126, 101, 76, 50, 25},
    {255, 230, 207, 184, 161, 138, 115, 92, 69, 46, 23},
    {255, 233, 210, 189, 168, 147, 126, 105, 84, 63, 42, 21},
    {255, 235, 215, 195, 175, 156, 136, 117, 97, 78, 58, 39, 19},
    {255, 237, 220, 202, 183, 165, 146, 128, 110, 91, 73, 55, 37, 18},
    {255, 238, 221, 204, 187, 170, 153, 136, 119, 102, 85, 68, 51, 34, 17},
    {255, 240, 224, 208, 192, 176, 160, 144, 128, 112, 96, 80, 64, 48, 32, 16},
};

uint8_t BlockGrey(uint32_t pixels, uint32_t set) {
  if (set >= pixels) return 0;
  if (pixels <= 16) return kSmallBlockGrey[pixels - 1][set];
  return static_cast<uint8_t>(255 - std::min<uint64_t>(255, uint64_t{set} * 256 / pixels));
}

inline bool Bit(const BYTE* row, uint32_t x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }
inline void SetBit(BYTE* row, uint32_t x) { row[x >> 3] |= static_cast<BYTE>(0x80 >> (x & 7)); }

// Source and target of one kernel: sizes checked, rows addressed so that
// the target keeps the source's picture upright whatever its row order.
struct KernelImages {
  const BITMAPINFOHEADER* src = nullptr;
  BITMAPINFOHEADER* dst = nullptr;
  uint32_t w = 0, h = 0, W = 0, H = 0;
  bool srcTopDown = false;

  const BYTE* SrcRow(uint32_t r) const {
    return DibBits(src) + static_cast<size_t>(r) * RowBytes(src->biBitCount, src->biWidth);
  }
  // Target row r in the source's memory order.
  BYTE* DstRow(uint32_t r) const { return DibRow(dst, srcTopDown ? H - 1 - r : r); }
};

// Checks a kernel's source and asked size; grow tells which way the size goes.
bool Prepare(KernelImages& k, const BITMAPINFOHEADER* image, int width, int height, bool grow) {
  if (!IsPlainImage(image) || width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF) {
    SetLastError(kErrFormat);
    return false;
  }
  unsigned bits = image->biBitCount;
  long w = image->biWidth, h = std::labs(image->biHeight);
  if ((bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) || w <= 0 || h <= 0 ||
      w > 0xFFFF || h > 0xFFFF) {
    SetLastError(kErrFormat);
    return false;
  }
  // A kernel builds one direction only: the other side may not go the other way.
  if (grow ? (width < w || height < h) : (width > w || height > h)) {
    SetLastError(kErrFormat);
    return false;
  }
  k.src = image;
  k.w = static_cast<uint32_t>(w);
  k.h = static_cast<uint32_t>(h);
  k.W = static_cast<uint32_t>(width);
  k.H = static_cast<uint32_t>(height);
  k.srcTopDown = image->biHeight < 0;
  return true;
}

void CopyPalette(const BITMAPINFOHEADER* from, BITMAPINFOHEADER* to) {
  unsigned bits = to->biBitCount;
  if (bits > 8) return;
  unsigned count = std::min<unsigned>(PaletteCount(from), 1u << bits);
  std::memcpy(DibColors(to), DibColors(from), count * 4u);
  to->biClrUsed = std::min<DWORD>(from->biClrUsed, count);
  to->biClrImportant = std::min<DWORD>(from->biClrImportant, count);
}

// Copies pixel sx of a source row to pixel dx of a target row.
inline void CopyPixel(unsigned bits, const BYTE* s, uint32_t sx, BYTE* d, uint32_t dx) {
  switch (bits) {
    case 1:
      if (Bit(s, sx)) SetBit(d, dx);
      break;
    case 4: {
      unsigned v = (sx & 1) ? (s[sx >> 1] & 0x0F) : (s[sx >> 1] >> 4);
      d[dx >> 1] = static_cast<BYTE>((dx & 1) ? ((d[dx >> 1] & 0xF0) | v) : ((d[dx >> 1] & 0x0F) | (v << 4)));
      break;
    }
    default: {
      size_t px = bits / 8;
      std::memcpy(d + dx * px, s + sx * px, px);
    }
  }
}

// Replicates source pixel runs into a target row (each source pixel over its block).
void ReplicateRow(unsigned bits, const BYTE* s, const std::vector<uint32_t>& cols, BYTE* d) {
  uint32_t dx = 0;
  for (uint32_t sx = 0; sx < cols.size(); ++sx) {
    uint32_t n = cols[sx];
    if (bits == 1) {
      if (Bit(s, sx))
        for (uint32_t i = 0; i < n; ++i) SetBit(d, dx + i);
    } else {
      for (uint32_t i = 0; i < n; ++i) CopyPixel(bits, s, sx, d, dx + i);
    }
    dx += n;
  }
}

BITMAPINFOHEADER* Enlarge(const BITMAPINFOHEADER* image, int width, int height, bool mono) {
  KernelImages k;
  if (!Prepare(k, image, width, height, true)) return nullptr;
  if (mono != IsMonoImage(image)) {
    SetLastError(kErrFormat);
    return nullptr;
  }
  unsigned bits = image->biBitCount;
  // The tables first: a failed allocation then loses no image.
  std::vector<uint32_t> cols = SpreadBlocks(k.W, k.w), rows = SpreadBlocks(k.H, k.h);
  k.dst = AllocDIB(static_cast<int>(bits), width, height);
  if (!k.dst) return nullptr;
  CopyPalette(image, k.dst);
  uint32_t stride = RowBytes(bits, k.W), dy = 0;
  for (uint32_t sy = 0; sy < k.h; ++sy) {
    uint32_t n = rows[sy];
    if (!n) continue;
    BYTE* first = k.DstRow(dy);
    ReplicateRow(bits, k.SrcRow(sy), cols, first);
    for (uint32_t i = 1; i < n; ++i) std::memcpy(k.DstRow(dy + i), first, stride);
    dy += n;
  }
  return k.dst;
}

}  // namespace

std::vector<uint32_t> SpreadBlocks(uint32_t n, uint32_t m, uint32_t unit) {
  std::vector<uint32_t> blocks(m, m ? n / m : 0);
  if (!m) return blocks;
  uint32_t r = n % m;
  if (!r) return blocks;
  uint64_t step = uint64_t{m} * unit / r, s = 0;
  uint32_t given = 0;
  for (uint32_t i = 0; i < m && given < r; ++i) {
    if (uint64_t{i} * unit >= s) {
      ++blocks[i];
      ++given;
      s += step;
    }
  }
  return blocks;
}

bool IsMonoImage(const BITMAPINFOHEADER* image) { return image && image->biBitCount == 1; }

BITMAPINFOHEADER* ReduceMono(const BITMAPINFOHEADER* image, int width, int height, int mode) {
  if (mode < 0 || mode > 3) {
    SetLastError(1001);
    return nullptr;
  }
  KernelImages k;
  if (!Prepare(k, image, width, height, false) || !IsMonoImage(image)) {
    if (k.src) SetLastError(kErrFormat);
    return nullptr;
  }
  uint32_t unit = mode == 0 ? 256 : 65536;
  std::vector<uint32_t> cols = SpreadBlocks(k.w, k.W, unit), rows = SpreadBlocks(k.h, k.H, unit);
  const bool blackFirst = DibColors(image)[0].rgbBlue == 0;
  // Column block starts, and whether the block got an extra pixel (made
  // before the image: a failed allocation then loses none).
  std::vector<uint32_t> colStart(k.W);
  for (uint32_t x = 0, at = 0; x < k.W; at += cols[x], ++x) colStart[x] = at;
  k.dst = AllocDIB(mode == 3 ? 8 : 1, width, height);
  if (!k.dst) return nullptr;
  RGBQUAD* pal = DibColors(k.dst);
  if (mode == 0) {
    CopyPalette(image, k.dst);
  } else if (mode == 3) {
    for (int i = 0; i < 256; ++i) {
      BYTE g = static_cast<BYTE>(blackFirst ? 255 - i : i);
      pal[i] = RGBQUAD{g, g, g, 0};
    }
  } else {
    pal[0] = RGBQUAD{255, 255, 255, 0};
    pal[1] = RGBQUAD{0, 0, 0, 0};
  }
  const uint32_t q = k.w / k.W;
  uint32_t sy = 0;
  for (uint32_t y = 0; y < k.H; sy += rows[y], ++y) {
    BYTE* d = k.DstRow(y);
    const BYTE* s = k.SrcRow(sy);
    if (mode == 0) {
      for (uint32_t x = 0; x < k.W; ++x)
        if (Bit(s, colStart[x] + (cols[x] > q ? 1 : 0))) SetBit(d, x);
      continue;
    }
    if (mode == 3) {
      for (uint32_t x = 0; x < k.W; ++x) {
        uint32_t set = 0;
        for (uint32_t r = 0; r < rows[y]; ++r) {
          const BYTE* row = k.SrcRow(sy + r);
          for (uint32_t i = 0; i < cols[x]; ++i) set += Bit(row, colStart[x] + i);
        }
        d[x] = BlockGrey(cols[x] * rows[y], set);
      }
      continue;
    }
    // Row OR reads the block's first row, block OR all its rows; a set bit
    // is black once a black-first table has been taken into account.
    uint32_t rowsRead = mode == 1 ? 1 : rows[y];
    for (uint32_t x = 0; x < k.W; ++x) {
      bool black = false;
      for (uint32_t r = 0; r < rowsRead && !black; ++r) {
        const BYTE* row = k.SrcRow(sy + r);
        for (uint32_t i = 0; i < cols[x] && !black; ++i) black = Bit(row, colStart[x] + i) != blackFirst;
      }
      if (black) SetBit(d, x);
    }
  }
  return k.dst;
}

BITMAPINFOHEADER* ReduceOther(const BITMAPINFOHEADER* image, int width, int height) {
  KernelImages k;
  if (!Prepare(k, image, width, height, false)) return nullptr;
  unsigned bits = image->biBitCount;
  std::vector<uint32_t> cols = SpreadBlocks(k.w, k.W), rows = SpreadBlocks(k.h, k.H);
  std::vector<uint32_t> colStart(k.W);
  for (uint32_t x = 0, at = 0; x < k.W; at += cols[x], ++x) colStart[x] = at;
  k.dst = AllocDIB(static_cast<int>(bits), width, height);
  if (!k.dst) return nullptr;
  CopyPalette(image, k.dst);
  uint32_t sy = 0;
  for (uint32_t y = 0; y < k.H; sy += rows[y], ++y) {
    const BYTE* s = k.SrcRow(sy);
    BYTE* d = k.DstRow(y);
    for (uint32_t x = 0; x < k.W; ++x) CopyPixel(bits, s, colStart[x], d, x);
  }
  return k.dst;
}

BITMAPINFOHEADER* EnlargeMono(const BITMAPINFOHEADER* image, int width, int height) {
  return Enlarge(image, width, height, true);
}

BITMAPINFOHEADER* EnlargeOther(const BITMAPINFOHEADER* image, int width, int height) {
  return Enlarge(image, width, height, false);
}

}  // namespace wjimage
