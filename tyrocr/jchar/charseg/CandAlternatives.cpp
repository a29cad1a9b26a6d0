// Candidate records of a position: the first record (how many boxes it
// merges, chosen by the pitch of one or two characters), the alternative
// readings with other box counts, the records into the pieces of a split
// box, and the pruning of alternatives once a group was read again.
#include <algorithm>
#include <cstdlib>

#include "jchar/charseg/RecogLineStr.h"
#include "velko/core/TYRException.h"

namespace {
[[noreturn]] void Jump(int code, const char16_t* where) { throw TYRExceptionJump(code, where, __FILE__, __LINE__); }
// Pitches are percentages with 100 as the ideal; 80 to 120 counts as full, and -1 means that no
// pitch was measured.
bool Full(int v) { return v >= 80 && v <= 120; }
bool FullOrNone(int v) { return v == -1 || Full(v); }
}  // namespace

// First and last box of the group that holds box k.
void RecogLineStr::GroupOf(int k, int* g0, int* g1) const {
  // The first box of a group links forward to its last, the last links back to the first, and the
  // boxes between hold -1. For boxes 3 to 5 the links are 5, -1, 3, so k = 4 walks on to 5 and
  // reads 3 there. A box linked to itself is a group of one.
  const int link = m_GroupLink[k];
  if (link == -1) {
    int g = k + 1;
    while (g < m_nBoxCount && m_GroupLink[g] == -1) ++g;
    g = std::min(g, m_nBoxCount - 1);
    *g1 = g;
    *g0 = m_GroupLink[g] >= 0 && m_GroupLink[g] <= k ? m_GroupLink[g] : k;
  } else if (link > k) {
    *g0 = k, *g1 = link;
  } else {
    *g0 = link, *g1 = k;
  }
}

void RecogLineStr::DeleteChain(Rec* head) {
  for (Rec* x = head; x != nullptr;) {
    Rec* following = Alt(x);
    // m_EndRec may still point at the record, so its entries are emptied before the delete;
    // otherwise they would dangle.
    ForgetEndRec(x);
    SetAlt(x, nullptr);
    x->ResetClean();
    delete x;
    x = following;
  }
}

void RecogLineStr::ForgetEndRec(const Rec* r) {
  for (Rec*& e : m_EndRec)
    if (e == r) e = nullptr;
}

// Makes the record for the box at m_nCurBox. The end is the whole merge range where a mark, a dot
// character or the line's end settles it, else the better of two ends ranked by pitch. The caller
// gets a new record in state 1.
RecogLineStr::Rec* RecogLineStr::Crea1CandInf(bool afterSymbol) {
  const int s = m_nCurBox;
  if (s < 0 || s >= m_nBoxCount || m_BaseBox[s] == nullptr) Jump(516, u"TYRJCharSeg::Crea1CandInf");
  const int maxExtent = m_pLine != nullptr ? m_pLine->maxExtent : 0;
  const int d = GetMergeRange(s, maxExtent);
  if (d < s) Jump(516, u"TYRJCharSeg::Crea1CandInf-1");
  const bool startPunct = (m_BaseBox[s]->flags & BSBOX_LOWERMARK) != 0;
  bool full = false, punct;
  int16_t measure[2] = {-1, -1};
  bool measured = false;
  int e;
  if (d == s || d + 1 == m_nBoxCount || (m_BaseBox[d + 1]->flags & BSBOX_LOWERMARK) || startPunct ||
      (m_BaseBox[s]->flags & BSBOX_DOTCHAR)) {
    e = d;
    punct = IsPunctBox(d);
  } else {
    // The two best ends by the pitch of the split after them.
    int e1 = -1, e2 = -1, dev1 = 0, dev2 = 0;
    int p1[4] = {}, p2[4] = {};
    // Since d > s here, at least two ends are tried and both e1 and e2 get set. Going down with a
    // strict comparison lets the longer merge win a tie.
    for (int c = d; c >= s; --c) {
      int pitch[4], gaps[8];
      CandPitch2(c, pitch, gaps);
      // An unmeasured pitch counts as no deviation, so it ranks level with a perfect 100.
      const int dev = pitch[1] == -1 ? 0 : std::abs(pitch[1] - 100);
      if (e1 < 0 || dev < dev1) {
        // The former best becomes second: pitches 92, 110 and 97 for ends 5, 4 and 3 deviate by 8,
        // 10 and 3, which leaves e1 = 3 and e2 = 5.
        e2 = e1, dev2 = dev1, std::copy(p1, p1 + 4, p2);
        e1 = c, dev1 = dev, std::copy(pitch, pitch + 4, p1);
      } else if (e2 < 0 || dev < dev2) {
        e2 = c, dev2 = dev, std::copy(pitch, pitch + 4, p2);
      }
    }
    if (e1 < 0) Jump(516, u"TYRJCharSeg::Crea1CandInf-2");
    if (e2 < 0) Jump(516, u"TYRJCharSeg::Crea1CandInf-3");
    const bool sq1 = FullOrNone(p1[1]), sq1n = FullOrNone(p1[3]);
    const bool sq2 = Full(p2[1]), sq2n = FullOrNone(p2[3]);
    bool a1 = false;
    const bool a2 = ArePunctBoxes(&a1, e1, e2);
    const bool i1 = IsSpacedSmallBox(e1, d, m_nCharWidth), i2 = IsSpacedSmallBox(e2, d, m_nCharWidth);
    // The best end gives way when only the second is punctuation, or when only the best is a small
    // box set apart.
    bool take1 = (a1 || !a2) && (!i1 || i2);
    // A best end that merges fewer boxes must meet more: its own pitch has to be full or
    // unmeasured, and a second end of full pitch still beats it unless the pitch after the split,
    // punctuation or spacing speaks for the first.
    if (e1 < e2) take1 = take1 && sq1 && (!sq2 || (sq1n && !sq2n) || a1 || i2);
    if (take1) {
      e = e1, punct = a1, full = sq1;
      measure[0] = static_cast<int16_t>(p1[0]), measure[1] = static_cast<int16_t>(p1[1]);
    } else {
      e = e2, punct = a2, full = sq2;
      measure[0] = static_cast<int16_t>(p2[0]), measure[1] = static_cast<int16_t>(p2[1]);
    }
    measured = true;
  }
  if (!measured) {
    int pitch[2], gaps[4];
    CandPitch1(e, pitch, gaps);
    measure[0] = static_cast<int16_t>(pitch[0]), measure[1] = static_cast<int16_t>(pitch[1]);
    full = Full(pitch[1]);
  }
  if (afterSymbol && !punct && e != s) {
    // After a Latin letter, a digit or a bracket the first record holds
    // one box; its own extent is measured anew.
    e = s;
    measure[0] = measure[1] = -1;
  }
  AdjustLineBand(m_BaseBox[s]);
  Rec* r = MakeRecord(s, e);
  SetNextIndex(r, e);
  // The inf bits set here: 0x0040 starts with a low mark, 0x0080 punctuation, 0x0100 full pitch,
  // 0x0800 small, 0x0200 set apart. NewCandAt uses the same bits except 0x0040.
  if (startPunct) r->inf |= 0x0040;
  if (punct) r->inf |= 0x0080;
  if (full) r->inf |= 0x0100;
  int small = 0, setApart = 0;
  CheckRectSize(e, &small, &setApart);
  if (small) r->inf |= 0x0800;
  if (setApart) r->inf |= 0x0200;
  if (m_bHorizontal) HorDecideNewHankaku(r, measure, e);
  else VerDecideNewHankaku(r, measure, e);
  r->SetState(1);
  return r;
}

// A record curBox..d with the flags of an alternative reading.
RecogLineStr::Rec* RecogLineStr::NewCandAt(int d, int m, bool withPunct, bool withFull, int small, int setApart) {
  // The record starts at m_nCurBox, so callers must have set that box first.
  AdjustLineBand(m_BaseBox[m_nCurBox]);
  Rec* p = MakeRecord(m_nCurBox, d);
  SetNextIndex(p, d);
  if (withPunct && IsPunctBox(d)) p->inf |= 0x0080;
  int16_t measure[2] = {-1, -1};
  if (withFull) {
    int pitch[2], gaps[4];
    CandPitch1(d, pitch, gaps);
    if (Full(pitch[1])) p->inf |= 0x0100;
    measure[0] = static_cast<int16_t>(pitch[0]), measure[1] = static_cast<int16_t>(pitch[1]);
    // When the pitch is measured, smallness comes from the spacing test and the caller's small
    // value is not used.
    if (IsSpacedSmallBox(d, m, m_nCharWidth)) p->inf |= 0x0800;
  } else if (small) {
    p->inf |= 0x0800;
  }
  if (setApart) p->inf |= 0x0200;
  if (m_bHorizontal) HorDecideNewHankaku(p, measure, d);
  else VerDecideNewHankaku(p, measure, d);
  return p;
}

RecogLineStr::Rec* RecogLineStr::AddMergeCand(Rec* r) {
  const int m = GetMaxMergeRange(m_pLine != nullptr ? m_pLine->maxExtent : 0);
  const int b = NextIndex(r);
  Rec* tail = r;
  while (Alt(tail) != nullptr) tail = Alt(tail);
  // At most six other ends are tried, first the longer ones and then the shorter: from box 2 with
  // b = 4 and m = 6 there are four, in the order 5, 6, 3, 2. Ends skipped below use up a turn too.
  int n = std::min(6, std::max(b, m) - m_nCurBox);
  Rec* existing = Alt(r);
  Rec* lastAdded = r;
  int up = b < m ? b + 1 : m + 1;  // next end going up
  int down = b - 1;                // next end going down
  for (; n > 0; --n) {
    int d;
    if (up <= m) d = up++;
    else d = down--;
    if (d < m_nCurBox) break;
    if (existing != nullptr && NextIndex(existing) == d) {
      existing = Alt(existing);
      continue;
    }
    int small = 0, setApart = 0;
    if (!CheckRectSize(d, &small, &setApart)) continue;
    Rec* p = NewCandAt(d, m, true, true, small, setApart);
    // Lower values are better in the comparisons of KeepGoodAlternatives, so a record not yet read
    // starts with a high one.
    p->cand[0].value = 10000;
    SetAlt(p, Alt(lastAdded));
    SetAlt(lastAdded, p);
    lastAdded = p;
  }
  return Alt(tail);
}

RecogLineStr::Rec* RecogLineStr::AddAllMergeCand(Rec* r) {
  const int m = GetMaxMergeRange(m_pLine != nullptr ? m_pLine->maxExtent : 0);
  Rec* last = r;
  // The end at m_nCurBox itself is left out. New records go in directly after r in rising order,
  // ahead of alternatives it already had.
  for (int d = m_nCurBox + 1; d <= m; ++d) {
    int small = 0, setApart = 0;
    if (!CheckRectSize(d, &small, &setApart)) continue;
    Rec* p = NewCandAt(d, m, false, false, small, setApart);
    SetAlt(p, Alt(last));
    SetAlt(last, p);
    last = p;
  }
  return Alt(r);
}

// Builds a chain of its own, not hung on any record, with ends from k up to the smaller of the
// merge range and limit. The result is null when no end passes the size check; otherwise the chain
// is the caller's to link or delete.
RecogLineStr::Rec* RecogLineStr::MakeCandToBox(int k, int g0, int start, int limit) {
  const int m = std::min(GetMaxMergeRange(m_pLine != nullptr ? m_pLine->maxExtent : 0), limit);
  Rec* head = nullptr;
  Rec* last = nullptr;
  try {
    for (int d = k; d <= m; ++d) {
      int small = 0, setApart = 0;
      if (!CheckRectSize(d, &small, &setApart)) continue;
      Rec* p = NewCandAt(d, m, false, false, small, setApart);
      // A record that begins before box g0 continues at a place in the record table, where box b
      // stands at start + b: with start = 10 and d = 3 the index is 14.
      if (m_nCurBox < g0) SetNextIndex(p, start + d + 1);
      if (last == nullptr) head = p;
      else SetAlt(last, p);
      last = p;
    }
  } catch (...) {
    // Nobody else holds the chain yet, so it is deleted here before the exception goes on.
    DeleteChain(head);
    throw;
  }
  return head;
}

void RecogLineStr::KeepGoodAlternatives(int start, Rec* head, Rec* r) {
  (void)r;
  // The head's first value is the mark to beat, and the head itself is never removed. With v0 =
  // 300 an alternative of 250 stays; a value of 0 counts as none.
  const int v0 = head->cand[0].value;
  const int k = NextIndex(head) >= 0 ? std::min(NextIndex(head), m_nBoxCount - 1) : 0;
  int g0 = k, g1 = k;
  GroupOf(k, &g0, &g1);
  // An alternative that is not good itself also stays when another record starting in the same
  // group has the same next index and is good.
  auto goodElsewhere = [&](const Rec* x) {
    for (int b = g0; b <= g1; ++b) {
      if (start + b >= m_nRecordCapacity) break;
      for (const Rec* y = m_RecordTable[start + b]; y != nullptr; y = Alt(y))
        if (y != x && NextIndex(y) == NextIndex(x) &&
            ((y->inf & 3) != 0 || (y->cand[0].value != 0 && y->cand[0].value < v0)))
          return true;
    }
    return false;
  };
  for (Rec* prev = head; Alt(prev) != nullptr;) {
    Rec* x = Alt(prev);
    const bool keep = (x->cand[0].value != 0 && x->cand[0].value < v0) || (x->inf & 3) != 0 || goodElsewhere(x);
    if (!keep) {
      SetAlt(prev, Alt(x));
      // DeleteChain follows the alternatives, so x is cut off first; otherwise the rest of the
      // list would be deleted with it.
      SetAlt(x, nullptr);
      DeleteChain(x);
      continue;
    }
    if (NextIndex(x) + 1 >= m_nBoxCapacity) Jump(518, u"TYRJCharSeg::RecogCand-4");
    // m_EndRec is indexed by the box after the record's end, hence the check of that index against
    // the box capacity.
    m_EndRec[NextIndex(x) + 1] = x;
    RetryNextBox(start, x);
    prev = x;
  }
}

// Unlike KeepGoodAlternatives this deletes nothing: it only enters alternatives whose low two bits
// are 2, and does nothing if the head has that mark already.
void RecogLineStr::KeepBetterAlternatives(Rec* head, int start, Rec* r) {
  (void)r;
  if ((head->inf & 3) == 2) return;
  for (Rec* x = Alt(head); x != nullptr; x = Alt(x)) {
    if ((x->inf & 3) != 2) continue;
    if (NextIndex(x) + 1 >= m_nBoxCapacity) Jump(518, u"TYRJCharSeg::RecogCand-4");
    m_EndRec[NextIndex(x) + 1] = x;
    RetryNextBox(start, x);
  }
}

void RecogLineStr::RetryNextBox(int start, Rec* x) {
  const int n = NextIndex(x) + 1;
  if (n >= m_nBoxCount || !(x->inf & 0x0004)) return;
  int g0 = n, g1 = n;
  GroupOf(n, &g0, &g1);
  // g1 is the highest box of the group, so this one check covers the table reads at g0 and n
  // below.
  if (g0 == g1 || start + g1 >= m_nRecordCapacity) return;
  const Rec* first = m_RecordTable[start + g0];
  if (first == nullptr || first->GetState() == 5) return;
  Rec* head = m_RecordTable[start + n];
  if (head == nullptr || head->GetState() != 4) return;
  for (const Rec* y = head; y != nullptr; y = Alt(y))
    if (y->inf & 0x0004) return;
  // AddMergeCand builds from m_nCurBox, so it is moved to n first; it is not put back here, and
  // callers must not count on its old value.
  m_nCurBox = n;
  for (Rec* p = AddMergeCand(head); p != nullptr; p = Alt(p)) RecogAndQueue(n, p);
  // Leaving state 4 makes a later call for the same box return early, so its alternatives are not
  // added twice.
  head->SetState(2);
}
