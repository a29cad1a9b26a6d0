// The windows of the language post-processor: building and limiting a
// window, and settling or correcting its characters along a chosen path.
#include "jchar/CJapanese.h"
#include "jchar/post/PostWords.h"
#include "jchar/post/TYRPost.h"
#include "velko/cand/ITYRCandInfBase.h"
#include "velko/cand/tagITYRCandInf.h"

using TYR::tagITYRCandInf;

namespace {
// Whether a and b are the small and the large form of one kana (ォ and オ).
bool OtherSize(char16_t a, char16_t b) {
  const char16_t small = a < b ? a : b, large = a < b ? b : a;
  return large == small + 1 && (CJapanese::IsHiraGana(small) || CJapanese::IsKataKana(small)) &&
         CJapanese::IsKogaki(small);
}
bool IsO(char16_t c) { return c == 0x304A || c == 0x3054; }  // "お", "ご"
bool IsLF(const tagITYRCandInf* r) { return r->cand[0].code == 10; }

// The first record after r that is not a line end.
const tagITYRCandInf* NextChar(const tagITYRCandInf* r) {
  for (r = r->next; r != nullptr && IsLF(r); r = r->next) {
  }
  return r;
}
bool BeforeIdeograph(const tagITYRCandInf* r) {
  const tagITYRCandInf* n = NextChar(r);
  return n != nullptr && TYRPost::CharType(n->cand[0].code) == 0;
}
// "。" to the front of a "ぃ" that stands after a line end, a space or the
// chain's start, confirmed. Returns whether it happened.
bool FixSmallI(tagITYRCandInf* r, const tagITYRCandInf* before) {
  if (r->cand[0].code != 0x3043) return false;
  if (before != nullptr && before->cand[0].code != 10 && before->cand[0].code != 32) return false;
  for (int i = 1; i < tagITYRCandInf::kCands; ++i)
    if (r->cand[i].code == 0x3002) {
      const TYR::tagTYRNominee dot = r->cand[i];
      for (int k = i; k > 0; --k) r->cand[k] = r->cand[k - 1];
      r->cand[0] = dot;
      r->inf = static_cast<uint16_t>(r->inf | tagITYRCandInf::kFix);
      return true;
    }
  return false;
}
}  // namespace

bool TYRPost::BuildWindow(tagITYRCandInf* start, bool* allConfirmed, tagITYRCandInf** next) {
  m_nWinLen = 0;
  tagITYRCandInf* before = nullptr;  // the record before r in the chain
  tagITYRCandInf* r = start;
  while (r != nullptr && IsLF(r)) {
    before = r;
    r = r->next;
  }
  if (r == nullptr) return false;
  // A "ぃ" at the chain's start or after a line end becomes a confirmed "。".
  if (before == nullptr || IsLF(before)) FixSmallI(r, before);
  auto add = [&](tagITYRCandInf* rec) {
    m_pWin[m_nWinLen] = rec;
    m_nCand[m_nWinLen] = static_cast<int16_t>(Settled(*rec) ? 1 : Considered(*rec));
    ++m_nWinLen;
  };
  add(r);
  int t = CharType(r->cand[0].code);
  *allConfirmed = Settled(*r);
  int last = 0;  // the last position that is not a line end
  if (IsO(r->cand[0].code) && BeforeIdeograph(r) && r->next != nullptr) {
    r = r->next;
    add(r);
    t = CharType(r->cand[0].code);
    if (!Settled(*r)) *allConfirmed = false;
    if (!IsLF(r)) last = 1;
  }
  for (tagITYRCandInf* prev = r, *cur = r->next; cur != nullptr && m_nWinLen < kWindow; prev = cur, cur = cur->next) {
    if (IsLF(cur)) {
      add(cur);
      continue;
    }
    if ((prev->cand[0].code == 10 || prev->cand[0].code == 32) && FixSmallI(cur, prev)) break;
    if (IsO(cur->cand[0].code) && BeforeIdeograph(cur)) break;
    const tagITYRCandInf* l = m_pWin[last];
    const int lastCount = m_nCand[last];
    const int curCount = Settled(*cur) ? 1 : Considered(*cur);
    bool fits = false;
    if (Settled(*l)) {
      if (Settled(*cur)) {
        fits = TypesFollow(t, CharType(cur->cand[0].code));
      } else {
        for (int j = 0; j < curCount && !fits; ++j) fits = TypesFollow(t, CharType(cur->cand[j].code));
      }
    } else {
      for (int i = 0; i < lastCount && !fits; ++i) {
        const int x = CharType(l->cand[i].code);
        if (Settled(*cur)) {
          fits = TypesFollow(x, CharType(cur->cand[0].code));
        } else {
          for (int j = 0; j < curCount && !fits; ++j) fits = TypesFollow(x, CharType(cur->cand[j].code));
        }
      }
    }
    if (!fits) break;
    add(cur);
    last = m_nWinLen - 1;
    if (Settled(*cur)) t = CharType(cur->cand[0].code);
    else *allConfirmed = false;
  }
  while (m_nWinLen > 1 && IsLF(m_pWin[m_nWinLen - 1])) --m_nWinLen;
  if (m_nWinLen == 1) *allConfirmed = true;
  if (next != nullptr) *next = m_pWin[m_nWinLen - 1]->next;
  return true;
}

bool TYRPost::Spans(int cut) const {
  for (int pos = cut; pos < m_nWinLen; ++pos)
    for (int w = m_pWords->First(pos); w >= 0 && w <= m_pWords->Last(pos); ++w)
      if (WordStart(w) < cut) return true;
  return false;
}

void TYRPost::Cut(int cut) {
  m_nWinLen = cut;
  while (m_nWinLen > 1 && IsLineEnd(m_nWinLen - 1)) --m_nWinLen;
}

void TYRPost::LimitWindow() {
  const int n = m_nWinLen;
  // 1. A boundary of types that may not follow each other, no word across.
  for (int b = 1; b < n; ++b) {
    const int x = CharType(m_pWin[b - 1]->cand[0].code), y = CharType(m_pWin[b]->cand[0].code);
    if (x == 18 || y == 18 || TypesFollow(x, y) || IsO(m_pWin[b - 1]->cand[0].code)) continue;
    if (Spans(b)) continue;
    Cut(b);
    return;
  }
  // 2. Before a full-score dictionary word that ends on a hiragana.
  for (int k = 1; k < n; ++k) {
    const int f = m_pWords->First(k);
    if (f < 0 || m_pWords->At(f).kind == TYR_WORD_GEN) continue;
    const int len = GetWordLen(f);
    for (int w = f; w <= m_pWords->Last(k); ++w) {
      const TYRNomiWordEntry& e = m_pWords->At(w);
      if (e.score != 1000 || GetWordLen(w) < 2 || GetWordLen(w) != len) break;
      if ((e.kind == TYR_WORD_LIST2 || e.kind == TYR_WORD_USER || e.kind == TYR_WORD_SPECIAL) &&
          CharType(m_pWin[k]->cand[0].code) == 1) {
        const int s = WordStart(w);
        if (s > 0) {
          Cut(s);
          return;
        }
      }
    }
  }
  // 3. A single hiragana before a function word it may precede.
  for (int b = 1; b + 1 < n; ++b) {
    const int f = m_pWords->First(b), g = m_pWords->First(b + 1);
    if (f < 0 || g < 0 || GetWordLen(f) != 1 || CharType(WordChar(f, 0)) != 1) continue;
    if (m_pWords->At(g).kind != TYR_WORD_LIST1 || m_pWords->At(g).score < 1000) continue;
    if (Spans(b)) continue;
    bool holds = false;
    for (int w = f; w <= m_pWords->Last(b) && m_pWords->At(w).score >= 1000 && !holds; ++w) {
      const int kind = m_pWords->At(w).kind;
      if (kind != TYR_WORD_LIST1 && kind != TYR_WORD_GEN) continue;
      for (int v = g; v <= m_pWords->Last(b + 1) && m_pWords->At(v).score >= 1000 && !holds; ++v) {
        if (m_pWords->At(v).kind != TYR_WORD_LIST1) continue;
        int head;
        const int col = postwords::Connection(WordRecord(m_pWords->At(v), &head));
        const uint32_t first = m_sec.RangeFirst(0), count = m_sec.RangeCount(0);
        for (uint32_t k = 0; k < count && !holds; ++k) holds = m_sec.ClassesFollow(m_sec.ListClass(first + k), col);
      }
    }
    if (holds) {
      Cut(b);
      return;
    }
  }
}

void TYRPost::ConfirmPath(int path) {
  const TYRPostPath& p = m_pPaths[path];
  int settled = 0;  // the first position not yet settled
  for (int i = p.count - 1; i >= 0; --i) {
    const int w = p.words[i];
    const TYRNomiWordEntry& e = m_pWords->At(w);
    tagITYRCandInf* r = m_pWin[e.end];
    // A weak one-character word leaves its position open, also to the word
    // after it: a worn 工 read 且 stays open for the second pass, where the
    // wider candidate range spells 工場.
    if (GetWordLen(w) == 1 && e.kind >= TYR_WORD_LIST2 && !Settled(*r) && e.code != 0x4E00) {
      settled = e.end + 1;
      continue;
    }
    for (int pos = settled; pos <= e.end; ++pos) {
      tagITYRCandInf* s = m_pWin[pos];
      if (Settled(*s)) continue;
      const auto test = m_confirmTests.find(s->cand[0].code);
      if (test != m_confirmTests.end() && test->second(*s, 0)) continue;
      s->inf = static_cast<uint16_t>(s->inf | tagITYRCandInf::kFix);
    }
    MarkInWord(w);
    settled = e.end + 1;
  }
}

// The characters of a word of two or more characters that stand as the
// word spells them and are confirmed carry the engine's in-word mark: the
// class re-reading of the result correction knows nothing of the word and
// would otherwise overwrite a right character of it (the 日 of 日程 read
// again as 目).
void TYRPost::MarkInWord(int word) {
  const int len = GetWordLen(word);
  if (len < 2) return;
  int pos = m_pWords->At(word).end;
  for (int k = 0; k < len && pos >= 0; ++k, pos = PrevPos(pos)) {
    auto* r = dynamic_cast<ITYRCandInfBase*>(m_pWin[pos]);
    if (r != nullptr && r->IsFix() && r->cand[0].code == WordChar(word, k)) r->SetInWord(true);
  }
}

void TYRPost::ApplyPath(int path) {
  const TYRPostPath& p = m_pPaths[path];
  for (int i = 0; i < p.count; ++i) {
    const int w = p.words[i];
    const TYRNomiWordEntry& e = m_pWords->At(w);
    if (e.cand > 0) SetFirst(e.end, e.code);
    int pos = e.end;
    for (int k = 1; k < GetWordLen(w); ++k) {
      pos = PrevPos(pos);
      if (pos < 0) break;
      const char16_t c = WordChar(w, k);
      if (!Settled(*m_pWin[pos]) && m_pWin[pos]->cand[0].code != c) SetFirst(pos, c);
    }
  }
  ConfirmPath(path);
}

void TYRPost::SetFirst(int pos, char16_t code) {
  tagITYRCandInf* r = m_pWin[pos];
  const int n = m_nCand[pos];
  int at = -1;
  for (int i = 0; i < n; ++i)
    if (r->cand[i].code == code) {
      at = i;
      break;
    }
  if (at == 0) return;
  // The small and the large form of a kana read through their shared glyph
  // class stand at the same value: the size step, not a word's spelling,
  // settled which of the two comes first (ウォッチ stays, though the word
  // list spells ウオッチ).
  if (at > 0 && OtherSize(r->cand[0].code, code) && r->cand[at].value == r->cand[0].value) return;
  const auto refuse = m_refuseTests.find(code);
  if (refuse != m_refuseTests.end() && refuse->second(*r, at)) return;
  if (at > 0) {
    const TYR::tagTYRNominee c = r->cand[at];
    for (int k = at; k > 0; --k) r->cand[k] = r->cand[k - 1];
    r->cand[0] = c;
  } else {
    for (int k = tagITYRCandInf::kCands - 1; k > 0; --k) r->cand[k] = r->cand[k - 1];
    r->cand[0].code = code;  // keeps the old first value
  }
  r->inf = static_cast<uint16_t>(r->inf | 1);
}
