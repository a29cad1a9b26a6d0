// Row and column black counts of 1-bit rectangles.
#include "jchar/table/TableProfiles.h"

#include <algorithm>
#include <bit>
#include <cstring>

// Counts black pixels in packed rows, where a set bit is black and 0x80 is the leftmost pixel of
// its byte. Row counts go through TYRTBF_RowCount, which masks the two end bytes and takes the
// bytes between them whole; column counts test pixel by pixel. The functions given a rectangle
// object first cut it to the image with Clip, while TYRTBF_GetPPvPPh2 reads exactly the area it is
// told to.
int TYRTBF_RowCount(const unsigned char* row, int x0, int x1) {
  if (x1 <= x0) return 0;
  int n = 0;
  int b0 = x0 >> 3;
  const int b1 = (x1 - 1) >> 3;
  if (b0 == b1) {
    // Both ends share one byte, so both masks apply at once: x0 = 3 and x1 = 6 give 0x1F & 0x3FC =
    // 0x1C, the bits of pixels 3, 4 and 5.
    const unsigned mask = (0xFFu >> (x0 & 7)) & (0xFFu << (7 - ((x1 - 1) & 7)));
    return std::popcount(static_cast<unsigned>(row[b0] & mask));
  }
  n += std::popcount(static_cast<unsigned>(row[b0] & (0xFFu >> (x0 & 7))));
  for (++b0; b0 < b1; ++b0) n += std::popcount(static_cast<unsigned>(row[b0]));
  n += std::popcount(static_cast<unsigned>(row[b1] & (0xFFu << (7 - ((x1 - 1) & 7))) & 0xFFu));
  return n;
}

void TYRTBF_GetPPvPPh2(int x, int y, int width, int height, const unsigned char* bits, int bytesPerRow, int* rows,
                       int* cols) {
  if (width <= 0) {
    if (rows != nullptr && height > 0) std::memset(rows, 0, sizeof(int) * height);
    return;
  }
  if (cols != nullptr) std::memset(cols, 0, sizeof(int) * width);
  for (int j = 0; j < height; ++j) {
    const unsigned char* row = bits + static_cast<size_t>(y + j) * bytesPerRow;
    if (rows != nullptr) rows[j] = TYRTBF_RowCount(row, x, x + width);
    if (cols == nullptr) continue;
    for (int i = 0; i < width; ++i) {
      const int px = x + i;
      if (row[px >> 3] & (0x80 >> (px & 7))) ++cols[i];
    }
  }
}

namespace {
// Right and bottom are exclusive. True guarantees at least one row and one column, which the
// division by b - t in TYRTBF_GetPPhMean relies on.
bool Clip(const TYR::ITYRRect* r, const TYR::tagTYR_IMAGE* im, int& l, int& t, int& rr, int& b) {
  if (r == nullptr || im == nullptr || im->bits == nullptr) return false;
  l = std::max(0, r->Left());
  t = std::max(0, r->Top());
  rr = std::min(im->width, r->Right());
  b = std::min(im->height, r->Bottom());
  return l < rr && t < b;
}
}  // namespace

// Slots count from the uncut top: with a top of -5, image row 0 adds to counts[5] and counts[0..4]
// stay untouched. TYRTBF_GetPPhMean puts that same row in counts[0].
void TYRTBF_AddPPh(const TYR::ITYRRect* rect, const TYR::tagTYR_IMAGE* im, int* counts) {
  int l, t, r, b;
  if (!Clip(rect, im, l, t, r, b)) return;
  for (int y = t; y < b; ++y)
    counts[y - rect->Top()] += TYRTBF_RowCount(im->bits + static_cast<size_t>(y) * im->bytesPerRow, l, r);
}

void TYRTBF_AddPPv(const TYR::ITYRRect* rect, const TYR::tagTYR_IMAGE* im, int* counts) {
  int l, t, r, b;
  if (!Clip(rect, im, l, t, r, b)) return;
  for (int y = t; y < b; ++y) {
    const unsigned char* row = im->bits + static_cast<size_t>(y) * im->bytesPerRow;
    for (int x = l; x < r; ++x)
      if (row[x >> 3] & (0x80 >> (x & 7))) ++counts[x - rect->Left()];
  }
}

bool TYRTBF_GetPPhMean(const TYR::ITYRRect* rect, const TYR::tagTYR_IMAGE* im, int* counts, int* mean) {
  int l, t, r, b;
  *mean = 0;
  if (!Clip(rect, im, l, t, r, b)) return false;
  long long sum = 0;
  for (int y = t; y < b; ++y) {
    counts[y - t] = TYRTBF_RowCount(im->bits + static_cast<size_t>(y) * im->bytesPerRow, l, r);
    sum += counts[y - t];
  }
  *mean = static_cast<int>(sum / (b - t));
  return true;
}
