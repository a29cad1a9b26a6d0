// Dot leaders read without the classifier: a run of at least five equal
// small boxes becomes fixed records of single dots, pairs ('‥') or
// triples ('…'), by what the dictionary accepts and by how many
// characters the run is long.
#include <algorithm>
#include <cstdlib>

#include "jchar/charseg/RecogLineStr.h"
#include "velko/cand/ITYRDicCore.h"
#include "velko/core/TYRException.h"

namespace {

bool Similar(const _BSBOX* a, const _BSBOX* b) {
  return std::abs((a->right - a->left) - (b->right - b->left)) <= 3 &&
         std::abs((a->bottom - a->top) - (b->bottom - b->top)) <= 3;
}
bool Squarish(const _BSBOX* a) { return std::abs((a->right - a->left) - (a->bottom - a->top)) <= 3; }

}  // namespace

int RecogLineStr::CheckSanTen(int start, int a) {
  if (a < 0 || a >= m_nBoxCount || m_BaseBox[a] == nullptr) return -1;
  // 1. The run of like boxes.
  int end = a;  // the box after the run
  while (end < m_nBoxCount && m_BaseBox[end] != nullptr && Squarish(m_BaseBox[end]) &&
         (end == a || Similar(m_BaseBox[end], m_BaseBox[end - 1])))
    ++end;
  const int count = end - a;
  if (count < 5) return -1;
  // 2. Length in characters and what the dictionary accepts.
  const int size = std::max(1, m_pLine != nullptr ? static_cast<int>(m_pLine->pitch) : 1);
  const int length = m_bHorizontal ? m_BaseBox[end - 1]->right - m_BaseBox[a]->left
                                   : m_BaseBox[end - 1]->bottom - m_BaseBox[a]->top;
  const int k = (size / 2 + length) / size;
  auto accepts = [this](char16_t c) { return m_pDicCore == nullptr || m_pDicCore->IsTargetChar(c); };
  const bool comma = accepts(u','), middle = accepts(u'\u00B7');
  const bool two = accepts(u'\u2025'), three = accepts(u'\u2026');
  // 3. The reading: 1, 2 or 3 dots a record, and the texts of the throw
  // sites of each reading (main, leftover).
  int group;
  const char16_t* where[2];
  if ((comma || middle) && !two && !three) {
    group = 1, where[0] = where[1] = u"RecogLineStr::CheckSanTen";
  } else if ((two || three) && !comma && !middle) {
    if (k * 25 < count * 10) group = 3, where[0] = u"RecogLineStr::CheckSanTen-4", where[1] = u"RecogLineStr::CheckSanTen-5";
    else group = 2, where[0] = u"RecogLineStr::CheckSanTen-2", where[1] = u"RecogLineStr::CheckSanTen-3";
  } else if (k * 15 >= count * 10) {
    group = 1, where[0] = where[1] = u"RecogLineStr::CheckSanTen-6";
  } else if (k * 25 < count * 10) {
    group = 3, where[0] = u"RecogLineStr::CheckSanTen-9", where[1] = u"RecogLineStr::CheckSanTen-10";
  } else {
    group = 2, where[0] = u"RecogLineStr::CheckSanTen-7", where[1] = u"RecogLineStr::CheckSanTen-8";
  }
  // 4. The records.
  auto place = [&](int first, int last, int at, const char16_t* site) {
    if (start + at >= m_nRecordCapacity || start + last + 1 >= m_nRecordCapacity)
      throw TYRExceptionJump(518, site, __FILE__, __LINE__);
    Rec* r = MakeRecord(first, last);
    r->cand[0].Set(0, 0);
    const int n = last - first + 1;
    if (n == 1) {
      if (!comma) r->cand[0].Set(0x00B7, 0);
      else if (middle) r->cand[0].Set(0x00B7, 0), r->cand[1].Set(u'.', 0);
      else r->cand[0].Set(u'.', 0);
    } else if (n == 2) {
      if (two) {
        r->cand[0].Set(0x2025, 0);
        if (three) r->cand[1].Set(0x2026, 0);
      } else {
        r->cand[0].Set(0x2026, 0);
      }
    } else {
      if (three) {
        r->cand[0].Set(0x2026, 0);
        if (two) r->cand[1].Set(0x2025, 0);
      } else {
        r->cand[0].Set(0x2025, 0);
      }
    }
    r->SetFix(true);
    r->SetState(5);
    SetNextIndex(r, start + last + 1);
    DeleteChain(m_RecordTable[start + at]);
    m_RecordTable[start + at] = r;
  };
  int b = a;
  for (; b + group <= end; b += group) place(b, b + group - 1, b, where[0]);
  if (b < end) place(end - group, end - 1, b, where[1]);
  if (m_pCursor != nullptr) m_pCursor->segFirstBox = end < m_nBoxCount ? m_BaseBox[end] : nullptr;
  // 7. Group links around the run.
  if (end < m_nBoxCount && (m_GroupLink[end] == -1 || m_GroupLink[end] < end)) {
    int g0 = end, g1 = end;
    GroupOf(end, &g0, &g1);
    m_GroupLink[end] = g1;
    m_GroupLink[g1] = end;
  }
  if (m_GroupLink[a] == -1 || m_GroupLink[a] > a) {
    int g0 = a;
    while (g0 > 0 && m_GroupLink[g0] == -1) --g0;
    m_GroupLink[g0] = end - 1;
    if (end - 1 != g0) m_GroupLink[end - 1] = g0;
  }
  return end;
}
