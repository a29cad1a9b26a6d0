// The engine classes below IEngineImp. Each rung adds one capability:
// IEngineTbl the layout analyser and the table-structure engine (with the
// colours of ruled lines and cell backgrounds), IEngineRcg page recognition
// with layout and the progress call-back, IEngineORG the native recogniser
// (dictionaries, line segmenter, character, line and part recognition,
// cells, orientation, skew, name kana). IEnginePartial and
// IEnginePartialNoRcg are made only by their own creators
// (EnginePartialCreators.h). The Tesseract engine derives from IEngineRcg,
// the ABBYY engine from IEngineImp. Engines are made by the creators on the
// thread's memory manager and used on that thread only.
//
// Ownership: an engine owns its layout analyser, table engine, segmenter,
// dictionary core, skew detector, Latin engine and hand-written parts; the
// shared dictionaries are counted users of process-wide objects. Region
// lists, table results and candidate chains handed out belong to the
// caller, who frees them with FreeRegion, FreeTblInf and FreeCandInf.
#pragma once
#include "engine/IEngineImp.h"
#include "engine/StraightFrame.h"

class ITYRLayout;
class ITYRTableEngine;
class ITYRCellSegmenter;
class ITYRDetSkew;
class ITYRJCharSeg;
class TYRJCharSeg;
class TYRDic;
class TYRDicCore;
class ITYRHand;
class Dictionary;
class DictionaryMng;
class TYRCandLine;
class TYRUDDate;
class TYRPtnDic;
class TYRPostDic;
class IJOcr;
class ITYRPost;
namespace TYR {
struct tagTYRRegn;
}

class DLL_EXPORT IEngineTbl : public IEngineImp {
 public:
  IEngineTbl(const IEngineTbl& other) = default;
  ~IEngineTbl() override;
  // A TYRResizedB on the engine's memory manager.
  ITYRImage10* CreateImage() override;
  // Once: the table engine, then the table-form layout analyser.
  virtual void InitLayout();
  virtual const TYR_TABLECTL* SetTblInf(TYR_TABLECTL* table);
  virtual ITYRTableEngine* GetTblEngine();

  void Reset() override;
  // Layout of an area (empty: the page) into a region list with
  // implausible text regions removed, white-on-black text made ordinary
  // and figures on a varied background made pictures (EngineLayout.cpp).
  void RecogLayout(const TYR::ITYRRect& area, TYR::tagTYRRegn** out) override;
  void FreeRegion(TYR::tagTYRRegn* regions) const override;
  // Table structure of an area (null: the page), with colours when the
  // colour flag is set (EngineTable.cpp).
  TYR_TABLECTL* RecogTblStructure(const TYR::ITYRRect* rect) override;
  void FreeTblInf(TYR_TABLECTL* table) override;
  const TYR_TABLECTL* GetTblInf() const override;
  void ClearTblInf() override;
  void ChangeTblRectFlag(bool flag) override;
  void LabelOneCell(TYR_Cell* cell, TYR_TABLECTL* table) override;
  void SetColorFlag(bool flag) override { m_bColorFlag = flag; }
  bool GetColorFlag() const { return m_bColorFlag; }

  // Colours of every ruled line (0, or 1 when memory runs out) and of every
  // cell background (always 0) of a table of the current page.
  int SetColorHyou(TYR_TABLECTL** table, const TYR::tagTYR_IMAGE* image, bool reverse);
  int SetColorCell(TYR_TABLECTL** table, bool reverse);
  // Deletes the text regions too small or not text-like, judged on `judged`
  // (null: the current image).
  void CheckRegionSizeForDelete(TYR::tagTYRRegn** list, const TYR::tagTYR_IMAGE* judged = nullptr);
  // True when the components of the region's image are not text-like.
  bool JudgeLabelSize(const TYR::tagTYRRegn* region, const TYR::tagTYR_IMAGE* image, int count);

 protected:
  IEngineTbl(tagTYRLanguageID lang, const tagTYRProcMode* mode, void* extra) : IEngineImp(lang, mode, extra) {}
  void InitTable();
  // Figures whose background colour varies become pictures.
  void CheckFigureColour(TYR::tagTYRRegn* list);
  // The skew of the present page in radians, measured on first use and
  // kept for the page; 0 when it is too small to straighten.
  double PageSkew(ITYRImage10* image);
  // The measurement behind PageSkew; engines without a detector answer 0.
  virtual double MeasurePageSkew(ITYRImage10*) { return 0; }

  ITYRLayout* m_pLayout = nullptr;
  engine::StraightFrame m_straight;
  ITYRTableEngine* m_pTable = nullptr;
  bool m_bColorFlag = true;
};

class DLL_EXPORT IEngineRcg : public IEngineTbl {
 public:
  IEngineRcg(const IEngineRcg& other) = default;
  ~IEngineRcg() override;
  using IEngineImp::RotateAuto;
  tagTYRRotateDirection RotateAuto(bool turn) override;
  // The call-back is installed for the length of the call.
  tagTYRRotateDirection RotateAuto(bool turn, TYRProgressCallback progress) override;
  // The road of a page: optional turn upright, layout, then every region
  // read in layout order into one chain (EngineRecognize.cpp).
  TYR::tagITYRCandInf* Recognize(const TYR::ITYRRect* rect, bool rotate, tagTYRRotateDirection* dir,
                                 TYRProgressCallback progress) override;
  ITYRCandLine* RecogWithLayout(const TYR::ITYRRect* rect, bool rotate, tagTYRRotateDirection* dir,
                                TYRProgressCallback progress) override;
  ITYRCandLine* RecogWithoutLayout(const TYR::ITYRRect* rect, bool horizontal) override;
  // True when no call-back is installed or it answers non-zero; otherwise
  // the cancel flag is set.
  bool CheckCallBack() override;

  // A table region read cell by cell (EngineTableProc.cpp).
  TYR::tagITYRCandInf* TableProc(const TYR::ITYRRect* region, bool decide);
  TYRCandLine* TableProcToLine(const TYR::ITYRRect* region, bool decide);

  bool IsCancelled() const { return m_bCancel; }

 protected:
  IEngineRcg(tagTYRLanguageID lang, const tagTYRProcMode* mode, void* extra) : IEngineTbl(lang, mode, extra) {}
  template <class Take>
  void TableLoop(const TYR::ITYRRect* region, bool decide, Take take);
  // The page road of Recognize (lines false) and RecogWithLayout (true).
  void RecognizePage(const TYR::ITYRRect* rect, bool rotate, tagTYRRotateDirection* dir,
                     TYRProgressCallback progress, bool lines, _TYRCandInf** chain, IListElm** firstLine);

  TYRProgressCallback m_pCallBack = nullptr;
  bool m_bCancel = false;
};

// The native engine (language ids 0 to 4 and 256 to 1281).
class DLL_EXPORT IEngineORG : public IEngineRcg {
 public:
  // Loads the main dictionary of the language's low byte (or wraps the
  // caller's dictionary image), the second dictionary for Japanese when the
  // process mode asks, builds the dictionary core and the segmenter.
  // Language 0 builds neither: the engine serves image, layout and tables.
  IEngineORG(tagTYRLanguageID lang, const tagTYRProcMode* mode, void* extra, void* spare);
  IEngineORG(const IEngineORG& other) = default;
  ~IEngineORG() override;

  // Releases the main dictionary held, takes the language's shared one
  // (1 to 4; else code 2 "pDictTop") and returns its bytes.
  const void* LoadDic(tagTYRLanguageID language);
  void SetEngMode(bool english);
  bool IsEngMode() const;
  // The page rectangle of a cell of the current table.
  TYR::ITYRRect GetCellRect(const TYR_Cell* cell) const;
  // The cell recogniser over an image of the page.
  TYR::tagITYRCandInf* RecogCell(const TYR::tagTYR_IMAGE& image, TYR_Cell* cell, int* value);

  void SetSpeedMode(bool fast) override;
  void SetLangProcMode(__postmode mode) override;
  void SetItalic(bool italic) override;
  void SetRuby(bool ruby) override;
  void SetCancelLine(bool cancel) override;
  tagTYRLayoutMode SetLayoutMode(tagTYRLayoutMode mode) override;
  void Reset() override;
  // Frees figure information through the figure bridge (null: code 2).
  void FreeFigInf(short* figure) override;
  using IEngineImp::SkewAuto;
  double SkewAuto(bool straighten) override;
  double SkewAuto(bool straighten, const TYR::ITYRRect* rect) override;
  using IEngineRcg::RotateAuto;
  tagTYRRotateDirection RotateAuto(bool turn) override;
  TYR::tagITYRCandInf* RecogOne(const TYR::ITYRRect* rect) override;
  TYR::tagITYRCandInf* RecogLine(const TYR::ITYRRect* rect, bool horizontal) override;
  TYR::tagITYRCandInf* RecogPartImage(const TYR::ITYRRect* rect, bool horizontal,
                                      TYRProgressCallback progress) override;
  void InitPartCharRecog(const TYR::ITYRRect* rect, bool horizontal) override;
  void PartCharRecog(int* state) override;
  TYR::tagITYRCandInf* TermPartCharRecog(bool flag) override;
  TYR::tagITYRCandInf* RecogCell(TYR_Cell* cell) override;
  unsigned SetClass(unsigned mask) override;
  int SetTargetChar(const char16_t* chars, int count) override;
  int UnsetTargetChar(const char16_t* chars, int count) override;
  int IsInDictionary(const char16_t* chars, int count) const override;
  int HandIsInDictionary(const char16_t* chars, int count) const override;
  bool SetUserPtn(const char16_t* path) override;
  void AddUserPtn(const TYR::ITYRRect* rect, char16_t code) override;
  void DelUserPtn(int entry) override;
  TYR::TYRConstIterator* CreateUserPtnIt(bool byTime) override;
  bool SetWordDic(const char16_t* path) override;
  void AddWordDic(const char16_t* word, int length, int wordClass) override;
  void DelWordDic(const char16_t* word, int length, int wordClass) override;
  TYR::TYRConstIterator* CreateWordDicIt(bool byTime) override;
  void HandInit() override;
  int HandSetTargetChar(const char16_t* chars, int count) override;
  int HandUnsetTargetChar(const char16_t* chars, int count) override;
  unsigned HandSetClass(unsigned mask) override;
  TYR::tagITYRCandInf* HandRecogOne(const TYR::ITYRRect* rect) override;
  TYR::tagITYRCandInf* HandRecogLine(const TYR::ITYRRect* rect, bool horizontal) override;
  // The chosen line of a katakana name field (EngineNameKana.cpp).
  TYR::tagITYRCandInf* NameKanaRecog(const TYR::ITYRRect* rect, KanaType_e kana) override;
  void SetDPI(int dpi) override;
  int GetDPI() override;
  const void* GetDic() const override;
  const void* GetDictionary() const override { return m_pDicBytes; }
  void* GetCharSeg() const override;
  void SetCandFactory(ICandFactory* factory) override;
  void SetTrapezoidParam(void* params) override;

  // The segmenter as the recognition passes drive it (the engine's own
  // segmenter unless another was put in its place; not owned).
  ITYRCellSegmenter* GetPartSegmenter() const { return m_pPartSeg; }
  void SetPartSegmenter(ITYRCellSegmenter* segmenter);
  TYRDic* GetDicCore() const { return m_pDicCore; }
  const Dictionary* GetMainDictionary() const { return m_pMainDic; }
  TYR::TYREngine* GetLatinEngine() const { return m_pLatin; }

  // True when any shared language dictionary still holds loaded bytes.
  static bool CheckUnloadedDictionaries();
  // The language dictionaries of the process, one per native language.
  static Dictionary m_dics[4];

 protected:
  // Code 2 "pDictTop" for an engine without dictionary core and segmenter
  // (language 0).
  void CheckRecogniser() const;
  // The engine's skew detector, made on first use.
  ITYRDetSkew* Detector();
  // The angle of the page by the quick measure of its components' centres
  // (TextSkew.h), or by the skew detector where that finds no clear angle;
  // 0 when none is found, when it is above the upper skew limit or when the
  // detection fails (a cancellation passes on).
  double MeasurePageSkew(ITYRImage10* image) override;
  // The page image the segmenter reads (the resized page, or a straight
  // copy of it when the page is skewed) with the area mapped into it; the
  // turn and the image size are stored for mapping the result back.
  TYR::tagTYR_IMAGE* SegmenterCopy(ITYRImage10* image, const TYR::ITYRRect& area, TYR::ITYRRect* mapped,
                                   double* angle, int* width, int* height);
  // Frees the resized copy kept from InitPartCharRecog to TermPartCharRecog.
  void FreePartCopy();
  // A chain back to page coordinates with its text attributes, written to
  // the result file when that is ready; returns the (new) head.
  TYR::tagITYRCandInf* FinishChain(TYR::tagITYRCandInf* chain, const TYR::ITYRRect& area, bool horizontal,
                                   int slope);
  // The area clipped to the page (null: the page); code 2 with the text
  // when nothing of it is left.
  TYR::ITYRRect ClipToPage(const TYR::ITYRRect* rect, const char16_t* operation) const;
  void ReleaseDictionaries();
  // The classifier's user-pattern interface and the post-processor that
  // owns the word dictionary; null when the segmenter has none.
  IJOcr* UserPatterns() const;
  ITYRPost* UserWords() const;
  // The editing copies (asked for when none is held; they become the
  // reading records too); null when there is no dictionary or another
  // copy is being edited.
  TYRPtnDic* PatternsForEditing();
  TYRPostDic* WordsForEditing();
  // The page the hand-written recogniser reads (code 9 or 18 without one).
  const TYR::tagTYR_IMAGE* HandPage(const char16_t* notInited, const char16_t* notSet);

  Dictionary* m_pSecondDic = nullptr;
  Dictionary* m_pHandDic = nullptr;
  DictionaryMng* m_pFerunDic = nullptr;
  TYRDic* m_pDicCore = nullptr;
  TYRJCharSeg* m_pCharSeg = nullptr;
  ITYRCellSegmenter* m_pPartSeg = nullptr;
  TYRDicCore* m_pHandCore = nullptr;
  ITYRHand* m_pHand = nullptr;  // TYRHand or TYRHandDNN, built by HandInit
  ITYRDetSkew* m_pSkew = nullptr;
  TYR::TYREngine* m_pLatin = nullptr;
  const TYR::tagTYR_IMAGE* m_pCellImage = nullptr;
  bool m_bOwnDic = false;
  const void* m_pDicBytes = nullptr;
  Dictionary* m_pMainDic = nullptr;
  int32_t m_nSegArgs[2] = {0, 0};
  // User patterns and user words, for reading and for editing (the editing
  // copies are the process's one each); owned by the segmenter's classifier
  // and post-processor, null until used and after a new file is opened.
  TYRUDDate* m_pPtnRead = nullptr;
  TYRPtnDic* m_pPtnEdit = nullptr;
  TYRUDDate* m_pWordRead = nullptr;
  TYRPostDic* m_pWordEdit = nullptr;
  TYR::tagTYR_IMAGE* m_pPartCopy = nullptr;
  TYR::ITYRRect m_PartArea;  // page coordinates
  // The turn of the part copy (0: the resized page as it is) and the size
  // of the image it was turned in.
  double m_dPartAngle = 0;
  int32_t m_nPartWidth = 0, m_nPartHeight = 0;
  bool m_bPartHorizontal = true;
};

// The partial engines: the native engine and the table engine as the
// partial creators make them.
class DLL_EXPORT IEnginePartial : public IEngineORG {
 public:
  IEnginePartial(tagTYRLanguageID lang, const tagTYRProcMode* mode, void* extra, void* spare)
      : IEngineORG(lang, mode, extra, spare) {}
  ITYRImage10* CreateImage() override { return IEngineTbl::CreateImage(); }
  // Lines of a chain; records of no size are dropped where a line begins.
  IListElm* TranslateToLine(IListElm** head, TYR::tagITYRCandInf* list, int type) override;
};

class DLL_EXPORT IEnginePartialNoRcg : public IEngineTbl {
 public:
  IEnginePartialNoRcg(tagTYRLanguageID lang, const tagTYRProcMode* mode, void* spare)
      : IEngineTbl(lang, mode, spare) {}
  ITYRImage10* CreateImage() override { return IEngineTbl::CreateImage(); }
};

// The native engine behind a handle for an operation only it serves: a
// handle of another engine class (Latin, ABBYY, a table-only partial
// engine) throws code 0x10000 with the operation's name; null throws 2.
DLL_EXPORT IEngineORG* TYRNativeEngine(TYR::TYREngine* handle, const char16_t* operation);
// The table part behind a handle (every engine class but the ABBYY one),
// checked the same way.
DLL_EXPORT IEngineTbl* TYRTableEngineOf(TYR::TYREngine* handle, const char16_t* operation);

// The Tesseract engine (language ids 5 to 255).
#include "engine/tesseract/IEngineTess.h"
// The ABBYY engine (language ids from 0x10000).
#include "engine/outside/IEngineAby.h"
