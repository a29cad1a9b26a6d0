// Background growing by rows and bytes (see BackgroundGrow.h).
#include "preproc/velkocs/BackgroundGrow.h"

#include <cstdlib>
#include <vector>

namespace {
// Row status bits.
constexpr unsigned char kLook = 0x01;   // the row or a neighbour row changed since the row was looked at
constexpr unsigned char kFull = 0x80;   // every pixel of the row is background

struct Rows {
  unsigned char* mask;
  int rowBytes;
  const unsigned char* grey;
  int greyStride;
  int width, height, tol;
  std::vector<unsigned char> valid;  // bits of each byte that lie inside the width
  std::vector<unsigned char> none;   // a row without background (above the first, below the last)

  unsigned char* Row(int y) { return mask + static_cast<size_t>(y) * rowBytes; }
  const unsigned char* GreyRow(int y) const { return grey + static_cast<size_t>(y) * greyStride; }

  bool Full(int y) {
    const unsigned char* r = Row(y);
    for (int i = 0; i < rowBytes; ++i)
      if ((r[i] & valid[i]) != valid[i]) return false;
    return true;
  }

  // One row in one direction; true when a pixel became background.
  bool Pass(int y, bool forward) {
    unsigned char* row = Row(y);
    const unsigned char* up = y > 0 ? Row(y - 1) : none.data();
    const unsigned char* dn = y + 1 < height ? Row(y + 1) : none.data();
    const unsigned char* g = GreyRow(y);
    const unsigned char* gu = y > 0 ? GreyRow(y - 1) : nullptr;
    const unsigned char* gd = y + 1 < height ? GreyRow(y + 1) : nullptr;
    const int n = rowBytes;
    bool changed = false;
    auto near = [this](int a, int b) { return std::abs(a - b) < tol; };
    for (int s = 0; s < n; ++s) {
      const int i = forward ? s : n - 1 - s;
      unsigned tried = 0;
      for (;;) {
        const unsigned cur = row[i];
        if ((cur & valid[i]) == valid[i]) break;
        unsigned nb = up[i] | dn[i] | (cur >> 1) | ((cur << 1) & 0xFF);
        if (i > 0) nb |= (row[i - 1] & 1u) << 7;
        if (i + 1 < n) nb |= row[i + 1] >> 7;
        const unsigned cand = ~cur & nb & valid[i] & ~tried & 0xFFu;
        if (cand == 0) break;
        // Forward: the leftmost candidate first; backward: the rightmost.
        const int bit = forward ? 31 - __builtin_clz(cand) : __builtin_ctz(cand);
        tried |= 1u << bit;
        const int x = i * 8 + (7 - bit);
        const int p = g[x];
        const bool grow = (x > 0 && ((row[(x - 1) >> 3] >> (7 - ((x - 1) & 7))) & 1) && near(g[x - 1], p)) ||
                          (x + 1 < width && ((row[(x + 1) >> 3] >> (7 - ((x + 1) & 7))) & 1) && near(g[x + 1], p)) ||
                          (((up[i] >> bit) & 1) && near(gu[x], p)) || (((dn[i] >> bit) & 1) && near(gd[x], p));
        if (grow) {
          row[i] = static_cast<unsigned char>(cur | (1u << bit));
          changed = true;
          // A neighbour of the new pixel in the next or previous byte may
          // now grow too: look at it within this pass.
        }
      }
    }
    return changed;
  }
};
}  // namespace

int GrowBackground(unsigned char* mask, int rowBytes, const unsigned char* grey, int greyStride, int width, int height,
                   int tolerance) {
  if (width <= 0 || height <= 0 || rowBytes * 8 < width) return 0;
  Rows r{mask, rowBytes, grey, greyStride, width, height, tolerance, {}, {}};
  r.valid.assign(static_cast<size_t>(rowBytes), 0xFF);
  for (int i = 0; i < rowBytes; ++i) {
    const int left = width - i * 8;
    r.valid[static_cast<size_t>(i)] = left >= 8 ? 0xFF : left <= 0 ? 0 : static_cast<unsigned char>(0xFF << (8 - left));
  }
  r.none.assign(static_cast<size_t>(rowBytes), 0);
  std::vector<unsigned char> status(static_cast<size_t>(height), kLook);
  for (int y = 0; y < height; ++y)
    if (r.Full(y)) status[static_cast<size_t>(y)] = kFull;
  int passes = 0;
  for (bool forward = true;; forward = !forward) {
    ++passes;
    bool any = false;
    for (int s = 0; s < height; ++s) {
      const int y = forward ? s : height - 1 - s;
      unsigned char& st = status[static_cast<size_t>(y)];
      if (!(st & kLook) || (st & kFull)) continue;
      st &= static_cast<unsigned char>(~kLook);
      if (!r.Pass(y, forward)) continue;
      any = true;
      // The row itself may hold pixels that its new background reaches
      // against the direction of the pass; its neighbours see new background.
      st |= kLook;
      if (r.Full(y)) st |= kFull;
      if (y > 0) status[static_cast<size_t>(y - 1)] |= kLook;
      if (y + 1 < height) status[static_cast<size_t>(y + 1)] |= kLook;
    }
    if (!any) break;
  }
  return passes;
}
