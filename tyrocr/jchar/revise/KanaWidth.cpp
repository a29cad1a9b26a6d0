#include "jchar/revise/KanaWidth.h"

using namespace revise;

namespace {
bool IsKanaCode(char16_t c) { return IsHira(c) || (c >= 0x30A1 && c <= 0x30F6) || c == u'ー'; }
bool IsKataWidth(char16_t c) { return (c >= 0x30A1 && c <= 0x30F6) || c == u'ー'; }
}  // namespace

void ReviseKanaWidth(_TYRCandInf* chain) {
  _TYRCandInf* r = chain;
  while (r != nullptr) {
    if (!IsKanaCode(Code(r))) {
      r = Next(r);
      continue;
    }
    _TYRCandInf* end = r;
    int count = 0, nh = 0, nk = 0;
    for (; end != nullptr && (IsKanaCode(Code(end)) || Code(end) <= 32); end = Next(end)) {
      ++count;
      const int vote = end->IsHankaku() ? 1 : -1;
      if (IsHira(Code(end))) nh += vote;
      if (IsKataWidth(Code(end))) nk += vote;
    }
    if (count >= 2) {
      for (_TYRCandInf* x = r; x != end; x = Next(x)) {
        if (IsHira(Code(x))) x->SetHankaku(nh >= 1);
        if (IsKataWidth(Code(x))) x->SetHankaku(nk >= 1);
      }
    }
    r = end;
  }
}

void ReviseEngCase(_TYRCandInf* chain, ITYRDicCore* dic) {
  int sum = 0, n = 0;
  for (_TYRCandInf* r = chain; r != nullptr; r = Next(r)) {
    if (IsOneOf(Code(r), u"aemnr")) {
      sum += r->Height();
      ++n;
    }
  }
  // Without a letter of x-height there is nothing to measure the case by:
  // the case the classifier and the size revision chose stays.
  if (n == 0 || dic == nullptr) return;
  const int average = sum / n;
  for (_TYRCandInf* r = chain; r != nullptr; r = Next(r)) {
    const char16_t c = Code(r);
    if (!IsLatin(c)) continue;
    const char16_t lower = IsUpper(c) ? static_cast<char16_t>(c + 32) : c;
    if (!IsOneOf(lower, u"cosuvwxz")) continue;
    if (r->Height() * 100 > average * 120) {
      if (IsLower(c)) r->ChangeCode(static_cast<char16_t>(c - 32), dic);
    } else if (IsUpper(c)) {
      r->ChangeCode(static_cast<char16_t>(c + 32), dic);
    }
  }
}
