/*
 * Builds, copies and prints the plain data of a candidate record. Every constructor runs
 * ClearFields first, so the copying ones only overwrite what may be shared and leave next, work
 * and sub at null or 0. The string functions follow next from record to record and choose
 * half-width or full-width forms by each record's own flag.
 */
#include "velko/cand/tagITYRCandInf.h"

#include <cstring>

#include "velko/cand/CandWidthForms.h"
#include "velko/cand/TYRCandInf.h"
#include "velko/core/IMem.h"

namespace TYR {

void tagITYRCandInf::ClearFields() {
  for (tagTYRNominee& c : cand) c.Set(0, 0);
  // An empty record therefore has inf 0x2000, not 0.
  inf = kHankaku;
  ClearAttributes();
  next = nullptr;
  work = 0;
  sub = nullptr;
}

void tagITYRCandInf::ClearAttributes() {
  clr = 0;
  sz = 0;
  attr1 = 0;
  std::memset(font, 0, sizeof font);
  eff = 0;
  attr2[0] = attr2[1] = 0;
  attr3 = 0;
  lineRect = _TYR_RECT{0, 0, 0, 0};
}

// The colour, the font and the unnamed attributes and the line rectangle.
void tagITYRCandInf::CopyAttributes(const tagITYRCandInf& other) {
  clr = other.clr;
  sz = other.sz;
  attr1 = other.attr1;
  std::memcpy(font, other.font, sizeof font);
  eff = other.eff;
  attr2[0] = other.attr2[0];
  attr2[1] = other.attr2[1];
  attr3 = other.attr3;
  lineRect = other.lineRect;
}

tagITYRCandInf::tagITYRCandInf() { ClearFields(); }

tagITYRCandInf::tagITYRCandInf(char16_t code) {
  ClearFields();
  cand[0].Set(code, 100);
  inf = kFix | kHankaku;
}

tagITYRCandInf::tagITYRCandInf(const ITYRRect& r) : ITYRRect(r) { ClearFields(); }

tagITYRCandInf::tagITYRCandInf(const tagITYRCandInf& other) : ITYRRect(other) {
  ClearFields();
  // sub stays null: DestroyOne frees the sub-list of the record it deletes, so a shared one would
  // be freed twice.
  for (int i = 0; i < kCands; ++i) cand[i] = other.cand[i];
  inf = other.inf;
  CopyAttributes(other);
}

// A null source gives the empty record, as a null rectangle does.
tagITYRCandInf::tagITYRCandInf(const tagITYRCandInf* other) : ITYRRect(other) {
  ClearFields();
  if (other == nullptr) return;
  for (int i = 0; i < kCands; ++i) cand[i] = other->cand[i];
  inf = other->inf;
  CopyAttributes(*other);
}

tagITYRCandInf::~tagITYRCandInf() = default;

char16_t tagITYRCandInf::GetCodeHF(int n) const {
  const char16_t code = GetCode(n);
  if (!IsHankaku()) return CandWidthForms::ToFull(code);
  char16_t half[2];
  // U+30AC needs two half-width units, which one return value cannot hold, so the code itself
  // comes back.
  return CandWidthForms::ToHalf(code, half) == 1 ? half[0] : code;
}

char16_t* tagITYRCandInf::ToStr(char16_t* buffer, int n, bool convert) const {
  if (buffer == nullptr || n <= 0) return buffer;
  int w = 0;
  // The limit n - 1 keeps one unit for the terminator: with n = 3, two units are written.
  for (const tagITYRCandInf* r = this; r != nullptr && w < n - 1; r = r->next) {
    const char16_t code = r->GetCode(0);
    if (!convert) {
      buffer[w++] = code;
    } else if (r->IsHankaku()) {
      char16_t half[2];
      const int units = CandWidthForms::ToHalf(code, half);
      buffer[w++] = half[0];
      if (units == 2 && w < n - 1) buffer[w++] = half[1];
    } else {
      buffer[w++] = CandWidthForms::ToFull(code);
    }
  }
  buffer[w] = 0;
  return buffer;
}

char16_t* tagITYRCandInf::ToStr() const {
  int units = 1;
  for (const tagITYRCandInf* r = this; r != nullptr; r = r->next) {
    ++units;
    const char16_t code = r->GetCode(0);
    char16_t half[2];
    // A voiced kana such as U+30AC becomes two half-width units. The chain a, B, U+30AC, space, z
    // with only B full-width needs 1 + 5 + 1 = 7 units, terminator included.
    if (r->IsHankaku() && code >= 0x30AC && code <= 0x30F4 && CandWidthForms::ToHalf(code, half) == 2) ++units;
  }
  IMem* mem = static_cast<const _TYRCandInf*>(this)->GetMemory();
  if (mem == nullptr) mem = IMem::Create();
  auto* text = static_cast<char16_t*>(mem->MemAlloc(static_cast<unsigned>(units * sizeof(char16_t))));
  return ToStr(text, units, true);
}

}  // namespace TYR
