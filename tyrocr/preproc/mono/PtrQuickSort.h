// PtrQuickSort: sorts pointers a[first..last] (both inclusive) in place by a
// quicksort that partitions around the middle element. `before` gets the
// addresses of two array elements and says whether the first goes before
// the second. Equal keys end in no fixed order. The smaller part is sorted
// by recursion and the larger by iteration, so the depth stays logarithmic.
// A predicate that is not a strict order gives some order of the elements,
// never a read outside the range.
#pragma once

template <class T>
void PtrQuickSort(T** a, int first, int last, bool (*before)(T* const* x, T* const* y)) {
  while (first < last) {
    T* pivot = a[first + (last - first) / 2];
    int i = first;
    int j = last;
    while (i <= j) {
      // The scans stop at the range's ends too: a predicate that is not a
      // strict order (true for equal keys) would otherwise run past them.
      while (i < last && before(&a[i], &pivot)) ++i;
      while (j > first && before(&pivot, &a[j])) --j;
      if (i <= j) {
        T* t = a[i];
        a[i] = a[j];
        a[j] = t;
        ++i;
        --j;
      }
    }
    if (j - first < last - i) {
      PtrQuickSort(a, first, j, before);
      first = i;
    } else {
      PtrQuickSort(a, i, last, before);
      last = j;
    }
  }
}
