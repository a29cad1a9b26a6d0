// The line entry of the line string recogniser and its recognition loop:
// first records box by box through the recognition queue, alternatives
// where a reading is not good, splits of boxes that hold several
// characters, and the best path of each group once all its boxes are read;
// then the layout with spaces and the line end.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "jchar/charseg/RecogLineStr.h"
#include "velko/core/TYRException.h"

namespace {
[[noreturn]] void Jump(int code, const char16_t* where) { throw TYRExceptionJump(code, where, __FILE__, __LINE__); }
}  // namespace

int RecogLineStr::Recog(int* characters, TYRSegLineSet* lines, int start) {
  *characters = 0;
  TYRSegLine* line = lines->current;
  if (line == nullptr) Jump(516, u"RecogLineStr::Recog");
  // 1. Size revision of the finished lines when the line height changes.
  const int h = line->far1 - line->near1;
  if (start == 0) {
    m_nLastHeight = h, m_nReviseFrom = 0;
  } else if (std::abs(h - m_nLastHeight) * 100 > m_nLastHeight * 10) {
    ReviseSize(m_nReviseFrom, start);
    m_nReviseFrom = start, m_nLastHeight = h;
  }
  // 2.-4.
  BindLine(lines, line, lines->horizontal);
  start = CreateTopSpace(start);
  if (line->baseBoxes == nullptr) Jump(516, u"RecogLineStr::Recog");
  m_nBoxCount = SetBox(line->baseBoxes);
  if (m_nBoxCount <= 0) Jump(516, u"RecogLineStr::Recog");
  // 5. Recognition; boxes that splitting replaced leave the box table.
  m_nBoxCount = RecogCand(start);
  for (_BSBOX* b = line->baseBoxes; b != nullptr; b = b->next)
    if ((b->flags & BSBOX_COUNT) == 2) b->flags &= static_cast<uint16_t>(~BSBOX_COUNT);
  for (int i = 0; i < m_nBoxCount; ++i) {
    _BSBOX* x = m_BaseBox[i];
    if (x == nullptr) continue;
    bool inList = false;
    for (const _BSBOX* b = line->baseBoxes; b != nullptr && !inList; b = b->next) inList = b == x;
    if (inList) continue;
    x->next = nullptr;
    for (int j = 0; j < m_nBoxCount; ++j)
      if (m_BaseBox[j] == x) m_BaseBox[j] = nullptr;
  }
  // 6.-7.
  const int c = MoveCand(start, m_nBoxCount);
  int end = start + c;
  int count = 0;
  for (int at = start; at < end;) {
    const Rec* r = m_RecordTable[at];
    if (r == nullptr) Jump(516, u"RecogLineStr::Recog-3");
    if (NextIndex(r) <= at) Jump(516, u"RecogLineStr::Recog-4");
    if (r->GetCode(0) != u' ' && r->GetCode(0) != 10) ++count;
    at = NextIndex(r);
  }
  *characters = count;
  // 8. The line end after the line's last segment.
  if (line->nextSeg == nullptr) end = AddLineEnd(end);
  return end;
}

int RecogLineStr::AddLineEnd(int end) {
  if (end >= m_nRecordCapacity) Jump(518, u"RecogLineStr::Recog-5");
  Rec* cr = static_cast<Rec*>(m_pFactory->Create(char16_t{10}));
  cr->cand[0].value = 0;
  SetAlt(cr, nullptr);
  SetNextIndex(cr, end + 1);
  m_RecordTable[end] = cr;
  return end + 1;
}

void RecogLineStr::ReviseRest(int end) {
  if (m_nReviseFrom < end) ReviseSize(m_nReviseFrom, end);
}

// A split of box k added pieces: the group before k opens again so that
// its records may end in the new pieces.
void RecogLineStr::ReopenGroup(int start, int k, int oldCount) {
  const int p = m_GroupLink[k - 1] >= 0 && m_GroupLink[k - 1] <= k - 1 ? m_GroupLink[k - 1] : k - 1;
  const int q = m_GroupLink[k];
  if (p < 0 || q < k) return;
  std::vector<Rec*> aside(static_cast<size_t>(k), nullptr);
  m_GroupLink[p] = q;
  m_GroupLink[q] = p;
  for (int b = p + 1; b < q; ++b) m_GroupLink[b] = -1;
  m_nDoneBox += p - k;
  // Only a decided group's records name their ends by position; the others
  // still hold box numbers.
  const bool decided = m_RecordTable[start + p] != nullptr && m_RecordTable[start + p]->GetState() == 5;
  for (int b = p; b < k; ++b) {
    Rec* head = m_RecordTable[start + b];
    if (head == nullptr) continue;
    head->SetState(4);
    if (decided)
      for (Rec* x = head; x != nullptr; x = Alt(x)) SetNextIndex(x, NextIndex(x) - start - 1);
  }
  bool failed = false;
  try {
    for (int j = k - 1; j >= p; --j) {
      if (m_RecordTable[start + j] == nullptr) break;
      m_nCurBox = j;
      Rec* made = MakeCandToBox(k, p, start, k + m_nBoxCount - oldCount - 1);
      if (made == nullptr) {
        failed = true;
        break;
      }
      aside[j] = made;
      for (Rec* x = made; x != nullptr; x = Alt(x)) RecogNow(x);
    }
  } catch (...) {
    for (Rec* made : aside) DeleteChain(made);
    throw;
  }
  for (int j = 0; j < k; ++j) {
    if (aside[j] == nullptr) continue;
    if (failed) {
      DeleteChain(aside[j]);
      continue;
    }
    Rec* tail = aside[j];
    while (Alt(tail) != nullptr) tail = Alt(tail);
    Rec* old = m_RecordTable[start + j];
    SetAlt(tail, old);
    aside[j]->SetState(old->GetState());
    m_RecordTable[start + j] = aside[j];
  }
}

int RecogLineStr::RecogCand(int start) {
  m_RecogQueue.put = m_RecogQueue.get = 0;
  m_nDoneBox = 0, m_nNextBox = 0;
  auto afterSymbolAt = [this](int b) {
    const Rec* e = b >= 0 && b < m_nBoxCapacity ? m_EndRec[b] : nullptr;
    return m_bHorizontal && e != nullptr && (e->inf & (0x0004 | 0x0010)) != 0;
  };
  auto firstRecordAt = [&](int b) {
    m_nCurBox = b;
    Rec* r = Crea1CandInf(afterSymbolAt(b));
    DeleteChain(m_RecordTable[start + b]);
    m_RecordTable[start + b] = r;
    if (NextIndex(r) + 1 >= m_nBoxCapacity) Jump(518, u"TYRJCharSeg::RecogCand-4");
    m_EndRec[NextIndex(r) + 1] = r;
    RecogAndQueue(b, r);
  };
  while (m_nDoneBox != m_nBoxCount) {
    // a. A new first record when nothing waits in the queue.
    if (m_RecogQueue.put == m_RecogQueue.get) {
      if (m_nNextBox >= m_nBoxCount) {
        m_nDoneBox = m_nBoxCount;
        break;
      }
      if (m_BaseBox[m_nNextBox] == nullptr) Jump(518, u"TYRJCharSeg::RecogCand-2");
      if (m_BaseBox[m_nNextBox]->flags & BSBOX_DOTCHAR) {
        const int r = CheckSanTen(start, m_nNextBox);
        if (r != -1) {
          m_nNextBox = m_nDoneBox = r;
          continue;
        }
      }
      if (start + m_nNextBox >= m_nRecordCapacity) Jump(518, u"TYRJCharSeg::RecogCand-3");
      firstRecordAt(m_nNextBox);
      m_nNextBox = GroupEnd(m_nNextBox) + 1;
      if (m_pCursor != nullptr) m_pCursor->segFirstBox = m_nNextBox < m_nBoxCount ? m_BaseBox[m_nNextBox] : nullptr;
    }
    // b.-d. The next record read, its status.
    Rec* r = nullptr;
    int k = 0;
    int s = PopRecogQueue(&r, &k);
    const int v = r->cand[0].value;
    if (!(s == 2 && r->IsFix())) {
      if (s == 2) s = 1;
      if (v < 796 && !NeedsRecheck(r)) s = 2;
    }
    if (s == 2 && v > 850) s = 1;
    if (s == 0 && (NeedsRecheck(r) || r->IsFix())) s = 1;
    if (m_bRotateCheck) {
      const int cross = m_bHorizontal ? r->Height() : r->Width();
      const int big = std::max(r->Width(), r->Height()), small = std::min(r->Width(), r->Height());
      if (cross * 72 > m_nDpi * 30 && 10 * big < 15 * small) s = 2;
    }
    if (k < 0 || k >= m_nBoxCount) Jump(516, u"TYRJCharSeg::RecogCand-5");
    // e. A box that is a group by itself.
    if (m_GroupLink[k] == k) {
      IsLineSymbol(r);
      const bool recheck = NeedsRecheck(r);
      if (s == 2 && !recheck) {
        DecideCand(start, k);
        continue;
      }
      const int f = m_bHorizontal ? HorGetSepaBoxNo(k) : VerGetSepaBoxNo(k);
      if (f == -1) {
        DecideCand(start, k);
        continue;
      }
      const int oldCount = m_nBoxCount;
      SetSepaBox(start, f, k);
      if (f == k && m_nBoxCount != oldCount && k > 0) ReopenGroup(start, k, oldCount);
      m_nCurBox = k;
      Rec* head = m_RecordTable[start + k];
      if (head == nullptr) continue;
      Rec* added = f == k ? AddMergeCand(head) : AddAllMergeCand(head);
      if (added != nullptr) {
        for (Rec* x = added; x != nullptr; x = Alt(x)) RecogAndQueue(k, x);
        head->SetState(3);
        continue;
      }
      if (m_GroupLink[k] == -1) continue;  // k joined the group before it
      DecideCand(start, k);
      continue;
    }
    // f. A box of a group of several boxes.
    int g0 = k, g1 = k;
    GroupOf(k, &g0, &g1);
    Rec* head = m_RecordTable[start + k];
    if (head == nullptr) continue;
    const int state = head->GetState();
    bool complete = false;
    if (state == 1) {
      complete = true;
      if (s != 2 || IsLineSymbol(r) || NeedsRecheck(r)) {
        if ((m_bHorizontal ? HorGetSepaBoxNo(k) : VerGetSepaBoxNo(k)) == k) {
          const int oldCount = m_nBoxCount;
          SetSepaBox(start, k, k);
          if (m_nBoxCount != oldCount) {
            for (int j = k - 1; j >= g0 && m_RecordTable[start + j] != nullptr; --j) {
              m_nCurBox = j;
              Rec* made = MakeCandToBox(k, g0, start, k + m_nBoxCount - oldCount - 1);
              if (made == nullptr) break;
              Rec* tail = made;
              try {
                for (Rec* x = made; x != nullptr; x = Alt(x)) RecogNow(x), tail = x;
              } catch (...) {
                DeleteChain(made);
                throw;
              }
              SetAlt(tail, m_RecordTable[start + j]);
              made->SetState(m_RecordTable[start + j]->GetState());
              m_RecordTable[start + j] = made;
            }
          }
        }
        m_nCurBox = k;
        head = m_RecordTable[start + k];
        Rec* added = AddMergeCand(head);
        if (added != nullptr) {
          for (Rec* x = added; x != nullptr; x = Alt(x)) RecogAndQueue(k, x);
          head->SetState(2);
          complete = false;
        }
      }
    } else if (state == 2 || state == 3) {
      if (Alt(r) == nullptr) {
        if (state == 3) KeepGoodAlternatives(start, head, r);
        else KeepBetterAlternatives(head, start, r);
        complete = true;
      }
    }
    if (!complete) continue;
    // g. Group completion for box k.
    GroupOf(k, &g0, &g1);
    head = m_RecordTable[start + k];
    head->SetState(4);
    std::vector<int> waiting;
    for (Rec* x = head; x != nullptr; x = Alt(x)) {
      const int b = NextIndex(x) + 1;
      if (b == g1 + 1 || b > g1) continue;
      if (start + b >= m_nRecordCapacity) Jump(518, u"TYRJCharSeg::RecogCand-6");
      if (m_RecordTable[start + b] != nullptr) continue;
      Rec* holder = static_cast<Rec*>(m_pFactory->Create());
      SetAlt(holder, nullptr);
      SetNextIndex(holder, b);
      holder->SetState(255);
      m_RecordTable[start + b] = holder;
      waiting.push_back(b);
    }
    bool done = true;
    for (int b = g0; b <= g1 && done; ++b) {
      const Rec* y = m_RecordTable[start + b];
      done = y == nullptr || y->GetState() == 4;
    }
    if (done) {
      DecideCand(start, g0);
      continue;
    }
    for (auto it = waiting.rbegin(); it != waiting.rend(); ++it) firstRecordAt(*it);
  }
  if (m_nDoneBox < 0) Jump(516, u"TYRJCharSeg::RecogCand-8");
  // A group the loop left open (no reading came back for it) is decided
  // from the readings it has, so that the line keeps it.
  for (int b = 0; b < m_nBoxCount;) {
    const int g = GroupEnd(b);
    const Rec* head = m_RecordTable[start + b];
    if (head != nullptr && head->GetState() != 5 && m_GroupLink[b] != -1 && m_GroupLink[b] >= b) {
      DecideCand(start, b);
      m_RecordTable[start + b]->SetState(5);
    }
    b = std::max(b, g) + 1;
  }
  return m_nBoxCount;
}
