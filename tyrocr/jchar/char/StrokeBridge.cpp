// The bridging of broken thin strokes in one character rectangle, the
// thinning of heavy ones and the stroke width measure that tells thin
// strokes from bold ones.
#include "jchar/char/StrokeBridge.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
constexpr int kDx[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
constexpr int kDy[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
// How far back from a free end the stroke's direction is taken.
constexpr int kTrace = 4;
// A target must lie within 60 degrees of the stroke's direction (curved
// kana strokes turn within a gap).
constexpr double kMinCos = 0.5;
}  // namespace

StrokeBridge::StrokeBridge(int maxSide) : m_nMaxSide(std::max(maxSide, 1)) {}

int StrokeBridge::Mend(const tagTYR_IMAGE& image, const TYR::ITYRRect& rect, int gap, tagTYR_IMAGE* out) {
  const int w = rect.Width(), h = rect.Height();
  const int bpr = (w + 7) / 8;
  out->width = w;
  out->height = h;
  out->bytesPerRow = bpr;
  auto source = [&](int x, int y) {
    const unsigned char* row = image.bits + static_cast<ptrdiff_t>(rect.Top() + y) * image.bytesPerRow;
    const int px = rect.Left() + x;
    return (row[px >> 3] & (0x80 >> (px & 7))) != 0;
  };
  if (w <= 0 || h <= 0 || w > m_nMaxSide || h > m_nMaxSide || gap <= 0) return 0;
  const int W = w + 2, H = h + 2;
  const size_t cells = static_cast<size_t>(W) * static_cast<size_t>(H);
  if (m_label.size() < cells) {
    m_label.resize(cells);
    m_mended.resize(cells);
    m_stack.resize(cells);
  }
  auto at = [W](int x, int y) { return (y + 1) * W + (x + 1); };
  std::fill(m_label.begin(), m_label.begin() + W * H, 0);
  std::fill(m_mended.begin(), m_mended.begin() + W * H, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (source(x, y)) m_label[at(x, y)] = -1, m_mended[at(x, y)] = 1;

  // 8-connected pieces.
  int pieces = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (m_label[at(x, y)] != -1) continue;
      ++pieces;
      int top = 0;
      m_stack[top++] = at(x, y);
      m_label[at(x, y)] = pieces;
      while (top > 0) {
        const int c = m_stack[--top];
        for (int k = 0; k < 8; ++k) {
          const int n = c + kDy[k] * W + kDx[k];
          if (m_label[n] == -1) m_label[n] = pieces, m_stack[top++] = n;
        }
      }
    }
  if (pieces < 2) return 0;

  auto black = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h && m_label[at(x, y)] > 0; };
  // A free end: at most two black neighbours, and two only when they touch
  // each other (the tip of a stroke drawn as a staircase).
  auto freeEnd = [&](int x, int y, int* count) {
    int n = 0, first = -1, second = -1;
    for (int k = 0; k < 8; ++k)
      if (black(x + kDx[k], y + kDy[k])) {
        if (n == 0) first = k;
        else second = k;
        ++n;
      }
    *count = n;
    if (n <= 1) return true;
    return n == 2 && std::abs(kDx[first] - kDx[second]) <= 1 && std::abs(kDy[first] - kDy[second]) <= 1;
  };
  int added = 0;
  int trace[64];
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int n = 0;
      if (!black(x, y) || !freeEnd(x, y, &n)) continue;
      // The stroke's direction: from the middle of the pixels a few steps
      // back along the piece to the free end; an isolated pixel reaches out
      // every way.
      double dx = 0, dy = 0;
      if (n > 0) {
        int count = 0, head = 0;
        trace[count++] = at(x, y);
        int depthEnd = count;
        for (int depth = 0; depth < kTrace && head < count; ++depth) {
          for (; head < depthEnd; ++head)
            for (int k = 0; k < 8 && count < 64; ++k) {
              const int c = trace[head] + kDy[k] * W + kDx[k];
              if (m_label[c] <= 0 || std::find(trace, trace + count, c) != trace + count) continue;
              trace[count++] = c;
            }
          depthEnd = count;
        }
        double sx = 0, sy = 0;
        for (int i = 1; i < count; ++i) sx += trace[i] % W - 1, sy += trace[i] / W - 1;
        dx = x - sx / (count - 1), dy = y - sy / (count - 1);
        const double len = std::hypot(dx, dy);
        if (len < 1e-9) continue;
        dx /= len, dy /= len;
      }
      const int piece = m_label[at(x, y)];
      double best = 1e9;
      int tx = -1, ty = -1;
      for (int oy = -gap - 1; oy <= gap + 1; ++oy)
        for (int ox = -gap - 1; ox <= gap + 1; ++ox) {
          if (std::max(std::abs(ox), std::abs(oy)) < 2 || !black(x + ox, y + oy)) continue;
          if (m_label[at(x + ox, y + oy)] == piece) continue;
          const double dist = std::hypot(ox, oy);
          double score = dist;
          if (n > 0) {
            const double cosine = (ox * dx + oy * dy) / dist;
            if (cosine < kMinCos) continue;
            score = dist / cosine;
          }
          if (score < best) best = score, tx = x + ox, ty = y + oy;
        }
      if (tx < 0) continue;
      // A straight line from the end to the target.
      const int steps = std::max(std::abs(tx - x), std::abs(ty - y));
      for (int s = 1; s < steps; ++s) {
        const int lx = x + static_cast<int>(std::lround(static_cast<double>(tx - x) * s / steps));
        const int ly = y + static_cast<int>(std::lround(static_cast<double>(ty - y) * s / steps));
        uint8_t& cell = m_mended[at(lx, ly)];
        if (cell == 0) cell = 1, ++added;
      }
    }
  if (added > 0) Pack(w, h, out);
  return added;
}

void StrokeBridge::Pack(int w, int h, tagTYR_IMAGE* out) const {
  const int W = w + 2;
  std::memset(out->bits, 0, static_cast<size_t>(out->bytesPerRow) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (m_mended[(y + 1) * W + x + 1])
        out->bits[y * out->bytesPerRow + (x >> 3)] |= static_cast<unsigned char>(0x80 >> (x & 7));
}

int StrokeBridge::Thin(const tagTYR_IMAGE& image, const TYR::ITYRRect& rect, int by, tagTYR_IMAGE* out) {
  const int w = rect.Width(), h = rect.Height();
  out->width = w;
  out->height = h;
  out->bytesPerRow = (w + 7) / 8;
  if (w <= 0 || h <= 0 || w > m_nMaxSide || h > m_nMaxSide || by <= 0) return 0;
  const int W = w + 2;
  const size_t cells = static_cast<size_t>(W) * static_cast<size_t>(h + 2);
  if (m_label.size() < cells) {
    m_label.resize(cells);
    m_mended.resize(cells);
    m_stack.resize(cells);
  }
  auto at = [W](int x, int y) { return (y + 1) * W + (x + 1); };
  // Across: each black run of a row loses `by` pixels at both ends (the
  // work list holds the result); then down, each run of a column likewise.
  std::fill(m_stack.begin(), m_stack.begin() + static_cast<ptrdiff_t>(cells), 0);
  for (int y = 0; y < h; ++y) {
    const unsigned char* row = image.bits + static_cast<ptrdiff_t>(rect.Top() + y) * image.bytesPerRow;
    auto black = [&](int x) {
      const int px = rect.Left() + x;
      return (row[px >> 3] & (0x80 >> (px & 7))) != 0;
    };
    for (int x = 0; x < w;) {
      if (!black(x)) {
        ++x;
        continue;
      }
      int end = x;
      while (end < w && black(end)) ++end;
      for (int i = x + by; i < end - by; ++i) m_stack[at(i, y)] = 1;
      x = end;
    }
  }
  std::fill(m_mended.begin(), m_mended.begin() + static_cast<ptrdiff_t>(cells), 0);
  int kept = 0;
  for (int x = 0; x < w; ++x)
    for (int y = 0; y < h;) {
      if (m_stack[at(x, y)] == 0) {
        ++y;
        continue;
      }
      int end = y;
      while (end < h && m_stack[at(x, end)] != 0) ++end;
      for (int i = y + by; i < end - by; ++i) m_mended[at(x, i)] = 1, ++kept;
      y = end;
    }
  if (kept > 0) Pack(w, h, out);
  return kept;
}

int StrokeBridge::StrokeWidth16(const tagTYR_IMAGE& image, const TYR::ITYRRect& rect) {
  const int w = rect.Width(), h = rect.Height();
  if (w <= 0 || h <= 0 || w > m_nMaxSide || h > m_nMaxSide) return 0;
  const size_t cells = static_cast<size_t>(w) * static_cast<size_t>(h);
  if (m_stack.size() < cells) m_stack.resize(cells);
  auto black = [&](int x, int y) {
    const unsigned char* row = image.bits + static_cast<ptrdiff_t>(rect.Top() + y) * image.bytesPerRow;
    const int px = rect.Left() + x;
    return (row[px >> 3] & (0x80 >> (px & 7))) != 0;
  };
  // The horizontal runs first, then each pixel keeps the shorter of its two.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w;) {
      if (!black(x, y)) {
        m_stack[y * w + x++] = 0;
        continue;
      }
      int end = x;
      while (end < w && black(end, y)) ++end;
      for (int i = x; i < end; ++i) m_stack[y * w + i] = end - x;
      x = end;
    }
  int64_t sum = 0, count = 0;
  for (int x = 0; x < w; ++x)
    for (int y = 0; y < h;) {
      if (m_stack[y * w + x] == 0) {
        ++y;
        continue;
      }
      int end = y;
      while (end < h && m_stack[end * w + x] != 0) ++end;
      for (int i = y; i < end; ++i) sum += std::min(m_stack[i * w + x], end - y), ++count;
      y = end;
    }
  return count == 0 ? 0 : static_cast<int>(sum * 16 / count);
}
