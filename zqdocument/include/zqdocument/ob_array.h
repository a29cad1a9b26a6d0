// The owning pointer array of the model classes: it deletes an element
// when the element is removed and every element when it is destroyed. A
// position may hold no element (null).
#pragma once
#include <vector>
#include "zqdocument/afx.h"

template <typename T>
class CZqDocObArray {
 public:
  CZqDocObArray() = default;
  ~CZqDocObArray() { RemoveAll(); }
  CZqDocObArray(const CZqDocObArray&) = delete;
  CZqDocObArray& operator=(const CZqDocObArray&) = delete;

  int GetSize() const { return static_cast<int>(items_.size()); }
  bool InRange(int index) const { return index >= 0 && index < GetSize(); }
  // Null for an index outside 0 .. size-1.
  T* Find(int index) const { return InRange(index) ? items_[index] : nullptr; }
  // The invalid-argument exception for an index outside 0 .. size-1.
  T* GetAt(int index) const {
    if (!InRange(index)) AfxThrowInvalidArgException();
    return items_[index];
  }
  // Appends and returns the new index.
  int Add(T* item) {
    items_.push_back(item);
    return GetSize() - 1;
  }
  // Inserts before the index (0 .. size).
  void InsertAt(int index, T* item) { items_.insert(items_.begin() + index, item); }
  // Stores at the index, growing the array with empty positions; an
  // element already there is not deleted.
  void SetAtGrow(int index, T* item) {
    if (index >= GetSize()) items_.resize(static_cast<size_t>(index) + 1, nullptr);
    items_[index] = item;
  }
  // Deletes the element and removes its position.
  void RemoveAt(int index) {
    delete GetAt(index);
    items_.erase(items_.begin() + index);
  }
  // Deletes the element and leaves the position empty.
  void DeleteAt(int index) {
    delete GetAt(index);
    items_[index] = nullptr;
  }
  void RemoveAll() {
    for (T* item : items_) delete item;
    items_.clear();
  }
  typename std::vector<T*>::const_iterator begin() const { return items_.begin(); }
  typename std::vector<T*>::const_iterator end() const { return items_.end(); }

 private:
  std::vector<T*> items_;
};
