// The chain walk and splicing shared by the result corrections.
#include "jchar/revise/ReviseChain.h"

#include "jchar/CodePageBase.h"
#include "velko/cand/TYRFreeCandInf.h"
#include "velko/core/MemoryFailure.h"

namespace revise {

_TYRCandInf* NonBlankFrom(_TYRCandInf* r) {
  while (r != nullptr && IsBlank(r)) r = Next(r);
  return r;
}

_TYRCandInf* NonSpaceFrom(_TYRCandInf* r) {
  while (r != nullptr && r->IsSpace()) r = Next(r);
  return r;
}

_TYRCandInf* PrevNonBlank(const _TYRCandInf* r) {
  _TYRCandInf* p = Prev(r);
  while (p != nullptr && IsBlank(p)) p = Prev(p);
  return p;
}

bool IsOneOf(char16_t c, const char16_t* list) {
  for (; *list != 0; ++list)
    if (*list == c) return true;
  return false;
}

char16_t ToLSBC(const ReviseEnv& env, char16_t c) { return env.page != nullptr ? env.page->toLSBC(c) : c; }

bool IsTarget(const ReviseEnv& env, char16_t c) { return env.dic == nullptr || env.dic->IsTargetChar(c); }

void FreeAfterUpTo(_TYRCandInf* from, _TYRCandInf* to) {
  if (from == nullptr || to == nullptr || from == to) return;
  // Next(from) is read anew on each turn, since the record found there is gone by the next one.
  // When `to` does not lie behind `from`, the walk frees everything up to the chain's end.
  for (;;) {
    _TYRCandInf* r = Next(from);
    if (r == nullptr) return;
    const bool last = r == to;
    r->RemoveMe();
    ITYRCandInfBase::DestroyOne(r);
    if (last) return;
  }
}

void FreeRun(_TYRCandInf* first, _TYRCandInf* last) {
  for (_TYRCandInf* r = first; r != nullptr;) {
    // The follower is noted while r still exists, because nothing can be read from it after
    // DestroyOne. A null `last` matches no record, so the run then extends to the chain's end.
    _TYRCandInf* next = Next(r);
    const bool end = r == last;
    r->RemoveMe();
    ITYRCandInfBase::DestroyOne(r);
    if (end) return;
    r = next;
  }
}

_TYRCandInf* Tail(_TYRCandInf* r) {
  while (Next(r) != nullptr) r = Next(r);
  return r;
}

_TYRCandInf* ReplaceRun(_TYRCandInf* head, _TYRCandInf* runFirst, _TYRCandInf* runLast, _TYRCandInf* first) {
  // Both neighbours are noted before FreeRun destroys the records they are reached through.
  _TYRCandInf* before = Prev(runFirst);
  _TYRCandInf* after = Next(runLast);
  FreeRun(runFirst, runLast);
  if (first == nullptr) {
    // An empty replacement closes the gap. A run that began the chain leaves `after` as the new
    // head, null when the run was the whole chain.
    if (before != nullptr && after != nullptr) before->PutNext(after);
    return before != nullptr ? head : after;
  }
  _TYRCandInf* last = Tail(first);
  if (after != nullptr) last->AddNext(after);
  if (before != nullptr) {
    before->AddNext(first);
    return head;
  }
  return first;
}

bool DropTrailingLineFeed(_TYRCandInf*& chain) {
  for (_TYRCandInf* r = chain; r != nullptr; r = Next(r)) {
    // The first line feed decides: 1, 2, LF loses its LF, while 1, LF, 2 and 1, LF, LF are
    // refused. A chain without one passes unchanged.
    if (!r->IsCR()) continue;
    if (Next(r) != nullptr) return false;
    if (r == chain) chain = nullptr;
    r->RemoveMe();
    ITYRCandInfBase::DestroyOne(r);
    return true;
  }
  return true;
}

bool NoteMemoryFailure(bool* outOfMemory) {
  // Other exceptions give false and leave the flag as it is.
  if (!TYRIsMemoryFailure()) return false;
  if (outOfMemory != nullptr) *outOfMemory = true;
  return true;
}

}  // namespace revise
