// IEngineImp: the base of every engine object. It serves what concerns the
// page image (set from a DIB or a file, saved, despeckled, skewed, turned,
// rectified from four corners), the image size limit of the process mode's
// size class, the skew limits, the candidate factory, memory reporting,
// rectangles, colour sampling, the result files of a page and the size
// and alignment of recognised text blocks, and answers every recognition
// operation with the "unsupported" exception (code 0x10000 and the
// operation's name).
//
// An engine owns its image object (made by CreateImage at Initialize; null
// for IEngineImp itself), the image it loaded from a file, its candidate
// factory and its result-file writer (ResultXML.h) while they have not
// been replaced, and its file name buffer. The caller's DIB given to
// SetBmp stays the caller's and must outlive its use.
// Copies the engine makes (rotated, skewed, rectified, loaded) live in
// engine memory and are freed with MemFree. An engine is used by the
// thread that made it only; m_nReferenceCounter counts the live engines of
// the process.
#pragma once
#include <atomic>
#include <functional>

#include "engine/TYRMng.h"
#include "engine/TYREngine.h"
#include "velko/core/TYRObject.h"

class ITYRImage10;
class CDib;

class DLL_EXPORT IEngineImp : public TYRObject, public IEngineBase {
 public:
  IEngineImp(const IEngineImp& other) = default;
  ~IEngineImp() override;

  // Operations of the TYRObject side after the root's seven.
  virtual int TimeLimit() const;
  // The image object of a new engine (null here; the table engine and its
  // descendants make one).
  virtual ITYRImage10* CreateImage();

  // TYR::TYREngine
  void SetLowResolution(bool low) override;
  void SetSpeedMode(bool) override {}
  void SetLangProcMode(__postmode) override {}
  void SetItalic(bool) override {}
  void SetRuby(bool) override {}
  void SetCancelLine(bool cancel) override { m_bCancelLine = cancel; }
  tagTYRLayoutMode SetLayoutMode(tagTYRLayoutMode mode) override;
  void SetSkewLimit(double radians) override { SetSkewMaxLimit(radians); }
  void Reset() override;
  BITMAPINFOHEADER* LoadImageA(const char16_t* path, int page, int* pageCount) override;
  void SetBmp(const char16_t* path, int page) override;
  void SetBmp(const BITMAPINFOHEADER* dib, const unsigned char* bits) override;
  void SaveImage(const char16_t* path, tagTYRImageFileType type) override;
  void SaveBinary(const char16_t* path, tagTYRImageFileType type) override;
  void Despeckle(int size, TYR::ITYRRect* rect) override;
  BITMAPINFOHEADER* GetSkewedCopy(double radians) override;
  void SkewManual(double radians) override;
  double SkewAuto(bool straighten) override;
  BITMAPINFOHEADER* GetRotatedCopy(tagTYRRotateDirection dir) override;
  void RotateManual(tagTYRRotateDirection dir) override;
  tagTYRRotateDirection RotateAuto(bool turn) override;
  tagTYR_TrapeCoord* DetectTrapezoid() override;
  BITMAPINFOHEADER* DeTrapezoid(const BITMAPINFOHEADER* dib, const tagTYR_TrapeCoord* coord, int width, int height,
                                const unsigned char* bits) override;
  void DeTrapezoid(const tagTYR_TrapeCoord* coord, int width, int height) override;
  void RecogLayout(const TYR::ITYRRect& area, TYR::tagTYRRegn** out) override;
  void FreeRegion(TYR::tagTYRRegn* regions) const override;
  TYR::tagITYRCandInf* RecogOne(const TYR::ITYRRect* rect) override;
  TYR::tagITYRCandInf* RecogLine(const TYR::ITYRRect* rect, bool horizontal) override;
  TYR::tagITYRCandInf* RecogPartImage(const TYR::ITYRRect* rect, bool horizontal,
                                      TYRProgressCallback progress) override;
  TYR::tagITYRCandInf* Recognize(const TYR::ITYRRect* rect, bool horizontal, tagTYRRotateDirection* dir,
                                 TYRProgressCallback progress) override;
  void InitPartCharRecog(const TYR::ITYRRect* rect, bool horizontal) override;
  void PartCharRecog(int* state) override;
  TYR::tagITYRCandInf* TermPartCharRecog(bool flag) override;
  TYR_TABLECTL* RecogTblStructure(const TYR::ITYRRect* rect) override;
  TYR::tagITYRCandInf* RecogCell(TYR_Cell* cell, bool flag) override;
  void FreeTblInf(TYR_TABLECTL* table) override;
  unsigned SetClass(unsigned) override { return 0; }
  int SetTargetChar(const char16_t* chars, int count) override;
  int UnsetTargetChar(const char16_t* chars, int count) override;
  bool SetUserPtn(const char16_t* path) override;
  void AddUserPtn(const TYR::ITYRRect* rect, char16_t code) override;
  void DelUserPtn(int entry) override;
  TYR::TYRConstIterator* CreateUserPtnIt(bool flag) override;
  bool SetWordDic(const char16_t* path) override;
  void AddWordDic(const char16_t* word, int length, int wordClass) override;
  void DelWordDic(const char16_t* word, int length, int wordClass) override;
  TYR::TYRConstIterator* CreateWordDicIt(bool flag) override;
  void HandInit() override;
  int HandSetTargetChar(const char16_t* chars, int count) override;
  int HandUnsetTargetChar(const char16_t* chars, int count) override;
  unsigned HandSetClass(unsigned mask) override;
  TYR::tagITYRCandInf* HandRecogOne(const TYR::ITYRRect* rect) override;
  TYR::tagITYRCandInf* HandRecogLine(const TYR::ITYRRect* rect, bool horizontal) override;
  void FreeCandInf(TYR::tagITYRCandInf* list) override;
  void MemFree(void* block) const override;
  TYR::ITYRRect* CreateRect(const TYR::tagTYR_IMAGE* image) override;
  TYR::ITYRRect* CreateRect(const _TYR_RECT* rect) override;
  TYR::ITYRRect* CreateRect(int left, int top, int right, int bottom) override;
  TYR::ITYRRect* CreateRect(const TYR::ITYRRect* rect) override;
  TYR::ITYRRect* CreateRect(const TYR::ITYRRect& rect) override;
  TYR::ITYRRect* CreateRect() override;

  // IEngineBase
  void SetDPI(int) override {}
  int GetDPI() override { return 0; }
  void SetSkewMinLimit(double radians) override;
  void SetSkewMaxLimit(double radians) override;
  BITMAPINFOHEADER* LoadImage0(const char* path, int page, int* pageCount, BITMAPINFOHEADER* header) override;
  IVelkoCreator* SeBinarizer(IVelkoCreator* creator) override;
  void SetRGBWeight(int r, int g, int b) override;
  tagTYRRotateDirection RotateAuto(bool turn, TYRProgressCallback progress) override;
  double SkewAuto(bool straighten, const TYR::ITYRRect* rect) override;
  ITYRCandLine* RecogWithoutLayout(const TYR::ITYRRect* rect, bool horizontal) override;
  ITYRCandLine* RecogWithLayout(const TYR::ITYRRect* rect, bool horizontal, tagTYRRotateDirection* dir,
                                TYRProgressCallback progress) override;
  const TYR_TABLECTL* GetTblInf() const override;
  void ClearTblInf() override;
  void ChangeTblRectFlag(bool flag) override;
  void LabelOneCell(TYR_Cell* cell, TYR_TABLECTL* table) override;
  void SetColorFlag(bool flag) override;
  TYR::tagITYRCandInf* RecogCell(TYR_Cell* cell) override;
  int IsInDictionary(const char16_t* chars, int count) const override;
  int HandIsInDictionary(const char16_t* chars, int count) const override;
  TYR::tagITYRCandInf* NameKanaRecog(const TYR::ITYRRect* rect, KanaType_e kana) override;
  void GrayDeTrapezoid(const tagTYR_TrapeCoord* coord, int width, int height) override;
  void Initialize() override;
  void SetResultXML(IResultXML* writer) override;
  void SetTrailerOfResult(const char* trailer) override;
  void ChangeResultFile(int width, int height) override;
  void CloseResultFile() override;
  void SaveImage(const char16_t* path, tagTYRImageFileType type, const BITMAPINFOHEADER* dib,
                 const unsigned char* bits) override;
  unsigned MemSize() const override;
  unsigned MemSizeMax() const override;
  void SetMemSizeArea(unsigned* area) override { m_pMemArea = area; }
  IMem* GetMemory() const override { return TYRObject::GetMemory(); }
  const char* GetAllocFileName() override;
  void* GetImageObject() override { return m_pImage; }
  void SetImageObject(void* image) override;
  void PushImageObject(void** image, bool* owned) override;
  void* GetResultXML() override { return m_pResultXML; }
  const void* GetDic() const override;
  const void* GetDictionary() const override;
  // Font size of a block (IEngineImpText.cpp): the list is not changed.
  void CalcFontSize(const TYR::tagITYRCandInf* chain, const TYR::ITYRRect& rect, bool horizontal,
                    bool variant) override;
  // Size (tenths of a point), smallest extra spacing and line gap
  // (pixels) of the last estimate.
  void GetFontSize(int* size, int* gapMin, int* pitch) override;

  void FreeFigInf(short* figure) override;
  bool CheckCallBack() override { return true; }
  void SetCandFactory(ICandFactory* factory) override;
  ICandFactory* GetCandFactory() override { return m_pCandFactory; }
  void SetTrapezoidParam(void*) override {}

  // Estimates a recognised block's size and line gap, inserts its empty
  // line records, stores the size in every record and colours the
  // characters; returns the (possibly new) head. Null gives null.
  _TYRCandInf* SetAttribute(_TYRCandInf* list, const TYR::ITYRRect& rect, bool variant, bool horizontal, int slope);

  // Cuts a list at its line breaks (deleted) into TYRCandLine objects on
  // the engine's memory manager, chained after *link (which then names
  // the first); type 1 vertical, type 3 attribute 3 (else 6). Returns the
  // last line. The partial engine's TranslateToLine serves it; the other
  // engine classes answer that operation as unsupported.
  IListElm* CutIntoLines(IListElm** link, TYR::tagITYRCandInf* chain, int type);

  // Colour sampling of the page image (IEngineImpColor.cpp). Average page
  // colour (0x00BBGGRR) under the black pixels of a mask whose top-left
  // corner lies at (x, y), or inside a rectangle (mode 0: pixels black in
  // the page's 1-bit image, 1: all, 2: white ones). 0 with the colour, -1
  // when none was found. The mask's size fields are clipped to the page.
  static int GetColorFromImage(IEngineImp* engine, int x, int y, TYR::tagTYR_IMAGE* mask, unsigned* colour);
  static int GetColorFromRect(IEngineImp* engine, const TYR::ITYRRect* rect, unsigned* colour, char mode);
  // GetColorFromRect for the engine's own results: true with the colour,
  // false when none was found (the caller's default applies). A 1-bit
  // image that could not be made for want of memory raises the memory
  // failure: a default stored as if it had been read would hide it.
  static bool ColourInRect(IEngineImp* engine, const TYR::ITYRRect* rect, unsigned* colour, char mode);
  // The colour of one page pixel (inside the page); false for a depth that
  // cannot be sampled.
  static bool SamplePixel(const CDib& page, int x, int y, unsigned* colour);
  // Gives the characters of a chain a few shared colours: 0, 2 for a null
  // chain. It allocates nothing itself; a page whose 1-bit image cannot be
  // made for want of memory raises the memory failure (ColourInRect).
  int ClusterCharColors(TYR::tagITYRCandInf* chain, bool reverse);

  int GetImageSizeLimit() const { return m_nImageSize; }
  // Whether pages longer than the size limit are refused (the parameter
  // "CheckOriginalImageSize", on without a parameter store).
  bool ChecksPageSide() const;
  tagTYRLayoutMode GetLayoutMode() const { return m_nLayoutMode; }
  double GetSkewMinLimit() const { return m_dSkewMin; }
  double GetSkewMaxLimit() const { return m_dSkewMax; }
  bool GetCancelLine() const { return m_bCancelLine; }
  TYRMng& GetMng() { return m_mng; }
  ITYRImage10* GetImage() const { return m_pImage; }

  // Live engine objects of the process.
  static std::atomic<int> m_nReferenceCounter;

  static constexpr double kSkewMinDefault = 0.008726646259971648;  // 0.5 degrees
  static constexpr double kSkewMaxDefault = 0.7864453609486449;    // 45.06 degrees
  static constexpr double kQuarterPi = 0.7853981633974483;

  using TYRObject::operator new;
  using TYRObject::operator delete;

 protected:
  IEngineImp(tagTYRLanguageID lang, const tagTYRProcMode* mode, void* extra);

  virtual _TyrHAlign DetAlign(const TYR::ITYRRect& rect, const _TYRCandInf* chain, _TyrVAlign* vertical);
  void SetImageSize(int sizeClass) { m_nImageSize = TYRImageSizeLimit(sizeClass); }

  unsigned DoHDException(unsigned* a, unsigned* b) override;
  void DoMemAlloc(char** out, int n) override;

  // Runs read over a copy of the image object's current page and frees the
  // copy afterwards, also when read throws; reading (the pointer that read
  // sets to the copy) is cleared with it. No copy: code 1 with where.
  TYR::tagITYRCandInf* ReadPageCopy(const TYR::tagTYR_IMAGE*& reading, const char16_t* where,
                                    const std::function<TYR::tagITYRCandInf*(TYR::tagTYR_IMAGE&)>& read);
  // A cell's records placed in the page: their attributes over the cell's
  // rectangle and the cell's alignment in its engine bytes. The records are
  // freed when this throws.
  _TYRCandInf* PlaceCellRecords(TYR_Cell* cell, const TYR::ITYRRect& rect, _TYRCandInf* records, int gradient);

  // The image checks: code 9 without an image object, 18 without a DIB in
  // it, with the texts of the calling operation.
  ITYRImage10* CheckImage(const char16_t* notInited, const char16_t* notSet) const;
  // The UTF-8 form of a caller's path; code 2 for null or a path too long
  // for the buffer (never cut).
  static void PathToUtf8(const char16_t* path, char* out, int size);
  // Rectifies a source DIB into a new one (DeTrapezoid's common part).
  BITMAPINFOHEADER* Rectify(const BITMAPINFOHEADER* source, const unsigned char* bits,
                            const tagTYR_TrapeCoord* coord, int width, int height);
  // Rectifies the current image (corners detected when null) into a copy
  // that the image object takes over; faults become code 0x7FFFFFFF.
  void ReplaceRectified(const tagTYR_TrapeCoord* coord, const char16_t* operation,
                        const std::function<BITMAPINFOHEADER*(const tagTYR_TrapeCoord*)>& rectify);
  void FreeLoadedImage();

  static constexpr int kPathBytes = 4096;

  int32_t m_nImageSize = 0;
  tagTYRLayoutMode m_nLayoutMode = TYR_LAYOUT_AUTO;
  double m_dSkewMin = kSkewMinDefault;
  double m_dSkewMax = kSkewMaxDefault;
  bool m_bCancelLine = false;
  IResultXML* m_pResultXML = nullptr;
  bool m_bOwnResultXML = false;
  char m_szTrailer[128] = {};
  void* m_pExtra = nullptr;
  BITMAPINFOHEADER* m_pLoaded = nullptr;
  unsigned* m_pMemArea = nullptr;
  char m_szAllocFile[kPathBytes] = {};
  ITYRImage10* m_pImage = nullptr;
  bool m_bOwnImage = true;
  TYRMng m_mng;
  int32_t m_nTrapeParam[2] = {-1, -1};
  int32_t m_nFontSize[3] = {};
  ICandFactory* m_pCandFactory = nullptr;
  bool m_bOwnCandFactory = false;
  bool m_bInitialized = false;
};

// The snapping rule of character colours: near grey (channels less than 32
// apart) goes to black below a mean of 104, or with reverse to white above
// 152; with reverse a channel more than 1.3 times both others becomes 255.
DLL_EXPORT unsigned SnapColor(unsigned colour, bool reverse);
