/*
 * Compresses a bitmap of one bit per pixel, where a set bit is black, into a CCITT Group 4 stream.
 * EncodeG4 codes each row against the one above it: Row finds the positions where the colour
 * changes, and their distances decide between the pass, vertical and horizontal codes. The chosen
 * codes go through BitSink, which appends them to the caller's vector with the first bit in the
 * lowest bit of each byte. ReverseBits is a separate step that turns the bit order of finished
 * bytes round.
 */
#include "g4_encoder.h"

#include <new>

namespace zqpdf {

namespace {

// The length is part of the code because leading zeros count: 0x7 is white run 2 with 4 bits, run
// 10 with 5 and run 1 with 6.
struct Code {
  uint16_t bits;  // the code, right-aligned
  uint8_t length;
};

// T.4 terminating codes 0..63 and make-up codes 64..1728 (step 64).
const Code kWhiteTerm[64] = {
    {0x35, 8}, {0x7, 6},   {0x7, 4},   {0x8, 4},   {0xB, 4},   {0xC, 4},   {0xE, 4},   {0xF, 4},
    {0x13, 5}, {0x14, 5},  {0x7, 5},   {0x8, 5},   {0x8, 6},   {0x3, 6},   {0x34, 6},  {0x35, 6},
    {0x2A, 6}, {0x2B, 6},  {0x27, 7},  {0xC, 7},   {0x8, 7},   {0x17, 7},  {0x3, 7},   {0x4, 7},
    {0x28, 7}, {0x2B, 7},  {0x13, 7},  {0x24, 7},  {0x18, 7},  {0x2, 8},   {0x3, 8},   {0x1A, 8},
    {0x1B, 8}, {0x12, 8},  {0x13, 8},  {0x14, 8},  {0x15, 8},  {0x16, 8},  {0x17, 8},  {0x28, 8},
    {0x29, 8}, {0x2A, 8},  {0x2B, 8},  {0x2C, 8},  {0x2D, 8},  {0x4, 8},   {0x5, 8},   {0xA, 8},
    {0xB, 8},  {0x52, 8},  {0x53, 8},  {0x54, 8},  {0x55, 8},  {0x24, 8},  {0x25, 8},  {0x58, 8},
    {0x59, 8}, {0x5A, 8},  {0x5B, 8},  {0x4A, 8},  {0x4B, 8},  {0x32, 8},  {0x33, 8},  {0x34, 8}};
// Entry i stands for a run of (i + 1) * 64 pixels, hence the m - 1 in PutRun.
const Code kWhiteMakeup[27] = {
    {0x1B, 5}, {0x12, 5}, {0x17, 6}, {0x37, 7}, {0x36, 8}, {0x37, 8}, {0x64, 8}, {0x65, 8}, {0x68, 8},
    {0x67, 8}, {0xCC, 9}, {0xCD, 9}, {0xD2, 9}, {0xD3, 9}, {0xD4, 9}, {0xD5, 9}, {0xD6, 9}, {0xD7, 9},
    {0xD8, 9}, {0xD9, 9}, {0xDA, 9}, {0xDB, 9}, {0x98, 9}, {0x99, 9}, {0x9A, 9}, {0x18, 6}, {0x9B, 9}};
const Code kBlackTerm[64] = {
    {0x37, 10}, {0x2, 3},   {0x3, 2},   {0x2, 2},   {0x3, 3},   {0x3, 4},   {0x2, 4},   {0x3, 5},
    {0x5, 6},   {0x4, 6},   {0x4, 7},   {0x5, 7},   {0x7, 7},   {0x4, 8},   {0x7, 8},   {0x18, 9},
    {0x17, 10}, {0x18, 10}, {0x8, 10},  {0x67, 11}, {0x68, 11}, {0x6C, 11}, {0x37, 11}, {0x28, 11},
    {0x17, 11}, {0x18, 11}, {0xCA, 12}, {0xCB, 12}, {0xCC, 12}, {0xCD, 12}, {0x68, 12}, {0x69, 12},
    {0x6A, 12}, {0x6B, 12}, {0xD2, 12}, {0xD3, 12}, {0xD4, 12}, {0xD5, 12}, {0xD6, 12}, {0xD7, 12},
    {0x6C, 12}, {0x6D, 12}, {0xDA, 12}, {0xDB, 12}, {0x54, 12}, {0x55, 12}, {0x56, 12}, {0x57, 12},
    {0x64, 12}, {0x65, 12}, {0x52, 12}, {0x53, 12}, {0x24, 12}, {0x37, 12}, {0x38, 12}, {0x27, 12},
    {0x28, 12}, {0x58, 12}, {0x59, 12}, {0x2B, 12}, {0x2C, 12}, {0x5A, 12}, {0x66, 12}, {0x67, 12}};
const Code kBlackMakeup[27] = {
    {0xF, 10},  {0xC8, 12}, {0xC9, 12}, {0x5B, 12}, {0x33, 12}, {0x34, 12}, {0x35, 12}, {0x6C, 13}, {0x6D, 13},
    {0x4A, 13}, {0x4B, 13}, {0x4C, 13}, {0x4D, 13}, {0x72, 13}, {0x73, 13}, {0x74, 13}, {0x75, 13}, {0x76, 13},
    {0x77, 13}, {0x52, 13}, {0x53, 13}, {0x54, 13}, {0x55, 13}, {0x5A, 13}, {0x5B, 13}, {0x64, 13}, {0x65, 13}};
// Extended make-up codes 1792..2560 (step 64), shared by both colours.
const Code kExtendedMakeup[13] = {{0x8, 11},  {0xC, 11},  {0xD, 11},  {0x12, 12}, {0x13, 12},
                                  {0x14, 12}, {0x15, 12}, {0x16, 12}, {0x17, 12}, {0x1C, 12},
                                  {0x1D, 12}, {0x1E, 12}, {0x1F, 12}};
const Code kPass = {0x1, 4};
const Code kHorizontal = {0x1, 3};
// Vertical codes for a1 - b1 = -3 .. 3.
const Code kVertical[7] = {{0x2, 7}, {0x2, 6}, {0x2, 3}, {0x1, 1}, {0x3, 3}, {0x3, 6}, {0x3, 7}};

// Bits into bytes, least significant bit first.
class BitSink {
 public:
  explicit BitSink(std::vector<uint8_t>* out) : out_(out) {}
  // Sends the code's highest bit first. The pass code 0001 put into an empty byte gives 0x08.
  void Put(Code c) {
    for (int i = c.length - 1; i >= 0; --i) {
      // Position 0 means the last byte is full or none exists yet. New bytes start at zero, so
      // only one bits need setting and the unused end of the last byte stays zero.
      if (bit_ == 0) out_->push_back(0);
      if ((c.bits >> i) & 1) out_->back() |= static_cast<uint8_t>(1u << bit_);
      bit_ = (bit_ + 1) & 7;
    }
  }

 private:
  std::vector<uint8_t>* out_;
  int bit_ = 0;
};

// Splits a run into make-up codes and one terminating code. 1800 gives m = 28, so
// kExtendedMakeup[0] for 1792, then the terminating code for 8.
void PutRun(BitSink& sink, long run, bool black) {
  const Code* term = black ? kBlackTerm : kWhiteTerm;
  const Code* makeup = black ? kBlackMakeup : kWhiteMakeup;
  while (run >= 2560) {
    sink.Put(kExtendedMakeup[12]);
    run -= 2560;
  }
  if (run >= 64) {
    long m = run / 64;  // 1 .. 39
    sink.Put(m <= 27 ? makeup[m - 1] : kExtendedMakeup[m - 28]);
    run -= m * 64;
  }
  // Written even when nothing remains: a run of 64 is its make-up code followed by the code for 0,
  // which tells the reader that the run is complete.
  sink.Put(term[run]);
}

// One row of pixels; a null row is all white.
class Row {
 public:
  Row(const uint8_t* bytes, long firstBit, long width) : bytes_(bytes), first_(firstBit), width_(width) {}
  // Pixels run from the highest bit of a byte down: with first bit 3, pixel 6 is bit 9, so mask
  // 0x40 of the second byte. Positions outside the row read as white.
  bool Pixel(long x) const {
    if (bytes_ == nullptr || x < 0 || x >= width_) return false;
    long b = first_ + x;
    return (bytes_[b >> 3] >> (7 - (b & 7))) & 1;
  }
  // The first position at or after `start` (which may be -1, the white
  // pixel before the row) whose colour is not `color`, or the width.
  long FindFrom(long start, bool color) const {
    long x = start;
    if (x < 0) {
      if (color) return -1;  // the pixel before the row is white
      x = 0;
    }
    if (bytes_ == nullptr) return color ? (x < width_ ? x : width_) : width_;
    const uint8_t same = color ? 0xFF : 0x00;
    while (x < width_) {
      long b = first_ + x;
      // Skips eight equal pixels at once, but only on a byte boundary and with the whole byte
      // inside the row, so bits after the row's end cannot count.
      if ((b & 7) == 0 && x + 8 <= width_ && bytes_[b >> 3] == same) {
        x += 8;
        continue;
      }
      if (Pixel(x) != color) return x;
      ++x;
    }
    return width_;
  }

 private:
  const uint8_t* bytes_;
  long first_;
  long width_;
};

}  // namespace

long EncodeG4(const uint8_t* rows, long strideBits, long firstBit, long firstRow, long width, long rowCount,
              std::vector<uint8_t>* out) {
  try {
    out->clear();
    out->reserve(static_cast<size_t>((width + 7) / 8) * 4);
    BitSink sink(out);
    long stride = strideBits / 8;
    for (long r = 0; r < rowCount; ++r) {
      Row coding(rows + (firstRow + r) * stride, firstBit, width);
      // The first coded row is compared with an all-white row, even when firstRow is above 0 and
      // the buffer has a row before it.
      Row reference(r == 0 ? nullptr : rows + (firstRow + r - 1) * stride, firstBit, width);
      // Starts left of the row so that a black pixel at position 0 still counts as a change.
      long a0 = -1;
      bool color = false;  // the colour of a0: white at the start
      while (true) {
        long a1 = coding.FindFrom(a0 + 1, color);
        // b1: the first change on the reference line right of a0 to the
        // colour opposite to a0's; b2: the next change after it.
        long b1 = reference.FindFrom(reference.FindFrom(a0, !color), color);
        // With a white reference row that is black at 2 to 4, a0 = -1 gives b1 = 2 and b2 = 5.
        // Without a further change both are the width.
        long b2 = b1 < width ? reference.FindFrom(b1, !color) : width;
        if (b2 < a1) {
          sink.Put(kPass);
          // The colour stays as it is, because the coded run goes on beneath b2.
          a0 = b2;
        } else if (a1 - b1 >= -3 && a1 - b1 <= 3) {
          // The offset 3 maps -3 .. 3 to 0 .. 6: a1 = 7 and b1 = 5 pick entry 5.
          sink.Put(kVertical[a1 - b1 + 3]);
          a0 = a1;
          color = !color;
        } else {
          long a2 = a1 < width ? coding.FindFrom(a1, !color) : width;
          sink.Put(kHorizontal);
          // The imaginary pixel before the row is not counted. Black at 10 to 19 under a white row
          // gives a white run of 10 and a black run of 10, then a0 = 20 with the colour unchanged.
          PutRun(sink, a1 - (a0 < 0 ? 0 : a0), color);
          PutRun(sink, a2 - a1, !color);
          a0 = a2;
        }
        // Tested after coding, so each row writes at least one code; a white row under a white one
        // takes a single bit.
        if (a0 >= width) break;
      }
    }
    // End of facsimile block: two EOL codes.
    sink.Put(Code{0x1, 12});
    sink.Put(Code{0x1, 12});
    return static_cast<long>(out->size());
  } catch (const std::bad_alloc&) {
    // The vector may still hold part of the stream, so the caller must go by the result.
    return -1;
  }
}

// Works in place, and a second call restores the bytes. 0x08 becomes 0x10.
void ReverseBits(uint8_t* buffer, size_t length) {
  static const auto table = [] {
    struct T {
      uint8_t v[256];
    } t{};
    for (int i = 0; i < 256; ++i) {
      uint8_t r = 0;
      for (int b = 0; b < 8; ++b)
        if (i & (1 << b)) r |= static_cast<uint8_t>(0x80 >> b);
      t.v[i] = r;
    }
    return t;
  }();
  for (size_t i = 0; i < length; ++i) buffer[i] = table.v[buffer[i]];
}

}  // namespace zqpdf
