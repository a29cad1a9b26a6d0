// Shared pieces of the result correction tests: the base library set up per
// test, a dictionary core that refuses the codes it is told, and chains
// built from text.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jchar/revise/ReviseChain.h"
#include "velko/cand/TYRCandInf.h"
#include "velko/core/VelkoInit.h"

class ReviseTest : public ::testing::Test {
 protected:
  void SetUp() override { TYRInitVelko(nullptr, nullptr, 0, 0); }
  void TearDown() override {
    for (_TYRCandInf* c : owned_) ITYRCandInfBase::Destroy(c);
    TYRTermVelko();
  }
  // A chain of one record per code, boxes w x h set 2 pixels apart on one
  // baseline; every record has `value` as its first distance and is
  // unfixed and full-width. Freed by the fixture (through its first record).
  _TYRCandInf* Chain(const std::u16string& text, uint16_t value = 800, int w = 10, int h = 20) {
    _TYRCandInf* head = nullptr;
    int x = 10;
    for (char16_t c : text) {
      auto* r = new _TYRCandInf(c);
      r->cand[0].value = value;
      r->SetFix(false);
      r->SetHankaku(false);
      if (c == 10 || c == 32) r->Set(x, 100, 0, 0);
      else r->Set(x, 100, w, h);
      x += w + 2;
      if (head == nullptr) head = r;
      else head->Append(r);
    }
    owned_.push_back(head);
    return head;
  }
  // The fixture frees this chain instead of the one it made (a step may
  // return a new first record).
  void Own(_TYRCandInf* old, _TYRCandInf* now) {
    for (auto& c : owned_)
      if (c == old) c = now;
  }
  static _TYRCandInf* At(_TYRCandInf* chain, int n) { return static_cast<_TYRCandInf*>(chain->GetNext(n)); }
  static std::u16string Text(const _TYRCandInf* chain) {
    std::u16string s;
    for (const _TYRCandInf* r = chain; r != nullptr; r = r->GetNextCand()) s += r->GetCode(0);
    return s;
  }
  // One character per record: 'h' half-width, '.' not.
  static std::string Widths(const _TYRCandInf* chain) {
    std::string s;
    for (const _TYRCandInf* r = chain; r != nullptr; r = r->GetNextCand()) s += r->IsHankaku() ? 'h' : '.';
    return s;
  }
  std::vector<_TYRCandInf*> owned_;
};

// A dictionary core that accepts every code but those it is given.
struct RefusingDic : ITYRDicCore {
  explicit RefusingDic(std::u16string refused = u"") : ITYRDicCore(1), refused(std::move(refused)) {}
  int GetIndexTgt(char16_t code) override { return IsTargetChar(code) ? 1 : -1; }
  bool IsTargetChar(char16_t code) override { return refused.find(code) == std::u16string::npos; }
  std::u16string refused;
};
