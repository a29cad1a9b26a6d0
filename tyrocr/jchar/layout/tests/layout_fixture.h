// Small 1-bit pages made in the tests, and a thread set up for the engine.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "jchar/layout/TYRLayout.h"
#include "jchar/layout/TYRRegn.h"
#include "velko/core/VelkoInit.h"

struct Page {
  std::vector<unsigned char> bits;
  tagTYR_IMAGE im;

  Page(int w, int h) {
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

inline layout::LayRect R(int l, int t, int r, int b) {
  layout::LayRect x;
  x.Set2(l, t, r, b);
  return x;
}

class LayoutTest : public ::testing::Test {
 protected:
  void SetUp() override { TYRInitVelko(nullptr, nullptr, 0, 0); }
  void TearDown() override { TYRTermVelko(); }
};

// Every box of a list.
inline std::vector<layout::_BOXLIS*> Boxes(layout::_BOXLIS* head) {
  std::vector<layout::_BOXLIS*> v;
  for (; head; head = head->next) v.push_back(head);
  return v;
}
