// Cell writing direction: the character size, then the row and column
// profiles of the boxes turned by the skew tell lines of text apart.
#include "jchar/table/TableDirection.h"

#include <algorithm>
#include <cstdint>

#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"

namespace {

// Mean larger side of the boxes between the limits, -1 when none.
int CharSize(const _OUTBOX* boxes, int lo, int hi) {
  long long sum = 0;
  int n = 0;
  for (const _OUTBOX* b = boxes; b != nullptr; b = b->next) {
    const int w = b->x1 - b->x0 + 1, h = b->y1 - b->y0 + 1;
    // The larger side has to exceed lo, both sides have to stay below hi, and neither may be over
    // five times the other. With lo 20, a 30 by 10 box counts and a 60 by 10 one does not.
    if (!(w > lo || h > lo) || w >= hi || h >= hi || w > 5 * h || h > 5 * w) continue;
    sum += std::max(w, h);
    ++n;
  }
  return n > 0 ? static_cast<int>(sum / n) : -1;
}

struct Lines {
  bool pass;
  int count;
  int minGap;
};

// Reads a profile as runs of non-zero values. Runs up to lo are ignored, and those between lo and
// hi count as text lines. It passes when these make up more than 80 percent of the length of all
// runs above lo: with limits 15 and 45, runs of 30, 30 and 100 give 60 of 160 and fail.
Lines TextLines(const int* p, int n, int lo, int hi) {
  long long total = 0, lineTotal = 0;
  Lines r{false, 0, 10000};
  int prevEnd = -1;
  for (int i = 0; i < n;) {
    if (p[i] == 0) {
      ++i;
      continue;
    }
    const int start = i;
    int top = 0;
    while (i < n && p[i] != 0) top = std::max(top, p[i++]);
    const int len = i - start;
    if (len <= lo) continue;
    total += len;
    if (len < hi && top > 0) {
      ++r.count;
      lineTotal += len;
      // The first line has no gap before it and gets 10000, so a profile with one line keeps that
      // as its minimum.
      const int gap = prevEnd < 0 ? 10000 : start - prevEnd;
      r.minGap = std::min(r.minGap, gap);
      prevEnd = i;
    }
  }
  r.pass = total != 0 && lineTotal * 100 / total > 80;
  return r;
}

}  // namespace

int TestCellDirection(IMem* mem, const _OUTBOX* boxes, const TYR::ITYRRect& cell, int cosine, int sine) {
  int c = CharSize(boxes, 20, 400);
  if (c < 0) return 0;
  // A second mean over boxes larger than the first, up to half as large again, lifts the size
  // towards full characters when small marks pulled it down. If there are none, the -1 loses to c.
  c = std::max(c, CharSize(boxes, c, c * 3 / 2));
  const int g = c * 3 / 2, W = cell.Width(), H = cell.Height();
  if (g < W && g < H) {
    // Both profiles come from the memory manager; an engine exception
    // (a failed allocation among them) answers 0 and frees what was taken.
    if (mem == nullptr) mem = IMem::Create();
    int* rows = nullptr;
    int* cols = nullptr;
    struct Release {
      IMem* mem;
      int** blocks[2];
      ~Release() {
        for (int** b : blocks)
          if (*b != nullptr) mem->MemFree(*b);
      }
    } release{mem, {&rows, &cols}};
    try {
      const uint64_t rowBytes = static_cast<uint64_t>(H) * sizeof(int), colBytes = static_cast<uint64_t>(W) * sizeof(int);
      if (rowBytes > UINT32_MAX || colBytes > UINT32_MAX) TYR_THROW(1, u"TestCellDirection: cell too large");
      rows = static_cast<int*>(mem->MemAllocNoInit(static_cast<unsigned>(rowBytes)));
      cols = static_cast<int*>(mem->MemAllocNoInit(static_cast<unsigned>(colBytes)));
      std::fill(rows, rows + H, 0);
      std::fill(cols, cols + W, 0);
      for (const _OUTBOX* b = boxes; b != nullptr; b = b->next) {
        const int w = b->x1 - b->x0 + 1, h = b->y1 - b->y0 + 1;
        // Boxes larger than a character and a half, or with an extent of 3 or less, would blur the
        // profiles.
        if (w > g || h > g || b->x1 - b->x0 <= 3 || b->y1 - b->y0 <= 3) continue;
        // The box corner is turned about the cell's centre. Without skew (cosine 10000, sine 0) r0
        // is simply the box's top measured from the cell's top.
        const int dy = b->y0 - cell.Top() - H / 2, dx = b->x0 - cell.Left() - W / 2;
        const int r0 = H / 2 + static_cast<int>((static_cast<int64_t>(dy) * cosine + static_cast<int64_t>(dx) * sine) / 10000);
        const int c0 = W / 2 + static_cast<int>((static_cast<int64_t>(dx) * cosine - static_cast<int64_t>(dy) * sine) / 10000);
        for (int r = std::max(r0, 0); r < std::min(r0 + h, H); ++r) rows[r] += w;
        for (int k = std::max(c0, 0); k < std::min(c0 + w, W); ++k) cols[k] += h;
      }
      const Lines rl = TextLines(rows, H, c / 2, c * 3 / 2);
      const Lines cl = TextLines(cols, W, c / 2, c * 3 / 2);
      if (cl.pass && !rl.pass) return 1;
      // When both directions look like text lines, a single row means horizontal. Otherwise a
      // single column, or rows packed more tightly than columns, means vertical.
      if (cl.pass && rl.pass) {
        if (rl.count == 1) return 0;
        return (cl.count == 1 || rl.minGap < cl.minGap) ? 1 : 0;
      }
      return 0;
    } catch (const TYR::ITYRException&) {
      return 0;
    }
  }
  // Here the cell is too small for profiles and its shape decides: with g 45, a cell 40 wide and
  // 100 high is vertical since 60 < 100.
  if (W < H && g < H && W * 3 / 2 < H) return 1;
  return 0;
}
