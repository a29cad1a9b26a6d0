// The line-segment search of the trapezoid detection: a progressive
// probabilistic Hough transform over an 8-bit edge image, and the grouping
// of its segments into straight lines. Work buffers live for one call; the
// segment arrays belong to the caller.
#pragma once
#include "platform/bitmap.h"
#include "platform/export.h"
#include "preproc/trapezium/LineSegment.h"

class IMem;

inline constexpr int kTYRHoughMaxSegments = 1000;

// Finds up to 1000 segments of set (non-zero) pixels in `edges` (their
// pixels are cleared); returns their count. Non-positive step, angle count
// or threshold: code 2.
DLL_EXPORT int HoughTrns(IMem* mem, LineSegment* out, int rho, int angles, int threshold, int minLength,
                         int maxGap, const BITMAPINFOHEADER* edges, unsigned char* bits);

// Merges segments of nearly the same distance from the origin (tenths of a
// pixel) and angle (milliradians) into lines; writes the horizontal lines,
// then the vertical ones, each by descending position, into `out` (room for
// `count` lines) and returns their number.
DLL_EXPORT int GroupLines(int distance, IMem* mem, LineSegment* out, int* horizontal, int* vertical,
                          const BITMAPINFOHEADER* image, const LineSegment* segments, int count, int angle);

// Recursive quicksort of array[first..last] on the middle element.
template <class T, class Before>
void SortLines(T* array, int first, int last, Before before) {
  if (first >= last) return;
  const T pivot = array[first + (last - first) / 2];
  int i = first;
  int j = last;
  while (i <= j) {
    while (before(array[i], pivot)) ++i;
    while (before(pivot, array[j])) --j;
    if (i <= j) {
      if (i != j) {
        const T t = array[i];
        array[i] = array[j];
        array[j] = t;
      }
      ++i;
      --j;
    }
  }
  SortLines(array, first, j, before);
  SortLines(array, i, last, before);
}
