#include "preproc/mono/ScreenDots.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "preproc/mono/MonoBits.h"

namespace {

// A field holds at least this many dots in each of its 2 mm squares, and
// spans at least this many squares each way and in all.
constexpr int kDense = 8;
constexpr int kFieldSpan = 3;
constexpr int kFieldCells = 9;

struct Run {
  int y, x0, x1;
};
struct Box {
  int16_t x0, y0, x1, y1;
  int32_t pixels;
};

// The work is bounded by the runs of a page: one with more (a page-sized
// dithered photograph) is left as it is.
constexpr size_t kMaxRuns = 2000000;

// The black runs of an image, row by row, with the first run of each row
// (and one past the last row).
struct Runs {
  std::vector<Run> all;
  std::vector<size_t> rowStart;
  bool tooMany = false;
  explicit Runs(const tagTYR_IMAGE& im) {
    for (int y = 0; y < im.height && !tooMany; ++y) {
      rowStart.push_back(all.size());
      mono::ForEachBlackRun(mono::Row(im, y), 0, im.width, [&](int a, int b) { all.push_back({y, a, b}); });
      tooMany = all.size() > kMaxRuns;
    }
    rowStart.push_back(all.size());
  }
};

// The connected components of the runs (8-connected with corners, else
// 4-connected): every run's component, every component's box and size.
class Components {
 public:
  Components(const Runs& runs, bool corners) : parent_(runs.all.size()), boxes_(runs.all.size()) {
    const int touch = corners ? 1 : 0;
    for (size_t i = 0; i < runs.all.size(); ++i) {
      const Run& r = runs.all[i];
      parent_[i] = static_cast<int>(i);
      boxes_[i] = {static_cast<int16_t>(r.x0), static_cast<int16_t>(r.y), static_cast<int16_t>(r.x1),
                   static_cast<int16_t>(r.y), r.x1 - r.x0 + 1};
    }
    for (size_t row = 1; row + 1 < runs.rowStart.size(); ++row) {
      // (a run joins the runs of the row above that it touches)
      size_t p = runs.rowStart[row - 1];
      const size_t aboveEnd = runs.rowStart[row];
      for (size_t r = runs.rowStart[row]; r < runs.rowStart[row + 1]; ++r) {
        const Run& cur = runs.all[r];
        while (p < aboveEnd && runs.all[p].x1 < cur.x0 - touch) ++p;
        for (size_t q = p; q < aboveEnd && runs.all[q].x0 <= cur.x1 + touch; ++q)
          Join(static_cast<int>(q), static_cast<int>(r));
      }
    }
  }
  int Find(int c) {
    while (parent_[c] != c) c = parent_[c] = parent_[parent_[c]];
    return c;
  }
  int Count() const { return static_cast<int>(parent_.size()); }
  bool IsRoot(int c) const { return parent_[c] == c; }
  const Box& BoxOf(int root) const { return boxes_[root]; }

 private:
  void Join(int a, int b) {
    a = Find(a), b = Find(b);
    if (a == b) return;
    if (a > b) std::swap(a, b);
    Box& x = boxes_[a];
    const Box& y = boxes_[b];
    x = {std::min(x.x0, y.x0), std::min(x.y0, y.y0), std::max(x.x1, y.x1), std::max(x.y1, y.y1), x.pixels + y.pixels};
    parent_[b] = a;
  }
  std::vector<int> parent_;
  std::vector<Box> boxes_;
};

// The 2 mm squares of the page: how many dots each holds and the field
// each belongs to (-1: none).
struct Cells {
  int side, cols, rows;
  std::vector<int> dots, ink, black, field;  // (ink: the dots' pixels; black: all)
  int At(int x, int y) const { return (y / side) * cols + x / side; }
};

// A square of a tint: it holds many dots, and they cover no more than 40 %
// of it (a photograph's dark, dithered parts are pictures).
bool Dense(const Cells& cells, int i) {
  return cells.dots[i] >= kDense && cells.ink[i] * 5 <= cells.side * cells.side * 2;
}

// A tint's tone is even: the ink of most of its squares lies within a
// quarter of their middle one (a photograph's pale parts, dithered, vary;
// the squares under a label, fewer, may differ).
bool Even(const Cells& cells, const std::vector<int>& members) {
  std::vector<int> ink, off;
  for (int i : members) ink.push_back(cells.ink[i]);
  auto mid = ink.begin() + ink.size() / 2;
  std::nth_element(ink.begin(), mid, ink.end());
  const int middle = *mid;
  for (int v : ink) off.push_back(std::abs(v - middle));
  auto offMid = off.begin() + off.size() / 2;
  std::nth_element(off.begin(), offMid, off.end());
  return *offMid * 4 <= middle;
}

// A tint is printed on paper: most squares around it are light. The pale
// part of a dithered photograph runs into its darker parts, whose dots
// join, covering more than 40 % of a square.
bool OnPaper(const Cells& cells, int field) {
  int around = 0, dark = 0;
  for (int i = 0; i < cells.cols * cells.rows; ++i) {
    if (cells.field[i] == field) continue;
    const int c = i % cells.cols, r = i / cells.cols;
    bool beside = false;
    for (int dr = -1; dr <= 1 && !beside; ++dr)
      for (int dc = -1; dc <= 1 && !beside; ++dc) {
        const int nc = c + dc, nr = r + dr;
        beside = nc >= 0 && nr >= 0 && nc < cells.cols && nr < cells.rows && cells.field[nr * cells.cols + nc] == field;
      }
    if (!beside) continue;
    ++around;
    dark += cells.black[i] * 5 > cells.side * cells.side * 2;
  }
  return dark * 4 <= around;
}

// The dense squares joined into fields (8-connected); a field too small
// is dropped. Returns how many fields there are.
int MarkFields(Cells& cells) {
  int fields = 0;
  std::vector<int> stack, members;
  for (int start = 0; start < cells.cols * cells.rows; ++start) {
    if (!Dense(cells, start) || cells.field[start] != -1) continue;
    members.clear();
    stack.assign(1, start);
    cells.field[start] = fields;
    int c0 = cells.cols, c1 = -1, r0 = cells.rows, r1 = -1;
    while (!stack.empty()) {
      const int i = stack.back();
      stack.pop_back();
      members.push_back(i);
      const int c = i % cells.cols, r = i / cells.cols;
      c0 = std::min(c0, c), c1 = std::max(c1, c), r0 = std::min(r0, r), r1 = std::max(r1, r);
      for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc) {
          const int nc = c + dc, nr = r + dr;
          if (nc < 0 || nr < 0 || nc >= cells.cols || nr >= cells.rows) continue;
          const int n = nr * cells.cols + nc;
          if (Dense(cells, n) && cells.field[n] == -1) {
            cells.field[n] = fields;
            stack.push_back(n);
          }
        }
    }
    const bool wide = c1 - c0 + 1 >= kFieldSpan && r1 - r0 + 1 >= kFieldSpan;
    if (wide && static_cast<int>(members.size()) >= kFieldCells && Even(cells, members) && OnPaper(cells, fields)) {
      ++fields;
    } else {
      for (int i : members) cells.field[i] = -2;  // (dense, but no field)
    }
  }
  // A field's rim, a square beside it that it partly covers, holds a few
  // of its dots.
  std::vector<int> rim(cells.field.size(), -1);
  for (int i = 0; i < cells.cols * cells.rows; ++i) {
    if (cells.field[i] >= 0 || cells.dots[i] < kDense / 4) continue;
    const int c = i % cells.cols, r = i / cells.cols;
    for (int dr = -1; dr <= 1 && rim[i] < 0; ++dr)
      for (int dc = -1; dc <= 1 && rim[i] < 0; ++dc) {
        const int nc = c + dc, nr = r + dr;
        if (nc >= 0 && nr >= 0 && nc < cells.cols && nr < cells.rows && cells.field[nr * cells.cols + nc] >= 0)
          rim[i] = cells.field[nr * cells.cols + nc];
      }
  }
  for (size_t i = 0; i < rim.size(); ++i)
    if (rim[i] >= 0) cells.field[i] = rim[i];
  return fields;
}

}  // namespace

std::vector<uint32_t> FindScreenDots(const tagTYR_IMAGE& image, int dpi) {
  std::vector<uint32_t> pixels;
  if (image.bits == nullptr || image.width <= 0 || image.height <= 0 || image.width > INT16_MAX ||
      image.height > INT16_MAX || dpi < 100)
    return pixels;
  // (a dot fits in a 0.35 mm square; the squares of the page are 2 mm)
  const int dotSide = std::max(2, (dpi * 35 + 1270) / 2540);
  Cells cells;
  cells.side = (dpi * 20 + 127) / 254;
  cells.cols = (image.width + cells.side - 1) / cells.side;
  cells.rows = (image.height + cells.side - 1) / cells.side;
  cells.dots.assign(static_cast<size_t>(cells.cols) * cells.rows, 0);
  cells.ink.assign(cells.dots.size(), 0);
  cells.field.assign(cells.dots.size(), -1);

  // The dots: the 4-connected pieces of the components made only of pieces
  // that fit in a dot's square (a fine screen's dots touch at their
  // corners; a stroke of type, upright or level, never fits).
  const Runs runs(image);
  if (runs.tooMany) return pixels;
  cells.black.assign(cells.dots.size(), 0);
  for (const Run& r : runs.all)
    for (int x = r.x0; x <= r.x1;) {
      const int end = std::min(r.x1, (x / cells.side + 1) * cells.side - 1);
      cells.black[cells.At(x, r.y)] += end - x + 1;
      x = end + 1;
    }
  Components comps(runs, true), pieces(runs, false);
  const int n = comps.Count();
  auto fits = [&](const Box& b) { return b.x1 - b.x0 < dotSide && b.y1 - b.y0 < dotSide; };
  std::vector<char> dotted(n, 1);
  for (int r = 0; r < n; ++r)
    if (!fits(pieces.BoxOf(pieces.Find(r)))) dotted[comps.Find(r)] = 0;
  auto centre = [&](const Box& b) { return cells.At((b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2); };
  std::vector<int> dots;  // (the pieces)
  for (int p = 0; p < n; ++p) {
    if (!pieces.IsRoot(p) || !dotted[comps.Find(p)]) continue;
    dots.push_back(p);
    ++cells.dots[centre(pieces.BoxOf(p))];
    cells.ink[centre(pieces.BoxOf(p))] += pieces.BoxOf(p).pixels;
  }
  const int fields = MarkFields(cells);
  if (fields == 0) return pixels;

  // A field's own dots: its middle size; a dot much larger than that (a
  // dot of type set on the tint) stays, and so does a component with any
  // piece off the fields or too large.
  std::vector<std::vector<int>> sizes(fields);
  for (int p : dots)
    if (const int f = cells.field[centre(pieces.BoxOf(p))]; f >= 0) sizes[f].push_back(pieces.BoxOf(p).pixels);
  std::vector<int> largest(fields, 0);
  for (int f = 0; f < fields; ++f) {
    if (sizes[f].empty()) continue;
    auto mid = sizes[f].begin() + sizes[f].size() / 2;
    std::nth_element(sizes[f].begin(), mid, sizes[f].end());
    largest[f] = std::max(2 * *mid, *mid + 3);
  }
  for (int p : dots) {
    const int f = cells.field[centre(pieces.BoxOf(p))];
    if (f < 0 || pieces.BoxOf(p).pixels > largest[f]) dotted[comps.Find(p)] = 0;
  }
  for (int r = 0; r < n; ++r) {
    if (!dotted[comps.Find(r)]) continue;
    const Run& run = runs.all[r];
    for (int x = run.x0; x <= run.x1; ++x) pixels.push_back(static_cast<uint32_t>(run.y) * image.width + x);
  }
  return pixels;
}
