// The path choice of the language post-processor: segmentations of the
// window into the words found, built depth-first from the window's end, and
// the rules that select one.
#include <cstring>
#include <string_view>

#include "jchar/post/PostWords.h"
#include "jchar/post/TYRPost.h"
#include "velko/cand/tagITYRCandInf.h"

namespace {
bool IsHira(char16_t c) { return TYRPost::CharType(c) == 1; }
bool IsDicKind(int kind) { return kind == TYR_WORD_LIST2 || kind == TYR_WORD_USER || kind == TYR_WORD_SPECIAL; }
// Texts the correction must never produce, reversed (the path's text is
// read from the window's end).
const char16_t* const kNever[] = {u"品製木", u"べず", u"だし", u"夕一", u"一二", u"ィテリオクイハ"};
constexpr int kMaxPathWords = 49;
constexpr int kMaxFinished = 10;
}  // namespace

bool TYRPost::IsGen(int word) const { return m_pWords->At(word).kind == TYR_WORD_GEN; }
bool TYRPost::IsOneCharDic(int word) const { return IsDicKind(m_pWords->At(word).kind) && GetWordLen(word) == 1; }
bool TYRPost::IsLoweredSingle(int word) const {
  const TYRNomiWordEntry& e = m_pWords->At(word);
  return e.kind != TYR_WORD_LIST1 && GetWordLen(word) == 1 && e.cand > 0;
}
bool TYRPost::IsHiraWord(int word) const {
  const int len = GetWordLen(word);
  for (int k = 0; k < len; ++k)
    if (!IsHira(WordChar(word, k))) return false;
  return true;
}
bool TYRPost::PathHas(const TYRPostPath& p, bool (TYRPost::*test)(int) const) const {
  for (int i = 0; i < p.count; ++i)
    if ((this->*test)(p.words[i])) return true;
  return false;
}

bool TYRPost::SameWord(int a, int b) const {
  const TYRNomiWordEntry& x = m_pWords->At(a);
  const TYRNomiWordEntry& y = m_pWords->At(b);
  if ((x.kind == TYR_WORD_LIST1) != (y.kind == TYR_WORD_LIST1)) return false;
  const int len = GetWordLen(a);
  if (len != GetWordLen(b)) return false;
  for (int k = 0; k < len; ++k)
    if (WordChar(a, k) != WordChar(b, k)) return false;
  if (x.kind == TYR_WORD_LIST1) {
    int h;
    return postwords::Connection(WordRecord(x, &h)) == postwords::Connection(WordRecord(y, &h));
  }
  return true;
}

void TYRPost::FinishPath() {
  // Every character position must be covered.
  int covered = 0, needed = 0;
  for (int i = 0; i < m_cur.count; ++i) covered += GetWordLen(m_cur.words[i]);
  for (int pos = 0; pos < m_nWinLen; ++pos) needed += IsLineEnd(pos) ? 0 : 1;
  if (covered != needed) return;
  if (m_nPathCount >= kPaths - 1) {
    m_bStopAll = true;
    return;
  }
  TYRPostPath& p = m_pPaths[m_nPathCount++];
  p = m_cur;
  p.score = m_cur.score / m_cur.count;
  int sum = 0, n = 0;
  for (int i = 0; i < m_cur.count; ++i) {
    const TYRNomiWordEntry& e = m_pWords->At(m_cur.words[i]);
    if (!IsDicKind(e.kind)) continue;
    int h;
    const int c = postwords::Connection(WordRecord(e, &h));
    sum += c <= 74 ? 7500 - 100 * c : 0;
    ++n;
  }
  p.dicPrio = n > 0 ? sum / n : 0;
  if (++m_nFinished >= kMaxFinished) m_bStopStart = true;
}

// Extends the path in m_cur before its first word; a word whose every
// continuation dead-ends is remembered and never entered again.
bool TYRPost::Extend(int depth) {
  const int following = m_cur.words[m_cur.count - 1];
  const int p = PrevPos(WordStart(following));
  if (p < 0) {
    FinishPath();
    return true;
  }
  const TYRNomiWordEntry& fe = m_pWords->At(following);
  int h;
  const int col = fe.kind == TYR_WORD_GEN ? 0x5A : postwords::Connection(WordRecord(fe, &h));
  const int finishedBefore = m_nFinished;
  auto take = [&](int w) {
    if (m_cur.count >= kMaxPathWords) {
      m_bStopStart = true;  // the path is dropped
      return;
    }
    const TYRNomiWordEntry& e = m_pWords->At(w);
    int prio = 0;
    if (IsDicKind(e.kind)) {
      const int c = postwords::Connection(WordRecord(e, &h));
      prio = (c & 0x40) != 0 ? 0 : 1100 - 100 * (c & 15);
    }
    m_cur.words[m_cur.count++] = w;
    m_cur.score += e.score;
    m_cur.prio += prio;
    const int before = m_nFinished;
    Extend(depth + 1);
    if (m_nFinished == before) m_dead[w] = true;
    --m_cur.count;
    m_cur.score -= e.score;
    m_cur.prio -= prio;
  };
  bool tried = false;
  for (int w = m_pWords->First(p); w >= 0 && w <= m_pWords->Last(p); ++w) {
    if (m_bStopStart || m_bStopAll) return true;
    const TYRNomiWordEntry& e = m_pWords->At(w);
    bool ok = !m_bPathMode ? e.score == 1000 : true;
    if (ok && e.kind == TYR_WORD_LIST1) ok = m_sec.ClassesFollow(postwords::ClassOf(WordRecord(e, &h)), col);
    if (!ok) {
      if (!m_bPathMode && GetWordLen(w) == 1) break;
      continue;
    }
    tried = true;
    if (!m_dead[w]) take(w);
  }
  if (!tried && m_bPathMode && fe.kind == TYR_WORD_LIST1) {
    const int w = m_pWords->First(p);
    if (w >= 0 && !m_dead[w] && GetWordLen(w) == 1 && m_pWords->At(w).kind != TYR_WORD_LIST1 &&
        CharType(WordChar(w, 0)) == 0 && m_sec.ClassesFollow(203, col))
      take(w);
  }
  return m_nFinished > finishedBefore;
}

int TYRPost::ChoosePath(int mode) {
  m_nPathCount = 0;
  m_bPathMode = mode != 0;
  m_bStopAll = false;
  std::memset(m_dead, 0, sizeof m_dead);
  const int end = m_nWinLen - 1;
  int previous = -1;
  for (int w = m_pWords->First(end); w >= 0 && w <= m_pWords->Last(end) && !m_bStopAll; ++w) {
    const TYRNomiWordEntry& e = m_pWords->At(w);
    const bool same = previous >= 0 && SameWord(w, previous);
    previous = w;
    if (same) continue;
    if (!m_bPathMode && e.score != 1000) {
      if (GetWordLen(w) == 1) break;
      continue;
    }
    int h;
    if (e.kind == TYR_WORD_LIST1 && (WordRecord(e, &h)[2] >> 8) == 0x33) continue;
    if (m_nPathCount >= kPaths - 1) break;
    m_cur.count = 1;
    m_cur.words[0] = w;
    m_cur.score = e.score;
    m_cur.prio = 0;
    if (IsDicKind(e.kind)) {
      const int c = postwords::Connection(WordRecord(e, &h));
      m_cur.prio = (c & 0x40) != 0 ? 0 : 1100 - 100 * (c & 15);
    }
    m_nFinished = 0;
    m_bStopStart = false;
    Extend(1);
  }
  if (m_nPathCount == 0) return -1;
  if (!m_bPathMode) {
    for (int i = 0; i < m_nPathCount; ++i)
      if (!PathHas(m_pPaths[i], &TYRPost::IsGen) && !PathHas(m_pPaths[i], &TYRPost::IsOneCharDic)) return i;
    return -1;
  }
  const int first = Select(true);
  return first >= 0 ? first : Select(false);
}

// The mode-1 rules over the paths without generated words (withoutGen; all
// paths when every one has some) or over all paths.
int TYRPost::Select(bool withoutGen) {
  bool anyClean = false;
  for (int i = 0; i < m_nPathCount; ++i) anyClean |= !PathHas(m_pPaths[i], &TYRPost::IsGen);
  auto inSet = [&](int i) { return !withoutGen || !anyClean || !PathHas(m_pPaths[i], &TYRPost::IsGen); };
  int a = -1, b = -1;
  for (int i = 0; i < m_nPathCount; ++i) {
    if (!inSet(i)) continue;
    if (a < 0 || m_pPaths[i].score > m_pPaths[a].score) a = i;
    if (b < 0) b = i;
    else if (m_pPaths[i].count <= m_pPaths[b].count && m_pPaths[i].score > m_pPaths[b].score) b = i;
  }
  if (a < 0) return -1;
  const TYRPostPath& A = m_pPaths[a];
  const TYRPostPath& B = m_pPaths[b];
  if (PathHas(A, &TYRPost::IsLoweredSingle) && PathHas(B, &TYRPost::IsLoweredSingle)) return -1;
  int taken = a;
  if (a != b) {
    if (PathHas(A, &TYRPost::IsGen)) taken = b;
    else if (PathHas(A, &TYRPost::IsOneCharDic)) taken = B.count < A.count || B.score >= A.score ? b : a;
  }
  const TYRPostPath& T = m_pPaths[taken];
  if (T.score < 1000 && PathHas(T, &TYRPost::IsGen)) {
    bool allHira = true;
    for (int i = 0; i < T.count && allHira; ++i) allHira = IsHiraWord(T.words[i]);
    if (allHira) return -1;
  }
  return CheckPath(taken) ? taken : -1;
}

bool TYRPost::CheckPath(int path) const {
  const TYRPostPath& p = m_pPaths[path];
  bool hira = false;
  for (int i = p.count - 1; i >= 0; --i) {
    const int w = p.words[i];
    if (m_pWords->At(w).kind == TYR_WORD_LIST1) break;
    const bool h = IsHiraWord(w);
    if (hira && !h) return false;
    hira = hira || h;
  }
  char16_t text[11] = {};
  int n = 0;
  for (int i = 0; i < p.count && n < 10; ++i)
    for (int k = 0; k < GetWordLen(p.words[i]) && n < 10; ++k) text[n++] = WordChar(p.words[i], k);
  std::u16string_view view(text, static_cast<size_t>(n));
  for (const char16_t* s : kNever)
    if (view.find(s) != std::u16string_view::npos) return false;
  return true;
}
