// The all-candidate word search of the language post-processor: every word
// of the dictionaries that the candidates of the window can spell, read
// backwards from its last character, plus generated words (script runs and
// single characters) where no word fits, ordered per end position.
#include "jchar/post/PostWords.h"
#include "jchar/post/TYRPost.h"
#include "jchar/post/TYRPostBase.h"
#include "jchar/post/TYRPostDic.h"
#include "jchar/post/TYRSpDic.h"
#include "velko/cand/tagITYRCandInf.h"
#include "velko/core/TYRException.h"

using TYR::tagITYRCandInf;

namespace {
const char kSource[] = "..\\velko\\TYRPost";
[[noreturn]] void Full(const char16_t* text, int line) { throw TYRWarning(1280, text, kSource, line); }
bool IsHira(char16_t c) { return TYRPost::CharType(c) == 1; }
// The least common rank (1 most common) of the function words a worn kana's
// voiced twin may spell.
constexpr int kCommonFunction = 4;
// Whether other is the voiced or half-voiced form of the plain kana plain
// (が of か, ぱ and ば of は; the same in katakana).
bool VoicedTwin(char16_t plain, char16_t other) {
  const char16_t base = plain >= 0x30A1 ? 0x30A1 - 0x3041 : 0;
  const char16_t p = static_cast<char16_t>(plain - base), o = static_cast<char16_t>(other - base);
  if (p < 0x3041 || p > 0x3093 || o != other - base) return false;
  const char16_t voicedRow[] = u"かきくけこさしすせそたちつてと";
  for (const char16_t* v = voicedRow; *v != 0; ++v)
    if (p == *v) return o == p + 1;
  const char16_t halfRow[] = u"はひふへほ";
  for (const char16_t* v = halfRow; *v != 0; ++v)
    if (p == *v) return o == p + 1 || o == p + 2;
  return false;
}
// Whether candidate m of a record is a worn tie: its first reading is a kana
// or kanji read far from every class, and candidate m lies within a
// twentieth of it, so that wear rather than shape may have put it behind.
bool WornTie(const tagITYRCandInf& r, int m) {
  if (m == 0) return true;
  const int t = TYRPost::CharType(r.cand[0].code);
  return (t == 0 || t == 1 || t == 4) && r.cand[0].value > TYRPost::kFar &&
         r.cand[m].value * 20u <= r.cand[0].value * 21u;
}
// Whether candidate m lies beyond the ordinary range of a tenth, in the
// wider range of a worn record.
bool BeyondTenth(const tagITYRCandInf& r, int m) { return r.cand[m].value * 10u > r.cand[0].value * 11u; }
// Whether candidate m of a record is the voiced or half-voiced twin of its
// first reading, a plain kana read far from every class, within a tenth of
// it. A kana's voicing marks are its smallest strokes and the first that
// wear takes.
bool VoicedTie(const tagITYRCandInf& r, int m) {
  return m > 0 && r.cand[0].value > TYRPost::kFar && VoicedTwin(r.cand[0].code, r.cand[m].code) &&
         !BeyondTenth(r, m);
}
// Whether wear left a record's reading open: its second candidate is a
// worn tie of its first.
bool WornOpen(const tagITYRCandInf& r) { return r.cand[1].code != 0 && WornTie(r, 1); }
// Whether a code is a sign (stop, comma, bracket, space, line end): its
// size and place, not a word, decide it.
bool IsSign(char16_t c) {
  const int t = TYRPost::CharType(c);
  return t == 5 || t == 6 || t == 7 || t == 11 || t == 18;
}
// The rank a word spelt through candidate m earns: candidates read at the
// same value as a letter before them share its rank, for their order says
// nothing of which is right (a worn て and で read at one value); a sign
// keeps its rank (a bracket set upright in a column, tied with ぐ).
int TieRank(const tagITYRCandInf& r, int m) {
  while (m > 0 && r.cand[m - 1].value == r.cand[m].value && !IsSign(r.cand[m - 1].code)) --m;
  return m;
}
}  // namespace

void TYRPost::SearchDic(const TYRPostBase* list, const TYRUDBase* dic, int head, int kind, int slot, int i, int j) {
  const tagITYRCandInf* at = m_pWin[i];
  const char16_t a = at->cand[j].code;
  const int entry = dic->FindUI(a);
  if (entry < 0 || entry + 1 >= dic->GetUICnt()) return;
  (void)list;
  const TYRUDIndex& x = *dic->GetUI(entry);
  const unsigned total = static_cast<unsigned>(dic->GetUDCnt());
  unsigned pos = x.pos;
  for (int r = 0; r < x.count && pos < total; ++r) {
    const auto* rec = reinterpret_cast<const uint16_t*>(dic->GetUDPtr(static_cast<int>(pos)));
    const unsigned units = static_cast<unsigned>(postwords::Units(rec, head));
    if (pos + units > total) return;
    const unsigned here = pos;
    pos += units;
    const int len = postwords::Length(rec);
    if (len < 1 || len > i + 1) continue;
    // A common function word spelt through the voiced twin of a worn plain
    // kana (the particles で, が, では, まで of a worn て, か, ては, まて)
    // ties with the plain spelling: the grammar of the words beside it
    // decides. Other words keep the twin's rank (こと is no ごと, and the
    // rare classical じ no し).
    const bool twins = kind == TYR_WORD_LIST1 && postwords::FunctionRank(rec) <= kCommonFunction;
    const auto twin = [&](const tagITYRCandInf& r, int m) { return twins && VoicedTie(r, m); };
    const bool lastTie = twin(*at, j);
    int w = lastTie ? at->cand[0].value : at->cand[j].value, f = at->cand[0].value;
    int s = 1000 - (lastTie ? 0 : TieRank(*at, j)) * 100;
    bool wornTies = lastTie || WornTie(*at, j), wide = BeyondTenth(*at, j);
    bool open = WornOpen(*at) || twin(*at, 1);
    int firsts = j == 0 ? 1 : 0;
    bool ok = true;
    int p = i, matched = 0;
    for (int k = 1; k < len && ok; ++k) {
      p = PrevPos(p);
      if (p < 0) {
        ok = matched > 0;
        break;
      }
      if (p + 1 < len - k) {  // fewer positions left than characters
        ok = false;
        break;
      }
      const char16_t c = rec[head + k - 1];
      int m = 0;
      while (m < m_nCand[p] && m_pWin[p]->cand[m].code != c) ++m;
      if (m >= m_nCand[p]) {
        ok = false;
        break;
      }
      const bool tie = twin(*m_pWin[p], m);
      w += tie ? m_pWin[p]->cand[0].value : m_pWin[p]->cand[m].value;
      f += m_pWin[p]->cand[0].value;
      wide = wide || BeyondTenth(*m_pWin[p], m);
      firsts += m == 0 ? 1 : 0;
      s += 1000 - (tie ? 0 : TieRank(*m_pWin[p], m)) * 100;
      wornTies = wornTies && (tie || WornTie(*m_pWin[p], m));
      open = open || WornOpen(*m_pWin[p]) || twin(*m_pWin[p], 1);
      ++matched;
    }
    if (!ok) continue;
    if (f < w && w * 100 > f * 105) continue;
    // The wider range of worn records serves words that hold on to first
    // readings (a worn う spelt with the 取り扱 before it); a word of one or two
    // letters that holds on to none and reaches into it is found by chance
    // (two rivals of a worn 力 and し spell カヒ).
    if (wide && len <= 2 && firsts == 0) continue;
    // A short word spelt through a lower-ranked candidate is too easily
    // found by chance, unless its lower-ranked candidates are worn ties, at
    // most two ranks down in all (a worn こ read 二 before と).
    const bool wornWord = wornTies && s / len >= 900;
    if (kind == TYR_WORD_LIST2 && len <= 2 && s / len != 1000 && !wornWord) {
      if (len == 1 && IsHira(a)) continue;
      if (len == 2) {
        const bool other = IsHira(rec[head]);
        if (IsHira(a) && (other || s / 2 < 900)) continue;
        if (other && s / 2 < 900) continue;
      }
    }
    // A function word spelt through worn ties counts as read in full: the
    // wear, not the shape, ranked its readings (a worn は read け after
    // で); which of the words wear left open comes first, OrderWords says.
    const bool worn = wornTies && open;
    if (worn && kind == TYR_WORD_LIST1) s = 1000 * len;
    TYRNomiWordEntry* e = m_pWords->AddWord(i);
    e->kind = kind;
    e->cand = static_cast<int16_t>(j);
    e->offset = static_cast<int32_t>(here);
    e->score = s / len + (kind == TYR_WORD_USER || kind == TYR_WORD_SPECIAL ? 1000 : 0);
    e->slot = kind == TYR_WORD_SPECIAL ? slot : -1;
    e->code = a;
    e->worn = worn;
  }
}

void TYRPost::SearchAll(int i, int j, bool first) {
  if (first) SearchDic(m_pList1, m_pList1, 3, TYR_WORD_LIST1, -1, i, j);
  SearchDic(m_pList2, m_pList2, 2, TYR_WORD_LIST2, -1, i, j);
  if (m_pUsrDic != nullptr) SearchDic(nullptr, m_pUsrDic, 2, TYR_WORD_USER, -1, i, j);
  if (m_pSpDic != nullptr)
    for (int slot = 0; slot < TYRSpDic::kSlots; ++slot)
      if (const TYRPostBase* d = m_pSpDic->Get(slot)) SearchDic(d, d, 2, TYR_WORD_SPECIAL, slot, i, j);
}

void TYRPost::Single(int j, int i) {
  if (m_nGenMax - m_nGenCount < 3) Full(u"TYRPost::PpACW_Single()", __LINE__);
  const char16_t c = m_pWin[i]->cand[j].code;
  uint16_t* cell = m_pGen + m_nGenCount;
  cell[0] = 1 << 8;
  cell[1] = 0x695A;
  cell[2] = c;
  TYRNomiWordEntry* e = m_pWords->AddWord(i);
  e->kind = TYR_WORD_GEN;
  e->cand = static_cast<int16_t>(j);
  e->offset = m_nGenCount;
  e->score = 1000 - j * 100;
  e->code = c;
  m_nGenCount += 3;
}

int TYRPost::NotJapanese(int kind, int j, int i) {
  if (j != 0) return 0;
  auto accepted = [kind](int type) { return kind == 19 ? (type == 2 || type == 3) : type == kind; };
  if (m_nGenMax - m_nGenCount < 3) Full(u"TYRPost::PpACW_NotJapanese() : 0", __LINE__);
  uint16_t* cell = m_pGen + m_nGenCount;
  const char16_t c0 = m_pWin[i]->cand[0].code;
  cell[1] = 0x695A;
  cell[2] = c0;
  int n = 1, result = i;
  for (int p = i - 1; p >= 0; --p) {
    char16_t c = m_pWin[p]->cand[0].code;
    if (c == 10) continue;
    bool ok;
    if (kind == 4 && c == 0x30EA) {
      ok = false;  // "リ" ends a katakana run
    } else if (kind == 4 && (c == 0x30FC || c == 0x3078 || c == 0x3079 || c == 0x307A || c == 0x308A)) {
      ok = true;
      if (c == 0x3078 || c == 0x3079 || c == 0x307A) c = static_cast<char16_t>(c + 0x60);  // へべぺ to ヘベペ
      if (c == 0x308A) c = 0x30EA;                                                      // り to リ
    } else {
      ok = accepted(CharType(c));
    }
    if (!ok) break;
    if (m_nGenCount + 2 + n >= m_nGenMax) Full(u"TYRPost::PpACW_NotJapanese()", __LINE__);
    cell[2 + n] = c;
    ++n;
    result = p;
  }
  if (kind == 4)
    for (int w = m_pWords->First(i); w >= 0 && w <= m_pWords->Last(i); ++w) {
      const int k = m_pWords->At(w).kind;
      if ((k == TYR_WORD_LIST2 || k == TYR_WORD_USER || k == TYR_WORD_SPECIAL) && GetWordLen(w) == n) return result;
    }
  cell[0] = static_cast<uint16_t>(n << 8);
  TYRNomiWordEntry* e = m_pWords->AddWord(i);
  e->kind = TYR_WORD_GEN;
  e->cand = 0;
  e->offset = m_nGenCount;
  e->score = 1000;
  e->code = c0;
  m_nGenCount += 2 + n;
  return result;
}

void TYRPost::OrderWords(int pos) {
  const int f = m_pWords->First(pos), l = m_pWords->Last(pos);
  if (f < 0 || l <= f) return;
  TYRNomiWordEntry* w = &m_pWords->At(f);
  const int n = l - f + 1;
  auto len = [&](const TYRNomiWordEntry& e) {
    int head;
    return postwords::Length(WordRecord(e, &head));
  };
  auto gen = [](const TYRNomiWordEntry& e) { return e.kind == TYR_WORD_GEN; };
  // Moves the entries of [from, to) that pass `keep` before those that do
  // not, both in their order (insertion, no allocation).
  auto partition = [&](int from, int to, auto keep) {
    for (int a = from + 1; a < to; ++a) {
      if (!keep(w[a])) continue;
      const TYRNomiWordEntry e = w[a];
      int b = a;
      while (b > from && !keep(w[b - 1])) {
        w[b] = w[b - 1];
        --b;
      }
      w[b] = e;
    }
  };
  // How common a word is (1 most common, 9 least or unknown).
  auto rank = [&](const TYRNomiWordEntry& e) {
    int head;
    const uint16_t* rec = WordRecord(e, &head);
    if (e.kind == TYR_WORD_LIST1 && postwords::FunctionRank(rec) != 0) return postwords::FunctionRank(rec);
    return e.kind == TYR_WORD_LIST2 ? postwords::Connection(rec) & 15 : 9;
  };
  // Whether x goes after y of the same length: a lower score, or, among
  // words wear left open, a rarer word.
  auto after = [&](const TYRNomiWordEntry& x, const TYRNomiWordEntry& y) {
    if (x.score != y.score) return x.score < y.score;
    return x.worn && y.worn && rank(x) > rank(y);
  };
  // 1. Longest first, then highest score, then, among words wear left
  // open, the more common (stable insertion sort).
  for (int a = 1; a < n; ++a) {
    const TYRNomiWordEntry e = w[a];
    const int el = len(e);
    int b = a;
    while (b > 0 && (len(w[b - 1]) < el || (len(w[b - 1]) == el && after(w[b - 1], e)))) {
      w[b] = w[b - 1];
      --b;
    }
    w[b] = e;
  }
  // Generated words to the end of each group of one length but the last.
  bool allSingle = true;
  for (int a = 0; a < n;) {
    int b = a;
    while (b < n && len(w[b]) == len(w[a])) ++b;
    if (b < n) partition(a, b, [&](const TYRNomiWordEntry& e) { return !gen(e); });
    if (len(w[a]) != 1) allSingle = false;
    a = b;
  }
  // 2. Unless every word is a single character, all generated words last.
  if (!allSingle) partition(0, n, [&](const TYRNomiWordEntry& e) { return !gen(e); });
  // 3. A generated run before a lone dictionary character.
  if (gen(w[n - 1]) && !gen(w[0]) && len(w[0]) == 1)
    for (int a = 0; a < n; ++a)
      if (gen(w[a]) && len(w[a]) > 1) {
        const TYRNomiWordEntry e = w[a];
        for (int b = a; b > 0; --b) w[b] = w[b - 1];
        w[0] = e;
        break;
      }
}

void TYRPost::PpAllCandWord() {
  m_pWords->Clear();
  m_nGenCount = 0;
  int kanaMarker = 65535, latinMarker = 65535;
  for (int i = m_nWinLen - 1; i >= 0; --i) {
    if (IsLineEnd(i)) continue;
    bool kanaFlag = false, latinFlag = false, digitFlag = false;
    for (int j = 0; j < m_nCand[i]; ++j) {
      const char16_t a = m_pWin[i]->cand[j].code;
      switch (CharType(a)) {
        case 0: case 4: case 12:
          SearchAll(i, j, false);
          if (!kanaFlag && i < kanaMarker) {
            kanaMarker = NotJapanese(4, j, i);
            kanaFlag = true;
          }
          break;
        case 1: SearchAll(i, j, true); break;
        case 2: case 3:
          if (!latinFlag) {
            latinMarker = NotJapanese(19, j, i);
            latinFlag = true;
          }
          break;
        case 8:
          if (!digitFlag) {
            latinMarker = NotJapanese(8, j, i);
            digitFlag = true;
          }
          break;
        case 9: SearchDic(m_pList1, m_pList1, 3, TYR_WORD_LIST1, -1, i, j); break;
        default: Single(j, i); break;
      }
    }
    if (m_pWords->First(i) < 0 && i < kanaMarker && i < latinMarker) Single(0, i);
    OrderWords(i);
  }
}
