// The search of the printed-character classifier: the choice of the
// size-class list by height percent, aspect and position, the single-list
// and multi-pass searches with their coarse rankings and fine queue, the
// digit, alphanumeric and exhaustive searches, and the candidate record.
#include <algorithm>
#include <cstring>

#include "jchar/char/JOcr.h"
#include "velko/core/IMem.h"
#include "velko/debug/ITYRDebug.h"
#include "velko/text/TYRSjis.h"

namespace {
using dicfile::kListEnd;

// Record numbers to try for a digit, one row for each class of HorizontalClass. Rows differ in
// length, so each needs its end mark. Row 10 is not ascending, which UnionLists accepts because it
// inserts later lists entry by entry.
constexpr uint16_t kDigitTables[15][14] = {
    {28, kListEnd},
    {28, kListEnd},
    {28, kListEnd},
    {142, 143, 144, 145, 146, 147, 148, 149, 150, 151, kListEnd},
    {2, 3, 28, kListEnd},
    {2, 3, 28, kListEnd},
    {5, kListEnd},
    {28, kListEnd},
    {142, 143, 144, 145, 146, 147, 148, 149, 150, 151, kListEnd},
    {142, 143, 144, 145, 146, 147, 148, 149, 150, 151, kListEnd},
    {142, 143, 144, 145, 146, 147, 148, 149, 150, 151, 2, 3, kListEnd},
    {143, kListEnd},
    {142, 143, 144, 145, 146, 147, 148, 149, 150, 151, 5, kListEnd},
    {142, 143, 144, 145, 146, 147, 148, 149, 150, 151, kListEnd},
    {142, 143, 144, 145, 146, 147, 148, 149, 150, 151, kListEnd},
};
// Indexed by class, giving the number of a size list. The three classes of a group are neighbours
// here, so group, group + 1 and group + 2 reach their lists.
constexpr int kHorizontalLists[15] = {15, 17, 16, 20, 22, 24, 26, 18, 21, 23, 25, 28, 27, 19, 29};
constexpr int kAlphaLists[15] = {38, 40, 39, 42, 44, 46, 48, 41, 43, 45, 47, 50, 49, 51, 51};
}  // namespace

// Classes A1..A15 of horizontal writing as 0..14; group is the first class
// of the three whose lists are united when no position is given (-1 none).
static int HorizontalClass(int h, int r, int p, int* group) {
  // Without a position the class returned is still one of the group's three, but which one means
  // nothing; callers go by group. Height 35, aspect 50 and position 70 give class 3; without a
  // position, group 3 stands for classes 3 to 5.
  const bool none = p == IJOcr::kNoPosition;
  *group = -1;
  if (h < 40) {
    const int base = r < 30 ? 0 : 3;
    if (none) *group = base;
    if (r < 30) return p > 83 ? 0 : p >= 17 ? 1 : 2;
    return p > 66 ? 3 : p >= 26 ? 4 : 5;
  }
  if (h < 60) {
    if (r > 230) return 6;
    if (r < 46) return 7;
    if (none) *group = 8;
    return p > 66 ? 8 : p >= 34 ? 9 : 10;
  }
  // From height 60 on, the position is not used and group stays -1.
  if (r > 800) return 11;
  if (r > 230) return 12;
  if (r < 60) return 13;
  return 14;
}

// True as soon as one category is switched off, either in use or as a target.
bool JOcr::Restricted() const {
  const unsigned all = m_pDic->GetAllCategory();
  return m_pDic->GetInUse() != all || m_pDic->GetTargeted() != all;
}

// Merges lists into the shared work list without duplicates and makes it the current list; the
// next call overwrites it. A negative entry selects a digit table: -1 is row 0, -9 is row 8.
void JOcr::UnionLists(const int* lists, int count) {
  // Allocated once, with one cell beyond the record count for the end mark.
  if (m_pWorkList == nullptr)
    m_pWorkList = static_cast<uint16_t*>(GetMemory()->MemAlloc(static_cast<unsigned>(m_nRecordCount + 1) * 2));
  int n = 0;
  for (int l = 0; l < count; ++l) {
    const uint16_t* list = lists[l] >= 0 ? m_pSizeLists[lists[l]] : kDigitTables[-1 - lists[l]];
    for (; *list != kListEnd; ++list) {
      // Finds the sorted place. For digit group 3 the work list starts as 142 to 151; 2, 3 and 28
      // from the next row go in front, and the third row adds nothing.
      int at = 0;
      while (at < n && m_pWorkList[at] < *list) ++at;
      if (at < n && m_pWorkList[at] == *list) continue;
      if (l == 0) at = n;  // the first list is copied as it is
      if (n >= m_nRecordCount) break;
      std::memmove(m_pWorkList + at + 1, m_pWorkList + at, static_cast<size_t>(n - at) * 2);
      m_pWorkList[at] = *list;
      ++n;
    }
  }
  m_pWorkList[n] = kListEnd;
  m_pList = m_pWorkList;
  m_nListNo = -1;
}

// Sets the list and returns true when the multi-pass search must run. m_nListNo is -2 while no
// list is chosen and -1 for a union.
bool JOcr::ChooseList() {
  const int h = m_nHeightPct, r = m_nAspectList, p = m_nPosition;
  m_pList = nullptr;
  m_nListNo = -2;
  if (m_bHorizontal) {
    int group;
    const int c = HorizontalClass(h, r, p, &group);
    // With categories switched off, these middle-height classes go to the multi-pass search. Class
    // 9, or a missing position, leaves m_pList null, which MarkCurrentList allows for.
    if (c >= 8 && c <= 10 && Restricted()) {
      const int list = group >= 0 || c == 9 ? -2 : c == 8 ? 53 : 52;
      if (list >= 0) {
        m_pList = m_pSizeLists[list];
        m_nListNo = list;
      }
      return true;
    }
    if (group >= 0) {
      const int lists[3] = {kHorizontalLists[group], kHorizontalLists[group + 1], kHorizontalLists[group + 2]};
      UnionLists(lists, 3);
      return false;
    }
    m_nListNo = kHorizontalLists[c];
    m_pList = m_pSizeLists[m_nListNo];
    return c == 14;
  }
  // The other writing direction has lists of its own and splits at height 55 where HorizontalClass
  // splits at 60; the width also helps to choose.
  const int w = m_nWidthPct;
  int list;
  if (h < 40) {
    if (r < 25) {
      list = 0;
    } else if (p == kNoPosition) {
      const int lists[5] = {3, 8, 5, 6, 9};
      UnionLists(lists, 5);
      return false;
    } else if (p > 83) {
      list = 3;
    } else if (p >= 45 && p <= 55) {
      // The order of these tests matters, since what they leave falls to lists 5 and 6. At height
      // 30 and aspect 100, position 20 with width 35 gives list 9, but with width 60 list 6.
      list = 8;
    } else if (p <= 30 && w <= 40) {
      list = 9;
    } else {
      list = r > 350 ? 5 : 6;
    }
  } else if (h < 55) {
    if (r > 230) {
      list = 11;
    } else if (r < 66) {
      list = 1;
    } else if (p == kNoPosition) {
      const int lists[3] = {4, 7, 10};
      UnionLists(lists, 3);
      return false;
    } else {
      list = p > 83 ? 4 : p <= 30 && w <= 55 ? 10 : 7;
    }
  } else {
    list = r > 800 ? 13 : r > 200 ? 12 : r < 60 ? 2 : 14;
  }
  m_nListNo = list;
  m_pList = m_pSizeLists[list];
  return list == 14;
}

// Asks for ten sorted places at most, as many as FillRecord copies; the stop rule needs just the
// first two.
void JOcr::SortResults(int count) {
  if (count > 1) PartialSort(m_pFine, m_pResultCodes, 0, count - 1, std::min(count, 10));
}

// Unused places are zeroed so that no candidate of an earlier character remains; rcgchar takes a
// zero second value as no second candidate.
void JOcr::FillRecord() {
  const int n = std::min(m_nResults, 10);
  for (int i = 0; i < 10; ++i) {
    if (i < n) m_pCand->cand[i].Set(m_pResultCodes[i], static_cast<uint16_t>(m_pFine[i]));
    else m_pCand->cand[i].Set(0, 0);
  }
}

// Measures the fine distance of each allowed record in the table, with no coarse stage, as the
// tables are short.
void JOcr::DigitSearch() {
  int group;
  const int c = HorizontalClass(m_nHeightPct, m_nAspectList, m_nPosition, &group);
  const uint16_t* table = kDigitTables[c];
  if (group >= 0) {
    // The encoding UnionLists expects for digit tables: group 3 becomes -4, -5 and -6, which are
    // rows 3, 4 and 5.
    const int lists[3] = {-1 - group, -2 - group, -3 - group};
    UnionLists(lists, 3);
    table = m_pWorkList;
  }
  int n = 0;
  for (; *table != kListEnd; ++table) {
    // The table numbers are fixed in the code, so they are checked against the size of the loaded
    // dictionary before m_pRecords is read.
    if (*table >= m_nRecordCount || !IsAllowed(*table)) continue;
    const JOCR_MESH_DICT_t& r = *m_pRecords[*table];
    m_pFine[n] = FineDistOf(r, r.meshMean, m_mesh, false);
    m_pResultCodes[n++] = r.code;
  }
  m_nResults = n;
  SortResults(n);
  FillRecord();
}

// Ranks the allowed records by coarse mesh distance, then measures the fine distance for the best
// 30. The ranking holds places in m_pSelect, not record numbers.
void JOcr::AlphaSearch() {
  int group;
  const int c = HorizontalClass(m_nHeightPct, m_nAspectList, m_nPosition, &group);
  const uint16_t* list = m_pSizeLists[kAlphaLists[c]];
  if (group >= 0) {
    const int lists[3] = {kAlphaLists[group], kAlphaLists[group + 1], kAlphaLists[group + 2]};
    UnionLists(lists, 3);
    list = m_pWorkList;
  }
  int n = 0;
  const int written = m_nSelectWritten;
  // Marked unknown while m_pSelect is being written, so a search cut short makes the next
  // ClearSearchState clear it all.
  m_nSelectWritten = -1;
  for (; *list != kListEnd; ++list)
    if (IsAllowed(*list)) {
      m_pSelect[n] = *list;
      m_pCoarseMesh[n] = CoarseDist(*list, kMesh);
      m_pMeshRank[n] = n;
      ++n;
    }
  // Entries of an earlier, longer search may still lie beyond n, so the larger count is kept; an
  // unknown count stays unknown.
  m_nSelectWritten = written < 0 ? -1 : std::max(written, n);
  SortRanking(m_pMeshRank, m_pCoarseMesh, n, n);
  const int keep = std::min(n, 30);
  for (int i = 0; i < keep; ++i) {
    const int record = static_cast<int>(m_pSelect[m_pMeshRank[i]]);
    m_pFine[i] = FineDist(m_mesh, record);
    m_pResultCodes[i] = CodeOf(record);
  }
  m_nResults = keep;
  SortResults(keep);
  FillRecord();
}

// Measures each allowed record except those of list 29. The skip pointer moves on at a match, so
// that list must be in ascending order. The record is filled by the caller.
void JOcr::FullSearch() {
  const uint16_t* skip = m_pSizeLists[29];
  int n = 0;
  for (int record = 0; record < m_nRecordCount; ++record) {
    if (*skip == record) {
      ++skip;
      continue;
    }
    if (!IsAllowed(record)) continue;
    m_pFine[n] = FineDist(m_mesh, record);
    m_pResultCodes[n++] = CodeOf(record);
  }
  m_nResults = n;
  SortResults(n);
}

// Resets just what the last search touched: the first cells of m_pSelect and the cache cells named
// in m_pQueue. The queue must therefore stay intact between searches. A negative count means
// unknown and clears everything.
void JOcr::ClearSearchState() {
  const size_t records = static_cast<size_t>(m_nRecordCount);
  std::memset(m_pSelect, 0, (m_nSelectWritten < 0 ? records : static_cast<size_t>(m_nSelectWritten)) * 4);
  if (m_nCacheQueued < 0)
    std::memset(m_pCache, 0, records * 4);
  else
    for (int i = 0; i < m_nCacheQueued; ++i) m_pCache[m_pQueue[i]] = 0;
  // Unknown again until a search ends.
  m_nSelectWritten = m_nCacheQueued = -1;
}

void JOcr::GeneralSearch() {
  m_nSelect = 0;
  ClearSearchState();
  m_bMultiPass = ChooseList();
  if (m_bMultiPass) MultiPassSearch();
  else SingleListSearch();
}

// Counts the leading entries with a coarse distance below 100 in each ranking and returns the
// longer run. Both rankings must be sorted up to limit beforehand.
int JOcr::SureCount(int limit) const {
  int mesh = 0, peri = 0;
  while (mesh < limit && m_pCoarseMesh[m_pMeshRank[mesh]] < 100) ++mesh;
  while (peri < limit && m_pCoarsePeri[m_pPeriRank[peri]] < 100) ++peri;
  return std::max(mesh, peri);
}

void JOcr::SingleListSearch() {
  int count = 0;
  for (const uint16_t* p = m_pList; p != nullptr && *p != kListEnd; ++p)
    if (IsAllowed(*p)) m_pSelect[count++] = *p;
  m_nSelect = count;
  m_nResults = 0;
  // Nothing was selected or queued, so the next clearing has nothing to do.
  if (count == 0) {
    m_nSelectWritten = m_nCacheQueued = 0;
    return;
  }
  CoarseDists(m_pSelect, count, kMesh, m_pCoarseMesh);
  CoarseDists(m_pSelect, count, kPeri, m_pCoarsePeri);
  for (int i = 0; i < count; ++i) m_pMeshRank[i] = m_pPeriRank[i] = i;
  int n = std::min(count, 35);
  SortRanking(m_pMeshRank, m_pCoarseMesh, count, count);
  SortRanking(m_pPeriRank, m_pCoarsePeri, count, count);
  m_wBestMesh = CodeOf(static_cast<int>(m_pSelect[m_pMeshRank[0]]));
  m_wBestPeri = CodeOf(static_cast<int>(m_pSelect[m_pPeriRank[0]]));
  const int sure = SureCount(count);
  n = LimitCands(m_wBestMesh, m_wBestPeri, sure, n);
  // A limit of 10 is widened to 15 here, while the multi-pass search keeps it. With 200 records, n
  // goes from 35 to 10 and then to 15.
  if (n == 10) n = std::min(count, 15);
  int length = 0;
  // For these two lists both rankings feed the queue. A record from the second is looked up in the
  // first part alone, as one ranking does not hold the same place twice.
  if (m_nListNo == 24 || m_nListNo == 3) {
    for (int i = 0; i < n; ++i) m_pQueue[length++] = static_cast<int32_t>(m_pSelect[m_pMeshRank[i]]);
    const int meshPart = length;
    for (int i = 0; i < n; ++i) {
      const int32_t record = static_cast<int32_t>(m_pSelect[m_pPeriRank[i]]);
      if (std::find(m_pQueue, m_pQueue + meshPart, record) == m_pQueue + meshPart) m_pQueue[length++] = record;
    }
  } else {
    for (int i = 0; i < n; ++i) {
      const int32_t record = static_cast<int32_t>(m_pSelect[m_pMeshRank[i]]);
      if (m_pCache[record] != 0) continue;
      // -1 means queued but not yet measured; it keeps a record from being queued twice.
      m_pCache[record] = -1;
      m_pQueue[length++] = record;
    }
    length = AddRelatedCands(m_pQueue, length, m_pCache);
  }
  for (int i = 0; i < length; ++i) {
    m_pFine[i] = FineDist(m_mesh, m_pQueue[i]);
    m_pResultCodes[i] = CodeOf(m_pQueue[i]);
  }
  m_nResults = length;
  SortResults(length);
  m_nSelectWritten = count;
  m_nCacheQueued = length;
}

// Marks the records of the current list in the selection flags, so the
// prototype passes pass them over without scanning the list for each
// member. A record counts as listed where the list, read up to its first
// larger entry, holds it (the lists are in ascending order).
void JOcr::MarkCurrentList() {
  if (m_pList == nullptr) return;
  uint16_t top = 0;
  for (const uint16_t* p = m_pList; *p != kListEnd; ++p) {
    if (*p < top) continue;
    top = *p;
    // The flags have one cell for each record, so larger numbers are left out.
    if (*p < m_nRecordCount) m_pSelected[*p] |= kListed;
  }
}

void JOcr::Gather(int firstRank, int lastRank) {
  // The prototype ranking is sorted for its first 50 places, so ranks beyond that mean nothing.
  const int protos = std::min(m_nProtoCount, 50);
  for (int rank = firstRank; rank <= lastRank && rank < protos; ++rank) {
    const int p = m_pProtoRank[rank];
    // The members of prototype p end where those of p + 1 begin, so memberPos needs one entry more
    // than there are prototypes.
    for (int m = m_pHeader->memberPos[p]; m < m_pHeader->memberPos[p + 1]; ++m) {
      const int record = m_pHeader->members[m];
      // Either flag shuts a record out here, whereas the kana pass looks at kChosen alone and may
      // still take a record of the current list.
      if (!IsAllowed(record) || m_pSelected[record] != 0) continue;
      m_pSelected[record] |= kChosen;
      m_pSelect[m_nSelect++] = static_cast<uint32_t>(record);
    }
  }
}

// Adds candidates pass by pass, the kana list first and then the members of ever farther
// prototypes, until the stop rule is met. Selection, queue and cache grow across passes, so each
// pass ranks old and new candidates together.
void JOcr::MultiPassSearch() {
  std::memset(m_pSelected, 0, static_cast<size_t>(m_nRecordCount));
  MarkCurrentList();
  m_nSelect = 0;
  m_bWinner = false;
  m_nResults = 0;
  // A tall, nearly square character skips the kana pass. Pass 1 is still run before passes 2 and
  // 3, which need its prototype ranking.
  m_nFirstPass = m_nHeightPct >= 95 && m_nAspectList >= 90 && m_nAspectList <= 110 ? 1 : 0;
  int length = 0;
  for (int pass = m_nFirstPass; pass <= m_nLastPass; ++pass) {
    const int before = m_nSelect;
    int n = 10;
    if (pass == 0) {
      for (const uint16_t* k = m_pKanaList; *k != kListEnd; ++k)
        if (IsAllowed(*k) && (m_pSelected[*k] & kChosen) == 0 && !(m_nListNo == 14 && *k == 253)) {
          m_pSelected[*k] |= kChosen;
          m_pSelect[m_nSelect++] = *k;
        }
      if (m_nSelect == before) continue;
    } else if (pass == 1) {
      for (int p = 0; p < m_nProtoCount; ++p) {
        const uint16_t* c = m_pHeader->centres + static_cast<size_t>(p) * m_pHeader->head.centreLength;
        uint32_t sum = 0;
        for (int k = 0; k < 64; ++k) {
          const uint32_t d = static_cast<uint32_t>(c[k]) - m_peri[k];  // squares modulo 2^32
          sum += d * d;
        }
        m_pProtoDist[p] = sum;
        m_pProtoRank[p] = p;
      }
      SortRanking(m_pProtoRank, m_pProtoDist, m_nProtoCount, std::min(m_nProtoCount, 50));
      n = m_nFirstPassCands;
      Gather(0, 4);
    } else if (pass == 2) {
      n = 20;
      Gather(5, 14);
    } else {
      n = 70;
      Gather(15, 49);
    }
    const int count = m_nSelect;
    n = std::min(n, count);
    // Earlier candidates keep their coarse distances; just the new ones are measured.
    CoarseDists(m_pSelect + before, count - before, kMesh, m_pCoarseMesh + before);
    for (int i = before; i < count; ++i) {
      m_pCoarsePeri[i] = 0xFFFFFFFFu;  // not measured yet
      m_pMeshRank[i] = m_pPeriRank[i] = i;
    }
    if (count > 0) {
      SortRanking(m_pMeshRank, m_pCoarseMesh, count, n);
      const int first = m_pMeshRank[0];
      m_pCoarsePeri[first] = CoarseDist(static_cast<int>(m_pSelect[first]), kPeri);
      // The nearest by mesh is near by the second measure too. It is made first in both rankings,
      // so LimitCands sees agreement, and the others are not measured.
      if (pass <= 1 && m_pCoarsePeri[first] < 100) {
        m_wBestMesh = m_wBestPeri = CodeOf(static_cast<int>(m_pSelect[first]));
        m_pPeriRank[0] = first;
        int sure = 0;
        while (sure < n && m_pCoarseMesh[m_pMeshRank[sure]] < 100) ++sure;
        m_bWinner = true;
        n = LimitCands(m_wBestMesh, m_wBestPeri, sure, n);
      } else {
        // A pass that took the winner's path measured this distance for one candidate, so pass 2
        // starts again from 0. Pass 3 can then do with the new ones.
        const int from = m_bWinner && pass == 2 ? 0 : before;
        // The first's distance, already known, comes out the same.
        CoarseDists(m_pSelect + from, count - from, kPeri, m_pCoarsePeri + from);
        SortRanking(m_pPeriRank, m_pCoarsePeri, count, n);
        m_wBestMesh = CodeOf(static_cast<int>(m_pSelect[m_pMeshRank[0]]));
        m_wBestPeri = CodeOf(static_cast<int>(m_pSelect[m_pPeriRank[0]]));
        const int sure = SureCount(n);
        if (pass <= 1) n = LimitCands(m_wBestMesh, m_wBestPeri, sure, n);
      }
      // In the later passes a character that is not nearly square and tall gets 10 places from a
      // ranking at most, down from 20 or 70.
      if (pass >= 2 && !(m_nAspectList >= 80 && m_nAspectList <= 120 && m_nHeightPct >= 85) && n > 10) n = 10;
      for (int i = 0; i < n; ++i) {
        const int32_t record = static_cast<int32_t>(m_pSelect[m_pMeshRank[i]]);
        if (m_pCache[record] != 0) continue;
        m_pCache[record] = -1;
        m_pQueue[length++] = record;
      }
      if (!m_bWinner)
        for (int i = 0; i < n; ++i) {
          const int32_t record = static_cast<int32_t>(m_pSelect[m_pPeriRank[i]]);
          if (m_pCache[record] != 0) continue;
          m_pCache[record] = -1;
          m_pQueue[length++] = record;
        }
      length = AddRelatedCands(m_pQueue, length, m_pCache);
    }
    // The last sort reordered m_pFine and the codes but not m_pQueue, so both are rebuilt for the
    // whole queue. Distances from earlier passes come from the cache.
    for (int i = 0; i < length; ++i) {
      const int32_t record = m_pQueue[i];
      if (m_pCache[record] == 0 || m_pCache[record] == -1)
        m_pCache[record] = static_cast<int32_t>(FineDist(m_mesh, record));
      m_pFine[i] = static_cast<uint32_t>(m_pCache[record]);
      m_pResultCodes[i] = CodeOf(record);
    }
    m_nResults = length;
    SortResults(length);
    if (m_bSpeed || StopSearch(pass)) break;
  }
  // Every cache cell set belongs to a queued record.
  m_nSelectWritten = m_nSelect;
  m_nCacheQueued = length;
}

// Decides from the first places of the two rankings how many candidates go on to the fine stage;
// the two codes passed in are not used.
int JOcr::LimitCands(char16_t, char16_t, int sure, int n) {
  const int meshFirst = m_pMeshRank[0], periFirst = m_pPeriRank[0];
  const char16_t code = CodeOf(static_cast<int>(m_pSelect[meshFirst]));
  if (meshFirst == periFirst) {
    // Agreement is not relied on when either distance is large or the code is a Greek letter.
    // Otherwise, with n = 35, sure = 7 keeps 7 candidates and sure = 1 keeps 3.
    if (m_pCoarseMesh[meshFirst] > 500 || m_pCoarsePeri[meshFirst] > 200 || (code >= 0x391 && code <= 0x3C9))
      return n;
    return std::min(n, sure > 3 ? sure : 3);
  }
  if (m_pCoarseMesh[meshFirst] > 300 || m_pCoarsePeri[periFirst] > 200) return n;
  return std::min(n, 10);
}

bool JOcr::StopSearch(int pass) { return StopRule(pass, false); }

// The stop rule of both classifiers; the Japanese one lets the middle dot
// and a few kana go on and stops only for codes below the second-level
// kanji.
bool JOcr::StopRule(int pass, bool japanese) const {
  constexpr char16_t kMiddleDot = 0xB7;
  const int r = m_nAspectList, h = m_nHeightPct;
  // The shape limits which passes can follow: pass 2 needs an aspect of 60 to 150 and a height of
  // at least 80, pass 3 an aspect of 80 to 125 and a height of at least 85.
  if (pass >= 2 && !(r >= 80 && r <= 125 && h >= 85)) return true;
  if (pass == 1 && !(r >= 60 && r <= 150 && h >= 80)) return true;
  const char16_t best = m_nResults > 0 ? static_cast<char16_t>(m_pResultCodes[0]) : 0;
  if (pass >= 2) {
    if (m_pCand->cand[0].code == 777) return true;
    if (!(r > 90 && r < 120 && h > 95) && best < 0x4E00) return !(japanese && best == kMiddleDot);
  }
  const uint32_t d0 = m_nResults > 0 ? m_pFine[0] : 0;
  // A poor best match is worth another pass just for a squarish, tall character, such as aspect
  // 100 with height 90.
  if (pass >= 1 && d0 > 980) {
    if (japanese && best == kMiddleDot) return false;
    return r <= 70 || r >= 120 || h <= 75;
  }
  // Zero means a perfect match or no result at all; leaving here also protects the division below.
  if (d0 == 0) return true;
  if (japanese && pass >= 1 &&
      (best == kMiddleDot || best == 0x3053 || best == 0x3057 || best == 0x305D || best == 0x30AA))
    return false;
  // The two best are too close to call: 400 and 410 differ by 2.5 percent, so the search goes on,
  // while 400 and 425 pass this test.
  if (m_nResults > 1 && static_cast<double>(m_pFine[1] - d0) / d0 < 0.05) return false;
  if (d0 >= 830) return false;
  // After the kana pass the two best must agree on the code, otherwise the prototypes are tried as
  // well.
  if (pass == 0 && m_nResults > 1 && m_pResultCodes[0] != m_pResultCodes[1]) return false;
  return !japanese || TYRSjis::ToSjis(best) < 0x989F;
}

// Picks the search by the enabled classes, lets a user pattern replace the first candidate, then
// checks how close the two best are. That check comes last, so it sees the final candidates.
void JOcr::rcgchar() {
  ITYRCandInfBase* c = m_pCand;
  m_pList = nullptr;  // none until the general search chooses one
  m_nListNo = -2;
  if (m_pDic->IsMode(TYR_CLASS_DIGIT)) {
    DigitSearch();
    c->inf |= 0x8000;
  } else if (m_pDic->IsMode(TYR_CLASS_DIGIT | TYR_CLASS_UPPER | TYR_CLASS_LOWER)) {
    AlphaSearch();
    c->inf |= 0x8000;
  } else {
    if (m_bFullSearch) FullSearch();
    else GeneralSearch();
    FillRecord();
    PenalizeResult();
    BoostResult();
  }
  if (m_pUsrPtn != nullptr) {
    unsigned distance = TYRPtnDic::kFar;
    const char16_t code = m_pUsrPtn->FindNearestPtn(&distance, this, m_mesh);
    // The user pattern must be strictly nearer; on a tie the candidate from the search stays
    // first.
    if (code != 0 && static_cast<int32_t>(distance) < static_cast<int32_t>(c->cand[0].value)) {
      c->ChangeCand(code, static_cast<uint16_t>(distance), m_pDic);
      c->inf |= 0x8000;
    }
  }
  if (c->cand[1].value != 0) {
    // Unsigned on purpose of the comparison below: if the second value is the smaller, the gap
    // wraps to a huge number and does not count as close. Values 400 and 415 give 0.0375, so bit
    // 0x8000 is cleared.
    const uint32_t gap = uint32_t{c->cand[1].value} - uint32_t{c->cand[0].value};
    const double ratio = static_cast<double>(gap) / c->cand[0].value;
    if (ratio <= 0.05) {
      c->OnCenterOfRect(0x8000);
      c->inf &= 0x7FFF;
    }
  }
  if (ITYRDebug* log = TYRLoggerAbove(3))
    log->FLog("cand:(%04x,%d),(%04x,%d)\n", c->cand[0].code, c->cand[0].value, c->cand[1].code, c->cand[1].value);
}
