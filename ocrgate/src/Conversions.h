// The code conversions that Ocrgate's functions share: candidate lists out
// to Shift-JIS and in to dictionary codes, caller character lists in, and
// ANSI paths in.
#pragma once
#include <cstdint>
#include <memory>

struct _TYR_CandInf;

namespace ocrgate {

// Every candidate code of the chain to Shift-JIS, full width unless the
// record carries the half-width flag 0x2000 (then its half-width form).
void ToSjisCandList(_TYR_CandInf* list);
// Every candidate code of the chain from Shift-JIS to the dictionary code
// of its UTF-16 character.
void ToDicCandList(_TYR_CandInf* list);

// A code buffer from the C heap, freed when the owner goes.
struct FreeDeleter {
  void operator()(char16_t* p) const;
};
using CodeBuffer = std::unique_ptr<char16_t[], FreeDeleter>;

// count double-byte Shift-JIS characters in byte order (lead byte first in
// memory) to UTF-16; null for a count of 0 or less.
CodeBuffer CharListToUnicode(const uint16_t* chars, int count);
// count Shift-JIS code values (lead byte high) to UTF-16.
CodeBuffer CodeValuesToUnicode(const uint16_t* codes, int count);

// An ANSI (Shift-JIS) path in a 256-character UTF-16 buffer; false when
// it does not fit.
bool PathToUnicode(const char* path, char16_t (&out)[256]);

}  // namespace ocrgate
