/*
 * Sums squared differences in int: at most 49 * 255 * 255 = 3186225.
 */
#include "jchar/TYRCalcDist.h"

int TYRCalcDist(const unsigned char* a, const unsigned char* b) {
  int sum = 0;
  for (int i = 0; i < 49; ++i) {
    const int d = a[i] - b[i];
    sum += d * d;
  }
  return sum;
}
