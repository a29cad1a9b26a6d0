// The CCITT Group 4 (ITU-T T.6) encoder of the mask images: two-dimensional
// coding of each row against the previous one, ended by the end-of-facsimile
// block. Bits are packed from each byte's least significant bit upward;
// ReverseBits turns the result into the most-significant-first order of the
// PDF filter. Stateless apart from its arguments; the caller holds the job
// lock while it encodes, as the design serialises all encodings.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zqpdf {

// Encodes `rowCount` rows starting at `firstRow`, each `width` bits wide
// from bit column `firstBit`, of rows `strideBits` / 8 bytes apart (1 bits
// are black). The output grows as needed. Returns the number of bytes, or
// -1 when memory runs out.
long EncodeG4(const uint8_t* rows, long strideBits, long firstBit, long firstRow, long width, long rowCount,
              std::vector<uint8_t>* out);

// Replaces every byte by its bit-reversed value.
void ReverseBits(uint8_t* buffer, size_t length);

}  // namespace zqpdf
