#include "jchar/revise/MiddleDots.h"

using namespace revise;

namespace {

bool IsJapanese(char16_t c) { return IsHira(c) || IsKataLike(c) || (IsKanji(c) && c != 0xFFFF); }

// The character beside r (step back or forth), over a line's end; 0 at a
// space or the chain's end.
const _TYRCandInf* RecordBeside(const _TYRCandInf* r, bool back) {
  const _TYRCandInf* n = back ? Prev(r) : Next(r);
  while (n != nullptr && n->IsCR()) n = back ? Prev(n) : Next(n);
  return n != nullptr && !n->IsSpace() ? n : nullptr;
}
char16_t Beside(const _TYRCandInf* r, bool back) { return Code(RecordBeside(r, back)); }

// Whether the record is a katakana or long-vowel mark set half-width: text
// of half-width katakana, whose marks are half-width too.
bool IsHalfKatakana(const _TYRCandInf* r) { return r != nullptr && IsKataLike(Code(r)) && r->IsHankaku(); }

void SetFull(_TYRCandInf* r) { r->inf = static_cast<uint16_t>(r->inf & ~TYR::tagITYRCandInf::kHankaku); }

}  // namespace

void WriteKatakanaMiddleDots(_TYRCandInf* chain) {
  for (_TYRCandInf* r = chain; r != nullptr; r = Next(r)) {
    const char16_t c = Code(r);
    if (c == u'·') {
      const char16_t before = Beside(r, true), after = Beside(r, false);
      if (IsAlnum(before) || IsAlnum(after) || !(IsJapanese(before) || IsJapanese(after))) continue;
      r->ChangeCode(u'・', nullptr);  // no class of its own: written, not looked up
    } else if (c != u'・' && c != u'、' && c != u'。') {
      continue;
    }
    // A proportional face sets the mark in half a cell, and after a digit
    // or a percent sign any face may: it is the full-width mark all the
    // same, the one a reader searches for.
    if (r->IsHankaku() && !IsHalfKatakana(RecordBeside(r, true)) && !IsHalfKatakana(RecordBeside(r, false)))
      SetFull(r);
  }
}
