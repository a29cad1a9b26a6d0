// CRand: a seedable pseudo-random generator (a 64-bit linear congruential
// state; each output is the new low word with its 16-bit halves swapped).
// An engine object; new generators start with every state bit set and 31
// output bits.
#pragma once
#include <cstdint>
#include "velko/core/TYRObject.h"

class DLL_EXPORT CRand : public TYRObject {
 public:
  CRand() { SetBits(31); }
  ~CRand() override;

  // lo + (a value of `bits` bits, 0 or less: the set number) x (hi - lo) /
  // 2^bits.
  virtual int Range(int lo, int hi, int bits);
  virtual uint32_t NextBits(int bits);
  virtual uint32_t Next();
  // b >= 32 (or below 0) raises TYRException code 2
  // "too large parameter for CRand::SetBits.".
  virtual void SetBits(int b);
  virtual int GetBits() const { return m_nBits; }

  void SetState(uint32_t low, uint32_t high) {
    m_nLow = low;
    m_nHigh = high;
  }

 private:
  uint32_t Step();

  uint32_t m_nLow = 0xFFFFFFFF;
  uint32_t m_nHigh = 0xFFFFFFFF;
  int m_nBits = 0;
  uint32_t m_nRange = 1;
  uint32_t m_nMask = 0;
};
