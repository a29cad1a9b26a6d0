#include "preproc/velkocs/VelkoReverse.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "velko/core/IMem.h"
#include "velko/debug/ITYRDebug.h"
#include "velko/image/TYRDib.h"

namespace {
// A solid mark: a sign's size at most (millimetres), square within 2:1; wear
// of up to a speck (tenths of a millimetre) in its ink.
constexpr int kSolidMarkMost = 10;
constexpr int kSolidMarkSpeck = 2;
// Paper around a mark: the strip this wide (tenths of a millimetre) around
// its ink at most one part in kSolidMarkRingInk black.
constexpr int kSolidMarkPaper = 20;
constexpr int kSolidMarkRingInk = 50;

int Ink(const tagTYR_IMAGE* im, int x, int y) {
  return (im->bits[static_cast<size_t>(y) * im->bytesPerRow + (x >> 3)] >> (7 - (x & 7))) & 1;
}

// The box clipped to the image: columns [l, r), rows [t, b).
bool Clip(const tagTYR_IMAGE* im, int l, int t, int r, int b, int* cl, int* ct, int* cr, int* cb) {
  *cl = std::max(l, 0), *ct = std::max(t, 0);
  *cr = std::min(r, im->width), *cb = std::min(b, im->height);
  return im->bits != nullptr && *cl < *cr && *ct < *cb;
}
// Mask of the bits of columns [from, to) inside byte `byteIndex`.
unsigned char ByteMask(int byteIndex, int from, int to) {
  unsigned m = 0xFF;
  const int first = byteIndex * 8;
  if (from > first) m &= 0xFFu >> (from - first);
  if (to < first + 8) m &= 0xFFu << (first + 8 - to);
  return static_cast<unsigned char>(m);
}
// The number of set bits of every byte (std::popcount is a library call
// where the processor's instruction may not be assumed).
struct BitCounts {
  unsigned char count[256];
  constexpr BitCounts() : count() {
    for (int v = 0; v < 256; ++v) count[v] = static_cast<unsigned char>(std::popcount(static_cast<unsigned>(v)));
  }
};
constexpr BitCounts kBits;

// Whether a column or row of the clipped box [l, r) x [t, b) is white
// across the whole box with ink on both sides of it.
bool WhiteLineBetweenInk(const tagTYR_IMAGE* im, int l, int t, int r, int b) {
  std::vector<char> column(static_cast<size_t>(r - l), 0), row(static_cast<size_t>(b - t), 0);
  for (int y = t; y < b; ++y) {
    const unsigned char* bits = im->bits + static_cast<size_t>(y) * im->bytesPerRow;
    for (int x = l; x < r; ++x)
      if ((bits[x >> 3] >> (7 - (x & 7))) & 1) column[x - l] = row[y - t] = 1;
  }
  auto gap = [](const std::vector<char>& inked) {
    const auto first = std::find(inked.begin(), inked.end(), 1);
    const auto last = std::find(inked.rbegin(), inked.rend(), 1).base();
    return first < last && std::find(first, last, 0) != last;
  };
  return gap(column) || gap(row);
}

// Whether the ink of the clipped box [l, r) x [t, b) may be a dark ground
// with light type in it: the largest white area it encloses (the white that
// reaches no side of the ink's bounds) is strokes, filling less than 3/4 of
// its bounds, or there is none. The counters of a heavy glyph are blocks,
// white nearly to their bounds.
bool DarkGround(const tagTYR_IMAGE* im, int l, int t, int r, int b) {
  auto at = [&](int x, int y) { return (im->bits[static_cast<size_t>(y) * im->bytesPerRow + (x >> 3)] >> (7 - (x & 7))) & 1; };
  int il = r, it = b, ir = l - 1, ib = t - 1;
  for (int y = t; y < b; ++y)
    for (int x = l; x < r; ++x)
      if (at(x, y)) il = std::min(il, x), ir = std::max(ir, x), it = std::min(it, y), ib = std::max(ib, y);
  if (ir - il < 2 || ib - it < 2) return true;
  const int w = ir - il + 1, h = ib - it + 1;
  std::vector<char> seen(static_cast<size_t>(w) * h, 0);
  std::vector<int> stack;
  int bestArea = 0, bestW = 0, bestH = 0;
  for (int y0 = it; y0 <= ib; ++y0)
    for (int x0 = il; x0 <= ir; ++x0) {
      const size_t k0 = static_cast<size_t>(y0 - it) * w + (x0 - il);
      if (seen[k0] || at(x0, y0)) continue;
      seen[k0] = 1;
      stack.assign(1, static_cast<int>(k0));
      int area = 0, cl = x0, cr = x0, ct = y0, cb = y0;
      bool open = false;
      while (!stack.empty()) {
        const int k = stack.back();
        stack.pop_back();
        const int x = il + k % w, y = it + k / w;
        ++area, cl = std::min(cl, x), cr = std::max(cr, x), ct = std::min(ct, y), cb = std::max(cb, y);
        if (x == il || x == ir || y == it || y == ib) open = true;
        const int nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
        for (int d = 0; d < 4; ++d) {
          if (nx[d] < il || nx[d] > ir || ny[d] < it || ny[d] > ib) continue;
          const size_t kk = static_cast<size_t>(ny[d] - it) * w + (nx[d] - il);
          if (seen[kk] || at(nx[d], ny[d])) continue;
          seen[kk] = 1;
          stack.push_back(static_cast<int>(kk));
        }
      }
      if (!open && area > bestArea) bestArea = area, bestW = cr - cl + 1, bestH = cb - ct + 1;
    }
  return bestArea == 0 || 4 * int64_t{bestArea} < 3 * int64_t{bestW} * bestH;
}

// Whether each row and each column of the clipped box [l, r) x [t, b)
// holds one run of ink at most, white gaps of up to `speck` pixels within a
// run counting as ink (wear in a solid shape); the rows and columns within
// `speck` of the box's sides, where a shape's outline is ragged, are not
// looked at.
bool OneRunAcross(const tagTYR_IMAGE* im, int l, int t, int r, int b, int speck) {
  auto runs = [&](int n, auto&& ink) {
    int count = 0, white = speck + 1;
    for (int i = 0; i < n; ++i) {
      if (!ink(i)) {
        ++white;
        continue;
      }
      if (white > speck) ++count;
      white = 0;
    }
    return count;
  };
  for (int y = t + speck; y < b - speck; ++y)
    if (runs(r - l, [&](int i) { return Ink(im, l + i, y); }) > 1) return false;
  for (int x = l + speck; x < r - speck; ++x)
    if (runs(b - t, [&](int i) { return Ink(im, x, t + i); }) > 1) return false;
  return true;
}
}  // namespace

bool SolidMarkBox(const tagTYR_IMAGE* image, const TYR::ITYRRect& box, int dpi) {
  int l, t, r, b;
  if (dpi <= 0 || !Clip(image, box.Left(), box.Top(), box.Right(), box.Bottom(), &l, &t, &r, &b)) return false;
  // (the ink's bounds within the box)
  int il = r, it = b, ir = l, ib = t;
  for (int y = t; y < b; ++y)
    for (int x = l; x < r; ++x)
      if (Ink(image, x, y)) il = std::min(il, x), ir = std::max(ir, x + 1), it = std::min(it, y), ib = std::max(ib, y + 1);
  const int w = ir - il, h = ib - it;
  if (w <= 0 || h <= 0 || int64_t{std::max(w, h)} * 254 > int64_t{kSolidMarkMost} * dpi * 10 || 2 * w < h || 2 * h < w)
    return false;
  if (!OneRunAcross(image, il, it, ir, ib, static_cast<int>(int64_t{kSolidMarkSpeck} * dpi / 254))) return false;
  // Paper around it: a fleck of a photograph's dark part has its grain
  // close by.
  const int g = static_cast<int>(int64_t{kSolidMarkPaper} * dpi / 254);
  int rl, rt, rr, rb;
  Clip(image, il - g, it - g, ir + g, ib + g, &rl, &rt, &rr, &rb);
  int64_t ring = 0, ink = 0;
  for (int y = rt; y < rb; ++y)
    for (int x = rl; x < rr; ++x) {
      if (x >= il && x < ir && y >= it && y < ib) continue;
      ++ring;
      ink += Ink(image, x, y);
    }
  return ink * kSolidMarkRingInk <= ring;
}

bool DarkGroundBox(const tagTYR_IMAGE* image, const TYR::ITYRRect& box) {
  int l, t, r, b;
  return Clip(image, box.Left(), box.Top(), box.Right(), box.Bottom(), &l, &t, &r, &b) && DarkGround(image, l, t, r, b);
}

std::vector<TYR::ITYRRect> InkBesideBox(const tagTYR_IMAGE* image, const TYR::ITYRRect& box) {
  std::vector<TYR::ITYRRect> found;
  if (image == nullptr || image->bits == nullptr || box.Width() <= 0 || box.Height() <= 0) return found;
  auto ink = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < image->width && y < image->height &&
           ((image->bits[static_cast<size_t>(y) * image->bytesPerRow + (x >> 3)] >> (7 - (x & 7))) & 1);
  };
  // (down: a column's side; step: -1 left or up, +1 right or down)
  for (const bool down : {false, true})
    for (const int step : {-1, 1}) {
      const int from = down ? box.Top() : box.Left(), to = down ? box.Bottom() : box.Right();
      const int top = down ? box.Left() : box.Top(), bottom = down ? box.Right() : box.Bottom();
      const int breadth = bottom - top, gap = breadth / 2, reach = 3 * breadth;
      // (the band across the line: a quarter of its breadth either side)
      const int bandTop = top - breadth / 4, bandBottom = bottom + breadth / 4;
      auto at = [&](int along, int across) { return down ? ink(across, along) : ink(along, across); };
      auto slice = [&](int along, int* first, int* last) {
        bool any = false;
        for (int a = bandTop; a < bandBottom; ++a)
          if (at(along, a)) *first = any ? *first : a, *last = a, any = true;
        return any;
      };
      int start = step > 0 ? to : from - 1, first = 0, last = 0;
      // (the box's own ink where it runs past the box's edge is passed over)
      int own = 0;
      while (own <= gap && slice(start + step * own, &first, &last)) ++own;
      if (own > gap) continue;
      start += step * own;
      int inkFirst = bandBottom, inkLast = bandTop - 1, near = -1, far = -1, white = 0;
      for (int i = 0; i < gap + reach; ++i) {
        const int along = start + step * i;
        if (along < 0 || along >= (down ? image->height : image->width)) break;
        if (!slice(along, &first, &last)) {
          // (the line's glyphs stand closer than half its breadth)
          if (near < 0 ? i >= gap : ++white >= gap) break;
          continue;
        }
        if (near < 0) near = i;
        far = i, white = 0;
        inkFirst = std::min(inkFirst, first), inkLast = std::max(inkLast, last);
      }
      // (ink that runs on past the band is no glyph of the line)
      if (near < 0 || inkFirst <= bandTop || inkLast >= bandBottom - 1) continue;
      const int a0 = step > 0 ? start + near : start - far, a1 = step > 0 ? start + far + 1 : start - near + 1;
      found.push_back(down ? TYR::ITYRRect(inkFirst, a0, inkLast + 1, a1) : TYR::ITYRRect(a0, inkFirst, a1, inkLast + 1));
    }
  return found;
}

bool JudgeReverse0(const tagTYR_IMAGE* image, const OCRBOX* box) {
  if (image == nullptr || box == nullptr || box->kind != 1 || !box->check) return false;
  if (ITYRDebug* log = TYRLoggerAbove(3))
    log->FLog("JudgeReverse(%d,%d-%d,%d)\n", box->Left(), box->Top(), box->Right(), box->Bottom());
  int l, t, r, b;
  long long black = 0, white = 0;
  const bool inside = Clip(image, box->Left(), box->Top(), box->Right(), box->Bottom(), &l, &t, &r, &b);
  if (inside) {
    for (int y = t; y < b; ++y) {
      const unsigned char* row = image->bits + static_cast<size_t>(y) * image->bytesPerRow;
      // Every masked pixel is black or white: white is the rest.
      for (int i = l / 8; i <= (r - 1) / 8; ++i) {
        const unsigned char m = ByteMask(i, l, r);
        const int ink = kBits.count[row[i] & m];
        black += ink;
        white += kBits.count[m] - ink;
      }
    }
  }
  if (ITYRDebug* log = TYRLoggerAbove(3)) log->FLog("JudgeReverse : Result(%lld,%lld)\n", black, white);
  if (static_cast<double>(black) < 1.25 * static_cast<double>(white)) return false;
  // (white letters lie in a black ground; black glyphs of a heavy face,
  // dark as they are, stand apart: a white column or row runs across the
  // box between them)
  return !inside || !WhiteLineBetweenInk(image, l, t, r, b);
}

bool GlyphOfALine(const TYR::ITYRRect& box, const std::vector<TYR::ITYRRect>& boxes) {
  const int w = box.Width(), h = box.Height();
  if (w <= 0 || h <= 0 || 2 * w > 3 * h || 2 * h > 3 * w) return false;
  // (along: the box's start, end and breadth along the line; across: its
  // start and end across it)
  auto beside = [&](int from, int to, int top, int bottom, int ofrom, int oto, int otop, int obottom) {
    const int breadth = bottom - top, other = obottom - otop;
    if (other <= 0 || 5 * other < 4 * breadth || 4 * other > 5 * breadth) return false;
    const int level = std::min(bottom, obottom) - std::max(top, otop);
    if (4 * level < 3 * std::max(breadth, other)) return false;
    const int gap = ofrom >= to ? ofrom - to : from - oto;
    return gap >= 0 && 2 * gap < breadth;
  };
  return std::any_of(boxes.begin(), boxes.end(), [&](const TYR::ITYRRect& o) {
    return beside(box.Left(), box.Right(), box.Top(), box.Bottom(), o.Left(), o.Right(), o.Top(), o.Bottom()) ||
           beside(box.Top(), box.Bottom(), box.Left(), box.Right(), o.Top(), o.Bottom(), o.Left(), o.Right());
  });
}

void ReverseBoxImage(tagTYR_IMAGE* image, const OCRBOX* box) {
  if (image == nullptr || box == nullptr) return;
  int l, t, r, b;
  if (!Clip(image, box->Left(), box->Top(), box->Left() + box->Width(), box->Top() + box->Height(), &l, &t, &r, &b))
    return;
  for (int y = t; y < b; ++y) {
    unsigned char* row = image->bits + static_cast<size_t>(y) * image->bytesPerRow;
    for (int i = l / 8; i <= (r - 1) / 8; ++i) row[i] ^= ByteMask(i, l, r);
  }
}

bool JudgeReverseRect(const tagTYR_IMAGE* image, const _TYR_RECT* rect) {
  if (rect == nullptr) return false;
  const TYR::ITYRRect r(rect->x, rect->y, rect->x + rect->width, rect->y + rect->height);
  OCRBOX box(&r);
  box.kind = 1;
  box.check = true;
  return JudgeReverse0(image, &box);
}

void VLKTyrNoiseFilter(IMem* mem, tagTYR_IMAGE* image) {
  if (image == nullptr || image->bits == nullptr) return;
  const size_t bytes = image->ImageBytes();
  if (bytes == 0) return;
  if (mem == nullptr) mem = IMem::Create();
  auto* copy = static_cast<unsigned char*>(mem->MemAllocNoInit(TYRDibBlockSize(bytes)));
  std::memcpy(copy, image->bits, bytes);
  std::memset(image->bits, 0, bytes);
  const int w = image->width, h = image->height, s = image->bytesPerRow;
  auto at = [&](int x, int y) { return (copy[static_cast<size_t>(y) * s + x / 8] >> (7 - x % 8)) & 1; };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int n = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int xx = x + dx, yy = y + dy;
          if (xx >= 0 && xx < w && yy >= 0 && yy < h) n += at(xx, yy);
        }
      if (n > 4) image->bits[static_cast<size_t>(y) * s + x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
    }
  mem->MemFree(copy);
}
