/*
 * Clears small specks from a 1-bit image in one pass down the rows of an area. DeleteDots turns
 * each row into black runs, ties them to the runs of the row above through union-find components,
 * and paints a component's box white once a row passes without continuing it. Painting touches
 * only rows already read, so it cannot change what later rows are labelled from.
 */
#include "preproc/mono/TYRDelAmi.h"

#include <algorithm>
#include <vector>

#include "preproc/mono/MonoBits.h"
#include "preproc/mono/MonoOps.h"

namespace {
struct Component {
  int parent;
  int minX, maxX, minY, lastY;
  bool closed;
};

struct Run {
  int sx, ex, comp;
};

class Components {
 public:
  int Add(int sx, int ex, int y) {
    all_.push_back({static_cast<int>(all_.size()), sx, ex, y, y, false});
    return static_cast<int>(all_.size()) - 1;
  }
  int Find(int c) {
    while (all_[c].parent != c) {
      all_[c].parent = all_[all_[c].parent].parent;
      c = all_[c].parent;
    }
    return c;
  }
  // Merges b's component into a's; returns the root.
  int Join(int a, int b) {
    a = Find(a);
    b = Find(b);
    if (a == b) return a;
    Component& ca = all_[a];
    const Component& cb = all_[b];
    ca.minX = std::min(ca.minX, cb.minX);
    ca.maxX = std::max(ca.maxX, cb.maxX);
    ca.minY = std::min(ca.minY, cb.minY);
    ca.lastY = std::max(ca.lastY, cb.lastY);
    // Both components are still open here: DeleteDots closes one only when the current row does
    // not continue it, so the closed flag needs no merging.
    all_[b].parent = a;
    return a;
  }
  Component& operator[](int c) { return all_[c]; }

 private:
  std::vector<Component> all_;
};
}  // namespace

ITYRDelAmi* ITYRDelAmi::CreateDelAmi(IMem* mem, tagTYR_IMAGE* image) { return new (mem) TYRDelAmi(image); }

TYRDelAmi::~TYRDelAmi() = default;

void TYRDelAmi::DeleteDots(const TYR::ITYRRect* area, int size) {
  tagTYR_IMAGE* image = m_pImage;
  if (image == nullptr || image->bits == nullptr || size < 0) return;
  const TYR::ITYRRect a = area != nullptr ? *area : TYR::ITYRRect(0, 0, image->width, image->height);
  const int x0 = std::max(a.Left(), 0);
  const int x1 = std::min(a.Left() + a.Width(), image->width);
  const int y0 = std::max(a.Top(), 0);
  const int y1 = std::min(a.Top() + a.Height(), image->height);
  if (x0 >= x1 || y0 >= y1) return;

  Components comps;
  std::vector<Run> prev, cur;
  prev.reserve(kMaxRuns);
  cur.reserve(kMaxRuns);
  auto close = [&](int c) {
    Component& k = comps[c];
    // Several runs of the previous row may share a root, so close can be called again for the same
    // one.
    if (k.closed) return;
    k.closed = true;
    // Both ends are inclusive: columns 4 to 6 measure 6 - 4 + 1 = 3 and fit size 3, while size 0
    // admits nothing.
    if (k.maxX - k.minX + 1 <= size && k.lastY - k.minY + 1 <= size)
      mono::PaintRect(*image, k.minX, k.minY, k.maxX + 1, k.lastY + 1, false);
  };
  for (int y = y0; y < y1; ++y) {
    cur.clear();
    mono::ForEachBlackRun(mono::Row(*image, y), x0, x1, [&](int s, int e) {
      if (cur.size() < static_cast<size_t>(kMaxRuns)) cur.push_back({s, e, -1});
    });
    // Runs of two rows touch when their columns overlap (no diagonals).
    size_t j = 0;
    // j passes only runs that end left of c; k walks the touching ones, since an upper run may
    // also touch the next run of this row.
    for (Run& c : cur) {
      while (j < prev.size() && prev[j].ex < c.sx) ++j;
      for (size_t k = j; k < prev.size() && prev[k].sx <= c.ex; ++k)
        c.comp = c.comp < 0 ? comps.Find(prev[k].comp) : comps.Join(c.comp, prev[k].comp);
      if (c.comp < 0) {
        c.comp = comps.Add(c.sx, c.ex, y);
      } else {
        Component& k = comps[c.comp];
        k.minX = std::min(k.minX, c.sx);
        k.maxX = std::max(k.maxX, c.ex);
        k.lastY = y;
      }
    }
    // A component of the previous row that no run of this row continues is
    // complete.
    for (const Run& p : prev) {
      const int root = comps.Find(p.comp);
      if (comps[root].lastY != y) close(root);
    }
    std::swap(prev, cur);
  }
  // Components that reach the area's last row have no later row to close them.
  for (const Run& p : prev) close(comps.Find(p.comp));
}
