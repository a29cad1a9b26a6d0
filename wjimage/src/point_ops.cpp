// Point operations: inversion, grey conversion, posterising, noise, colour
// replacement and bit-depth change.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>
#include "wjimage/cdib.h"
#include "argument_checks.h"
#include "dib_internal.h"
#include "last_error.h"
#include "histogram_internal.h"

using namespace wjimage;

int CDIB::Invert() { return Invert(SelectedSlot()); }

// With a colour table, only its entries are complemented and the pixel indices stay as they are;
// without one, the pixel data itself is. A null image returns 0 and sets no error.
int CDIB::Invert(BITMAPINFOHEADER* img) {
  if (!img) return 0;
  unsigned n = PaletteCount(img);
  if (n && img->biSize >= 40) {
    auto* c = reinterpret_cast<uint32_t*>(DibColors(img));
    // The mask keeps the reserved top byte zero: 0x00FF8000 becomes 0x00007FFF.
    for (unsigned i = 0; i < n; ++i) c[i] = ~c[i] & 0x00FFFFFF;
    return 1;
  }
  if (n) {
    // A core header's colour table: three bytes an entry.
    BYTE* c = reinterpret_cast<BYTE*>(img) + img->biSize;
    for (unsigned k = 0; k < n * 3u; ++k) c[k] = static_cast<BYTE>(~c[k]);
    return 1;
  }
  // What remains after header and colour table is the pixel data, row padding included, so it can
  // be complemented as one run without regard to width or depth.
  size_t bytes = DibTotalSize(img) - img->biSize - PaletteSize(img);
  BYTE* p = DibBits(img);
  size_t words = bytes / 4;
  for (size_t k = 0; k < words; ++k) {
    uint32_t v;
    std::memcpy(&v, p + k * 4, 4);
    v = ~v;
    std::memcpy(p + k * 4, &v, 4);
  }
  return 1;
}

// Works on m_pOrgDIB whatever slot is selected, and replaces it only once the grey copy is
// complete; an early return leaves it in place.
int CDIB::GrayscaleDIB() {
  BITMAPINFOHEADER* org = m_pOrgDIB;
  if (!org || BitCount(org) == 1) {
    SetLastError(kErrFormat);
    return 0;
  }
  // The conversion may hand back org itself, hence the rgb != org tests: without them org would be
  // freed twice, or lost on a failed allocation.
  BITMAPINFOHEADER* rgb = ConvertDIBTo24(org);
  if (!rgb) return 0;
  long w = rgb->biWidth, rows = std::labs(rgb->biHeight);
  BITMAPINFOHEADER* grey = AllocDIB(8, static_cast<int>(w), static_cast<int>(rows));
  if (!grey) {
    if (rgb != org) FreeDIB(rgb);
    return 0;
  }
  RGBQUAD* c = DibColors(grey);
  for (int i = 0; i < 256; ++i) {
    // The grey table runs backwards, index 0 white and 255 black. A luminance of 200 is stored as
    // index 55, whose entry is 255 - 55 = 200.
    BYTE g = static_cast<BYTE>(255 - i);
    c[i] = RGBQUAD{g, g, g, 0};
  }
  int lr[256], lg[256], lb[256];
  MakeLuminanceTables(lr, lg, lb);
  for (long y = 0; y < rows; ++y) {
    const BYTE* s = DibRowFromTop(rgb, y);
    BYTE* d = DibRowFromTop(grey, y);
    // Pixels are stored blue first, so s[2] is red. The sum is capped at 255 before the
    // subtraction, which would otherwise go negative and wrap in the byte.
    for (long x = 0; x < w; ++x, s += 3) d[x] = static_cast<BYTE>(255 - std::min(255, lr[s[2]] + lg[s[1]] + lb[s[0]]));
  }
  if (rgb != org) FreeDIB(rgb);
  FreeDIB(org);
  m_pOrgDIB = grey;
  m_nOrgBitCount = 8;
  return 1;
}

// n is the number of high bits kept per channel, giving 2^n levels; the image is changed in place.
int CDIB::PosterizeDIB(int n) {
  BITMAPINFOHEADER* img = SelectedSlot();
  if (!img || img->biSize < 40 || n < 1 || n > 8) {
    SetLastError(kErrFormat);
    return 0;
  }
  unsigned bits = img->biBitCount;
  if (bits != 4 && bits != 8 && bits != 24 && bits != 32) {
    SetLastError(kErrFormat);
    return 0;
  }
  int levels = 1 << n;
  int map[256];
  // Spreads the kept levels over the full 0 to 255 range. With n = 2, 130 >> 6 is 2, and 2 * 255 /
  // 3 gives 170; n = 8 maps each value to itself.
  for (int v = 0; v < 256; ++v) map[v] = (v >> (8 - n)) * 255 / (levels - 1);
  long w = img->biWidth, rows = std::labs(img->biHeight);
  if (bits <= 8) {
    // Marks the indices that pixels really use, so unused table entries keep their colours. In
    // 4-bit rows the high nibble is the left pixel.
    bool used[256] = {};
    for (long y = 0; y < rows; ++y) {
      const BYTE* row = DibRow(img, y);
      for (long x = 0; x < w; ++x) used[bits == 8 ? row[x] : ((x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4))] = true;
    }
    RGBQUAD* c = DibColors(img);
    for (unsigned i = 0, count = PaletteCount(img); i < count && i < 256; ++i) {
      if (!used[i]) continue;
      c[i].rgbBlue = static_cast<BYTE>(map[c[i].rgbBlue]);
      c[i].rgbGreen = static_cast<BYTE>(map[c[i].rgbGreen]);
      c[i].rgbRed = static_cast<BYTE>(map[c[i].rgbRed]);
    }
    return 1;
  }
  // The step is 3 or 4 bytes, but only the first three are mapped; the fourth byte of a 32-bit
  // pixel is kept.
  size_t step = bits / 8;
  for (long y = 0; y < rows; ++y) {
    BYTE* p = DibRow(img, y);
    for (long x = 0; x < w; ++x, p += step)
      for (int k = 0; k < 3; ++k) p[k] = static_cast<BYTE>(map[p[k]]);
  }
  return 1;
}

int CDIB::AddGaussNoiseDIB(int amplitude) {
  BITMAPINFOHEADER* img = SelectedSlot();
  if (!img || img->biSize < 40 || !AmountInRange(amplitude)) {
    SetLastError(kErrFormat);
    return 0;
  }
  unsigned bits = img->biBitCount;
  // A 4-bit image counts as success and is left unchanged.
  if (bits == 4) return 1;
  if (bits != 8 && bits != 24 && bits != 32) {
    SetLastError(kErrFormat);
    return 0;
  }
  std::srand(static_cast<unsigned>(std::time(nullptr) % 37));
  long w = img->biWidth, rows = std::labs(img->biHeight);
  RGBQUAD* pal = DibColors(img);
  unsigned ncolors = PaletteCount(img);
  auto add = [](BYTE& b, int d) { b = static_cast<BYTE>(std::clamp(b + d, 0, 255)); };
  for (long y = 0; y < rows; ++y) {
    BYTE* row = DibRow(img, y);
    for (long x = 0; x < w; ++x) {
      double u1 = static_cast<double>(std::rand()) / RAND_MAX;
      // Keeps the logarithm finite when rand() returns 0.
      if (u1 < 1e-200) u1 = 0.1;
      double u2 = static_cast<double>(std::rand()) / RAND_MAX;
      // Box-Muller turns two uniform numbers into a normal one, which is cut to a whole number
      // before scaling: 1.7 with amplitude 10 adds 10, and 0.9 adds nothing.
      int d = static_cast<int>(std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * M_PI * u2)) * amplitude;
      BYTE* p;
      if (bits == 8) {
        if (row[x] >= ncolors) continue;
        // In 8-bit images the noise goes to the colour table entry, so pixels sharing an index
        // shift together, once for each such pixel.
        p = &pal[row[x]].rgbBlue;
      } else {
        p = row + x * (bits / 8);
      }
      add(p[0], d);
      add(p[1], d);
      add(p[2], d);
    }
  }
  return 1;
}

// Images other than 24-bit are left alone and still return 1, so the result does not tell whether
// anything was recoloured.
int CDIB::ChangeColor(BITMAPINFOHEADER* img, unsigned long from, unsigned long to) {
  if (!img || img->biSize < 40 || img->biBitCount != 24) return 1;
  BYTE fr = GetRValue(static_cast<COLORREF>(from)), fg = GetGValue(static_cast<COLORREF>(from)),
       fb = GetBValue(static_cast<COLORREF>(from));
  BYTE tr = GetRValue(static_cast<COLORREF>(to)), tg = GetGValue(static_cast<COLORREF>(to)),
       tb = GetBValue(static_cast<COLORREF>(to));
  long w = img->biWidth, rows = std::labs(img->biHeight);
  for (long y = 0; y < rows; ++y) {
    BYTE* p = DibRow(img, y);
    for (long x = 0; x < w; ++x, p += 3) {
      // Only pixels of exactly the first colour are recoloured.
      if (p[0] == fb && p[1] == fg && p[2] == fr) {
        p[0] = tb;
        p[1] = tg;
        p[2] = tr;
      }
    }
  }
  return 1;
}

int CDIB::ColorChangeDIB(int bits) {
  // A reference, so that the assignment at the end replaces the image in whichever slot is
  // selected.
  BITMAPINFOHEADER*& slot = SelectedSlot();
  BITMAPINFOHEADER* img = slot;
  if (!img) {
    ErrorMessage(kErrFormat);
    return 0;
  }
  int have = static_cast<int>(BitCount(img));
  if (bits == have) return 1;
  BITMAPINFOHEADER* converted = nullptr;
  if (bits == 8 && have < 8) {
    converted = ExpandDIBTo8(img);
  } else if (bits == 24 && have < 24) {
    converted = ConvertDIBTo24(img);
  } else if (bits == 1 && have > 1) {
    // Error diffusion on the luminance.
    converted = ErrorPropagation(img, 3);
  } else if ((bits == 4 || bits == 8) && have > bits) {
    // Median-cut reduction; as through DecreaseColorDIB, the binarised copy
    // does not survive it.
    converted = MedianCutColor(img, bits);
    // When the binarised copy is itself the selected image, it is img and is freed below; freeing
    // it here too would release it twice.
    if (converted && &slot != &m_pBinaryDIB) {
      FreeDIB(m_pBinaryDIB);
      m_pBinaryDIB = nullptr;
    }
  } else {
    ErrorMessage(kErrFormat);
    return 0;
  }
  // A failed conversion leaves the slot with its old image, which is freed only once a replacement
  // exists.
  if (!converted) return 0;
  FreeDIB(img);
  slot = converted;
  m_nOrgBitCount = static_cast<int>(BitCount(converted));
  return 1;
}

int CDIB::IsExistImage(int selector) {
  if (selector < 0 || selector > 2) return 0;
  return m_pBinaryDIB != nullptr;
}
