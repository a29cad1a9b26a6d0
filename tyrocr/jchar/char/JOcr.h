// JOcr: the printed-character classifier. One character rectangle of a 1-bit
// image becomes at most ten candidates with distances (smaller is better):
// the character's size, aspect and place in its line pick a size-class list
// of plausible records, a coarse distance on 20 selected features ranks it
// (full-size characters gather prototypes' members over several passes), and
// the best few dozen get the fine distance, a squared mesh difference
// corrected by ten eigen-projections. Digit-only, alphanumeric-only and
// exhaustive modes have searches of their own. The object is used by its
// segmentation controller's thread only; the dictionary is shared read-only
// except for the one edit of its kana cluster list made when the first
// classifier over it is built.
#pragma once
#include <cstdint>
#include <vector>

#include "jchar/TYRDic.h"
#include "jchar/char/IJOcr.h"
#include "velko/core/TYRObject.h"

class StrokeBridge;

class DLL_EXPORT JOcr : public TYRObject, public IJOcr {
 public:
  static constexpr int kSizeLists = 54;
  static constexpr int kMaxRecords = 10000;
  // The highest fixed record index the searches name (record 253).
  static constexpr int kFixedRecordLimit = 254;
  enum CoarseKind { kMesh = 0, kPeri = 1 };

  // Refuses (TYRException 512) a dictionary whose record count cannot serve
  // the fixed record indexes or the fine cache, or whose prototype tables
  // run out of their bounds; 513 "Cluster elements must sorted.\n" for a
  // size-class list (0 to 52) that is not ascending. flags is kept.
  JOcr(TYRDic* dic, int maxImageExtent, uint8_t flags, int maxCharSize);
  ~JOcr() override;

  bool SetFullSearch(bool on) {
    const bool previous = m_bFullSearch;
    m_bFullSearch = on;
    return previous;
  }
  // The size measures of the current character.
  virtual void SetCharSize(const tagTYR_IMAGE* image, int refSize, int rawPosition);
  virtual void BoostResult() {}
  virtual void PenalizeResult() {}
  // Records that must join the fine distance with those queued.
  virtual int AddRelatedCands(int* queue, int length, int32_t* cache) { (void)queue, (void)cache; return length; }
  virtual bool StopSearch(int pass);
  virtual int LimitCands(char16_t bestMesh, char16_t bestPeri, int sure, int n);

  bool Recog(ITYRCandInfBase* cand, const tagTYR_IMAGE* image, int refSize, int rawPosition) override;
  TYRDic* GetDic() const override { return m_pDic; }
  TYRPtnDic* GetUsrPtnDic() const override { return m_pUsrPtn; }
  TYRPtnDic* CloneUsrPtnDic() override;
  bool ChangeUsrPtnDic(const char16_t* fileName) override;
  unsigned CalcPtnDist(const JOCR_MESH_DICT_t* record, const unsigned char* pattern,
                       const unsigned char* mesh) const override;
  using IJOcr::CalcPtnDist;

  // The search for the current character (features computed).
  void rcgchar();
  // Fine distance of a record against a mesh vector, with its penalty; a
  // class with a worn alternate gets the nearer of its two records.
  unsigned FineDist(const unsigned char* mesh, int record) const;
  // Coarse distance of a record against the current character. Worn
  // alternates take no part: the coarse ranking stays that of the clean
  // records (faded models of busy kanji look like simple shapes and would
  // crowd out the plain ones, 十 losing to ＋).
  unsigned CoarseDist(int record, CoarseKind kind) const;
  // The coarse distances of records[0..count) into out[0..count).
  void CoarseDists(const uint32_t* records, int count, CoarseKind kind, uint32_t* out) const;
  void PrefetchCoarse(int record, CoarseKind kind) const;

  // Kept for callers that sort candidate arrays the same way: orders
  // positions start..end so that the first k hold the k smallest values.
  static void PartialSort(uint32_t* values, uint16_t* companions, int start, int end, int k);

 protected:
  // Fine distance of mesh mean m with the record's other terms; penalty
  // condition tested on the current character when withPenalty.
  unsigned FineDistOf(const JOCR_MESH_DICT_t& r, const unsigned char* meanMesh, const unsigned char* mesh,
                      bool withPenalty) const;
  bool PenaltyHolds(uint32_t condition) const;
  // The worn alternate record of a class, -1 for none; none while a
  // vertical variant stands in for the class (the alternate is of its
  // horizontal form).
  int AlternateOf(int record) const {
    if (m_pAlternates == nullptr) return -1;
    const int a = m_pAlternates[record];
    return a >= 0 && m_pRecords[record] == &m_pHeader->records[record] ? a : -1;
  }
  bool StopRule(int pass, bool japanese) const;
  bool IsAllowed(int record) const { return m_pAllowed[record] != 0; }
  char16_t CodeOf(int record) const { return m_pRecords[record]->code; }
  bool Restricted() const;

  void DigitSearch();
  void AlphaSearch();
  void FullSearch();
  void GeneralSearch();
  // A poor reading of a character whose thin strokes are broken, or whose
  // strokes are heavy, gets a second search on a copy of its rectangle with
  // the gaps bridged or the strokes thinned; the better of the two readings
  // stays.
  void SecondLook(const tagTYR_IMAGE* image);
  // Searches the character once more on the features of `copy` (its
  // rectangle at (0, 0)) and keeps that reading where its first distance
  // is smaller, else puts the first reading and its features back. With
  // `within` above 0 (a thinned copy) the reading is kept only at a first
  // distance up to `within`, and its distances are raised so that the
  // first is the first reading's.
  void ReadCopy(const tagTYR_IMAGE& copy, unsigned within);
  // Zeroes the selection and the cache cells the last searches set.
  void ClearSearchState();
  // The size-class list of the current character; multi-pass when the
  // table says so. List numbers: 0..53, -1 a union, -2 none.
  bool ChooseList();
  void SingleListSearch();
  void MultiPassSearch();
  // Sorts index array `order` (count entries) by values[order[i]] for the
  // first k (all when k is 0).
  void SortRanking(int32_t* order, const uint32_t* values, int count, int k) const;
  void UnionLists(const int* lists, int count);
  // Both best codes and the sure count from the rankings over n entries.
  int SureCount(int limit) const;
  // Partial sort of the fine distances with their codes for the best 10.
  void SortResults(int count);
  void FillRecord();
  void Gather(int firstRank, int lastRank);
  void MarkCurrentList();

  TYRDic* m_pDic;
  const JOCR_DICT_HEADER_t* m_pHeader;
  int32_t m_nProtoCount;
  const int32_t* m_pAlternates;  // per class, from the dictionary header
  const uint8_t* m_pAllowed;
  uint16_t* m_pKanaList;
  const uint16_t* m_pSizeLists[kSizeLists];
  TYRPtnDic* m_pUsrPtn = nullptr;
  int32_t m_nMaxImageExtent;
  uint8_t m_nFlags;

  // State of the current character.
  unsigned char m_mesh[64] = {};
  unsigned char m_peri[64] = {};
  const uint16_t* m_pList = nullptr;
  int32_t m_nListNo = -2;
  uint16_t* m_pWorkList = nullptr;
  uint32_t* m_pSelect = nullptr;
  uint8_t* m_pSelected = nullptr;  // per record: kChosen, kListed
  static constexpr uint8_t kChosen = 1;  // taken into the selection
  static constexpr uint8_t kListed = 2;  // in the current list
  int32_t m_nSelect = 0;
  uint16_t* m_pResultCodes = nullptr;
  char16_t m_wBestPeri = 0;
  char16_t m_wBestMesh = 0;
  bool m_bHorizontal = true;
  ITYRCandInfBase* m_pCand = nullptr;
  int32_t m_nWidth = 0;
  int32_t m_nHeight = 0;
  int32_t m_nPosition = kNoPosition;
  int32_t m_nHeightPct = 0;
  int32_t m_nWidthPct = 0;
  int32_t m_nAspect = 0;
  int32_t m_nAspectList = 0;
  int32_t m_nRefSize = 0;
  int32_t m_nRawPosition = kNoPosition;
  int32_t m_nLastPass = 2;
  int32_t m_nFirstPassCands = 50;
  int32_t m_nFirstPass = 0;
  int32_t m_nResults = 0;
  uint32_t* m_pProtoDist = nullptr;
  uint32_t* m_pCoarseMesh = nullptr;
  uint32_t* m_pCoarsePeri = nullptr;
  uint32_t* m_pFine = nullptr;
  int32_t* m_pMeshRank = nullptr;
  int32_t* m_pPeriRank = nullptr;
  int32_t* m_pQueue = nullptr;
  int32_t* m_pCache = nullptr;
  // What the searches left set since the selection and the cache were last
  // cleared: the selection's written length and the queue entries whose
  // cache cells may be set (-1: not known, as after a search that did not
  // finish), so that clearing touches only those.
  int32_t m_nSelectWritten = -1;
  int32_t m_nCacheQueued = -1;
  int32_t* m_pProtoRank = nullptr;
  uint64_t* m_pRankPairs = nullptr;  // work area of SortRanking
  bool m_bFullSearch = false;
  bool m_bMultiPass = false;
  bool m_bWinner = false;
  StrokeBridge* m_pBridge = nullptr;
  std::vector<unsigned char> m_mendBits;  // the bridged or thinned copy of the second look

 private:
  void Validate() const;
  void EditKanaList();
  void Allocate();
  void FreeAll();
};
