// Layout of a decided line segment in the record table: small marks set
// apart are dropped, spaces go between characters whose gap is wide (with
// the word gap of Latin runs), the records move up to make room for them,
// and spaces follow a segment that another segment of the line follows.
#include <algorithm>
#include <vector>

#include "jchar/charseg/RecogLineStr.h"
#include "velko/core/TYRException.h"

namespace {

[[noreturn]] void Jump(int code, const char16_t* where) { throw TYRExceptionJump(code, where, __FILE__, __LINE__); }

constexpr int kMapSize = 500;
constexpr int kUnmapped = -2;

bool IsClosingMark(char16_t c) {
  switch (c) {
    case 41: case 44: case 46: case 93: case 125: case 176: case 8217: case 8221: case 8242: case 8243:
    case 12289: case 12290: case 12297: case 12299: case 12301: case 12303: case 12305: case 12309:
    case 12443: case 12444:
      return true;
    default:
      return false;
  }
}

bool IsOpeningMark(char16_t c) {
  switch (c) {
    case 40: case 91: case 123: case 8216: case 8220: case 12296: case 12298: case 12300: case 12302:
    case 12304: case 12308:
      return true;
    default:
      return false;
  }
}

}  // namespace

// The first record of the path from p on that is not a small mark set
// apart; the walk goes forward only (a mark set apart whose next index does
// not lead on ends it).
static RecogLineStr::Rec* NextKept(RecogLineStr::Rec* p, std::vector<RecogLineStr::Rec*>& table) {
  int last = -1;
  while (p != nullptr && (p->inf & 0x0200)) {
    const int n = RecogLineStr::NextIndex(p);
    if (n <= last) return nullptr;
    last = n;
    p = n >= 0 && n < static_cast<int>(table.size()) ? table[n] : nullptr;
  }
  return p;
}

namespace {
// Half-width spaces (in pairs) for a gap between characters of extents
// qExt and pExt; g is the character size, f the line's pitch (both at
// least 30). A gap below g gives none.
int SpacesForGap(int gap, int g, int f, const ITYRCandInfBase* q, int qExt, const ITYRCandInfBase* p, int pExt) {
  if (gap < g) return 0;
  if (IsClosingMark(q->GetCode(0))) gap += qExt - g;
  if (IsOpeningMark(p->GetCode(0))) gap += pExt - g;
  return (gap * 100 / ((g + f) / 2) / 100) * 2;
}
}  // namespace

int RecogLineStr::CountSpacesH(Rec* p, Rec* q, int w, bool latinRun) {
  p = NextKept(p, m_RecordTable);
  if (p == nullptr || q == nullptr) return 0;
  const int gap = std::max(0, p->Left() - q->Right());
  const int g = std::max(30, m_nCharWidth), f = std::max(30, m_pLine != nullptr ? int{m_pLine->pitch} : 0);
  const int latin = latinRun && w != -1 && gap >= w ? 1 : 0;
  const int spaces = SpacesForGap(gap, g, f, q, q->Width(), p, p->Width());
  return spaces != 0 ? spaces : latin;
}

int RecogLineStr::CountSpacesV(Rec* p, Rec* q) {
  p = NextKept(p, m_RecordTable);
  if (p == nullptr || q == nullptr) return 0;
  const int gap = std::max(0, p->Top() - q->Bottom());
  const int g = std::max(30, m_nCharHeight), f = std::max(30, m_pLine != nullptr ? int{m_pLine->pitch} : 0);
  return SpacesForGap(gap, g, f, q, q->Height(), p, p->Height());
}

int RecogLineStr::MoveCand(int start, int n) {
  if (start + n >= m_nRecordCapacity) Jump(518, u"RecogLineStr::MoveCand");
  std::vector<int> map(kMapSize + 1, kUnmapped);
  int inserted = 0, wordGap = -1, runLeft = 0;
  int at = start;
  Rec* q = m_RecordTable[start];
  int mapped = -1;  // last mapped offset
  while (q != nullptr) {
    const int next = NextIndex(q);
    if (next <= at) Jump(516, u"RecogLineStr::MoveCand-2");
    Rec* p = next < m_nRecordCapacity ? m_RecordTable[next] : nullptr;
    const bool dropped = (q->inf & 0x0200) != 0;
    int spaces = 0;
    if (!dropped) {
      if (runLeft <= 0 && (q->inf & 0x0004)) runLeft = GetRunWordGap(at, &wordGap) + 1;
      if (p != nullptr) spaces = m_bHorizontal ? CountSpacesH(p, q, wordGap, runLeft > 0) : CountSpacesV(p, q);
    }
    if (runLeft > 0) --runLeft;
    const int last = std::min(next, start + n);
    for (int pos = at; pos < last; ++pos) {
      const int o = pos - start;
      if (o > kMapSize) Jump(516, u"RecogLineStr::MoveCand-3");
      map[o] = dropped ? -1 : o + start + inserted;
      mapped = o;
    }
    inserted += spaces;
    if (inserted + n > 499) Jump(516, u"RecogLineStr::MoveCand-4");
    if (next >= start + n) break;
    at = next;
    q = p;
  }
  if (start + n + inserted >= m_nRecordCapacity) Jump(518, u"RecogLineStr::MoveCand-5");
  if (mapped + 1 < n) {
    // The path stopped early: the records after it go.
    for (int pos = start + mapped + 1; pos < start + n; ++pos) {
      DeleteChain(m_RecordTable[pos]);
      m_RecordTable[pos] = nullptr;
    }
    n = mapped + 1;
  }
  map[n] = start + n + inserted;
  CsCharBoxRestruct(start, start + n, map.data());
  if (m_RecordTable[start] == nullptr)
    for (int pos = start + 1; pos < start + n + inserted; ++pos)
      if (m_RecordTable[pos] != nullptr) {
        m_RecordTable[start] = m_RecordTable[pos];
        m_RecordTable[pos] = nullptr;
        break;
      }
  DecideCandSize(start);
  int end = start + n + inserted;
  // Spaces after a segment that another segment of the line follows.
  if (m_pLine != nullptr && m_pLine->nextSeg != nullptr && m_pLine->nextSeg->baseBoxes != nullptr && n > 0 &&
      m_nBoxCount > 0 && m_BaseBox[m_nBoxCount - 1] != nullptr) {
    const _BSBOX* lastBox = m_BaseBox[m_nBoxCount - 1];
    const _BSBOX* nextBox = m_pLine->nextSeg->baseBoxes;
    const int gap = m_bHorizontal ? nextBox->left - lastBox->right : nextBox->top - lastBox->bottom;
    const int least = m_nDpi * 60 / 720;
    int count;
    bool half;
    if (wordGap == -1) {
      const int c = std::max((m_pLine->widthVal + m_pLine->pitch) / 2, least);
      count = gap * 100 / c / 100, half = false;
    } else {
      count = gap / std::max(wordGap, least) >= 1 ? 1 : 0, half = true;
    }
    for (int i = 0; i < count && end + 1 < m_nRecordCapacity; ++i) {
      Rec* s = static_cast<Rec*>(m_pFactory->Create(u' '));
      s->cand[0].value = 0;
      s->SetHankaku(half);
      SetAlt(s, nullptr);
      SetNextIndex(s, end + 1);
      m_RecordTable[end++] = s;
    }
  }
  return end - start;
}

void RecogLineStr::CsCharBoxRestruct(int start, int end, const int* m) {
  const int n = end - start;
  const int newEnd = m[n];
  auto kept = [&](int o) { return o >= 0 && o < n && m[o] >= 0; };
  // Old chains out of the table first: nothing is overwritten.
  std::vector<Rec*> chains(n + 1, nullptr);
  for (int o = 0; o < n; ++o) {
    chains[o] = m_RecordTable[start + o];
    m_RecordTable[start + o] = nullptr;
  }
  for (int pos = start; pos <= newEnd && pos < m_nRecordCapacity; ++pos) m_RecordTable[pos] = nullptr;
  // Spaces wanted before kept position o.
  auto spacesBefore = [&](int o) {
    int j = o - 1, d = 0;
    while (j >= 0 && !kept(j)) ++d, --j;
    const int below = j >= 0 ? m[j] : start - 1;
    return std::max(0, m[o] - below - 1 - d);
  };
  // The new end of a record at old offset o ending at old position e.
  auto newEndOf = [&](int o, int e) -> int {
    const int eo = e - start;
    if (eo >= n) return newEnd;
    if (eo < 0) return m[o] + 1;
    if (kept(eo)) {
      if (kept(eo - 1)) return m[eo - 1] + 1;
      return m[o] + (eo - o);
    }
    if (!kept(eo - 1)) return m[o] + (eo - o);
    for (int x = eo + 1; x < n; ++x)
      if (kept(x) && chains[x] != nullptr) return m[x] - spacesBefore(x);
    return newEnd;
  };
  bool any = false;
  for (int o = n - 1; o >= 0; --o) {
    Rec* head = chains[o];
    if (head == nullptr) continue;
    if (m[o] < 0) {
      DeleteChain(head);
      continue;
    }
    // Alternatives whose end went away are cut off with all after them.
    for (Rec* prev = head; Alt(prev) != nullptr; prev = Alt(prev)) {
      const int eo = NextIndex(Alt(prev)) - start;
      if (eo < n && (eo < 0 || m[eo] < 0)) {
        DeleteChain(Alt(prev));
        SetAlt(prev, nullptr);
        break;
      }
    }
    for (Rec* x = head; x != nullptr; x = Alt(x)) {
      SetNextIndex(x, newEndOf(o, NextIndex(x)));
      x->inf &= 0xF000;
    }
    m_RecordTable[m[o]] = head;
    any = true;
  }
  if (!any) Jump(516, u"RecogLineStr::CsCharBoxRestruct");
  // Spaces in the slots left before moved records.
  for (int o = 0; o < n; ++o) {
    if (!kept(o) || chains[o] == nullptr || m_RecordTable[m[o]] != chains[o]) continue;
    const int s = spacesBefore(o);
    if (s < 1) continue;
    if (chains[o]->GetCode(0) == u' ' && kept(o - 1) && chains[o - 1] != nullptr) continue;
    const int top = m[o];
    const int made = s % 2 == 1 ? s : s / 2;
    for (int i = 0; i < made; ++i) {
      const int slot = top - s + i;
      Rec* sp = static_cast<Rec*>(m_pFactory->Create(u' '));
      sp->cand[0].value = 0;
      if (s % 2 == 0) sp->SetHankaku(false);
      SetAlt(sp, nullptr);
      SetNextIndex(sp, i + 1 == made ? top : slot + 1);
      m_RecordTable[slot] = sp;
    }
  }
}
