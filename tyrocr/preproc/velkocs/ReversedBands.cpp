#include "preproc/velkocs/ReversedBands.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace {
constexpr int kLeastSide = 25;   // tenths of a millimetre across the band
constexpr int kLongerBy = 3;     // its length over its breadth, at least
constexpr int kEdgeIn = 3;       // tenths of a millimetre: its outline is black this far in
constexpr int kRowInk = 100;     // per mille black of every row of it, at least (type leaves more)
constexpr int kLastRowInk = 900; // per mille black of its last row (the margin under the type)
constexpr int kPaperReach = 20;  // tenths of a millimetre of paper around it
constexpr int kPaperInk = 250;   // per mille black of that paper, at most (a rule beside it)
constexpr int kMostInk = 995;    // per mille black of the band, at most (white type in it)

struct Page {
  const tagTYR_IMAGE& im;
  bool At(int x, int y) const {
    return (im.bits[static_cast<size_t>(y) * im.bytesPerRow + (x >> 3)] >> (7 - (x & 7))) & 1;
  }
  // The black pixels of row y in columns [l, r) (clipped to the image).
  int64_t Row(int y, int l, int r) const {
    l = std::max(l, 0), r = std::min(r, im.width);
    if (y < 0 || y >= im.height || l >= r) return 0;
    const unsigned char* row = im.bits + static_cast<size_t>(y) * im.bytesPerRow;
    int64_t n = 0;
    for (int i = l >> 3; i <= (r - 1) >> 3; ++i) {
      unsigned m = 0xFF;
      if (l > i * 8) m &= 0xFFu >> (l - i * 8);
      if (r < i * 8 + 8) m &= 0xFFu << (i * 8 + 8 - r);
      n += std::popcount(static_cast<unsigned>(row[i] & m));
    }
    return n;
  }
  // The black share (per mille) of [l, r) x [t, b) cut at the image's
  // edges; 0 when nothing of it is on the image (off the page is paper).
  int Ink(int l, int t, int r, int b) const {
    l = std::max(l, 0), t = std::max(t, 0), r = std::min(r, im.width), b = std::min(b, im.height);
    if (l >= r || t >= b) return 0;
    int64_t n = 0;
    for (int y = t; y < b; ++y) n += Row(y, l, r);
    return static_cast<int>(n * 1000 / (int64_t{r - l} * (b - t)));
  }
};
}  // namespace

std::vector<TYR::ITYRRect> FindReversedBands(const tagTYR_IMAGE& image, int dpi) {
  std::vector<TYR::ITYRRect> bands, whole;  // (whole: the bands to their outline)
  if (image.bits == nullptr || image.width <= 0 || image.height <= 0 || dpi <= 0) return bands;
  const Page page{image};
  auto px = [dpi](int tenths) { return std::max(1, tenths * dpi / 254); };
  const int side = px(kLeastSide), in = px(kEdgeIn), reach = px(kPaperReach);
  auto inBand = [&](int x, int y) {
    for (const TYR::ITYRRect& b : whole)
      if (b.IsInside(x, y)) return true;
    return false;
  };
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width;) {
      if (!page.At(x, y)) {
        ++x;
        continue;
      }
      const int a = x;
      while (x < image.width && page.At(x, y)) ++x;
      const int b = x;
      // A band's top: a black run across it with paper over it.
      if (b - a < side || b - a <= 2 * in || inBand((a + b) / 2, y)) continue;
      if (page.Ink(a, y - reach, b, y) > kPaperInk) continue;
      int last = y;
      for (int yy = y + 1; yy < image.height; ++yy) {
        // (its sides black from the edge in: a rule under it ends it)
        if (page.Row(yy, a, a + in + 1) <= in || page.Row(yy, b - 1 - in, b) <= in) break;
        if (page.Row(yy, a, b) * 1000 < int64_t{kRowInk} * (b - a)) break;
        last = yy;
      }
      const int w = b - a, h = last - y + 1;
      if (std::min(w, h) < side || std::max(w, h) < kLongerBy * std::min(w, h)) continue;
      if (page.Row(last, a, b) * 1000 < int64_t{kLastRowInk} * w) continue;
      const int ink = page.Ink(a, y, b, last + 1);
      if (ink * 9 < 5000 || ink > kMostInk) continue;  // (black 1.25 times white: 5/9 of the band)
      if (page.Ink(a, last + 1, b, last + 1 + reach) > kPaperInk || page.Ink(a - reach, y, a, last + 1) > kPaperInk ||
          page.Ink(b, y, b + reach, last + 1) > kPaperInk)
        continue;
      // Where ink touches it from outside (the rules of a table whose header
      // row it is), its outline stays black: the rules stay whole.
      const bool ruled = page.Ink(a, last + 1, b, last + 2) > 0 || page.Ink(a - 1, y, a, last + 1) > 0 ||
                         page.Ink(b, y, b + 1, last + 1) > 0 || page.Ink(a, y - 1, b, y) > 0;
      const int f = ruled ? in : 0;
      bands.emplace_back(a + f, y + f, b - f, last + 1 - f);
      whole.emplace_back(a, y, b, last + 1);
    }
  }
  return bands;
}
