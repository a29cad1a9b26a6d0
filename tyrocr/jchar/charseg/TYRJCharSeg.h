// The segmentation controller: the object through which a native engine
// cuts a text area of a 1-bit page into lines and base boxes. ITYRJCharSeg
// holds the modes every variant shares; TYRJCharSeg does the work and owns
// its classifier, its line string recogniser and all work storage of the
// line cut-out and box building (sized once from the maximum image side and
// reused for every area); TYRJCharSeg2 keeps the cancel-line mode,
// TYRJCharSegJP the language post-processor, TYRJCharSegTess the Latin
// engine of its English runs. Created with its engine, on its thread, and
// never copied; image and area are bound only during one recognition.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/TYREngineTypes.h"
#include "jchar/charseg/CharSegTypes.h"
#include "jchar/charseg/SegServices.h"
#include "jchar/table/ITYRCellSegmenter.h"
#include "velko/core/TYRObject.h"
#include "velko/geometry/ITYRRect.h"
#include "velko/image/TYRImageDesc.h"

class DLL_EXPORT ITYRJCharSeg : public TYRObject {
 public:
  ~ITYRJCharSeg() override;
  virtual void SetZulDicMode(bool on);
  virtual void SetSpeedMode(bool on);
  virtual void SetRuby(bool on);
  virtual void SetItalic(bool on);
  // Stores m when it is at most 2 (a negative m too), else 0; returns m.
  virtual int SetLangProcMode(int mode);
  virtual void SetRotateMode(bool on) = 0;
  // minCharSize = dpi x 14 / 300; returns it.
  virtual int SetDPI(int dpi) = 0;
  virtual int GetDPI() = 0;
  // The classifier's user-pattern interface (an IJOcr) and the
  // post-processor that owns the user word dictionary (an ITYRPost); null
  // when there is none.
  virtual void* GetUserPtnDic() = 0;
  virtual void* GetWordDic();
  virtual bool SetFullSearch(bool on) = 0;
  virtual int GetSlope() = 0;
  virtual void SetCandFactory(ICandFactory* factory) = 0;
  virtual void Reserved();
  // Keeps speed, italic, ruby, language mode, area and direction; false
  // (and nothing kept) when they are kept already.
  virtual bool SaveModes() = 0;
  virtual void RestoreModes() = 0;
  virtual bool IsModeSaved() = 0;

  bool ZulDicMode() const { return m_bZulDicMode; }
  bool SpeedMode() const { return m_bSpeedMode; }
  bool Ruby() const { return m_bRuby; }
  bool Italic() const { return m_bItalic; }
  int LangProcMode() const { return m_nLangProcMode; }
  int MinCharSizeValue() const { return m_nMinCharSize; }
  int MaxCharSize() const { return m_nMaxCharSize; }
  bool Horizontal() const { return m_bHorizontal; }
  const TYR::ITYRRect& Area() const { return m_Area; }

 protected:
  ITYRJCharSeg(uint32_t language, int maxCharSize);

  IMem* m_pMem;
  uint32_t m_nLangId;
  int32_t m_nMinCharSize = 18;
  int32_t m_nMaxCharSize;
  bool m_bZulDicMode = true;
  bool m_bSpeedMode = false;
  bool m_bRuby = false;
  bool m_bItalic = true;
  int32_t m_nLangProcMode = 0;
  TYR::ITYRRect m_Area;
  TYR::ITYRRect m_SavedArea;
  bool m_bHorizontal = true;
  bool m_bSavedHorizontal = true;
};

struct TYRSegWork;
class ITYRPost;

class DLL_EXPORT TYRJCharSeg : public ITYRJCharSeg, public ITYRCellSegmenter {
 public:
  static constexpr int kBandLength = 100;
  static constexpr int kMaxBoxes = 36000;  // per chain or band list
  static constexpr int kMaxLines = 400;

  TYRJCharSeg(int maxImageSize, SegDicArg dic, const tagTYRProcMode* mode, ICandFactory* factory,
              int maxCharSize);
  ~TYRJCharSeg() override;

  void SetSpeedMode(bool on) override;
  void SetRotateMode(bool on) override;
  int SetDPI(int dpi) override;
  int GetDPI() override { return m_nDpi; }
  void* GetUserPtnDic() override;
  bool SetFullSearch(bool on) override;
  int GetSlope() override { return m_LineSet.slope; }
  void SetCandFactory(ICandFactory* factory) override;
  bool SaveModes() override;
  void RestoreModes() override;
  bool IsModeSaved() override { return m_bModesSaved; }

  // Line splitting by character size (one line record).
  virtual TYRSegLine* MergeLineBoxes(TYRSegLine* line, int x0, int slope);
  virtual void SegmentInCell(TYRSegLineSet* lines, _OUTBOX* boxes);
  virtual int HorAssignBoxesToLines(TYRSegLineSet* lines);
  virtual void VerAssignBoxesToLines(TYRSegLineSet* lines);
  virtual void InitBands(int length, int breadth);
  virtual void HorSetOutBoxList(_OUTBOX* boxes);
  virtual void VerSetOutBoxList(_OUTBOX* boxes);
  virtual void HorSetOutBoxListInCell(_OUTBOX* boxes);
  virtual void VerSetOutBoxListInCell(_OUTBOX* boxes);
  virtual void Sort_y2_1();
  virtual void Sort_x2_2();
  // Cuts the bands into lines; returns the line pitch.
  virtual int LineCutout(TYRSegLineSet* lines, bool singleLine);
  virtual int EstimateLinePitch(_LnCoord** runs, int bandCount, int* maxExtent);
  virtual void MergeOutBoxes(TYRSegLineSet* lines, int linePitch, int origin);

  // Sort one chain by left / top, ascending; false for an empty chain.
  bool Sort_x1_1(_OUTBOX** head);
  bool Sort_y1_1(_OUTBOX** head);
  // Labels the area of the bound image and cuts it into lines: 0, or 2
  // when labelling fails.
  int SegmentByLabels(TYRSegLineSet* lines, bool singleLine);
  void BuildCharList(TYRSegLineSet* lines, bool singleLine);
  void MakeLineBoxes(TYRSegLineSet* lines, int linePitch);
  bool MergeOutBoxAll(TYRSegLineSet* lines, int linePitch, int origin);
  // Cursor step: false when the next segment of the same line became
  // current, true when the next line did.
  bool SetNextLine(TYRSegLineSet* lines);
  int HorSeparateRegion(TYRSegLineSet* lines);
  int VerSeparateRegion(TYRSegLineSet* lines);
  void GetMaxBlkNo(int region, int* cls, int* window);
  void CsUnderLine(TYRSegLine* line, int linePitch, int origin, int slope, tagTYR_IMAGE* image);
  void CsVUnderLine(TYRSegLine* line, int linePitch, int origin, int slope, tagTYR_IMAGE* image);
  // The line labelled again after its rules were blanked (spanLog: the
  // saved bytes, put back here).
  void RelabelLine(TYRSegLine* line, int linePitch, int origin, int slope, tagTYR_IMAGE* image, void* spanLog,
                   bool hor);
  // Builds a line's base boxes from its out-boxes; the number of counted
  // base boxes (0: the line has none).
  // dust: the line's dust is taken out first (not when its boxes are
  // built again, the underline gone).
  int BuildBaseBoxes(TYRSegLine* line, int linePitch, int origin, int slope, bool dust = true);
  // Removes lines too small and short to be text (ruby).
  void RemoveRubyLines(TYRSegLineSet* lines);
  // Marks a line's base boxes; returns its pitch.
  int MarkLineBoxes(TYRSegLine* line, int origin, int slope);
  void SetIndentClasses(TYRSegLineSet* lines);
  // Hands a line's base boxes back and frees the record.
  void FreeLineRecord(TYRSegLine* line);
  // The line's record and those of its segments.
  void FreeLineAndSegments(TYRSegLine* line);
  void FreeLines(TYRSegLineSet* lines);

  // Recognition of an area: the area is bound and cut into lines
  // (CharRecog_lineSeg), each step reads the next line segment into the
  // record table (*progress: the positions filled, -1 once the last one is
  // read; the result: the characters of the step), and the end collects
  // the table into the result chain (null when keep is false).
  void CharRecog_lineSeg(const TYR::tagTYR_IMAGE* image, const TYR::ITYRRect* area, bool horizontal,
                         _OUTBOX* boxes, bool singleLine);
  void InitPartCharRecog(const TYR::tagTYR_IMAGE* image, const TYR::ITYRRect* area, bool horizontal,
                         _OUTBOX* boxes) override;
  int PartCharRecog(int* progress) override;
  TYR::tagITYRCandInf* TermPartCharRecog(bool keep, int correct) override;
  virtual TYR::tagITYRCandInf* MakeResult(int lastRecord, bool correct);
  // The base form's steps on a converted chain: half-width marks of a
  // horizontal result, marks cleared, classes not asked for removed.
  TYR::tagITYRCandInf* MakeResultOf(TYR::tagITYRCandInf* chain);
  static TYR::tagITYRCandInf* CandInfConv(RecogLineStr* recogniser, int lastRecord);
  static void ClearCandMarks(TYR::tagITYRCandInf* chain);
  // The whole area read as one line (null: nothing read); an outer
  // stepwise recognition keeps its binding.
  TYR::tagITYRCandInf* RecogLine(const TYR::tagTYR_IMAGE* image, const TYR::ITYRRect* area, bool horizontal);
  // One character in the area (the whole image when area is null).
  TYR::tagITYRCandInf* RecogOne(const TYR::tagTYR_IMAGE* image, const TYR::ITYRRect* area);
  int LastRecord() const { return m_nLastRecord; }
  int GetLineSlope() override { return m_LineSet.slope; }
  int MinCharSize() override { return m_nMinCharSize; }
  void SetCandLineRect(TYR::tagITYRCandInf* chain, bool horizontal, const TYR::ITYRRect* area) override;
  // Writes each line's bounding rectangle (a line ends with a line feed
  // record) into its records; a line that starts with a space reaches the
  // area's edge. Other engines' cell readers use it too.
  static void StampLineRects(TYR::tagITYRCandInf* chain, bool horizontal, const TYR::ITYRRect* area);

  // Read access for tests and the line recogniser.
  TYRSegLineSet& LineSet() { return m_LineSet; }
  int BandCount() const { return m_nBandCount; }
  int BandWidth() const { return m_nBandWidth; }
  int ProjCapacity() const { return m_nProjCapacity; }
  int WorkLength() const { return m_nWorkLength; }
  int BandCapacity() const { return m_nBandCapacity; }
  int RecordCapacity() const { return m_nRecordCapacity; }
  int* BandProjection(int band) { return m_pBandProj + band * m_nBreadth; }
  _OUTBOX* BandList(int band) { return m_pBandLists[band]; }
  bool Smeared() const { return m_bSmeared; }
  bool ModeFlag() const { return m_bModeFlag; }
  ISegClassifier* Classifier() { return m_pClassifier; }
  RecogLineStr* LineRecognizer() { return m_pLineRecognizer; }
  ITYRSegDic* DicCore() { return m_pDic; }
  MemBlk<_OUTBOX>& OutBoxes() { return m_OutBoxes; }
  // Binds an image and area without recognising (the line steps read them).
  void BindImage(tagTYR_IMAGE* image, const TYR::ITYRRect& area, bool horizontal);
  // Unbinds them; a smeared area gets its pixels back.
  void UnbindImage();

 protected:
  friend struct TYRSegWork;
  bool SpeckTest();
  // Keeps the area's rows before its pixels first change (the smear, the
  // dust clearing); they come back at the unbinding.
  void KeepAreaRows();
  // Clears a speck of dust from the page for the classifier.
  void ClearDust(const _OUTBOX& speck);
  // Clears the dust standing alone in the area (AreaDust.cpp) and returns
  // the chain of out-boxes without it.
  _OUTBOX* ClearAreaDust(_OUTBOX* chain);
  void SortBands(bool byBottom, const char16_t* where);
  void SetRegionCharSize(TYRSegLineSet* lines, int regions);
  void DeleteClassifier();

  bool m_bModeFlag;
  int32_t m_nProjCapacity = 0;
  int32_t m_nBandLength = kBandLength;
  int32_t m_nRecordCapacity;
  bool m_bSavedSpeed = false, m_bSavedItalic = false, m_bSavedRuby = false;
  int32_t m_nSavedLangProcMode = 0;
  bool m_bModesSaved = false;
  MemBlk<_OUTBOX> m_OutBoxes;
  LnCoodBlock m_LineCoords;
  ITYRSegDic* m_pDic;
  ITYRSegDic* m_pOwnDic = nullptr;  // the view made over an engine's core
  ISegClassifier* m_pClassifier = nullptr;
  IJOcr* m_pOcr = nullptr;  // the classifier's recognition interface
  RecogLineStr* m_pLineRecognizer = nullptr;
  void* m_pLatinEngine = nullptr;
  int32_t m_nDpi = 300;
  // How dusty the area being read is: -1 clean, 0 a few specks, 1 dusty,
  // 2 very dusty (ClearAreaDust).
  int m_nAreaDust = 0;
  tagTYR_IMAGE* m_pImage = nullptr;
  bool m_bSmeared = false;
  std::vector<uint8_t> m_SmearSave;  // the area's rows before the smear or the dust clearing
  TYRSegLineSet m_LineSet{};
  int32_t m_nWorkLength = 0;
  int32_t m_nBandCapacity = 0;
  void* m_pWorkBlock = nullptr;
  int32_t* m_pBandProj = nullptr;
  int32_t* m_pProjection = nullptr;
  _OUTBOX** m_pBandLists = nullptr;
  int32_t m_nBandWidth = 0;
  int32_t m_nBandCount = 0;
  int32_t m_nBreadth = 0;
  int32_t m_nLastRecord = -1;
  int32_t m_nLineStart = 0;  // partial recognition: the position where the current line's records begin
  bool m_bInProgress = false;
  TYRSegWork* m_pWork;  // box-building work tables
  ICandFactory* m_pCandFactory;
  int m_nStepLine = 0;  // partial recognition: lines stepped so far
};

class DLL_EXPORT TYRJCharSeg2 : public TYRJCharSeg {
 public:
  TYRJCharSeg2(int maxImageSize, SegDicArg dic, const tagTYRProcMode* mode, ICandFactory* factory,
               int maxCharSize);
  ~TYRJCharSeg2() override;
  void SetCancelLine(bool on) { m_bCancelLine = on; }
  bool CancelLine() const { return m_bCancelLine; }
  // As the base; in horizontal text with the cancel-line mode, strokes
  // through whole lines are taken out of the page and the area is cut
  // into lines again when any was.
  void InitPartCharRecog(const TYR::tagTYR_IMAGE* image, const TYR::ITYRRect* area, bool horizontal,
                         _OUTBOX* boxes) override;
  // Takes a strike-through out of the page inside the span of one line.
  bool RemoveCancelLines(tagTYR_IMAGE* image, const TYR::ITYRRect& span);

 protected:
  bool m_bCancelLine;
};

class DLL_EXPORT TYRJCharSegJP : public TYRJCharSeg2 {
 public:
  TYRJCharSegJP(int maxImageSize, SegDicArg dic, const tagTYRProcMode* mode, ICandFactory* factory,
                int maxCharSize, int postA, int postB);
  ~TYRJCharSegJP() override;
  // As the base; a non-zero stored mode creates the post-processor once.
  // Returns the stored mode.
  int SetLangProcMode(int mode) override;
  void* GetWordDic() override { return m_pPost; }
  // English mode widens the pitch by 15 %, at most to the largest extent.
  int EstimateLinePitch(_LnCoord** runs, int bandCount, int* maxExtent) override;
  // As the base, then the Japanese corrections of the result (the kana
  // widths, character types and words, case, small kana, squarish and
  // look-alike kanji, the italic and vertical re-readings, the re-reading
  // by class, the context rules when correct is set, the English runs).
  TYR::tagITYRCandInf* MakeResult(int lastRecord, bool correct) override;
  // The Latin engine that reads the lines whose reading is mostly Latin
  // letters (a Japanese engine's English lines); null: none.
  void SetLatinLineEngine(void* engine) { m_pLatinLineEngine = engine; }

 protected:
  friend class JPResultServices;
  ITYRPost* m_pPost = nullptr;
  void* m_pLatinLineEngine = nullptr;
  int m_nPostA, m_nPostB;
};

class DLL_EXPORT TYRJCharSegTess : public TYRJCharSegJP {
 public:
  using TYRJCharSegJP::TYRJCharSegJP;
  void SetLatinEngine(void* engine) { m_pLatinEngine = engine; }
};

class _TYRCandInf;
// Half-width flags of a recognised horizontal area's characters (line
// feeds between its lines).
DLL_EXPORT void MarkHalfWidth(_TYRCandInf* chain);
// Clears the strokes of a part image that run through at least twice its
// height; true when there was one.
DLL_EXPORT bool RemoveStrikeRuns(tagTYR_IMAGE* part);
// The size of a group from a histogram of sizes (45 for an empty one).
DLL_EXPORT int RepresentativeSize(int maxSize, int minSize, int half, const int* histogram);
// Slope of the lines from the runs of the bands, tangent x 10000.
DLL_EXPORT int HorEstimateSlope(_LnCoord** runs, int bandCount, int bandWidth);
DLL_EXPORT int VerEstimateSlope(_LnCoord** runs, int bandCount, int bandWidth);
// The pitch of a character from its width w, the gaps before (g0) and
// after (g1) and the neighbours' widths w0 and w1; -1 for missing values.
DLL_EXPORT int PitchOf(int w0, int g0, int w, int g1, int w1);
