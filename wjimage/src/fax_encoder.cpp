// CCITT encoders: T.6 pages and one-dimensional modified Huffman rows.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>
#include "fax_codec.h"
#include "fax_tables.h"

namespace wjimage {
namespace {
// Positions where the colour changes along a row, starting from white,
// followed by three sentinels at width. Bytes (and groups of eight bytes)
// of the current colour are skipped whole; a change inside a byte is found
// by counting its leading bits.
void FindChangingElements(const BYTE* row, int width, bool invert, std::vector<int>& out) {
  out.clear();
  const int bytes = (width + 7) >> 3;
  BYTE flip = invert ? 0xFF : 0x00;
  BYTE same = flip;  // XOR that turns the current colour's pixels into 0 bits
  int x = 0;
  for (;;) {
    int p = x >> 3;
    if ((x & 7) == 0) {
      uint64_t group = 0x0101010101010101ull * same;
      while (p + 8 <= bytes) {
        uint64_t v;
        std::memcpy(&v, row + p, 8);
        if (v != group) break;
        p += 8;
      }
      while (p < bytes && row[p] == same) ++p;
      x = p << 3;
    }
    if (p >= bytes) break;
    unsigned b = static_cast<BYTE>(row[p] ^ same) & (0xFFu >> (x & 7));
    if (b == 0) {
      x = (p + 1) << 3;
      continue;
    }
    x = (p << 3) + __builtin_clz(b) - 24;
    if (x >= width) break;
    out.push_back(x);
    same = static_cast<BYTE>(~same);
  }
  out.push_back(width);
  out.push_back(width);
  out.push_back(width);
}

// Codes given most significant bit first, stored least significant bit
// first (TIFF FillOrder 2) through a 64-bit accumulator.
class ReversedBitWriter {
 public:
  explicit ReversedBitWriter(std::vector<BYTE>& out) : out_(out) {}
  void Put(uint32_t bits, int length) {
    acc_ = (acc_ << length) | bits;
    n_ += length;
    while (n_ >= 8) {
      n_ -= 8;
      out_.push_back(kBitReversed[(acc_ >> n_) & 0xFF]);
    }
  }
  // The last partial byte, its unused bits clear.
  void Finish() {
    if (n_) out_.push_back(kBitReversed[(acc_ << (8 - n_)) & 0xFF]);
    n_ = 0;
  }

 private:
  std::vector<BYTE>& out_;
  uint64_t acc_ = 0;
  int n_ = 0;
};

template <typename Writer>
void PutRun(Writer& w, bool black, int run) {
  while (run >= 2560) {
    fax::Code c = fax::RunCode(black, 2560);
    w.Put(c.bits, c.length);
    run -= 2560;
  }
  if (run >= 64) {
    fax::Code c = fax::RunCode(black, run / 64 * 64);
    w.Put(c.bits, c.length);
    run %= 64;
  }
  fax::Code c = fax::RunCode(black, run);
  w.Put(c.bits, c.length);
}

template <typename Writer>
void PutMode(Writer& w, fax::Mode m) {
  fax::Code c = fax::ModeCode(m);
  w.Put(c.bits, c.length);
}
}  // namespace

void FaxBitWriter::Put(uint32_t bits, int length) {
  while (length > 0) {
    if (pending_ == 0 || pending_ == 8) {
      out_.push_back(0);
      pending_ = 0;
    }
    int room = 8 - pending_;
    int take = length < room ? length : room;
    uint32_t chunk = (bits >> (length - take)) & ((1u << take) - 1);
    out_.back() |= static_cast<BYTE>(chunk << (room - take));
    pending_ += take;
    length -= take;
  }
}

void FaxBitWriter::AlignToByte() { pending_ = 0; }

const std::array<BYTE, 256> kBitReversed = [] {
  std::array<BYTE, 256> t{};
  for (int i = 0; i < 256; ++i) {
    int r = 0;
    for (int b = 0; b < 8; ++b)
      if (i & (1 << b)) r |= 0x80 >> b;
    t[i] = static_cast<BYTE>(r);
  }
  return t;
}();

void ReverseBits(BYTE* data, size_t len) {
  for (size_t i = 0; i < len; ++i) data[i] = kBitReversed[data[i]];
}

size_t EncodeMMRImage(const BYTE* topRow, std::vector<BYTE>& out, int width, ptrdiff_t stride, int rows,
                      bool invert) {
  size_t start = out.size();
  ReversedBitWriter w(out);
  std::vector<int> ref{width, width, width}, cur;
  cur.reserve(static_cast<size_t>(width) + 3);
  for (int r = 0; r < rows; ++r) {
    FindChangingElements(topRow + r * stride, width, invert, cur);
    int a0 = -1, colour = 0;
    size_t ia = 0, bi = 0;
    while (a0 < width) {
      while (cur[ia] <= a0 && ia + 1 < cur.size()) ++ia;
      int a1 = cur[ia];
      while (bi > 0 && ref[bi - 1] > a0) --bi;
      while (ref[bi] <= a0) ++bi;
      if ((bi & 1) != static_cast<size_t>(colour)) ++bi;
      int b1 = ref[bi], b2 = ref[bi + 1];
      if (b2 < a1) {
        PutMode(w, fax::kPass);
        a0 = b2;
      } else if (a1 - b1 <= 3 && b1 - a1 <= 3) {
        static const fax::Mode kV[] = {fax::kVL3, fax::kVL2, fax::kVL1, fax::kV0, fax::kVR1, fax::kVR2, fax::kVR3};
        PutMode(w, kV[a1 - b1 + 3]);
        a0 = a1;
        colour ^= 1;
      } else {
        int a2 = cur[std::min(ia + 1, cur.size() - 1)];
        PutMode(w, fax::kHorizontal);
        PutRun(w, colour == 1, a1 - std::max(a0, 0));
        PutRun(w, colour == 0, a2 - a1);
        a0 = a2;
      }
    }
    ref.swap(cur);
  }
  w.Put(0x001, 12);  // EOFB: two EOLs
  w.Put(0x001, 12);
  w.Finish();
  while ((out.size() - start) % 4) out.push_back(0);
  return out.size() - start;
}

void EncodeMHRow(const BYTE* row, int width, int padWidth, FaxBitWriter& w, bool invert) {
  std::vector<int> changes;
  FindChangingElements(row, width, invert, changes);
  int pos = 0;
  bool black = false;
  for (int c : changes) {
    if (c >= width) break;
    PutRun(w, black, c - pos);
    pos = c;
    black = !black;
  }
  // The last run reaches the padded width; a final black run is followed
  // by the white padding when there is any.
  if (black) {
    PutRun(w, true, width - pos);
    pos = width;
    black = false;
    if (padWidth > width) PutRun(w, false, padWidth - pos);
  } else {
    PutRun(w, false, padWidth - pos);
  }
}

}  // namespace wjimage
