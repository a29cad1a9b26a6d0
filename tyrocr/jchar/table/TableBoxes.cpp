// Connected components of a table area: runs of each row joined to the
// touching runs of the row above (8-connectivity) through a union-find.
#include "jchar/table/TableBoxes.h"

#include <algorithm>

namespace tbl {

namespace {

// start and end are both inclusive. parent is an index and not a pointer, as the vector moves its
// runs while it grows; a root names itself.
struct Run {
  int start, end, row;
  int parent;
};

int Find(std::vector<Run>& runs, int i) {
  while (runs[i].parent != i) {
    // Shortens the path while walking it, which changes no root.
    runs[i].parent = runs[runs[i].parent].parent;
    i = runs[i].parent;
  }
  return i;
}

void Unite(std::vector<Run>& runs, int a, int b) {
  a = Find(runs, a);
  b = Find(runs, b);
  if (a == b) return;
  if (a < b)
    runs[b].parent = a;  // the older component keeps its place
  else
    runs[a].parent = b;
}

}  // namespace

Box* BoxSet::Label(const TYR::tagTYR_IMAGE& im, const TYR::ITYRRect& area) {
  m_boxes.clear();
  m_first = nullptr;
  if (im.bits == nullptr || im.width <= 0 || im.height <= 0) return nullptr;
  const int left = std::max(0, area.Left());
  const int top = std::max(0, area.Top());
  const int right = std::min(im.width, area.Right());
  const int bottom = std::min(im.height, area.Bottom());
  if (left >= right || top >= bottom) return nullptr;

  std::vector<Run> runs;
  size_t prevBegin = 0, prevEnd = 0;
  for (int y = top; y < bottom; ++y) {
    const size_t curBegin = runs.size();
    for (int x = left; x < right;) {
      if (!Black(im, x, y)) {
        ++x;
        continue;
      }
      int e = x;
      while (e + 1 < right && Black(im, e + 1, y)) ++e;
      runs.push_back({x, e, y, static_cast<int>(runs.size())});
      x = e + 1;
    }
    const size_t curEnd = runs.size();
    // Runs of a row are stored from left to right, so an upper run that ends too far left for this
    // run is of no use to later ones and j never moves back. An upper run ending at 4 touches one
    // starting at 5, which makes diagonal contact count.
    size_t j = prevBegin;
    for (size_t i = curBegin; i < curEnd; ++i) {
      while (j < prevEnd && runs[j].end + 1 < runs[i].start) ++j;
      for (size_t k = j; k < prevEnd && runs[k].start <= runs[i].end + 1; ++k)
        Unite(runs, static_cast<int>(i), static_cast<int>(k));
    }
    prevBegin = curBegin;
    prevEnd = curEnd;
  }

  std::vector<int> boxOf(runs.size(), -1);
  for (size_t i = 0; i < runs.size(); ++i) {
    const int r = Find(runs, static_cast<int>(i));
    if (boxOf[r] < 0) {
      boxOf[r] = static_cast<int>(m_boxes.size());
      m_boxes.push_back({static_cast<int16_t>(runs[i].start), static_cast<int16_t>(runs[i].row),
                         static_cast<int16_t>(runs[i].end), static_cast<int16_t>(runs[i].row), nullptr});
    }
    // y0 needs no update: runs are stored row by row, so the run that opened the box is on its top
    // row.
    Box& b = m_boxes[boxOf[r]];
    b.x0 = static_cast<int16_t>(std::min<int>(b.x0, runs[i].start));
    b.x1 = static_cast<int16_t>(std::max<int>(b.x1, runs[i].end));
    b.y1 = static_cast<int16_t>(std::max<int>(b.y1, runs[i].row));
  }
  // Linked only after the last push_back, since growth of the vector would move the boxes.
  for (size_t i = 0; i + 1 < m_boxes.size(); ++i) m_boxes[i].next = &m_boxes[i + 1];
  m_first = m_boxes.empty() ? nullptr : &m_boxes[0];
  return m_first;
}

}  // namespace tbl
