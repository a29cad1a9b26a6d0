// Shared pieces of the segmentation tests: the base library set up per
// test, a dictionary core that answers what the controller asks, and a
// controller over it.
#pragma once
#include <gtest/gtest.h>

#include "jchar/charseg/TYRJCharSeg.h"
#include "velko/core/VelkoInit.h"
#include "velko/testing/MonoPage.h"

class StubDic : public ITYRSegDic {
 public:
  StubDic() : ITYRSegDic(1) {}
  int GetIndexTgt(char16_t code) override { return IsTargetChar(code) ? 0 : -1; }
  bool IsTargetChar(char16_t code) override { return dots || code != u'\u2026'; }
  bool IsHorizontal() override { return horizontal; }
  bool IsEnglishMode() override { return english; }
  void ExchgPartOfDct(bool h) override {
    ++exchanges;
    lastDirection = h;
  }
  bool horizontal = true, english = false, dots = true, lastDirection = true;
  int exchanges = 0;
};

class CharSegTest : public ::testing::Test {
 protected:
  void SetUp() override { TYRInitVelko(nullptr, nullptr, 0, 0); }
  void TearDown() override { TYRTermVelko(); }
};
