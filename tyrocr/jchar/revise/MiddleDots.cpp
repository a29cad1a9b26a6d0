#include "jchar/revise/MiddleDots.h"

using namespace revise;

namespace {

bool IsJapanese(char16_t c) { return IsHira(c) || IsKataLike(c) || (IsKanji(c) && c != 0xFFFF); }

// The character beside r (step back or forth), over a line's end; 0 at a
// space or the chain's end.
char16_t Beside(const _TYRCandInf* r, bool back) {
  const _TYRCandInf* n = back ? Prev(r) : Next(r);
  while (n != nullptr && n->IsCR()) n = back ? Prev(n) : Next(n);
  return n != nullptr && !n->IsSpace() ? Code(n) : 0;
}

}  // namespace

void WriteKatakanaMiddleDots(_TYRCandInf* chain) {
  for (_TYRCandInf* r = chain; r != nullptr; r = Next(r)) {
    if (Code(r) != u'·') continue;
    const char16_t before = Beside(r, true), after = Beside(r, false);
    if (IsAlnum(before) || IsAlnum(after) || !(IsJapanese(before) || IsJapanese(after))) continue;
    r->ChangeCode(u'・', nullptr);  // no class of its own: written, not looked up
  }
}
