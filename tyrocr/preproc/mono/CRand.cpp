/*
 * Advances a 64-bit state once per number drawn and masks the output to the wanted bits. SetBits
 * fixes the default width used by Next, and by Range when it is given no width of its own.
 */
#include "preproc/mono/CRand.h"

#include "velko/core/TYRException.h"

CRand::~CRand() = default;

void CRand::SetBits(int b) {
  if (b >= 32 || b < 0) TYR_THROW(2, u"too large parameter for CRand::SetBits.");
  m_nBits = b;
  m_nRange = 1u << b;
  m_nMask = m_nRange - 1;
}

uint32_t CRand::Step() {
  // The multiplier 0x8241AD85 as a signed 32-bit value, widened.
  constexpr auto kMultiplier = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(0x8241AD85u)));
  uint64_t state = (static_cast<uint64_t>(m_nHigh) << 32) | m_nLow;
  state = state * kMultiplier + 9375;
  m_nLow = static_cast<uint32_t>(state);
  m_nHigh = static_cast<uint32_t>(state >> 32);
  // The low bits of such a generator repeat soonest; the swap moves them out of the part the masks
  // keep.
  return (m_nLow << 16) | (m_nLow >> 16);
}

uint32_t CRand::Next() { return Step() & m_nMask; }

uint32_t CRand::NextBits(int bits) {
  const uint32_t mask = bits >= 32 ? 0xFFFFFFFFu : bits <= 0 ? 0u : (1u << bits) - 1;
  return Step() & mask;
}

// A negative number of bits counts as 0 (the generator's own b).
int CRand::Range(int lo, int hi, int bits) {
  if (bits > 0) {
    const int k = bits > 31 ? 31 : bits;
    // At 31 bits the product still fits in 64. With lo 10, hi 20 and 3 bits, the top value 7 gives
    // 10 + 70 / 8 = 18, so hi is not reached.
    return lo + static_cast<int>(static_cast<int64_t>(NextBits(k)) * (static_cast<int64_t>(hi) - lo) / (int64_t{1} << k));
  }
  return lo + static_cast<int>(static_cast<int64_t>(Next()) * (static_cast<int64_t>(hi) - lo) / m_nRange);
}
