// 1-bit turns by whole bytes: eight source rows of one byte column are
// gathered into a 64-bit word (8 x 8 bits), transposed there in three
// steps, and each of its eight bytes is one byte of a destination row.
#include "preproc/mono/BitTurn.h"

#include <algorithm>
#include <cstdint>

namespace mono {

namespace {

// 256-entry bit-reversal table.
struct BitReverse {
  unsigned char t[256];
  BitReverse() {
    for (int i = 0; i < 256; ++i) {
      int r = 0;
      for (int b = 0; b < 8; ++b)
        if (i & (1 << b)) r |= 0x80 >> b;
      t[i] = static_cast<unsigned char>(r);
    }
  }
};
const BitReverse kReverse;

// Byte i (from the most significant) holds row i, its most significant bit
// column 0; afterwards byte j holds column j, its most significant bit row 0.
inline uint64_t Transpose8(uint64_t x) {
  uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAull;
  x ^= t ^ (t << 7);
  t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCull;
  x ^= t ^ (t << 14);
  t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ull;
  x ^= t ^ (t << 28);
  return x;
}

// Turns one band of eight source rows (null: a row of white), gathering
// each byte column into a word, the first row in the most significant byte;
// byte j of the transposed word is written to destination row row(x) for
// source column x = 8 xb + j, at out.
template <class RowOf>
inline void TurnBand(const unsigned char* const rows[8], int w, unsigned char* out, size_t ds, RowOf rowOf) {
  const int whole = w / 8;
  const bool full = rows[7] != nullptr && rows[0] != nullptr;
  auto put = [&](uint64_t x, int xb, int columns) {
    x = Transpose8(x);
    for (int j = 0; j < columns; ++j) {
      const auto b = static_cast<unsigned char>(x >> (56 - 8 * j));
      if (b != 0) out[static_cast<size_t>(rowOf(8 * xb + j)) * ds] |= b;
    }
  };
  auto gather = [&](int xb) {
    uint64_t x = 0;
    if (full) {
      for (int i = 0; i < 8; ++i) x = (x << 8) | rows[i][xb];
    } else {
      for (int i = 0; i < 8; ++i) x = (x << 8) | (rows[i] != nullptr ? rows[i][xb] : 0u);
    }
    return x;
  };
  for (int xb = 0; xb < whole; ++xb) {
    const uint64_t x = gather(xb);
    if (x != 0) put(x, xb, 8);
  }
  if (w % 8 != 0) {
    // The last byte's bits past the width are left out.
    const auto mask = static_cast<unsigned char>(0xFF << (8 - w % 8));
    const uint64_t x = gather(whole) & (0x0101010101010101ull * mask);
    if (x != 0) put(x, whole, w % 8);
  }
}

}  // namespace

void TurnBits90(const unsigned char* src, size_t ss, int w, int h, unsigned char* dst, size_t ds) {
  for (int r0 = 0; r0 < h; r0 += 8) {
    const unsigned char* rows[8];
    for (int i = 0; i < 8; ++i) rows[i] = r0 + i < h ? src + static_cast<size_t>(r0 + i) * ss : nullptr;
    // Destination byte r0 / 8 of rows w - 1 - x.
    TurnBand(rows, w, dst + static_cast<size_t>(r0 >> 3), ds, [w](int x) { return w - 1 - x; });
  }
}

void TurnBits270(const unsigned char* src, size_t ss, int w, int h, unsigned char* dst, size_t ds) {
  // Destination byte k of every row holds columns 8k .. 8k + 7, that is the
  // source rows h - 1 - 8k down to h - 8 - 8k: gathered in that order, the
  // transposed bytes land whole.
  for (int k = 0; 8 * k < h; ++k) {
    const unsigned char* rows[8];
    for (int i = 0; i < 8; ++i) {
      const int r = h - 1 - 8 * k - i;
      rows[i] = r >= 0 ? src + static_cast<size_t>(r) * ss : nullptr;
    }
    TurnBand(rows, w, dst + static_cast<size_t>(k), ds, [](int x) { return x; });
  }
}

void TurnBits180(const unsigned char* src, size_t ss, int w, int h, unsigned char* dst, size_t ds) {
  const int nb = (w + 7) / 8;
  const int pad = nb * 8 - w;  // unused low bits of the last byte
  for (int r = 0; r < h; ++r) {
    const unsigned char* s = src + static_cast<size_t>(r) * ss;
    unsigned char* d = dst + static_cast<size_t>(h - 1 - r) * ds;
    // Reverse the bytes and mirror their bits, then shift left by the pad so
    // that the row stays left-aligned.
    for (int i = 0; i < nb; ++i) {
      unsigned v = static_cast<unsigned>(kReverse.t[s[nb - 1 - i]]) << 8;
      if (nb - 2 - i >= 0) v |= kReverse.t[s[nb - 2 - i]];
      d[i] = static_cast<unsigned char>((v << pad) >> 8);
    }
    if (pad) d[nb - 1] &= static_cast<unsigned char>(0xFF << pad);
  }
}

}  // namespace mono
