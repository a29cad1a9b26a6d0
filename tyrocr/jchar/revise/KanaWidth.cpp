#include "jchar/revise/KanaWidth.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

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

namespace {
int Median(std::vector<int> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[(v.size() - 1) / 2];
}

// A physical line of the result: its records up to the line feed, the
// x-height of its a e m n r (0 without them) and its characters' common
// height.
struct CaseLine {
  _TYRCandInf *first, *end;
  int xHeight, common;
};
}  // namespace

void ReviseEngCase(_TYRCandInf* chain, ITYRDicCore* dic) {
  if (dic == nullptr) return;
  // Line by line: a heading and its body text are set in other sizes, and
  // the body's x-height would make the heading's small letters capitals.
  // The line's x-height is the median height of its a e m n r (two letters
  // the classifier read as one n, a ligature, stand as high as an f); a line
  // without them takes that of the lines of its size (within a tenth), as
  // a Japanese line with one Latin word does.
  std::vector<CaseLine> lines;
  for (_TYRCandInf* line = chain; line != nullptr;) {
    std::vector<int> x, all;
    _TYRCandInf* end = line;
    for (; end != nullptr && !end->IsCR(); end = Next(end)) {
      if (end->Width() > 0) all.push_back(end->Height());
      if (IsOneOf(Code(end), u"aemnr")) x.push_back(end->Height());
    }
    lines.push_back({line, end, Median(x), Median(all)});
    line = end != nullptr ? Next(end) : nullptr;
  }
  for (const CaseLine& l : lines) {
    int xHeight = l.xHeight;
    if (xHeight == 0) {
      std::vector<int> alike;
      for (const CaseLine& o : lines)
        if (o.xHeight > 0 && 10 * std::abs(o.common - l.common) <= l.common) alike.push_back(o.xHeight);
      xHeight = Median(alike);
    }
    // Without a letter of x-height there is nothing to measure the case by:
    // the case the classifier and the size revision chose stays.
    if (xHeight == 0) continue;
    for (_TYRCandInf* r = l.first; r != l.end; r = Next(r)) {
      const char16_t c = Code(r);
      if (!IsLatin(c)) continue;
      const char16_t lower = IsUpper(c) ? static_cast<char16_t>(c + 32) : c;
      if (!IsOneOf(lower, u"cosuvwxz")) continue;
      if (r->Height() * 100 > xHeight * 120) {
        if (IsLower(c)) r->ChangeCode(static_cast<char16_t>(c - 32), dic);
      } else if (IsUpper(c)) {
        r->ChangeCode(static_cast<char16_t>(c + 32), dic);
      }
    }
  }
}
