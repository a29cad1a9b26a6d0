// The engine interface. Callers outside the library hold a pointer to the
// TYR::TYREngine part of an engine object (the engine handle) and call the
// operations below; IEngineBase adds the further operations every engine
// object serves. Engine objects derive from TYRObject first and from
// IEngineBase second (IEngineImp.h), so a handle does not point at the
// object's start; deleting through the handle releases the whole object.
// A handle made for an older interface version points at a facade instead
// (TYREngineFacades.h); the version field tells the two apart. A handle is
// valid only on the thread that made it (TYREngineCreator.h).
//
// Texts are UTF-16 (char16_t); paths are handed to the file functions as
// UTF-8. Operations an engine class does not serve throw TYRException code
// 0x10000 with the operation's name (UnsupportedOperation).
#pragma once
#include <cstdint>

#include "engine/TYREngineTypes.h"
#include "platform/bitmap.h"
#include "platform/export.h"
#include "velko/geometry/TYRLinkRect.h"

class IMem;
class IVelkoCreator;
class ICandFactory;
class IResultXML;
class _TYRCandInf;
struct TYR_Cell;
struct TYR_TABLECTL;
namespace TYR {
struct tagTYRRegn;
struct tagTYR_IMAGE;
class tagITYRCandInf;
class ITYRRect;
class TYRConstIterator;
}  // namespace TYR

// Progress call-back of the recognition passes: called with (0, 0, null);
// 0 asks the engine to stop.
using TYRProgressCallback = int (*)(int, unsigned, void*);

// Writing direction of a line.
enum tagTYRDirection : int32_t { TYR_DIR_HORIZONTAL = 0, TYR_DIR_VERTICAL = 1 };

// One recognised line as recognition with and without layout hands it out
// (TYRCandLine.h). The rectangle is copied by the constructors, the links
// are not; deleting a line takes it out of its chain.
class DLL_EXPORT ITYRCandLine : public ITYRLinkRect {
 public:
  ITYRCandLine() = default;
  explicit ITYRCandLine(const ITYRCandLine* other) : ITYRLinkRect(other) {}
  ITYRCandLine(const ITYRCandLine& other) : ITYRLinkRect(other) {}
  ~ITYRCandLine() override = default;
  using ITYRRect::operator=;

  // The text of this line and the lines after it (see TYRCandLine).
  virtual char16_t* GetString(char16_t* buffer, int* length, bool newline) const = 0;
  virtual tagTYRDirection Direction() const = 0;
  // The number of characters.
  virtual int GetLength() const = 0;
  // The first character record.
  virtual const _TYRCandInf* GetChars() const = 0;
  // Gives the characters up: the line keeps none.
  virtual _TYRCandInf* GetAndEmptyChars() = 0;
};

// Throws TYRException code 0x10000 with the operation's name as its text.
[[noreturn]] DLL_EXPORT void TYRThrowUnsupported(const char16_t* operation);

namespace TYR {

class DLL_EXPORT TYREngine {
 public:
  TYREngine(const TYREngine& other) = default;
  TYREngine& operator=(const TYREngine& other) = default;

  // The 63 operations of the handle, in slot order.
  virtual ~TYREngine();
  virtual void SetLowResolution(bool low) = 0;
  virtual void SetSpeedMode(bool fast) = 0;
  virtual void SetLangProcMode(__postmode mode) = 0;
  virtual void SetItalic(bool italic) = 0;
  virtual void SetRuby(bool ruby) = 0;
  virtual void SetCancelLine(bool cancel) = 0;
  virtual tagTYRLayoutMode SetLayoutMode(tagTYRLayoutMode mode) = 0;
  virtual void SetSkewLimit(double radians) = 0;
  virtual bool IsEnable();
  virtual void Reset() = 0;
  virtual BITMAPINFOHEADER* LoadImageA(const char16_t* path, int page, int* pageCount) = 0;
  virtual void SetBmp(const char16_t* path, int page) = 0;
  virtual void SetBmp(const BITMAPINFOHEADER* dib, const unsigned char* bits) = 0;
  virtual void SaveImage(const char16_t* path, tagTYRImageFileType type) = 0;
  virtual void SaveBinary(const char16_t* path, tagTYRImageFileType type) = 0;
  virtual void Despeckle(int size, ITYRRect* rect) = 0;
  virtual BITMAPINFOHEADER* GetSkewedCopy(double radians) = 0;
  virtual void SkewManual(double radians) = 0;
  virtual double SkewAuto(bool straighten) = 0;
  virtual BITMAPINFOHEADER* GetRotatedCopy(tagTYRRotateDirection dir) = 0;
  virtual void RotateManual(tagTYRRotateDirection dir) = 0;
  virtual tagTYRRotateDirection RotateAuto(bool turn) = 0;
  virtual tagTYR_TrapeCoord* DetectTrapezoid() = 0;
  virtual BITMAPINFOHEADER* DeTrapezoid(const BITMAPINFOHEADER* dib, const tagTYR_TrapeCoord* coord, int width,
                                        int height, const unsigned char* bits) = 0;
  virtual void DeTrapezoid(const tagTYR_TrapeCoord* coord, int width, int height) = 0;
  virtual void RecogLayout(const ITYRRect& area, tagTYRRegn** out) = 0;
  virtual void FreeRegion(tagTYRRegn* regions) const = 0;
  virtual tagITYRCandInf* RecogOne(const ITYRRect* rect) = 0;
  virtual tagITYRCandInf* RecogLine(const ITYRRect* rect, bool horizontal) = 0;
  virtual tagITYRCandInf* RecogPartImage(const ITYRRect* rect, bool horizontal, TYRProgressCallback progress) = 0;
  virtual tagITYRCandInf* Recognize(const ITYRRect* rect, bool horizontal, tagTYRRotateDirection* dir,
                                    TYRProgressCallback progress) = 0;
  virtual void InitPartCharRecog(const ITYRRect* rect, bool horizontal) = 0;
  virtual void PartCharRecog(int* state) = 0;
  virtual tagITYRCandInf* TermPartCharRecog(bool flag) = 0;
  virtual TYR_TABLECTL* RecogTblStructure(const ITYRRect* rect) = 0;
  virtual tagITYRCandInf* RecogCell(TYR_Cell* cell, bool flag) = 0;
  virtual void FreeTblInf(TYR_TABLECTL* table) = 0;
  virtual unsigned SetClass(unsigned mask) = 0;
  virtual int SetTargetChar(const char16_t* chars, int count) = 0;
  virtual int UnsetTargetChar(const char16_t* chars, int count) = 0;
  virtual bool SetUserPtn(const char16_t* path) = 0;
  virtual void AddUserPtn(const ITYRRect* rect, char16_t code) = 0;
  virtual void DelUserPtn(int entry) = 0;
  virtual TYRConstIterator* CreateUserPtnIt(bool flag) = 0;
  virtual bool SetWordDic(const char16_t* path) = 0;
  virtual void AddWordDic(const char16_t* word, int length, int wordClass) = 0;
  virtual void DelWordDic(const char16_t* word, int length, int wordClass) = 0;
  virtual TYRConstIterator* CreateWordDicIt(bool flag) = 0;
  virtual void HandInit() = 0;
  virtual int HandSetTargetChar(const char16_t* chars, int count) = 0;
  virtual int HandUnsetTargetChar(const char16_t* chars, int count) = 0;
  virtual unsigned HandSetClass(unsigned mask) = 0;
  virtual tagITYRCandInf* HandRecogOne(const ITYRRect* rect) = 0;
  virtual tagITYRCandInf* HandRecogLine(const ITYRRect* rect, bool horizontal) = 0;
  virtual void FreeCandInf(tagITYRCandInf* list) = 0;
  virtual void MemFree(void* block) const = 0;
  virtual ITYRRect* CreateRect(const tagTYR_IMAGE* image) = 0;
  virtual ITYRRect* CreateRect(const _TYR_RECT* rect) = 0;
  virtual ITYRRect* CreateRect(int left, int top, int right, int bottom) = 0;
  virtual ITYRRect* CreateRect(const ITYRRect* rect) = 0;
  virtual ITYRRect* CreateRect(const ITYRRect& rect) = 0;
  virtual ITYRRect* CreateRect() = 0;

  tagTYRLanguageID GetLanguage() const { return m_nLanguage; }
  int32_t GetInterfaceVersion() const { return m_nVersion; }

  // The version banner: number, build date and time, marks and build code,
  // then "@@853". Assembled once.
  static const char* GetVersion();
  // "TyrOcr.dll for " and the product's name.
  static const char* GetDllName();

 protected:
  // A language other than 0 and outside 1..1281 throws code 2 "lid".
  explicit TYREngine(tagTYRLanguageID lang);
  // For the facades: the wrapped engine's language and the facade's version.
  TYREngine(tagTYRLanguageID lang, int32_t version) : m_nLanguage(lang), m_nVersion(version) {}

  tagTYRLanguageID m_nLanguage;
  int32_t m_nVersion;
};

}  // namespace TYR

class DLL_EXPORT IEngineBase : public TYR::TYREngine {
 public:
  IEngineBase(const IEngineBase& other) = default;
  IEngineBase& operator=(const IEngineBase& other) = default;
  ~IEngineBase() override;

  // The 54 further operations, in slot order.
  virtual void EngineModeOn(unsigned flags);
  virtual void EngineModeOff(unsigned flags);
  virtual void SetDPI(int dpi) = 0;
  virtual int GetDPI() = 0;
  virtual void SetSkewMinLimit(double radians) = 0;
  virtual void SetSkewMaxLimit(double radians) = 0;
  virtual BITMAPINFOHEADER* LoadImage0(const char* path, int page, int* pageCount, BITMAPINFOHEADER* header) = 0;
  virtual IVelkoCreator* SeBinarizer(IVelkoCreator* creator) = 0;
  virtual void SetRGBWeight(int r, int g, int b) = 0;
  virtual tagTYRRotateDirection RotateAuto(bool turn, TYRProgressCallback progress) = 0;
  virtual double SkewAuto(bool straighten, const TYR::ITYRRect* rect) = 0;
  virtual ITYRCandLine* RecogWithoutLayout(const TYR::ITYRRect* rect, bool horizontal) = 0;
  virtual ITYRCandLine* RecogWithLayout(const TYR::ITYRRect* rect, bool horizontal, tagTYRRotateDirection* dir,
                                        TYRProgressCallback progress) = 0;
  virtual const TYR_TABLECTL* GetTblInf() const = 0;
  virtual void ClearTblInf() = 0;
  virtual void ChangeTblRectFlag(bool flag) = 0;
  virtual void LabelOneCell(TYR_Cell* cell, TYR_TABLECTL* table) = 0;
  virtual void SetColorFlag(bool flag) = 0;
  virtual TYR::tagITYRCandInf* RecogCell(TYR_Cell* cell) = 0;
  virtual int IsInDictionary(const char16_t* chars, int count) const = 0;
  virtual int HandIsInDictionary(const char16_t* chars, int count) const = 0;
  virtual TYR::tagITYRCandInf* NameKanaRecog(const TYR::ITYRRect* rect, KanaType_e kana) = 0;
  virtual void GrayDeTrapezoid(const tagTYR_TrapeCoord* coord, int width, int height) = 0;
  virtual void Initialize();
  virtual void SetResultXML(IResultXML* writer) = 0;
  virtual void SetTrailerOfResult(const char* trailer) = 0;
  virtual void ChangeResultFile(int width, int height) = 0;
  virtual void CloseResultFile() = 0;
  virtual void SaveImage(const char16_t* path, tagTYRImageFileType type, const BITMAPINFOHEADER* dib,
                         const unsigned char* bits) = 0;
  virtual unsigned MemSize() const = 0;
  virtual unsigned MemSizeMax() const = 0;
  virtual void MemInfo(int level, const char* text);
  virtual void SetMemSizeArea(unsigned* area) = 0;
  virtual IMem* GetMemory() const = 0;
  virtual const char* GetAllocFileName() = 0;
  virtual void* GetImageObject() = 0;
  virtual void SetImageObject(void* image) = 0;
  virtual void PushImageObject(void** image, bool* owned) = 0;
  virtual void* GetResultXML() = 0;
  virtual const void* GetDic() const = 0;
  virtual const void* GetDictionary() const = 0;
  virtual void* GetCharSeg() const;
  virtual void CalcFontSize(const TYR::tagITYRCandInf* chain, const TYR::ITYRRect& rect, bool vertical,
                            bool flag) = 0;
  virtual void GetFontSize(int* a, int* b, int* c) = 0;
  virtual void FreeFigInf(short* figure) = 0;
  virtual IListElm* TranslateToLine(IListElm** lines, TYR::tagITYRCandInf* chain, int flag);
  virtual bool CheckCallBack() = 0;
  virtual void SetCandFactory(ICandFactory* factory) = 0;
  virtual ICandFactory* GetCandFactory() = 0;
  virtual void SetTrapezoidParam(void* params) = 0;
  // Copies the name up to its last "." (a name without a dot stays whole;
  // null or empty stores an empty text). The buffer holds 256 code units
  // with the terminator: a longer name is cut at a character boundary.
  virtual void SetFileName(const char16_t* name);
  // Null before the first SetFileName.
  virtual char16_t* GetFileName();

  void SetCellPostMode(int mode) { m_nCellPostMode = mode; }
  int GetCellPostMode() const { return m_nCellPostMode; }
  // Delete the iterator held before and keep the new one.
  void SetPtnIterator(TYR::TYRConstIterator* it);
  void SetWordIterator(TYR::TYRConstIterator* it);
  TYR::TYRConstIterator* GetPtnIterator() const { return m_pPtnIterator; }
  TYR::TYRConstIterator* GetWordIterator() const { return m_pWordIterator; }
  bool GetBaseFlag() const { return m_bBaseFlag; }
  bool IsEngineMode1() const { return m_bEngineMode1; }
  bool IsEngineMode2() const { return m_bEngineMode2; }

  // The calling thread's logger.
  static class ITYRDebug* GetDebug();

  static constexpr int kFileNameUnits = 256;

 protected:
  IEngineBase(tagTYRLanguageID lang, bool baseFlag);
  // Frees the name buffer and deletes both iterators (the destructor, and
  // IEngineImp's destruction before its memory report).
  void FreeBaseMembers();

  virtual unsigned DoHDException(unsigned* a, unsigned* b) = 0;
  virtual void DoMemAlloc(char** out, int n) = 0;

  bool m_bBaseFlag;
  bool m_bEngineMode1 = false;
  bool m_bEngineMode2 = false;
  int32_t m_nCellPostMode = 1;
  TYR::TYRConstIterator* m_pPtnIterator = nullptr;
  TYR::TYRConstIterator* m_pWordIterator = nullptr;
  char16_t* m_pFileName = nullptr;
};
