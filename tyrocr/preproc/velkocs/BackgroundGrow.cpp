// Background growing by rows and bytes (see BackgroundGrow.h). Whether two
// neighbours are alike in grey never changes, so it is worked out once, as
// two more 1-bit images: "alike to the right" (pixels x and x + 1) and
// "alike below" (rows y and y + 1), sixteen pixels a step where the
// processor has 16-byte vectors. A pass then grows eight pixels a step with
// bit operations alone.
#include "preproc/velkocs/BackgroundGrow.h"

#include <cstdlib>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
// Row status bits.
constexpr unsigned char kLook = 0x01;  // the row or a neighbour row changed since the row was looked at
constexpr unsigned char kFull = 0x80;  // every pixel of the row is background

// The bits of a byte in reverse order.
struct Reversed {
  unsigned char bits[256];
  Reversed() {
    for (int v = 0; v < 256; ++v) {
      int r = 0;
      for (int k = 0; k < 8; ++k) r |= ((v >> k) & 1) << (7 - k);
      bits[v] = static_cast<unsigned char>(r);
    }
  }
};

// Bit x of out (most significant first): |a[x] - b[x]| < tol, for x < n.
void AlikeRow(const unsigned char* a, const unsigned char* b, int n, int tol, unsigned char* out) {
  int x = 0;
#if defined(__SSE2__)
  static const Reversed reversed;
  if (tol >= 1 && tol <= 256) {
    const __m128i limit = _mm_set1_epi8(static_cast<char>(tol - 1));
    const __m128i zero = _mm_setzero_si128();
    for (; x + 16 <= n; x += 16) {
      const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
      const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
      const __m128i diff = _mm_or_si128(_mm_subs_epu8(va, vb), _mm_subs_epu8(vb, va));
      const int m = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_subs_epu8(diff, limit), zero));
      out[x >> 3] = reversed.bits[m & 0xFF];
      out[(x >> 3) + 1] = reversed.bits[(m >> 8) & 0xFF];
    }
  }
#endif
  for (; x < n; ++x)
    if (std::abs(a[x] - b[x]) < tol) out[x >> 3] |= static_cast<unsigned char>(0x80 >> (x & 7));
}

struct Rows {
  unsigned char* mask;
  int rowBytes;
  int width, height;
  std::vector<unsigned char> valid;  // bits of each byte that lie inside the width
  std::vector<unsigned char> none;   // a row without background or likeness
  std::vector<unsigned char> right;  // bit x of row y: (x, y) and (x + 1, y) alike
  std::vector<unsigned char> below;  // bit x of row y: (x, y) and (x, y + 1) alike

  unsigned char* Row(int y) { return mask + static_cast<size_t>(y) * rowBytes; }
  const unsigned char* Below(int y) const {
    return y >= 0 && y + 1 < height ? &below[static_cast<size_t>(y) * rowBytes] : none.data();
  }

  void Alike(const unsigned char* grey, int greyStride, int tol) {
    right.assign(static_cast<size_t>(rowBytes) * height, 0);
    below.assign(static_cast<size_t>(rowBytes) * height, 0);
    for (int y = 0; y < height; ++y) {
      const unsigned char* g = grey + static_cast<size_t>(y) * greyStride;
      AlikeRow(g, g + 1, width - 1, tol, &right[static_cast<size_t>(y) * rowBytes]);
      if (y + 1 < height) AlikeRow(g, g + greyStride, width, tol, &below[static_cast<size_t>(y) * rowBytes]);
    }
  }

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
    const unsigned char* alikeRight = &right[static_cast<size_t>(y) * rowBytes];
    const unsigned char* alikeUp = Below(y - 1);
    const unsigned char* alikeDown = Below(y);
    const int n = rowBytes;
    bool changed = false;
    for (int s = 0; s < n; ++s) {
      const int i = forward ? s : n - 1 - s;
      unsigned cur = row[i];
      const unsigned v = valid[i];
      if ((cur & v) == v) continue;
      const unsigned vertical = (up[i] & alikeUp[i]) | (dn[i] & alikeDown[i]);
      // Pixel x is alike to its left neighbour when bit x - 1 of "right" is set.
      const unsigned alikeLeft = (alikeRight[i] >> 1) | (i > 0 ? (alikeRight[i - 1] & 1u) << 7 : 0);
      // Until the byte is stable: its own new pixels reach their neighbours
      // within it; the neighbouring bytes are read as they stand, so a pass
      // carries growth along the row in its direction.
      for (;;) {
        const unsigned prev = i > 0 ? (row[i - 1] & 1u) << 7 : 0;
        const unsigned next = i + 1 < n ? row[i + 1] >> 7 : 0;
        const unsigned left = ((cur >> 1) | prev) & alikeLeft;
        const unsigned rightN = (((cur << 1) & 0xFFu) | next) & alikeRight[i];
        const unsigned add = (left | rightN | vertical) & ~cur & v;
        if (add == 0) break;
        cur |= add;
        changed = true;
      }
      row[i] = static_cast<unsigned char>(cur);
    }
    return changed;
  }
};
}  // namespace

int GrowBackground(unsigned char* mask, int rowBytes, const unsigned char* grey, int greyStride, int width, int height,
                   int tolerance) {
  if (width <= 0 || height <= 0 || rowBytes * 8 < width) return 0;
  Rows r{mask, rowBytes, width, height, {}, {}, {}, {}};
  r.valid.assign(static_cast<size_t>(rowBytes), 0xFF);
  for (int i = 0; i < rowBytes; ++i) {
    const int left = width - i * 8;
    r.valid[static_cast<size_t>(i)] = left >= 8 ? 0xFF : left <= 0 ? 0 : static_cast<unsigned char>(0xFF << (8 - left));
  }
  r.none.assign(static_cast<size_t>(rowBytes), 0);
  r.Alike(grey, greyStride, tolerance);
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
