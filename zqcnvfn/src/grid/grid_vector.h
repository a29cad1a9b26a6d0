// The growable arrays of the grid rebuild: integer boundary lists and the
// border segments of one grid line, and the grid line itself. A vector
// that may not grow throws the integer 0 when asked to.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "grid/grid_element.h"

namespace zqcnv::grid {

template <typename T>
class IEVector2Base : public TYREObject {
 public:
  IEVector2Base(int capacity, bool growable)
      : m_growable(growable), m_data(static_cast<size_t>(capacity > 0 ? capacity : 1)) {}
  virtual T* GetData() { return m_data.data(); }
  virtual void Clear() { m_size = 0; }

  // Element i; an index at or past the size extends the vector (or throws
  // when it may not grow), doubling the capacity until i fits.
  T& At(int i) {
    m_sorted = false;
    if (i >= m_size) {
      if (!m_growable) throw int{0};
      Reserve(i + 1);
      m_size = i + 1;
    }
    return m_data[static_cast<size_t>(i)];
  }
  const T& operator[](int i) const { return m_data[static_cast<size_t>(i)]; }
  T& operator[](int i) {
    m_sorted = false;
    return m_data[static_cast<size_t>(i)];
  }
  int Size() const { return m_size; }
  int Capacity() const { return static_cast<int>(m_data.size()); }
  bool IsGrowable() const { return m_growable; }
  void SetGrowable(bool growable) { m_growable = growable; }
  void Append(const T& v) { At(m_size) = v; }
  // Drops the elements from n on.
  void Truncate(int n) { m_size = n < m_size ? (n > 0 ? n : 0) : m_size; }
  bool IsSorted() const { return m_sorted; }

 protected:
  void Reserve(int n) {
    size_t capacity = m_data.size();
    while (capacity < static_cast<size_t>(n)) capacity *= 2;
    if (capacity != m_data.size()) m_data.resize(capacity);
  }

  bool m_growable;
  std::vector<T> m_data;
  int m_size = 0;
  bool m_sorted = false;  // known ascending: set by Sort, kept by ordered appends
};

template <typename T>
class IEVector2;

template <>
class IEVector2<int> : public IEVector2Base<int> {
 public:
  IEVector2(int capacity, bool growable) : IEVector2Base<int>(capacity, growable) {}
  virtual void Assign(const int* values, int n);
  virtual int Distance(const int* v) const { return *v < 0 ? -*v : *v; }

  // Index of the element nearest to v (the first of equally near ones);
  // -1 when empty.
  int FindNearest(int v) const;
  // On an ascending vector: -1 when v is not above the first element, the
  // last index when v is at or above the last, else the largest index
  // whose element is below v.
  int FindInterval(int v) const;
  void AppendVector(const IEVector2<int>& other);
  void Append(int v) {
    const bool sorted = m_sorted && (m_size == 0 || v >= m_data[m_size - 1]);
    At(m_size) = v;
    m_sorted = sorted;
  }
  // Removes consecutive equal elements; fewer than 2 leave size 1.
  void Unique();
  void Sort();
  bool Contains(int v) const;
};

// One grid line's border segments, held by value.
template <>
class IEVector2<TmpEBorder> : public IEVector2Base<TmpEBorder> {
 public:
  IEVector2(int capacity, bool growable) : IEVector2Base<TmpEBorder>(capacity, growable) {
    for (TmpEBorder& b : m_data) b.SetWidth(0);
  }
  virtual void Assign(const TmpEBorder* borders, int n);
  virtual TmpEBorder MakeBorder(const ITYREStyle& style) const {
    TmpEBorder b;
    b.CopyStyle(style);
    return b;
  }
};

class TmpEBorderVec : public IEVector2<TmpEBorder> {
 public:
  TmpEBorderVec() : IEVector2<TmpEBorder>(64, true) {}
};

// One grid line: its coordinate (y of a horizontal line, x of a vertical
// one) and one border segment per crossing interval.
class TmpEMatrix : public TmpEBorderVec, public TYREList2 {
 public:
  using TmpEBorderVec::operator new;
  using TmpEBorderVec::operator delete;
  int coordinate = 0;
  TmpEMatrix* NextLine() const { return static_cast<TmpEMatrix*>(GetNext()); }
};

}  // namespace zqcnv::grid
