// Test support: a white 1-bit page (top row first, 1 = black) with its
// descriptor, and pixel helpers that ignore points off the page.
#pragma once
#include <cstddef>
#include <vector>

#include "velko/image/TYRImageDesc.h"

struct MonoPage {
  std::vector<unsigned char> bits;
  TYR::tagTYR_IMAGE im;

  MonoPage(int w, int h) {
    im.width = w;
    im.height = h;
    im.bytesPerRow = ((w + 31) / 32) * 4;
    bits.assign(static_cast<size_t>(im.bytesPerRow) * h, 0);
    im.bits = bits.data();
  }
  void Set(int x, int y) {
    if (x < 0 || y < 0 || x >= im.width || y >= im.height) return;
    bits[static_cast<size_t>(y) * im.bytesPerRow + x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
  }
  bool Get(int x, int y) const {
    return (bits[static_cast<size_t>(y) * im.bytesPerRow + x / 8] >> (7 - x % 8)) & 1;
  }
  void Fill(int x, int y, int w, int h) {
    for (int j = y; j < y + h; ++j)
      for (int i = x; i < x + w; ++i) Set(i, j);
  }
};
