#include "jchar/revise/LatinWords.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

using namespace revise;

namespace {

// Capitals that stand on the baseline and reach the capital height, leaving
// out the ones whose case is decided by size (C O S U V W X Z), the ones
// with a tail (J Q) and the upright itself.
bool IsCapitalHeight(char16_t c) { return IsUpper(c) && !IsOneOf(c, u"CIJOQSUVWXZ"); }
bool IsAscender(char16_t c) { return IsOneOf(c, u"bdfhk"); }

// The first code is I, l or the bar, or a one that an I or l candidate ties
// (the classifier cannot tell them apart).
bool IsThinUpright(const _TYRCandInf* r) {
  const char16_t c = Code(r);
  if (IsOneOf(c, u"Il|")) return true;
  if (c != u'1') return false;
  for (int i = 1; i < _TYRCandInf::kCands && r->GetCode(i) != 0; ++i)
    if ((r->GetCode(i) == u'I' || r->GetCode(i) == u'l') && r->GetValue(i) <= r->GetValue(0)) return true;
  return false;
}

// The median height of the line's records whose code passes the test; 0
// when there is none.
template <typename Test>
int MedianHeight(const std::vector<_TYRCandInf*>& line, Test test) {
  std::vector<int> h;
  for (const _TYRCandInf* r : line)
    if (test(Code(r)) && r->Height() > 0) h.push_back(r->Height());
  if (h.empty()) return 0;
  std::nth_element(h.begin(), h.begin() + h.size() / 2, h.end());
  return h[h.size() / 2];
}

// The longest run of Greek letters taken for Latin ones inside a word.
constexpr size_t kGreekRunInWord = 3;

void ToLatinCandidate(const ReviseEnv& env, _TYRCandInf* r) {
  for (int k = 1; k < _TYRCandInf::kCands && r->GetCode(k) != 0; ++k)
    if (IsLatin(r->GetCode(k))) {
      r->ChangeCode(r->GetCode(k), env.dic);
      return;
    }
}

void ReviseGreek(const ReviseEnv& env, const std::vector<_TYRCandInf*>& line) {
  for (size_t i = 0; i < line.size();) {
    if (!IsGreek(Code(line[i]))) {
      ++i;
      continue;
    }
    size_t end = i + 1;
    while (end < line.size() && IsGreek(Code(line[end]))) ++end;
    const char16_t p = i > 0 ? Code(line[i - 1]) : 0, n = end < line.size() ? Code(line[end]) : 0;
    // One Greek letter beside a Latin one, or a few between Latin letters
    // (o, r, u and v have Greek twins: Gοοgle, WοΓd).
    if ((end == i + 1 && (IsLatin(p) || IsLatin(n))) || (end - i <= kGreekRunInWord && IsLatin(p) && IsLatin(n)))
      for (size_t k = i; k < end; ++k) ToLatinCandidate(env, line[k]);
    i = end;
  }
}

void ReviseUprights(const ReviseEnv& env, const std::vector<_TYRCandInf*>& line) {
  const int capital = MedianHeight(line, IsCapitalHeight);
  const int ascender = MedianHeight(line, IsAscender);
  for (size_t i = 0; i < line.size(); ++i) {
    _TYRCandInf* r = line[i];
    const char16_t c = Code(r);
    const char16_t p = i > 0 ? Code(line[i - 1]) : 0, n = i + 1 < line.size() ? Code(line[i + 1]) : 0;
    const char16_t p2 = i > 1 ? Code(line[i - 2]) : 0;
    // Beside a digit the digit rules decide.
    if (!(IsLatin(p) || IsLatin(n)) || IsDigit(p) || IsDigit(n) || !IsThinUpright(r)) continue;
    const int h = r->Height();
    const bool aboveCapitals = capital > 0 && h * 12 >= capital * 13;
    const bool belowAscenders = ascender > 0 && h * 13 <= ascender * 12;
    char16_t x = 0;
    if (aboveCapitals && !belowAscenders) x = u'l';
    else if (belowAscenders && !aboveCapitals) x = c == u'1' ? 0 : u'I';
    else if (IsLower(p) && !IsUpper(n) && !IsDigit(n) && (c != u'1' || IsLatin(p2))) x = u'l';
    if (x != 0 && x != c) r->ChangeCode(x, env.dic);
  }
}

// A middle dot after a letter or digit that sits on the baseline of the
// line's letters is a full stop: the two differ by their height only. The
// baseline is the median bottom of the letters without a descender and the
// digits; the dot's bottom may lie a quarter of the x-height from it.
void ReviseStops(const ReviseEnv& env, const std::vector<_TYRCandInf*>& line) {
  std::vector<int> bottoms;
  for (const _TYRCandInf* r : line)
    if ((IsLatin(Code(r)) && !IsOneOf(Code(r), u"gjpqyJQ")) || IsDigit(Code(r)))
      if (r->Height() > 0) bottoms.push_back(r->Bottom());
  const int xHeight = MedianHeight(line, [](char16_t c) { return IsOneOf(c, u"acemnorsuvwxz"); });
  if (bottoms.empty() || xHeight == 0) return;
  std::nth_element(bottoms.begin(), bottoms.begin() + bottoms.size() / 2, bottoms.end());
  const int baseline = bottoms[bottoms.size() / 2];
  for (size_t i = 1; i < line.size(); ++i) {
    _TYRCandInf* r = line[i];
    if (Code(r) != u'·' || !IsAlnum(Code(line[i - 1])) || r->Height() <= 0) continue;
    if (std::abs(r->Bottom() - baseline) * 4 <= xHeight) r->ChangeCode(u'.', env.dic);
  }
}

}  // namespace

void ReviseLatinWords(const ReviseEnv& env, _TYRCandInf* chain) {
  if (!env.horizontal || env.dic == nullptr) return;
  std::vector<_TYRCandInf*> line;
  for (_TYRCandInf* r = chain;; r = Next(r)) {
    if (r == nullptr || r->IsCR()) {
      ReviseGreek(env, line);
      ReviseUprights(env, line);
      ReviseStops(env, line);
      line.clear();
      if (r == nullptr) return;
    } else {
      line.push_back(r);
    }
  }
}
