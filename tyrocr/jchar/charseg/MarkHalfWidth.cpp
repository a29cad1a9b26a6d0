// Half-width marking of a recognised horizontal area: every character
// gets the half-width flag when its cell (its width and its share of the
// gaps) is narrow against the area's character height; Latin runs between
// Japanese characters and the brackets of the area are then decided by
// majority, and a Japanese comma or full stop after full-width Japanese text
// is full-width.
#include <algorithm>
#include <vector>

#include "jchar/charseg/TYRJCharSeg.h"
#include "velko/cand/TYRCandInf.h"

namespace {

bool IsBracket(char16_t c) {
  return c == u'(' || c == u')' || c == u'[' || c == u']' || c == u'{' || c == u'}' || (c >= 0x2018 && c <= 0x201D) ||
         (c >= 0x3008 && c <= 0x3011) || (c >= 0x3013 && c <= 0x3015);
}
bool IsPunct(char16_t c) { return IsBracket(c) || c == u',' || c == u'.' || c == 0x3001 || c == 0x3002; }
bool IsLatin(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'.' || c == u'/' ||
         c == u':';
}
bool IsCJK(char16_t c) {
  return c >= 0x4E00 || (c >= 0x3041 && c <= 0x3093) || (c >= 0x30A1 && c <= 0x30F4) || c == 0x30FC;
}
void SetHalf(_TYRCandInf* c, bool on) {
  c->inf = static_cast<uint16_t>(on ? (c->inf | TYR::tagITYRCandInf::kHankaku) : (c->inf & ~TYR::tagITYRCandInf::kHankaku));
}

}  // namespace

void MarkHalfWidth(_TYRCandInf* chain) {
  // The characters of every line, in order (spaces left out).
  std::vector<std::vector<_TYRCandInf*>> lines(1);
  std::vector<_TYRCandInf*> all;
  for (_TYRCandInf* c = chain; c != nullptr; c = c->GetNextCand()) {
    if (c->IsCR()) {
      lines.emplace_back();
      continue;
    }
    if (c->IsSpace()) continue;
    lines.back().push_back(c);
    all.push_back(c);
  }
  if (all.empty()) return;
  // 1. Character height H.
  int64_t sum = 0;
  int n = 0;
  for (const _TYRCandInf* c : all)
    if (c->Height() > 9) sum += c->Height(), ++n;
  int H = 10;
  if (n > 0) {
    const int mean = static_cast<int>(sum / n);
    int64_t s2 = 0;
    int n2 = 0;
    for (const _TYRCandInf* c : all)
      if (c->Height() > 9 && c->Height() > mean && c->Height() * 10 < mean * 13) s2 += c->Height(), ++n2;
    H = n2 > 0 ? static_cast<int>(s2 / n2) : mean;
  }
  // 2. The mean of every character's smaller gap below H / 3.
  auto gap = [](const _TYRCandInf* a, const _TYRCandInf* b) { return std::max(0, b->Left() - a->Right()); };
  int64_t gsum = 0;
  int gn = 0;
  for (const auto& line : lines)
    for (size_t i = 0; i < line.size(); ++i) {
      int best = -1;
      if (i > 0) best = gap(line[i - 1], line[i]);
      if (i + 1 < line.size()) best = best < 0 ? gap(line[i], line[i + 1]) : std::min(best, gap(line[i], line[i + 1]));
      if (best >= 0 && best * 3 < H) gsum += best, ++gn;
    }
  const int g = gn > 0 ? static_cast<int>((gsum + gn / 2) / gn) : -1;
  // 3. Limits.
  const int F = g < 0 ? H * 12 / 10 : H + 2 * g;
  const int L1 = F * 3 / 4, L2 = H * 3 / 4, e = std::max(g, 0);
  auto reduced = [&](int gp, const _TYRCandInf* neighbour) {
    if (gp > e && neighbour->Width() * 2 < H && !IsPunct(neighbour->GetCode(0)))
      gp = std::max(e, gp - (H / 2 - neighbour->Width()) / 2);
    return gp;
  };
  // 4. Every character by its cell.
  for (const auto& line : lines) {
    for (size_t i = 0; i < line.size(); ++i) {
      _TYRCandInf* s = line[i];
      const bool punct = IsPunct(s->GetCode(0));
      if (i + 1 == line.size()) {  // last of its line: the gap before alone
        bool on = false;
        if (i > 0) {
          const int gp = reduced(gap(line[i - 1], s), line[i - 1]);
          on = s->Width() <= L2 && s->Width() + 2 * gp <= L1 && !punct;
        }
        SetHalf(s, on);
        continue;
      }
      const int gNext = gap(s, line[i + 1]);
      const int gPrev = i > 0 ? gap(line[i - 1], s) : -1;
      int m;
      if (punct) {
        m = s->Width() + std::max(gPrev, 0) + gNext;
      } else {
        const bool prevSide = gPrev >= 0 && gPrev <= gNext;
        const int gp = prevSide ? reduced(gPrev, line[i - 1]) : reduced(gNext, line[i + 1]);
        m = s->Width() + 2 * gp;
      }
      SetHalf(s, m < s->Height() || (s->Width() <= L2 && m <= L1));
    }
  }
  SetHalf(all.back(), false);
  // 5. Latin runs between Japanese characters, by majority.
  for (size_t i = 0; i < all.size();) {
    if (!IsLatin(all[i]->GetCode(0))) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < all.size() && !IsCJK(all[j]->GetCode(0))) ++j;
    const bool between = i > 0 && IsCJK(all[i - 1]->GetCode(0)) && j < all.size();
    if (between) {
      int on = 0, off = 0;
      for (size_t k = i; k < j; ++k)
        if (IsLatin(all[k]->GetCode(0))) (all[k]->IsHankaku() ? on : off)++;
      for (size_t k = i; k < j; ++k) SetHalf(all[k], on >= off);
    }
    i = j;
  }
  // 6. Brackets, by majority.
  int on = 0, off = 0;
  for (const _TYRCandInf* c : all)
    if (IsBracket(c->GetCode(0))) (c->IsHankaku() ? on : off)++;
  for (_TYRCandInf* c : all)
    if (IsBracket(c->GetCode(0))) SetHalf(c, on > off);
  // 7. A Japanese comma or full stop after a full-width kana or kanji is
  // full-width however narrow a proportional face sets it: only half-width
  // katakana text takes the half-width forms.
  for (size_t i = 1; i < all.size(); ++i) {
    const char16_t c = all[i]->GetCode(0);
    if ((c == 0x3001 || c == 0x3002) && IsCJK(all[i - 1]->GetCode(0)) && !all[i - 1]->IsHankaku())
      SetHalf(all[i], false);
  }
}
