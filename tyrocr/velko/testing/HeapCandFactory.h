// Test and tool support: a candidate factory that makes plain records on the
// heap (the caller deletes them); `empty` makes it give none. A record made
// for a code has that code as its first candidate, value 0.
#pragma once
#include "velko/cand/ICandFactory.h"
#include "velko/cand/TYRCandInf.h"

class HeapCandFactory : public ICandFactory {
 public:
  bool empty = false;
  TYR::tagITYRCandInf* Create(const TYR::tagITYRCandInf&, const TYR::ITYRRect&) override { return Create(); }
  TYR::tagITYRCandInf* Create(const TYR::tagITYRCandInf*) override { return Create(); }
  TYR::tagITYRCandInf* Create(const TYR::ITYRRect&, const TYR::tagITYRCandInf&) override { return Create(); }
  TYR::tagITYRCandInf* Create(char16_t code) override {
    TYR::tagITYRCandInf* r = Create();
    if (r != nullptr) r->cand[0].Set(code, 0);
    return r;
  }
  TYR::tagITYRCandInf* Create() override { return empty ? nullptr : new _TYRCandInf(); }
};
