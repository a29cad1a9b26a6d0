/*
 * Converts character codes between the caller's Shift-JIS and the engine's Unicode or dictionary
 * codes. Candidate lists are rewritten in place, while character lists and words go to new buffers
 * that free themselves. Paths go to a fixed buffer and are refused when too long.
 */
#include "Conversions.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "velko/text/TYRSjis.h"
#include "zq/tyr_candinf.h"

namespace ocrgate {

void ToSjisCandList(_TYR_CandInf* list) {
  for (_TYR_CandInf* r = list; r != nullptr; r = r->next) {
    const bool half = (r->flags & TYR_CANDFLAG_HALFWIDTH) != 0;
    for (_TYR_CandCode& c : r->cand) {
      unsigned code = TYRSjis::ToSjis0(c.code);
      // Applied after the full-width conversion, because ToHalf works on the Shift-JIS code. The
      // flag belongs to the record and so covers all its candidates.
      if (half) code = TYRSjis::ToHalf(static_cast<unsigned short>(code));
      c.code = static_cast<uint16_t>(code);
    }
  }
}

void ToDicCandList(_TYR_CandInf* list) {
  for (_TYR_CandInf* r = list; r != nullptr; r = r->next)
    for (_TYR_CandCode& c : r->cand) c.code = ITYRUnicode::ToDic(TYRSjis::ToUnicode(c.code));
}

void FreeDeleter::operator()(char16_t* p) const { std::free(p); }

namespace {
CodeBuffer Allocate(int count) {
  auto* p = static_cast<char16_t*>(std::calloc(static_cast<size_t>(count), sizeof(char16_t)));
  // Thrown so that a null buffer from the converters means only an empty or missing list.
  if (p == nullptr) throw std::bad_alloc();
  return CodeBuffer(p);
}
}  // namespace

CodeBuffer CharListToUnicode(const uint16_t* chars, int count) {
  if (chars == nullptr || count <= 0) return nullptr;
  CodeBuffer out = Allocate(count);
  for (int i = 0; i < count; ++i) {
    // The unit holds the lead byte first in memory: read as a number, swap.
    const uint16_t unit = chars[i];
    // The bytes 82 A0 read as 0xA082 on a little-endian machine; the swap gives the code 0x82A0.
    out[i] = TYRSjis::ToUnicode2(static_cast<uint16_t>(unit << 8 | unit >> 8));
  }
  return out;
}

CodeBuffer CodeValuesToUnicode(const uint16_t* codes, int count) {
  if (codes == nullptr || count <= 0) return nullptr;
  CodeBuffer out = Allocate(count);
  for (int i = 0; i < count; ++i) out[i] = TYRSjis::ToUnicode2(codes[i]);
  return out;
}

bool PathToUnicode(const char* path, char16_t (&out)[256]) {
  out[0] = 0;
  if (path == nullptr) return false;
  // A longer path is refused rather than cut to another file's name.
  constexpr size_t kWide = 512;
  if (std::strlen(path) >= kWide) return false;
  char16_t wide[kWide];
  if (path[0] != 0 && ITYRUnicode::unicode(nullptr, wide, path, kWide) == nullptr) return false;
  if (path[0] == 0) wide[0] = 0;
  size_t n = 0;
  while (wide[n] != 0) ++n;
  // At most 255 characters pass, which leaves room for the terminator copied below.
  if (n >= 256) return false;
  std::memcpy(out, wide, (n + 1) * sizeof(char16_t));
  return true;
}

}  // namespace ocrgate
