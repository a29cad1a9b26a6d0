// CCriticalArray: a growable array whose element access, size query and
// append run under one process-wide lock shared by all such arrays. Reads
// are bounds-checked; setting beyond the end grows the array. Each array is
// owned by the document or page that holds it.
#pragma once
#include <cstdint>
#include <mutex>
#include <vector>

namespace zqpdf {

std::recursive_mutex& ArrayLock();

template <typename T>
class CCriticalArray {
 public:
  // Appends and returns the new element's index.
  int Add(const T& value) {
    std::lock_guard<std::recursive_mutex> lock(ArrayLock());
    items_.push_back(value);
    return static_cast<int>(items_.size()) - 1;
  }
  // False (and *out untouched) outside the array.
  bool Get(int index, T* out) const {
    std::lock_guard<std::recursive_mutex> lock(ArrayLock());
    if (index < 0 || static_cast<size_t>(index) >= items_.size()) return false;
    *out = items_[index];
    return true;
  }
  T GetOr(int index, const T& fallback) const {
    T value = fallback;
    Get(index, &value);
    return value;
  }
  void Set(int index, const T& value) {
    std::lock_guard<std::recursive_mutex> lock(ArrayLock());
    if (index < 0) return;
    if (static_cast<size_t>(index) >= items_.size()) items_.resize(index + 1);
    items_[index] = value;
  }
  int Size() const {
    std::lock_guard<std::recursive_mutex> lock(ArrayLock());
    return static_cast<int>(items_.size());
  }
  bool Contains(const T& value) const {
    std::lock_guard<std::recursive_mutex> lock(ArrayLock());
    for (const T& v : items_)
      if (v == value) return true;
    return false;
  }
  void Clear() {
    std::lock_guard<std::recursive_mutex> lock(ArrayLock());
    items_.clear();
  }

 private:
  std::vector<T> items_;
};

using CNumberArray = CCriticalArray<int32_t>;

}  // namespace zqpdf
