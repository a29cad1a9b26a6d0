// The library's own CCITT coders (ITU-T T.4 one- and two-dimensional, T.6)
// for bilevel images: 1 = black, most significant bit = leftmost pixel.
// The decoders read from a memory span that they never pass and write
// only inside the rows of the image they are given. State is per call.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>
#include "platform/bitmap.h"

namespace wjimage {

// TIFF compression numbers of the CCITT codings.
inline constexpr int kCompressionMH = 2;   // modified Huffman, rows byte-aligned, no EOL
inline constexpr int kCompressionT4 = 3;   // T.4 with EOLs (two-dimensional when asked)
inline constexpr int kCompressionT6 = 4;   // T.6 (MMR)

// Decodes one strip into rows firstRow .. firstRow + rows - 1 (counted from
// the top) of a 1-bit image. fillOrder not 0: most significant bit first.
// Returns 0, or -1 with the last error set (2003 for coding errors and
// data that end before the rows are done); rows not decoded are white (0).
int DecodeCCITTStrip(const BYTE* data, size_t len, BITMAPINFOHEADER* image, int firstRow, int rows,
                     int compression, int fillOrder, bool twoDimensional);

// The length of coded data whose end the caller does not know: the
// decoders then read no byte beyond the last one whose bits they use.
inline constexpr size_t kUnknownLength = SIZE_MAX;

// Decodes a memory block of len bytes (or kUnknownLength) into a new 1-bit
// packed DIB (entry 0 white, 1 black). coding: 0 raw rows, 1 T.4
// one-dimensional, 2 T.4 two-dimensional, 3 T.6. Null with the last error
// set on failure.
BITMAPINFOHEADER* DecodeFaxImage(unsigned rows, const char* data, size_t len, unsigned width, int coding,
                                 int fillOrder);

// The diagnostic text of the last decoding failure ("" when none).
const char* FaxDiagnostic();

// T.6-codes rows of 1-bit pixels starting at topRow, the next row stride
// bytes further (negative for bottom-up images); invert treats 0 as black.
// Appends least-significant-bit-first bytes ending with EOFB, padded to a
// multiple of 4 bytes, to out; returns the bytes appended.
size_t EncodeMMRImage(const BYTE* topRow, std::vector<BYTE>& out, int width, ptrdiff_t stride, int rows,
                      bool invert = false);

// Bits appended most significant bit first.
class FaxBitWriter {
 public:
  explicit FaxBitWriter(std::vector<BYTE>& out) : out_(out) {}
  void Put(uint32_t bits, int length);
  void AlignToByte();
  size_t BitCount() const { return out_.size() * 8 - (pending_ ? 8 - pending_ : 0); }

 private:
  std::vector<BYTE>& out_;
  int pending_ = 0;  // bits used in the last byte
};

// Appends the modified Huffman codes of one row (width pixels, padded with
// white to padWidth) to the writer.
void EncodeMHRow(const BYTE* row, int width, int padWidth, FaxBitWriter& writer, bool invert = false);

// Reverses the bit order of every byte.
void ReverseBits(BYTE* data, size_t len);
// Each byte value with its bit order reversed.
extern const std::array<BYTE, 256> kBitReversed;

}  // namespace wjimage
