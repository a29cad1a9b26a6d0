// Integer boundary lists and border vectors of the grid rebuild.
#include "grid/grid_vector.h"

#include <algorithm>

namespace zqcnv::grid {

void IEVector2<int>::Assign(const int* values, int n) {
  Reserve(n);
  std::copy(values, values + n, m_data.begin());
  m_size = n;
  m_sorted = false;
}

int IEVector2<int>::FindNearest(int v) const {
  if (m_sorted && m_size > 0) {
    const auto begin = m_data.begin(), end = begin + m_size;
    const auto right = std::lower_bound(begin, end, v);
    if (right == begin) return 0;
    const int left = *(right - 1);
    if (right == end || int64_t{v} - left <= int64_t{*right} - v)
      return static_cast<int>(std::lower_bound(begin, end, left) - begin);
    return static_cast<int>(right - begin);
  }
  int best = -1;
  int64_t bestDistance = 0;
  for (int i = 0; i < m_size; ++i) {
    const int64_t d = std::abs(int64_t{m_data[i]} - v);
    if (best < 0 || d < bestDistance) best = i, bestDistance = d;
  }
  return best;
}

int IEVector2<int>::FindInterval(int v) const {
  if (m_size == 0 || v <= m_data[0]) return -1;
  if (v >= m_data[m_size - 1]) return m_size - 1;
  // The largest index whose element is below v.
  const auto end = m_data.begin() + m_size;
  return static_cast<int>(std::lower_bound(m_data.begin(), end, v) - m_data.begin()) - 1;
}

void IEVector2<int>::AppendVector(const IEVector2<int>& other) {
  for (int i = 0; i < other.m_size; ++i) Append(other.m_data[i]);
}

void IEVector2<int>::Unique() {
  if (m_size < 2) {
    m_size = 1;
    return;
  }
  const bool sorted = m_sorted;
  m_size = static_cast<int>(std::unique(m_data.begin(), m_data.begin() + m_size) - m_data.begin());
  m_sorted = sorted;
}

void IEVector2<int>::Sort() {
  // The lists are sorted again after each region adds a few values: keep
  // that linear by sorting only the unsorted tail and merging it in.
  const auto begin = m_data.begin(), end = begin + m_size;
  const auto tail = std::is_sorted_until(begin, end);
  if (tail != end) {
    std::sort(tail, end);
    std::inplace_merge(begin, tail, end);
  }
  m_sorted = true;
}

bool IEVector2<int>::Contains(int v) const { return std::find(m_data.begin(), m_data.begin() + m_size, v) != m_data.begin() + m_size; }

void IEVector2<TmpEBorder>::Assign(const TmpEBorder* borders, int n) {
  Reserve(n);
  for (int i = 0; i < n; ++i) m_data[i].CopyStyle(borders[i]);
  m_size = n;
}

}  // namespace zqcnv::grid
