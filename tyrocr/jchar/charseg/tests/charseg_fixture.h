// Shared pieces of the segmentation tests: the base library set up per
// test, a dictionary core that answers what the controller asks, and a
// controller over it.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <vector>

#include "jchar/charseg/TYRJCharSeg.h"
#include "velko/cand/TYRCandInf.h"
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

// Makes empty engine records (every copy form gives an empty one).
struct RecordFactory : ICandFactory {
  TYR::tagITYRCandInf* Create(const TYR::tagITYRCandInf&, const TYR::ITYRRect&) override { return Create(); }
  TYR::tagITYRCandInf* Create(const TYR::tagITYRCandInf*) override { return Create(); }
  TYR::tagITYRCandInf* Create(const TYR::ITYRRect&, const TYR::tagITYRCandInf&) override { return Create(); }
  TYR::tagITYRCandInf* Create(char16_t code) override { return new _TYRCandInf(code); }
  TYR::tagITYRCandInf* Create() override { return new _TYRCandInf(); }
};

class CharSegTest : public ::testing::Test {
 protected:
  void SetUp() override { TYRInitVelko(nullptr, nullptr, 0, 0); }
  void TearDown() override { TYRTermVelko(); }
};

// A line record over boxes (left, top, width, height), linked in order; its
// band is rows 100 to 139.
struct BoxLine {
  std::vector<_BSBOX> boxes;
  TYRSegLine rec{};
  explicit BoxLine(std::initializer_list<std::array<int, 4>> spec) {
    boxes.reserve(spec.size());
    for (const auto& s : spec)
      boxes.push_back(_BSBOX{static_cast<int16_t>(s[0]), static_cast<int16_t>(s[1]),
                             static_cast<int16_t>(s[0] + s[2] - 1), static_cast<int16_t>(s[1] + s[3] - 1), 0,
                             nullptr, nullptr});
    for (size_t i = 0; i + 1 < boxes.size(); ++i) boxes[i].next = &boxes[i + 1];
    rec.baseBoxes = &boxes[0];
    rec.SetBounds(100, 139);
  }
  static int Count(const TYRSegLine* l) {
    int n = 0;
    for (const _BSBOX* b = l->baseBoxes; b != nullptr; b = b->next) ++n;
    return n;
  }
};
