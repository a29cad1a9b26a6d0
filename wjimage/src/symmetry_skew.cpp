// Mirroring and flipping, shearing and automatic deskewing, all mapped
// backwards in centred coordinates.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>
#include "argument_checks.h"
#include "geometry_internal.h"
#include "last_error.h"
#include "wjimage/cdib.h"

using namespace wjimage;

namespace {
// A header shorter than 40 bytes or any compressed format is refused, and null counts as unusable,
// so callers can pass an empty slot straight in.
bool Usable(const BITMAPINFOHEADER* img) {
  return img && img->biSize >= 40 && img->biCompression == BI_RGB && GeometryDepth(img->biBitCount);
}
bool SameDepth(const BITMAPINFOHEADER* a, const BITMAPINFOHEADER* b) {
  return Usable(a) && Usable(b) && a->biBitCount == b->biBitCount;
}
// A blank copy of an image's shape (depth, size, colour table).
BITMAPINFOHEADER* BlankLike(const BITMAPINFOHEADER* img) {
  // A negative biHeight marks a top-down DIB, so the row count is its absolute value.
  return SameShapeDIB(img, static_cast<int>(img->biWidth), static_cast<int>(std::labs(img->biHeight)));
}
}  // namespace

// Walks the target and fetches each pixel from the mirrored source position; a mismatch in depth
// returns with the target untouched. What a and b mean depends on kind: axis positions for 1 and
// 3, a direction flag in a for 2 and the default.
void CDIB::Symmentry(BITMAPINFOHEADER* source, BITMAPINFOHEADER* target, int, int, int, int, int kind, int a,
                     int b) {
  if (!SameDepth(source, target)) return;
  PixelGrid src(source), dst(target);
  for (long y = -dst.HalfH(); y < dst.Height() - dst.HalfH(); ++y)
    for (long x = -dst.HalfW(); x < dst.Width() - dst.HalfW(); ++x) {
      long sx, sy;
      switch (kind) {
        // A nonzero a mirrors about column a: with a = 10, x = 4 reads from 16. Zero selects the
        // flip about row b instead, so column 0 cannot be the axis here.
        case 1:
          sx = a ? 2L * a - x : x;
          sy = a ? y : 2L * b - y;
          break;
        case 2:
          sx = a ? x : -x;
          sy = a ? y : -y;
          break;
        case 3:
          sx = 2L * a - x;
          sy = 2L * b - y;
          break;
        default:
          // A true mirror on both odd and even sizes: column c takes column
          // width - 1 - c (row likewise), so no edge column is lost.
          sx = a ? src.Width() - 1 - (x + src.HalfW()) - src.HalfW() : x;
          sy = a ? y : src.Height() - 1 - (y + src.HalfH()) - src.HalfH();
          break;
      }
      // Where the mirrored position falls outside the source, the pixel becomes 0, which is
      // palette index 0 in an indexed image.
      dst.Set(x, y, src.Inside(sx, sy) ? src.At(sx, sy) : 0u);
    }
}

// Reports its own error on failure, so callers only need to return 0.
BITMAPINFOHEADER* CDIB::BlankTargetOf(BITMAPINFOHEADER* img) {
  if (!Usable(img)) {
    ErrorMessage(kErrFormat);
    return nullptr;
  }
  BITMAPINFOHEADER* target = BlankLike(img);
  if (!target) ErrorMessage(kErrNoMemory);
  return target;
}

int CDIB::MirrorImage(int a, int b) {
  BITMAPINFOHEADER* img = SelectedSlot();
  if (!Usable(img)) {
    ErrorMessage(kErrFormat);
    return 0;
  }
  // Four zeros mean no region is set and the whole image is mirrored.
  bool region = m_rcRgn[0] || m_rcRgn[1] || m_rcRgn[2] || m_rcRgn[3];
  BITMAPINFOHEADER* part = img;
  if (region) {
    // The region holds left, top, width and height: 10, 20, 30, 40 becomes the rectangle 10, 20,
    // 40, 60.
    CRect r(m_rcRgn[0], m_rcRgn[1], m_rcRgn[0] + m_rcRgn[2], m_rcRgn[1] + m_rcRgn[3]);
    part = GetRectDIB(r);
    if (!part) return 0;
  }
  BITMAPINFOHEADER* mirrored = BlankTargetOf(part);
  if (!mirrored) {
    // Without a region, part is the selected image itself and must not be freed here.
    if (region) FreeDIB(part);
    return 0;
  }
  Symmentry(part, mirrored, 0, 0, 0, 0, 0, a, b);
  if (!region) {
    ReplaceSelected(mirrored);
    return 1;
  }
  // The selected image stays in its slot and only the region is written back, so both temporary
  // blocks are freed afterwards.
  CombineDIB(img, m_rcRgn[0], m_rcRgn[1], static_cast<int>(mirrored->biWidth),
             static_cast<int>(std::labs(mirrored->biHeight)), mirrored, 0);
  FreeDIB(mirrored);
  FreeDIB(part);
  return 1;
}

int CDIB::MirrorDIB() { return MirrorImage(1, 0); }
int CDIB::FlipDIB() { return MirrorImage(0, 1); }

void CDIB::Skew(BITMAPINFOHEADER* source, BITMAPINFOHEADER* target, int vertical, float angle) {
  if (!SameDepth(source, target)) return;
  PixelGrid src(source), dst(target);
  float t = std::tan(Radians(angle));
  for (long Y = -dst.HalfH(); Y < dst.Height() - dst.HalfH(); ++Y)
    for (long X = -dst.HalfW(); X < dst.Width() - dst.HalfW(); ++X) {
      long sx = X, sy = Y;
      if (vertical)
        sy = FloorPart(static_cast<float>(Y) - t * static_cast<float>(X));
      else
        sx = FloorPart(static_cast<float>(X) - t * static_cast<float>(Y));
      dst.Set(X, Y, src.Inside(sx, sy) ? src.At(sx, sy) : 0u);
    }
}

int CDIB::SkewDIB(int vertical, float angle) {
  // A NaN or infinite angle would give source coordinates that cannot be converted to integers.
  if (!std::isfinite(angle)) {
    ErrorMessage(kErrFormat);
    return 0;
  }
  BITMAPINFOHEADER* img = SelectedSlot();
  BITMAPINFOHEADER* target = BlankTargetOf(img);
  if (!target) return 0;
  Skew(img, target, vertical, -angle);
  ReplaceSelected(target);
  return 1;
}

namespace wjimage {
// Twenty millimetres of rows, capped at the image height: 200 dpi gives 2000 / 254 = 7 rows per
// millimetre, hence 140. The minimum of 1 keeps a zero resolution from yielding an empty band.
long DeskewBandRows(long height, int yResolution) {
  long v = std::max(1L, static_cast<long>(yResolution) * 10 / 254);
  return std::min(20 * v, height);
}
}  // namespace wjimage

int CDIB::Deskew(BITMAPINFOHEADER* source, BITMAPINFOHEADER* target) {
  if (!SameDepth(source, target)) {
    ErrorMessage(kErrFormat);
    return 0;
  }
  PixelGrid src(source);
  unsigned bits = src.Bits();
  long w = src.Width();
  long n = DeskewBandRows(src.Height(), m_Resolution.y);
  if (n <= 0 || w <= 0) {
    ErrorMessage(kErrFormat);
    return 0;
  }
  const RGBQUAD* colours = DibColors(source);
  unsigned count = PaletteCount(source);
  auto sample = [&](long c, long r) -> int64_t {
    uint32_t v = src.Get(c, r);
    // Indexed pixels are judged by their colour's blue component; an index past the palette counts
    // as 0.
    if (bits <= 8) return v < count ? colours[v].rgbBlue : 0;
    if (bits == 16) return v & 0x1F;
    return v & 0xFF;
  };
  std::vector<int64_t> rowSums;
  try {
    rowSums.assign(static_cast<size_t>(n), 0);
  } catch (const std::bad_alloc&) {
    ErrorMessage(kErrNoMemory);
    return 0;
  }
  long half = n / 2, hw = w / 2;
  float best = -5.0f;
  int64_t bestScore = -1;
  // Tries 20 angles in half-degree steps, from -5.0 to 4.5.
  for (int k = 0; k < 20; ++k) {
    float angle = -5.0f + 0.5f * static_cast<float>(k);
    float t = std::tan(Radians(angle));
    int64_t total = 0;
    for (long y = -half; y < n - half; ++y) {
      int64_t sum = 0;
      for (long x = -hw; x < w - hw; ++x) {
        long sy = FloorPart(static_cast<float>(y) - t * static_cast<float>(x));
        // Adding hw and half turns centred coordinates into the zero-based ones sample takes;
        // positions sheared out of the band add nothing.
        if (sy >= -half && sy < n - half) sum += sample(x + hw, sy + half);
      }
      rowSums[static_cast<size_t>(y + half)] = sum;
      total += sum;
    }
    int64_t mean = total / (static_cast<int64_t>(w) * n);
    // For w = 100, n = 140 and total = 2800000, mean is 200 and the score 55 * 55 * 2800000 /
    // 35700 = 237254. The 64-bit type matters, as the product exceeds 32 bits.
    int64_t score = ((255 - mean) * (255 - mean) * total) / (255 * static_cast<int64_t>(n));
    // The strict comparison keeps the earlier angle on a tie.
    if (score > bestScore) {
      bestScore = score;
      best = angle;
    }
  }
  Skew(source, target, 1, -best);
  return 1;
}

int CDIB::DeskewDIB() {
  BITMAPINFOHEADER* img = SelectedSlot();
  BITMAPINFOHEADER* target = BlankTargetOf(img);
  if (!target) return 0;
  if (!Deskew(img, target)) {
    // Until ReplaceSelected takes it, the target belongs to this method.
    FreeDIB(target);
    return 0;
  }
  ReplaceSelected(target);
  return 1;
}
