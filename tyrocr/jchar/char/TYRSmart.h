// Contour-direction features of a character: the outlines of an integer
// image matrix (1 black, 0 white, a frame of 0 around the character) traced
// into a point store, and the 8-plane direction histogram of the traced
// outlines on a grid, blurred into grid x grid x 8 features. The matrix
// functions are flat exports over the work storage TYRSmart.
#pragma once
#include <cstdint>
#include "platform/export.h"
#include "velko/core/TYRObject.h"

class DLL_EXPORT TYRSmart : public TYRObject {
 public:
  static constexpr int kPoints = 5000;
  // Outline points; an outline ends with the separator (-1, -1).
  int32_t x[kPoints];
  int32_t y[kPoints];
};

// Bounding box of the non-zero cells; 900 (outputs untouched) when there
// is none, else 0.
extern "C" DLL_EXPORT int nsizeb(const int32_t* matrix, int width, int height, int* left, int* right, int* top,
                                 int* bottom);
// Traces every outline of the matrix (marking traced cells) into the store;
// count receives the entries stored, separators included. -1 when more than
// limit entries are needed.
extern "C" DLL_EXPORT int bdfl8(int32_t* matrix, int width, int height, TYRSmart* store, int* count, int limit);
// Traces one outline from (x, y) with the start direction (0 east, 2 north,
// 4 west, 6 south) and appends it at entry *count.
extern "C" DLL_EXPORT int bdfl8a(int32_t* matrix, int width, int height, TYRSmart* store, int* count, int limit,
                                 int x, int y, int direction);
// Direction histogram of the stored outlines on a (2 grid - 1)-square grid
// (8 planes into histogram) and, when features is given, grid x grid x 8
// blurred features.
extern "C" DLL_EXPORT int fex16to8(const TYRSmart* store, int count, double* features, int width, int height,
                                   int32_t* histogram, int grid);
