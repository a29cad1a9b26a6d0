#include "jchar/revise/NoiseLines.h"

using namespace revise;

namespace {
constexpr int kReadsWell = 900;   // a character read well, clean or worn
constexpr int kNoiseMean = 1200;  // the mean distance of a line of noise
constexpr int kNoiseLength = 8;   // its characters at most
// A line of one or two characters (a blot read alone, a shape of a
// picture) is noise when it reads poorly on average, even where one of
// them reads well.
constexpr int kFewChars = 2;
constexpr int kFewMean = 950;
}  // namespace

_TYRCandInf* DropNoiseLines(_TYRCandInf* chain) {
  _TYRCandInf* head = chain;
  for (_TYRCandInf* first = chain; first != nullptr;) {
    int n = 0, well = 0;
    long sum = 0;
    _TYRCandInf* end = first;
    for (_TYRCandInf* r = first; r != nullptr; r = Next(r)) {
      end = r;
      if (r->IsCR()) break;
      if (r->IsSpace() || Code(r) == 0) continue;
      ++n, sum += r->GetValue(0);
      well += r->GetValue(0) <= kReadsWell ? 1 : 0;
    }
    _TYRCandInf* next = Next(end);
    if ((n > 0 && n <= kNoiseLength && well == 0 && sum >= static_cast<long>(kNoiseMean) * n) ||
        (n > 0 && n <= kFewChars && sum >= static_cast<long>(kFewMean) * n))
      head = ReplaceRun(head, first, end, nullptr);
    first = next;
  }
  return head;
}

namespace {
constexpr int kLeastSignRun = 3;  // signs in a row that no text prints so badly

// A sign: no letter, digit, kana or kanji, nor a mark of Japanese text.
bool IsSign(char16_t c) {
  if (IsHiraLike(c) || IsKata(c) || IsKanji(c) || IsAlnum(c)) return false;
  if ((c >= 0xFF10 && c <= 0xFF19) || (c >= 0xFF21 && c <= 0xFF3A) || (c >= 0xFF41 && c <= 0xFF5A)) return false;
  return !IsOneOf(c, u"、。，．・「」『』（）\u00B7");
}

bool IsPoorSign(const _TYRCandInf* r) { return IsSign(Code(r)) && r->GetValue(0) > kReadsWell; }

// Whether the line from first on holds Latin letters or digits and no kana
// or kanji: its signs are the Latin engine's to read again.
bool IsLatinLine(const _TYRCandInf* first) {
  bool alnum = false;
  for (const _TYRCandInf* r = first; r != nullptr && !r->IsCR(); r = Next(r)) {
    const char16_t c = Code(r);
    if (IsHiraLike(c) || IsKata(c) || IsKanji(c)) return false;
    alnum = alnum || IsAlnum(c);
  }
  return alnum;
}
}  // namespace

_TYRCandInf* DropSignRuns(_TYRCandInf* chain) {
  _TYRCandInf* head = chain;
  bool latin = IsLatinLine(chain);
  for (_TYRCandInf* r = chain; r != nullptr;) {
    if (r->IsCR()) {
      r = Next(r);
      latin = IsLatinLine(r);
      continue;
    }
    if (latin || r->IsSpace() || !IsPoorSign(r)) {
      r = Next(r);
      continue;
    }
    _TYRCandInf* last = r;
    int n = 1;
    for (_TYRCandInf* q = Next(r); q != nullptr && !q->IsCR(); q = Next(q)) {
      if (q->IsSpace()) continue;
      if (!IsPoorSign(q)) break;
      last = q, ++n;
    }
    _TYRCandInf* next = Next(last);
    if (n >= kLeastSignRun) head = ReplaceRun(head, r, last, nullptr);
    r = next;
  }
  return head;
}
