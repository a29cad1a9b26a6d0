// CCITT encoders: T.6 pages and one-dimensional modified Huffman rows.
#include <algorithm>
#include <array>
#include <vector>
#include "fax_codec.h"
#include "fax_tables.h"

namespace wjimage {
namespace {
// Positions where the colour changes along a row, starting from white,
// followed by three sentinels at width.
void FindChangingElements(const BYTE* row, int width, bool invert, std::vector<int>& out) {
  out.clear();
  int colour = 0;
  BYTE flip = invert ? 0xFF : 0x00;
  for (int x = 0; x < width;) {
    BYTE b = static_cast<BYTE>(row[x >> 3] ^ flip);
    // Skip whole bytes of the current colour.
    if ((x & 7) == 0 && x + 8 <= width && b == (colour ? 0xFF : 0x00)) {
      x += 8;
      continue;
    }
    int px = (b >> (7 - (x & 7))) & 1;
    if (px != colour) {
      out.push_back(x);
      colour = px;
    }
    ++x;
  }
  out.push_back(width);
  out.push_back(width);
  out.push_back(width);
}

void PutRun(FaxBitWriter& w, bool black, int run) {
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

void PutMode(FaxBitWriter& w, fax::Mode m) {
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

void ReverseBits(BYTE* data, size_t len) {
  static const auto kTable = [] {
    std::array<BYTE, 256> t{};
    for (int i = 0; i < 256; ++i) {
      int r = 0;
      for (int b = 0; b < 8; ++b)
        if (i & (1 << b)) r |= 0x80 >> b;
      t[i] = static_cast<BYTE>(r);
    }
    return t;
  }();
  for (size_t i = 0; i < len; ++i) data[i] = kTable[data[i]];
}

size_t EncodeMMRImage(const BYTE* topRow, std::vector<BYTE>& out, int width, ptrdiff_t stride, int rows,
                      bool invert) {
  size_t start = out.size();
  FaxBitWriter w(out);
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
  ReverseBits(out.data() + start, out.size() - start);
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
