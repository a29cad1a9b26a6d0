// Small 1-bit pages made in the tests, and a thread set up for the engine.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "jchar/layout/TYRLayout.h"
#include "jchar/layout/TYRRegn.h"
#include "velko/core/VelkoInit.h"
#include "velko/testing/MonoPage.h"

// A page of the tests: a white 1-bit page with pixel helpers.
struct Page : MonoPage {
  using MonoPage::MonoPage;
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
