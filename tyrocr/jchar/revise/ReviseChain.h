// What the result corrections of a recognised Japanese area share: the view
// of the segmentation controller they read (writing direction, dictionary
// core, code page), the character sets of their rules and the walk over a
// result chain. A chain is a list of _TYRCandInf records in reading order;
// line feeds (code 10) and spaces (code 32) are its blanks.
#pragma once
#include <cstdint>

#include "velko/cand/TYRCandInf.h"

class CodePageBase;

// The controller as the corrections see it. dic may be null (every code is
// then accepted by the candidate operations); page may be null (toLSBC is
// then the code itself).
struct ReviseEnv {
  bool horizontal = true;
  ITYRDicCore* dic = nullptr;
  const CodePageBase* page = nullptr;
};

namespace revise {

inline char16_t Code(const TYR::tagITYRCandInf* r) { return r != nullptr ? r->GetCode(0) : 0; }
inline _TYRCandInf* Next(const _TYRCandInf* r) { return r != nullptr ? r->GetNextCand() : nullptr; }
inline _TYRCandInf* Prev(const _TYRCandInf* r) {
  return r != nullptr ? static_cast<_TYRCandInf*>(r->GetPrev()) : nullptr;
}
inline bool IsBlankCode(char16_t c) { return c == 10 || c == 32; }
inline bool IsBlank(const _TYRCandInf* r) { return IsBlankCode(Code(r)); }
// The first record from r on (r included) that is no blank.
_TYRCandInf* NonBlankFrom(_TYRCandInf* r);
// The first record from r on (r included) that is no space.
_TYRCandInf* NonSpaceFrom(_TYRCandInf* r);
// The first record after r that is no blank.
inline _TYRCandInf* NextNonBlank(const _TYRCandInf* r) { return NonBlankFrom(Next(r)); }
// The last record before r that is no blank.
_TYRCandInf* PrevNonBlank(const _TYRCandInf* r);

inline bool IsHira(char16_t c) { return c >= 0x3041 && c <= 0x3093; }
inline bool IsKata(char16_t c) { return c >= 0x30A1 && c <= 0x30F4; }
inline bool IsKataLike(char16_t c) { return IsKata(c) || c == u'ー'; }
inline bool IsHiraLike(char16_t c) { return IsHira(c) || c == u'ー'; }
inline bool IsUpper(char16_t c) { return c >= u'A' && c <= u'Z'; }
inline bool IsLower(char16_t c) { return c >= u'a' && c <= u'z'; }
inline bool IsLatin(char16_t c) { return IsUpper(c) || IsLower(c); }
inline bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
inline bool IsAlnum(char16_t c) { return IsLatin(c) || IsDigit(c); }
inline bool IsGreek(char16_t c) { return c >= 0x0391 && c <= 0x03C9; }
inline bool IsKanji(char16_t c) { return c >= 0x4E00; }
// Whether c is one of the codes of the zero-terminated list.
bool IsOneOf(char16_t c, const char16_t* list);

// The page's Latin look-alike of a code (the code itself without a page).
char16_t ToLSBC(const ReviseEnv& env, char16_t c);
bool IsTarget(const ReviseEnv& env, char16_t c);

// Unlinks and frees the records after `from` up to and including `to`.
void FreeAfterUpTo(_TYRCandInf* from, _TYRCandInf* to);
// Unlinks and frees the records from `first` up to and including `last`.
void FreeRun(_TYRCandInf* first, _TYRCandInf* last);
// Puts the chain `first` in place of the records from runFirst to runLast
// (both included, freed). `head` is the chain's first record; the new first
// record is returned when the run began the chain, else head.
_TYRCandInf* ReplaceRun(_TYRCandInf* head, _TYRCandInf* runFirst, _TYRCandInf* runLast, _TYRCandInf* first);
// The last record of the chain from r.
_TYRCandInf* Tail(_TYRCandInf* r);
// Removes a line feed that is the chain's last record (the chain may become
// empty: null). False, with the chain untouched, when a line feed has
// records after it.
bool DropTrailingLineFeed(_TYRCandInf*& chain);
// Inside a handler of a re-reading step: true when the exception handled
// is a failed allocation, which is then noted in *outOfMemory (when
// given): the step ends with the chain as it stands and its caller fails
// the reading, rather than keep a reading that lost its re-readings.
bool NoteMemoryFailure(bool* outOfMemory);

}  // namespace revise
