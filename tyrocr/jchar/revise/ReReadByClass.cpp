#include "jchar/revise/ReReadByClass.h"

#include "jchar/CJapanese.h"
#include "jchar/revise/ItalicRuns.h"
#include "jchar/revise/LatinContext.h"

using namespace revise;

namespace {

constexpr int32_t kItalicAttr = 0x02;
constexpr uint32_t kKanaBits = kClassHiragana | kClassKatakana;

// The candidates of ranks 2 to 10 tied with rank 2, within 20 of the first
// value and of the first kanji group: the last such rank (1-based), 0 for
// none.
int TiedRank(IClassReader& reader, const _TYRCandInf* r) {
  int last = 0;
  const int v1 = r->GetValue(1), v0 = r->GetValue(0);
  for (int i = 1; i < TYR::tagITYRCandInf::kCands; ++i) {
    const char16_t c = r->GetCode(i);
    if (c == 0 || r->GetValue(i) != v1 || r->GetValue(i) - v0 > 20 || (reader.GetCharClass(c) & kClassKanji1) == 0) break;
    last = i + 1;
  }
  return last;
}

// Whether the mesh classifier ranked l among the record's candidates within
// a tenth of its first value. The contour reading settles such near ties
// (晶 or 品, 大 or 人) well; but where thin bars fade its features break up
// and, only a little surer, it prefers a lighter kanji the mesh reading had
// put far behind (者 read 各, 第 read 弟).
bool RankedNear(const _TYRCandInf* r, char16_t l) {
  const long limit = r->GetValue(0) + r->GetValue(0) / 10L;
  for (int i = 0; i < TYR::tagITYRCandInf::kCands && r->GetCode(i) != 0; ++i)
    if (r->GetCode(i) == l) return r->GetValue(i) <= limit;
  return false;
}

// A first candidate that leads its rival by a twelfth of its value or more
// is not in doubt, however far it lies: on a worn page every character lies
// far, and the narrower reading of a broken glyph is wrong more often than
// right (者 of a clear lead read again as 祥).
bool ClearLead(const _TYRCandInf* r) {
  const int v0 = r->GetValue(0);
  return r->GetCode(1) != 0 && (r->GetValue(1) - v0) * 12 >= v0;
}

// One record: whether and how it is read again.
void ReadOne(const ReviseEnv& env, IClassReader& reader, uint32_t mask, _TYRCandInf* r, _TYRCandInf& scratch,
             int farB, int nearB, bool vertical) {
  // A character whose first candidate the word step chose or confirmed as
  // part of a longer word keeps it: the narrower reading knows nothing of
  // the word, and the 目 it may read for a worn 日 of 日程 is plainly wrong.
  // So such a character is not read again, though doubtful.
  if (IsWordSettled(r)) return;
  const int v0 = r->GetValue(0), v1 = r->GetValue(1);
  if (ClearLead(r)) return;
  const bool doubtful = v0 >= 795 || !r->IsFix() || v1 - v0 < 10;
  if (!doubtful || v0 < 730 || (r->eff & kItalicAttr) != 0 || (r->inf & kItalicReadBit) != 0) return;
  const char16_t c = Code(r);
  const uint32_t e = reader.GetCharClass(c);
  if ((e & (kKanaBits | kClassKanji1 | kClassKanji2)) == 0 || c == u'ヵ' || c == u'ヶ') return;
  int tied = 0;
  if ((e & kClassKanji2) != 0) {
    tied = TiedRank(reader, r);
    if (tied == 0) return;
  }
  if (CJapanese::IsKogaki(c) && (e & kKanaBits) != 0) return;
  if (!(!r->IsFix() || (e & (kClassKanji1 | kClassKanji2)) != 0) || c == u'一' || r->Height() <= 3 || r->Width() <= 3)
    return;
  uint32_t target;
  if ((e & kClassHiragana) != 0 && (mask & kClassHiragana) != 0) target = kClassHiragana;
  else if ((e & kClassKatakana) != 0 && (mask & kClassKatakana) != 0) target = kClassKatakana;
  else if ((mask & kClassKanji1) != 0) target = kClassKanji1;
  else return;
  reader.SetClass(target);
  scratch.ResetClean();
  *static_cast<TYR::ITYRRect*>(&scratch) = *r;
  if (reader.RecogByChainDic(scratch, farB - nearB, farB - (vertical ? r->Left() : r->Top())) != 0) return;
  const char16_t l = scratch.GetCode(0);
  const int o = scratch.GetValue(0);
  if (l == 0 || scratch.GetValue(1) - o <= 29) return;
  if ((CJapanese::IsHiraGana(l) || CJapanese::IsKataKana(l)) && CJapanese::IsKogaki(l) && l + 1 == c) return;
  if ((e & kClassKanji2) != 0) {
    bool among = false;
    for (int i = 1; i < tied; ++i) among = among || r->GetCode(i) == l;
    if (!among) return;
  }
  // A kanji changes to a code the mesh reading put far behind only when
  // the contour reading is clearly sure: its second value an eighth above
  // its first.
  if (target == kClassKanji1 && l != c && !RankedNear(r, l) && (scratch.GetValue(1) - o) * 8 < o) return;
  const int m = v0;
  for (int i = 0; i < TYR::tagITYRCandInf::kCands; ++i) {
    const int t = scratch.GetValue(i);
    const int value = o != 0 ? m + (t - o) * m / o : m;
    r->cand[i].Set(scratch.GetCode(i), static_cast<uint16_t>(value));
  }
  if (scratch.GetValue(1) == 0 || scratch.GetValue(1) - o > 90) r->SetFix(true);
}

constexpr int kPoorValue = 787;

bool IsJapanese(char16_t c) { return CJapanese::IsHiraGana(c) || CJapanese::IsKataKana(c) || c >= 0x4E00; }

// Whether the line from r on holds more kana and kanji than Latin letters.
bool MostlyJapanese(const _TYRCandInf* r) {
  int japanese = 0, latin = 0;
  for (; r != nullptr && !r->IsCR(); r = Next(r)) {
    const char16_t c = Code(r);
    japanese += IsJapanese(c) ? 1 : 0;
    latin += IsLatin(c) ? 1 : 0;
  }
  return japanese > latin;
}

// Merges the statistical reading of a poorly read r among its candidates.
// Only a record beside a kana or kanji is offered it, and only when its
// first candidate is a kana or kanji in doubt, or a sign or letter (a worn
// kana often reads as one). Digits, full stops, commas, middle dots and
// brackets keep their candidates: their size and place decide the marks, and a digit or a bracket
// stands in Japanese text as it is. Each new code whose scaled value lies
// within a tenth of the first value goes after the candidates valued at or
// below it; the last ones fall off.
void OfferOne(IClassReader& reader, _TYRCandInf* r, _TYRCandInf& scratch, int thickness, int offset) {
  constexpr int n = TYR::tagITYRCandInf::kCands;
  const int v0 = r->GetValue(0);
  const char16_t c0 = Code(r);
  if (v0 <= kPoorValue || c0 == 0 || r->Height() <= 3 || r->Width() <= 3) return;
  if ((r->eff & kItalicAttr) != 0 || (r->inf & kItalicReadBit) != 0 || IsDigit(c0) || (c0 >= u'０' && c0 <= u'９') ||
      IsOneOf(c0, u"。、．，.,·「」『』()（）〔〕【】[]{}"))
    return;
  if ((IsJapanese(c0) && ClearLead(r)) || (!IsJapanese(Code(Prev(r))) && !IsJapanese(Code(Next(r))))) return;
  scratch.ResetClean();
  *static_cast<TYR::ITYRRect*>(&scratch) = *r;
  if (reader.RecogByChainDic(scratch, thickness, offset) != 0) return;
  const int o = scratch.GetValue(0);
  if (scratch.GetCode(0) == 0 || o <= 0) return;
  for (int i = 0; i < n && scratch.GetCode(i) != 0; ++i) {
    const long v = v0 + static_cast<long>(scratch.GetValue(i) - o) * v0 / o;
    if (v * 10 > v0 * 11L) break;
    const char16_t c = scratch.GetCode(i);
    bool has = false;
    int at = 0;
    for (int k = 0; k < n && r->GetCode(k) != 0; ++k) has = has || r->GetCode(k) == c;
    while (at < n && r->GetCode(at) != 0 && r->GetValue(at) <= v) ++at;
    if (has || at >= n) continue;
    for (int k = n - 1; k > at; --k) r->cand[k] = r->cand[k - 1];
    r->cand[at].Set(c, static_cast<uint16_t>(v));
  }
}

}  // namespace

void OfferClassCandidates(const ReviseEnv& env, IClassReader& reader, _TYRCandInf* chain) {
  if (chain == nullptr || !reader.HasMainDictionary()) return;
  const uint32_t mask = reader.FullTargetClasses() & (kKanaBits | kClassKanji1);
  if (mask == 0) return;
  const bool vertical = !env.horizontal;
  _TYRCandInf scratch;
  _TYRCandInf* r = NonSpaceFrom(chain);
  int farB = 0, nearB = 0;
  CalcLineBand(r, vertical, farB, nearB);
  bool japanese = MostlyJapanese(r);  // a line of Latin words keeps its letters
  if (!reader.PushUserChar()) return;
  try {
    reader.SetClass(mask);
    for (; r != nullptr; r = Next(r)) {
      if (r->IsSpace()) continue;
      if (r->IsCR()) {
        CalcLineBand(NonSpaceFrom(Next(r)), vertical, farB, nearB);
        japanese = MostlyJapanese(Next(r));
        continue;
      }
      if (japanese) OfferOne(reader, r, scratch, farB - nearB, farB - (vertical ? r->Left() : r->Top()));
    }
  } catch (...) {
    reader.PopUserChar();
    throw;
  }
  reader.PopUserChar();
}

void RecogAgainByClass(const ReviseEnv& env, IClassReader& reader, _TYRCandInf* chain) {
  if (chain == nullptr || !reader.HasMainDictionary()) return;
  const bool vertical = !env.horizontal;
  _TYRCandInf scratch;
  _TYRCandInf* r = NonSpaceFrom(chain);
  int farB = 0, nearB = 0;
  CalcLineBand(r, vertical, farB, nearB);
  const uint32_t mask = reader.FullTargetClasses();
  if (!reader.PushUserChar()) return;
  try {
    for (; r != nullptr; r = Next(r)) {
      if (r->IsSpace()) continue;
      if (r->IsCR()) {
        CalcLineBand(NonSpaceFrom(Next(r)), vertical, farB, nearB);
        continue;
      }
      ReadOne(env, reader, mask, r, scratch, farB, nearB, vertical);
    }
  } catch (...) {
    reader.PopUserChar();
    throw;
  }
  reader.PopUserChar();
  ReviseLatinContext(env, chain, vertical);
  ReviseLatinContext(env, chain, vertical);
}
