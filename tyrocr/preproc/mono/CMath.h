// CMath: statistics on integer arrays: means, a variance, a mean robust
// against outliers, extremes, and the grouping of sorted values into
// clusters. Static operations only. Arrays handed out come from the given
// memory manager (the calling thread's when null); the caller frees them
// with TYR2MemFree.
#pragma once
#include <cstdint>
#include "platform/export.h"
#include "velko/core/TYRThreadHeapAlloc.h"

class IMem;

class DLL_EXPORT CMath : public TYRThreadHeapAlloc {
 public:
  CMath() = default;
  virtual ~CMath() = default;

  // Count 0 raises TYRException code 2 "Count must be greater than 0.", a
  // null output "Pointer is NULL.".
  static int Average0(IMem* mem, const int* values, int count);
  static int Average0(IMem* mem, const int* values, int count, int* variance);
  // The mean of the values within one standard deviation of the mean.
  static int Average1(IMem* mem, const int* values, int count);
  static int Average1(IMem* mem, const int* values, int count, int* variance, int* used, int leastDeviation);
  static int Max(const int* values, int count);
  static int Max(const int16_t* values, int count);
  static int Min(const int* values, int count);
  static void MinMax(int* least, int* greatest, const int* values, int count);
  // Splits sorted values into groups; *bounds gets each group's greatest
  // value (the array has room for one more word). Returns the number of
  // groups; width < 1 derives it from the spacing of the values.
  static int Grouping(IMem* mem, int** bounds, const int* sorted, int count, int width);
  // As Grouping, the array holding each group's rounded mean / greatest value.
  static int GroupVal(IMem* mem, int** means, const int* sorted, int count, int width);
  static int GroupMax(IMem* mem, int** maxima, const int* sorted, int count, int width);
};
