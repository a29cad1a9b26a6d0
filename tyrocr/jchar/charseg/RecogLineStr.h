// RecogLineStr: the line string recogniser. It reads one line segment at a
// time: loads the segment's base boxes with their group links, splits boxes
// that hold several characters, lets the classifier read candidate records
// of one or more boxes through its recognition queue and keeps the best
// path of records through each group of boxes. The records of a region go
// into one table of positions; a record's alternative readings hang on its
// next link and its work field holds its end (a box number while its group
// is undecided, the position after it once decided).
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "jchar/charseg/CellGrid.h"
#include "jchar/charseg/CharSegTypes.h"
#include "jchar/charseg/MergeQueue.h"
#include "velko/cand/ICandFactory.h"
#include "velko/cand/ITYRCandInfBase.h"
#include "velko/core/TYRObject.h"
#include "velko/image/TYRImageDesc.h"

class IJOcr;
class TYRDic;
class ITYRDicCore;
namespace TYR {
class ITYRRect;
}

class DLL_EXPORT RecogLineStr : public TYRObject {
 public:
  using Rec = ITYRCandInfBase;
  static constexpr int kPathLength = 500;

  // n is the controller's maxImageSize * 1000 / 4752. The classifier may be
  // null (segmentation without recognition); maxCharSize then comes from
  // ITYRConst.
  RecogLineStr(int n, int language, int recordCapacity, bool modeFlag, IJOcr* classifier, ICandFactory* factory);
  ~RecogLineStr() override;

  // Base-box store shared with the line building.
  _BSBOX* NewBaseBox() { return m_BaseBoxes.GetNew(); }
  void ResetBaseBoxes() {
    m_BaseBoxes.FreeAll();
    m_PieceParts.FreeAll();
  }
  void SetRotateCheck(bool on) { m_bRotateCheck = on; }
  bool RotateCheck() const { return m_bRotateCheck; }
  void SetCandFactory(ICandFactory* f) { m_pFactory = f; }
  ICandFactory* CandFactory() const { return m_pFactory; }
  int Capacity() const { return m_nCapacity; }

  // Binding of one line (the controller sets these before Recog).
  void SetImage(const tagTYR_IMAGE* image, int dpi) { m_pImage = image, m_nDpi = dpi; }
  // The out-box store of the components of split pieces (the controller's).
  void SetOutBoxes(MemBlk<_OUTBOX>* boxes) { m_pOutBoxes = boxes; }
  void BindLine(TYRSegLineSet* cursor, TYRSegLine* line, bool horizontal);

  // Character box construction.
  int SetBox(_BSBOX* first);
  int HorSeparateBaseBox(int i);
  int VerSeparateBaseBox(int i);
  void SetSepaBox(int start, int f, int k);
  void SplitProjection(int* profile, int length, int pitch, int depthPercent) const;
  int HorGetSepaBoxNo(int k);
  int VerGetSepaBoxNo(int k);
  static void RemoveBaseBoxes(_BSBOX* chain, RecogLineStr* recogniser);
  static int GetBoxGapH(const _BSBOX* next, const _BSBOX* prev);
  static int GetBoxGapV(const _BSBOX* next, const _BSBOX* prev);

  // Recognition queue.
  void RecogAndQueue(int box, Rec* r);
  bool RecogNowHor(Rec* r);
  bool RecogNowVer(Rec* r);
  int GetRecogQueue(Rec** r, int* box);
  virtual int PopRecogQueue(Rec** r, int* box);

  // Line entry pieces.
  int CreateTopSpace(int start);
  void SetArea(TYR::ITYRRect* area) { m_pArea = area; }
  void SetCurBox(int b) { m_nCurBox = b; }

  // Candidate creation.
  Rec* MakeRecord(int first, int last);
  int GetMergeRange(int b, int maxWidth);
  int GetMaxMergeRange(int maxWidth);
  void AdjustLineBand(_BSBOX* box);
  // False for a merge that is no character: a lower mark taken with a
  // character (MixesLowerMark), a mark taken with the character of the
  // next or last cell down a column (MarkPastCell), or a speck too small to
  // read.
  bool CheckRectSize(int last, int* small, int* setApart);
  // Boxes first..last hold a lower mark and, clear of it, a box that is
  // none.
  bool MixesLowerMark(int first, int last) const;
  // Down a vertical line, boxes first..last reach further along the line
  // than a character does and hold, apart at one end, a small mark.
  bool MarkPastCell(int first, int last) const;
  bool IsSpacedSmallBox(int b, int e, int size);
  Rec* AddAllMergeCand(Rec* r);
  Rec* Crea1CandInf(bool afterSymbol);
  Rec* AddMergeCand(Rec* r);
  Rec* MakeCandToBox(int k, int g0, int start, int limit);
  void KeepGoodAlternatives(int start, Rec* head, Rec* r);
  void KeepBetterAlternatives(Rec* head, int start, Rec* r);
  void RetryNextBox(int start, Rec* x);
  int CheckSanTen(int start, int a);
  int MoveCand(int start, int n);
  // m[i] is the new position of old position start + i (-1 dropped).
  void CsCharBoxRestruct(int start, int end, const int* m);
  int CountSpacesH(Rec* p, Rec* q, int wordGap, bool latinRun);
  int CountSpacesV(Rec* p, Rec* q);
  int GetRunWordGap(int position, int* wordGap);

  // Pitch measures of the candidate from curBox (percentages of the
  // line's pitch, -1 unmeasured) and the half-width mark of a new record.
  void CandPitch1(int lastBox, int pitch[2], int gaps[4]);
  void CandPitch2(int lastBoxA, int pitch[4], int gaps[8]);
  void HorDecideNewHankaku(Rec* r, int16_t measure[2], int lastBox);
  void VerDecideNewHankaku(Rec* r, int16_t measure[2], int lastBox);
  // The cell grid of the horizontal line's boxes within about twenty
  // pitches of column x (not found on a vertical line or an unpitched
  // stretch); fitted once for a few cells of the bound line.
  const CellGrid& GridNear(int x);
  int AlphaCharBoxAve(int position);
  int AlphaGaps(int position, int meanWidth, std::vector<int>* gaps);
  int DecideCandSize(int position);

  // The line entry: one segment read from position start; the end
  // position, *characters the characters read (spaces and line ends not
  // counted).
  int Recog(int* characters, TYRSegLineSet* lines, int start);
  // Writes a line end at position end; the position after it.
  int AddLineEnd(int end);
  int RecogCand(int start);
  void ReviseRest(int end);
  // Size revision of the finished run of positions first..end-1.
  virtual void ReviseSize(int first, int end);
  void SetDicCore(ITYRDicCore* dic) { m_pDicCore = dic; }
  ITYRDicCore* DicCore() const { return m_pDicCore; }

  // Best path search.
  void DecideCand(int start, int box);
  void SetNextBox(int first, int start, int end);
  void CheckPath(Rec* r0, Rec** path, int end);
  int GetPartEndNo(Rec* cur, int target, int end);
  void OcrCheckPath_sub(Rec* r, Rec** best, int cap, int* bestLen, Rec** scratch, int scratchCap, int depth,
                        int endPos);
  virtual bool IsBetterPath(Rec** a, int nA, Rec** b, int nB);
  bool IsBetterEnding(Rec** best, int bestLen, Rec** path, int pathLen, int endPos);
  void CheckCharInf(int first, Rec** path, int end);
  void CompletePath(int first, Rec** path, int end);

  // Line rules: marks the competing readings of the group start..end-1
  // (0x0400 selected, 0x0800 out of play) before its path is searched.
  // RunLineRules makes the work arrays, applies the rules and frees them.
  void RunLineRules(int start, int end);
  void MakeRuleArrays(int start, int end);
  void FreeRuleArrays();
  // Makes the arrays unless they are those of this group.
  void EnsureRuleArrays(int start, int end);
  virtual void ApplyLineRules(int start, int end);
  // Path selections from the records of one position (first) towards e.
  void SelectSymbol(Rec* first, int e);
  void SelectOutOfAlpha(Rec* first, int e);
  void SelectOutOfKatakana(Rec* first, int e);
  // Work arrays of the line rules, one entry per position of the group
  // (index position - start) and one more: decided by a choice rule;
  // settled; inside a run of symbols, the position of the symbol before.
  std::vector<uint16_t> ruleBlocked, ruleSettled, runPrev;

  // Rule operations (base forms).
  virtual bool IsPunctBox(int) { return false; }
  virtual bool ArePunctBoxes(bool* first, int, int) {
    if (first != nullptr) *first = false;
    return false;
  }
  virtual bool NeedsRecheck(Rec*) { return false; }
  virtual bool IsLineSymbol(Rec*) { return false; }
  virtual void ReviseVerPath(Rec**) {}
  virtual bool IsStrictChar(Rec*) { return false; }
  virtual bool IsHorPunct(Rec*) { return false; }
  virtual bool IsVerPunct(Rec*) { return false; }

  // Character size revision. The run's chain is the head record of each
  // position on its path; the records' own links (their alternatives) stay.
  using Chain = std::vector<Rec*>;
  Chain RunChain(int first, int end) const;
  // Neighbour votes among near-equal candidates by character type, then
  // ReviseLineCand; end + 1, or -1 when a voted candidate is no longer a
  // target. *threshold: the Latin height threshold (-1 when not measured).
  int Revisesz(int first, int end, int* threshold, Chain* chain);
  virtual int GetCharType(char16_t code) const;
  virtual void ReviseLineCand(Chain& chain, int* threshold);
  // Capital or small form (o: O or 0) of the listed letters by height.
  void CaseBySize(int threshold, const Chain& letters);
  static int HeightThreshold(const std::vector<int>& heights, int tallest, double share);

  // End of a record: box number or position.
  static int NextIndex(const Rec* r) { return r->work; }
  static void SetNextIndex(Rec* r, int v) { r->work = v; }
  static Rec* Alt(const Rec* r) { return static_cast<Rec*>(r->next); }
  static void SetAlt(Rec* r, Rec* alt) { r->next = alt; }

  // Process-wide path search limits (read from the parameters once).
  static int64_t s_nStepLimit;
  static int64_t s_nTimeLimit;
  static int64_t s_nLogInterval;

  // Tables of the current line, open to the controller and the tests.
  int BoxCount() const { return m_nBoxCount; }
  int BoxCapacity() const { return m_nBoxCapacity; }
  int MaxCharSize() const { return m_nMaxCharSize; }
  _BSBOX* BaseBox(int i) const { return m_BaseBox[i]; }
  int GroupLink(int i) const { return m_GroupLink[i]; }
  Rec*& Record(int position) { return m_RecordTable[position]; }
  _MergeQueue& Queue() { return m_RecogQueue; }
  void SetCharSize(int w, int h) { m_nCharWidth = w, m_nCharHeight = h; }
  void ClearTable();
  // Deletes the records from the position on (a line left out).
  void ClearFrom(int position);
  int TableSize() const { return static_cast<int>(m_RecordTable.size()); }
  // Every record of the table and every base box go (after the driver has
  // collected the region's result).
  virtual void Reset() {
    ClearTable();
    ResetBaseBoxes();
  }
  int DoneBox() const { return m_nDoneBox; }
  int NextBox() const { return m_nNextBox; }

 protected:
  void RecogRecord(Rec* r, bool horizontalMeasure);
  bool NextIsMuchWider(int k) const;
  int ClaimSplit(int k, int n);
  int GroupEnd(int b) const;
  int Extent(int first, int last) const;
  void WriteLastCharNote(Rec** path, int* end, int d);
  void ShrinkToParts(_BSBOX* piece, int pitch, bool trimLeft, bool trimRight) const;
  int* BoxProfile(const _BSBOX* box, bool columns);
  void Set1CharSize(int v[5], int lastBox, int maxExtent);
  void Set2CharSize(int v[7], int lastBoxA, int maxExtent);
  int BoxGap(int next, int prev) const;
  void GroupOf(int k, int* g0, int* g1) const;
  Rec* NewCandAt(int d, int m, bool withPunct, bool withFull, int small, int setApart);
  void ReadUnreadBoxes(int start, int k, int g);
  void RecogNow(Rec* r) { m_bHorizontal ? RecogNowHor(r) : RecogNowVer(r); }
  void DeleteChain(Rec* head);
  void ForgetEndRec(const Rec* r);
  void ReopenGroup(int start, int k, int oldCount);
  // Line rule pieces over the group being decided.
  Rec* RuleChain(int p) const;
  bool FreeSpan(const Rec* q, int i, const std::vector<uint16_t>& a) const;
  int PreviousGroupFlags() const;
  void SettleSelected(int sel);
  void LatinRunRule(int start, int end);
  void KatakanaRunRule(int start, int end);
  int PositionRule(int p, bool horizontal);
  struct PathRule {
    std::function<bool(const Rec*, bool initial)> qualifies;
    std::function<bool(const Rec*, int target)> complete;
    std::function<void(Rec*)> mark;
    const char16_t* tooMany = nullptr;
    const char16_t* tooLong = nullptr;  // null: a too long path ends the selection without marks
  };
  bool SelectPaths(Rec* first, int e, const PathRule& rule);

  uint8_t m_nModeFlag;
  int32_t m_nMaxCharSize;
  int32_t m_nRecordCapacity;
  int32_t m_nBoxCapacity;
  int32_t m_nBoxLimit;
  int32_t m_nBoxCount = 0;
  int32_t m_nCurBox = 0;
  int32_t m_nLang;
  int32_t m_nDpi = 300;
  const tagTYR_IMAGE* m_pImage = nullptr;
  IJOcr* m_pClassifier;
  MemBlk<_BSBOX> m_BaseBoxes;
  bool m_bHorizontal = true;
  TYRSegLineSet* m_pCursor = nullptr;
  TYRSegLine* m_pLine = nullptr;
  int32_t m_nCharWidth = 0;
  int32_t m_nCharHeight = 0;
  TYR::ITYRRect* m_pArea = nullptr;
  MemBlk<_OUTBOX>* m_pOutBoxes = nullptr;
  MemBlk<_OUTBOX> m_PieceParts;  // used when no out-box store was given
  bool m_bRotateCheck = false;
  _MergeQueue m_RecogQueue;
  std::vector<Rec*> m_RecordTable;
  std::vector<_BSBOX*> m_BaseBox;
  int32_t m_nDoneBox = 0;
  int32_t m_nNextBox = 0;
  std::vector<int32_t> m_GroupLink;
  std::vector<Rec*> m_EndRec;
  std::vector<int32_t> m_Projection;
  int64_t m_nCallBudget = 0;
  int32_t m_nNesting = 0;
  int64_t m_nDeadline = 0;
  Rec* m_ScratchPath[kPathLength] = {};
  ITYRDicCore* m_pDicCore = nullptr;
  int32_t m_nLastHeight = 0;
  int32_t m_nReviseFrom = 0;
  ICandFactory* m_pFactory;
  int m_nCapacity;
  int32_t m_nRuleStart = 0;
  int32_t m_nRuleEnd = 0;
  // Grids fitted on the bound line (fitted, grid), by the block of cells
  // of the column asked about.
  std::vector<std::pair<bool, CellGrid>> m_Grids;
};
