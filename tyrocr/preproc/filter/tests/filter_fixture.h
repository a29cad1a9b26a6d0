// Test helpers for the image filters: a thread set up for the engine and
// 8-bit gray DIBs built and read pixel by pixel (x, memory row).
#pragma once
#include <gtest/gtest.h>

#include "preproc/filter/FilterDib.h"
#include "velko/core/IMem.h"
#include "velko/core/VelkoInit.h"
#include "velko/image/TYRDib.h"
#include "velko/testing/EngineTest.h"

class FilterTest : public EngineThreadTest {
 protected:
  BITMAPINFOHEADER* Gray(int w, int h, unsigned char fill = 0) {
    BITMAPINFOHEADER* d = TYRCreateDIBArea(mem, w, h, 8);
    for (int y = 0; y < std::abs(h); ++y)
      for (int x = 0; x < w; ++x) Px(d, x, y) = fill;
    return d;
  }
  static unsigned char& Px(BITMAPINFOHEADER* d, int x, int y) {
    return GetDIBBitsPtr(d)[static_cast<ptrdiff_t>(y) * TYRDibLineBytes(d) + x];
  }
  static int16_t Px16(BITMAPINFOHEADER* d, int x, int y) {
    return reinterpret_cast<int16_t*>(GetDIBBitsPtr(d) + static_cast<ptrdiff_t>(y) * TYRDibLineBytes(d))[x];
  }
  IMem* mem = nullptr;
};
