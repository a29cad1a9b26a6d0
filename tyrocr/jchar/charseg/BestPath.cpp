// Best path search of the line recogniser: among the readings of a group of
// boxes (chains of records from the group's first position to the position
// after its last box) the one with the lowest mean distance wins, with a
// penalty for overlapping characters. Long groups are searched in windows
// of about ten boxes, cut at the widest gap.
#include <algorithm>
#include <chrono>

#include "jchar/charseg/RecogLineStr.h"
#include "velko/core/TYRException.h"

namespace {

int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

[[noreturn]] void Jump(int code, const char16_t* where) { throw TYRExceptionJump(code, where, __FILE__, __LINE__); }

}  // namespace

void RecogLineStr::DecideCand(int start, int k) {
  const int g = m_GroupLink[k];
  if (g == -1) Jump(516, u"RecogLineStr::DecideCand");
  const int first = start + k;
  int end = start + g + 1;
  if (first >= m_nRecordCapacity || end >= m_nRecordCapacity) Jump(518, u"RecogLineStr::DecideCand-2");
  ReadUnreadBoxes(start, k, g);
  SetNextBox(first, start, end);
  RunLineRules(first, end);
  for (int i = first; i < end; ++i)
    for (Rec* x = m_RecordTable[i]; x != nullptr; x = Alt(x)) {
      const int n = NextIndex(x);
      if (n < first || n > end) Jump(516, u"RecogLineStr::DecideCand-3");
      if (n != end && m_RecordTable[n] == nullptr) x->cand[0].value = 1200;
    }
  Rec* path[kPathLength] = {};
  CheckPath(m_RecordTable[first], path, end);
  CompletePath(first, path, end);
  WriteLastCharNote(path, &end, g + 1);
  CheckCharInf(first, path, end);
  if (!m_bHorizontal) ReviseVerPath(path);
  m_RecordTable[first]->SetState(5);
  m_nDoneBox = g + 1;
}

// A box of the group that readings end before but that no reading starts
// at (its readings were dropped or never made), and that no reading spans,
// is read by itself, so that the path goes on through it to the group's
// end: every path stops there and would leave the rest of the line unread.
// (A box that a reading spans is the path's to go round.) Readings still
// name their last box here (before SetNextBox).
void RecogLineStr::ReadUnreadBoxes(int start, int k, int g) {
  const int current = m_nCurBox;
  for (int b = k + 1; b <= g; ++b) {
    if (start + b >= m_nRecordCapacity || m_RecordTable[start + b] != nullptr || m_BaseBox[b] == nullptr) continue;
    bool reached = false, spanned = false;
    for (int p = start + k; p < start + b; ++p)
      for (const Rec* x = m_RecordTable[p]; x != nullptr; x = Alt(x)) {
        reached = reached || NextIndex(x) + 1 == b;
        spanned = spanned || NextIndex(x) >= b;
      }
    if (!reached || spanned) continue;
    m_nCurBox = b;
    Rec* r = NewCandAt(b, b, false, false, 0, 0);
    try {
      RecogNow(r);
    } catch (...) {
      DeleteChain(r);
      throw;
    }
    SetAlt(r, nullptr);
    r->SetState(4);
    m_RecordTable[start + b] = r;
  }
  m_nCurBox = current;
}

// A search stopped by its step or time limit leaves the path short (or
// empty): it goes on along the head readings up to the group's end.
void RecogLineStr::CompletePath(int first, Rec** path, int end) {
  int k = 0;
  while (k < kPathLength - 1 && path[k] != nullptr) ++k;
  int a = k == 0 ? first : NextIndex(path[k - 1]);
  while (a >= first && a < end && k < kPathLength - 1) {
    Rec* head = m_RecordTable[a];
    if (head == nullptr || NextIndex(head) <= a) break;
    path[k++] = head;
    a = NextIndex(head);
  }
  path[k] = nullptr;
}

// The note on the last character of a decided group for the pitch measures
// of the following candidates; end drops to where the path stops.
void RecogLineStr::WriteLastCharNote(Rec** path, int* end, int d) {
  if (path[0] == nullptr) return;
  int i = 0;
  if (NextIndex(path[0]) < *end) {
    while (i + 1 < kPathLength && NextIndex(path[i]) < *end) {
      if (path[i + 1] == nullptr) {
        *end = NextIndex(path[i]);
        break;
      }
      ++i;
    }
  }
  if (m_pCursor == nullptr) return;
  const Rec* e = path[i];
  m_pCursor->lastSize = static_cast<int16_t>(m_bHorizontal ? e->Width() : e->Height());
  const _BSBOX* next = d < m_nBoxCount ? m_BaseBox[d] : nullptr;
  const _BSBOX* prev = d > 0 ? m_BaseBox[d - 1] : nullptr;
  m_pCursor->nextGap = static_cast<int16_t>(m_bHorizontal ? GetBoxGapH(next, prev) : GetBoxGapV(next, prev));
  m_pCursor->lastFlags = static_cast<int16_t>(e->inf);
}

void RecogLineStr::SetNextBox(int first, int start, int end) {
  for (int p = first; p < end; ++p)
    for (Rec* x = m_RecordTable[p]; x != nullptr; x = Alt(x)) {
      const int v = start + NextIndex(x) + 1;
      if (v >= m_nRecordCapacity) Jump(518, u"RecogLineStr::SetNextBox");
      SetNextIndex(x, v);
    }
}

void RecogLineStr::CheckPath(Rec* r0, Rec** path, int end) {
  if (r0 == nullptr) Jump(516, u"RecogLineStr::CheckPath");
  m_nCallBudget = s_nStepLimit;
  m_nDeadline = s_nTimeLimit > 0 ? NowMs() + s_nTimeLimit : 0;
  int kept = 0, reached = NextIndex(r0) - 1, target = NextIndex(r0) + 9;
  Rec* cur = r0;
  while (target < end) {
    int bestLen = 0;
    const int partEnd = GetPartEndNo(cur, target, end);
    m_nNesting = 0;
    OcrCheckPath_sub(cur, path + kept, kPathLength - kept, &bestLen, m_ScratchPath, kPathLength, 0, partEnd);
    if (m_nDeadline != 0 && NowMs() > m_nDeadline) return;
    kept += std::max(1, bestLen - 2);
    if (kept > kPathLength - 1) return;
    Rec* last = path[kept - 1];
    if (last == nullptr) break;
    reached = NextIndex(last);
    if (reached < 0 || reached >= m_nRecordCapacity) break;
    cur = m_RecordTable[reached];
    target = reached + 10;
    // The last two characters of a window are searched again: drop them.
    for (int i = kept; i < kPathLength && path[i] != nullptr; ++i) path[i] = nullptr;
    if (cur == nullptr) break;
  }
  if (reached == end) return;
  m_nCallBudget = s_nStepLimit;
  m_nNesting = 0;
  int bestLen = 0;
  OcrCheckPath_sub(cur, path + kept, kPathLength - kept, &bestLen, m_ScratchPath, kPathLength, 0, end);
}

int RecogLineStr::GetPartEndNo(Rec* cur, int t, int end) {
  int result = t - 5;
  if (cur == nullptr) return t - 10;
  // Walks the head path; a record that does not move forward breaks the
  // loop by emptying the position it names.
  auto step = [&](Rec* r, int from) -> Rec* {
    const int n = NextIndex(r);
    if (n < 0 || n >= m_nRecordCapacity) return nullptr;
    if (n <= from) {
      m_RecordTable[n] = nullptr;
      return nullptr;
    }
    return m_RecordTable[n];
  };
  int at = -1;
  const int to = std::min(NextIndex(cur), m_nRecordCapacity);
  for (int p = std::max(0, to - m_nBoxCapacity - 1); p < to && at < 0; ++p)
    for (Rec* x = m_RecordTable[p]; x != nullptr && at < 0; x = Alt(x))
      if (x == cur) at = p;
  while (NextIndex(cur) < t - 5) {
    Rec* nx = step(cur, at);
    if (nx == nullptr) return t - 5;
    at = NextIndex(cur);
    cur = nx;
  }
  if (t + 5 > end) return end;
  int bestGap = 0;
  while (NextIndex(cur) < t + 5) {
    Rec* nx = step(cur, at);
    if (nx == nullptr) break;
    const int gap = m_bHorizontal ? nx->Left() - cur->Right() + 1 : nx->Top() - cur->Bottom() + 1;
    if (gap > bestGap) {
      bestGap = gap;
      result = NextIndex(cur);
    }
    at = NextIndex(cur);
    cur = nx;
  }
  return result;
}

void RecogLineStr::OcrCheckPath_sub(Rec* r, Rec** best, int cap, int* bestLen, Rec** scratch, int scratchCap,
                                    int depth, int endPos) {
  if (m_nCallBudget < 0) return;  // exhausted earlier in this search
  if (m_nCallBudget > 0 && --m_nCallBudget == 0) {
    m_nCallBudget = -1;
    return;
  }
  if (r == nullptr) return;
  if (depth + 1 >= cap || depth >= scratchCap) return;
  if (m_nNesting > 150) return;
  ++m_nNesting;
  if (Alt(r) != nullptr) OcrCheckPath_sub(Alt(r), best, cap, bestLen, scratch, scratchCap, depth, endPos);
  scratch[depth] = r;
  const int n = NextIndex(r);
  if (n < endPos && n >= 0 && n < m_nRecordCapacity && m_RecordTable[n] != nullptr) {
    OcrCheckPath_sub(m_RecordTable[n], best, cap, bestLen, scratch, scratchCap, depth + 1, endPos);
  } else if (cap > 1 && IsBetterEnding(best, *bestLen, scratch, depth + 1, endPos)) {
    std::copy(scratch, scratch + depth + 1, best);
    best[depth + 1] = nullptr;
    *bestLen = depth + 1;
  }
  --m_nNesting;
}

// A path that stops at a position holding no record (a dead end) leaves
// the boxes after it unread, and everything the line holds after them would
// be lost; it wins only over another dead end, and a path that reaches the
// end of the search always wins over one. Paths that end alike are compared
// by their readings.
bool RecogLineStr::IsBetterEnding(Rec** best, int bestLen, Rec** path, int pathLen, int endPos) {
  if (bestLen == 0) return true;
  auto reaches = [&](const Rec* last) { return NextIndex(last) >= endPos; };
  const bool bestReaches = reaches(best[bestLen - 1]), pathReaches = reaches(path[pathLen - 1]);
  if (bestReaches != pathReaches) return pathReaches;
  return IsBetterPath(best, bestLen, path, pathLen);
}

bool RecogLineStr::IsBetterPath(Rec** a, int nA, Rec** b, int nB) {
  if (nA == 0) return true;
  const bool horizontal = m_bHorizontal;
  auto overlaps = [horizontal](const Rec* y, const Rec* x) {
    if (horizontal) return y->Right() >= x->Left();
    return y->Bottom() >= x->Top() && (y->Height() * 10 > x->Height() * 12 || y->Height() * 10 < x->Height() * 8);
  };
  int i = 0, j = 0, shared = 0;
  int64_t sumA = 0, sumB = 0;
  bool freeA = true, freeB = true;
  auto take = [&](Rec** path, int& k, int64_t& sum, bool& kanjiFree) {
    Rec* x = path[k];
    if (x->GetCode(0) > 0x4E00) kanjiFree = false;
    sum += x->cand[0].value;
    if (k > 0 && overlaps(path[k - 1], x)) sum += 69;
    ++k;
  };
  while (i < nA && j < nB) {
    if (a[i] == b[j]) {
      if (a[i]->GetCode(0) > 0x4E00) freeA = freeB = false;
      ++i, ++j, ++shared;
      continue;
    }
    for (Rec* x : {a[i], b[j]}) {
      if (x->cand[0].value < 740) x->cand[0].value = 740;
      if (x->GetCode(0) == 0) x->cand[0].value = 1200;
    }
    if (NextIndex(a[i]) < NextIndex(b[j])) take(a, i, sumA, freeA);
    else take(b, j, sumB, freeB);
  }
  if (i < nA) take(a, i, sumA, freeA);
  if (j < nB) take(b, j, sumB, freeB);
  if (freeB && !freeA && nB >= 5) sumB -= 10 * nB;
  if (freeA && !freeB && nA >= 5) sumA -= 10 * nA;
  return (nB - shared) * sumA > (nA - shared) * sumB;
}

void RecogLineStr::CheckCharInf(int first, Rec** path, int end) {
  int a = first, k = 0;
  while (a < end) {
    Rec* head = m_RecordTable[a];
    if (head == nullptr) Jump(516, u"RecogLineStr::CheckCharInf");
    if (k >= kPathLength || path[k] == nullptr) Jump(516, u"RecogLineStr::CheckCharInf-2");
    for (Rec* prev = head; Alt(prev) != nullptr; prev = Alt(prev)) {
      if (Alt(prev) != path[k]) continue;
      Rec* chosen = Alt(prev);
      SetAlt(prev, Alt(chosen));
      SetAlt(chosen, head);
      m_RecordTable[a] = chosen;
      break;
    }
    a = std::max(a + 1, NextIndex(path[k]));
    ++k;
  }
}
