// Facades of the older interface versions 0x10000000, 0x10000105 and
// 0x10000106. A caller compiled against an older layout of the handle gets
// a small object whose table of operations has that layout and which
// forwards every operation to a current engine. Only the layouts face
// outside callers; the classes are internal.
//
// Layout of a facade handle: the table of operations, then the language id
// and the interface version exactly where an engine handle has them (the
// creator tells the two apart by the version), then the wrapped engine.
// A facade lives on the engine's memory manager from the creation of the
// engine to its release; the release deletes the facade, then the engine
// (TYREngineCreator.h). Deleting a facade never touches the engine.
#pragma once
#include "engine/TYREngine.h"
#include "velko/core/TYRObject.h"

// The operations of the older layouts in slot order, split where the
// versions differ: X(return type, name, parameters, arguments, qualifier).
#define TYR_FACADE_OPS_BEFORE_ISENABLE(X)                          \
  X(void, SetLowResolution, (bool a), (a), )                       \
  X(void, SetSpeedMode, (bool a), (a), )                           \
  X(void, SetLangProcMode, (__postmode a), (a), )                  \
  X(void, SetItalic, (bool a), (a), )                              \
  X(void, SetRuby, (bool a), (a), )                                \
  X(void, SetCancelLine, (bool a), (a), )                          \
  X(tagTYRLayoutMode, SetLayoutMode, (tagTYRLayoutMode a), (a), )  \
  X(void, SetSkewLimit, (double a), (a), )

#define TYR_FACADE_OPS_BEFORE_RECOGLINE(X)                                                                  \
  X(void, Reset, (), (), )                                                                                  \
  X(BITMAPINFOHEADER*, LoadImageA, (const char16_t* a, int b, int* c), (a, b, c), )                         \
  X(void, SetBmp, (const char16_t* a, int b), (a, b), )                                                     \
  X(void, SetBmp, (const BITMAPINFOHEADER* a, const unsigned char* b), (a, b), )                            \
  X(void, SaveImage, (const char16_t* a, tagTYRImageFileType b), (a, b), )                                  \
  X(void, SaveBinary, (const char16_t* a, tagTYRImageFileType b), (a, b), )                                 \
  X(void, Despeckle, (int a, TYR::ITYRRect* b), (a, b), )                                                   \
  X(BITMAPINFOHEADER*, GetSkewedCopy, (double a), (a), )                                                    \
  X(void, SkewManual, (double a), (a), )                                                                    \
  X(double, SkewAuto, (bool a), (a), )                                                                      \
  X(BITMAPINFOHEADER*, GetRotatedCopy, (tagTYRRotateDirection a), (a), )                                    \
  X(void, RotateManual, (tagTYRRotateDirection a), (a), )                                                   \
  X(tagTYRRotateDirection, RotateAuto, (bool a), (a), )                                                     \
  X(tagTYR_TrapeCoord*, DetectTrapezoid, (), (), )                                                          \
  X(BITMAPINFOHEADER*, DeTrapezoid,                                                                         \
    (const BITMAPINFOHEADER* a, const tagTYR_TrapeCoord* b, int c, int d, const unsigned char* e),          \
    (a, b, c, d, e), )                                                                                      \
  X(void, DeTrapezoid, (const tagTYR_TrapeCoord* a, int b, int c), (a, b, c), )                             \
  X(void, RecogLayout, (const TYR::ITYRRect& a, TYR::tagTYRRegn** b), (a, b), )                             \
  X(void, FreeRegion, (TYR::tagTYRRegn* a), (a), const)                                                     \
  X(TYR::tagITYRCandInf*, RecogOne, (const TYR::ITYRRect* a), (a), )

#define TYR_FACADE_OPS_PART_IMAGE(X) \
  X(TYR::tagITYRCandInf*, RecogPartImage, (const TYR::ITYRRect* a, bool b, TYRProgressCallback c), (a, b, c), )

#define TYR_FACADE_OPS_RECOGNIZE(X)                                                                   \
  X(TYR::tagITYRCandInf*, Recognize,                                                                  \
    (const TYR::ITYRRect* a, bool b, tagTYRRotateDirection* c, TYRProgressCallback d), (a, b, c, d), )

#define TYR_FACADE_OPS_AFTER_RECOGNIZE(X)                                                  \
  X(void, InitPartCharRecog, (const TYR::ITYRRect* a, bool b), (a, b), )                   \
  X(void, PartCharRecog, (int* a), (a), )                                                  \
  X(TYR::tagITYRCandInf*, TermPartCharRecog, (bool a), (a), )                              \
  X(TYR_TABLECTL*, RecogTblStructure, (const TYR::ITYRRect* a), (a), )                     \
  X(TYR::tagITYRCandInf*, RecogCell, (TYR_Cell* a, bool b), (a, b), )                      \
  X(void, FreeTblInf, (TYR_TABLECTL* a), (a), )                                            \
  X(unsigned, SetClass, (unsigned a), (a), )                                               \
  X(int, SetTargetChar, (const char16_t* a, int b), (a, b), )                              \
  X(int, UnsetTargetChar, (const char16_t* a, int b), (a, b), )                            \
  X(bool, SetUserPtn, (const char16_t* a), (a), )                                          \
  X(void, AddUserPtn, (const TYR::ITYRRect* a, char16_t b), (a, b), )                      \
  X(void, DelUserPtn, (int a), (a), )                                                      \
  X(TYR::TYRConstIterator*, CreateUserPtnIt, (bool a), (a), )                              \
  X(bool, SetWordDic, (const char16_t* a), (a), )                                          \
  X(void, AddWordDic, (const char16_t* a, int b, int c), (a, b, c), )                      \
  X(void, DelWordDic, (const char16_t* a, int b, int c), (a, b, c), )                      \
  X(TYR::TYRConstIterator*, CreateWordDicIt, (bool a), (a), )                              \
  X(void, HandInit, (), (), )                                                              \
  X(int, HandSetTargetChar, (const char16_t* a, int b), (a, b), )                          \
  X(int, HandUnsetTargetChar, (const char16_t* a, int b), (a, b), )                        \
  X(unsigned, HandSetClass, (unsigned a), (a), )                                           \
  X(TYR::tagITYRCandInf*, HandRecogOne, (const TYR::ITYRRect* a), (a), )                   \
  X(TYR::tagITYRCandInf*, HandRecogLine, (const TYR::ITYRRect* a, bool b), (a, b), )       \
  X(void, FreeCandInf, (TYR::tagITYRCandInf* a), (a), )                                    \
  X(void, MemFree, (void* a), (a), const)                                                  \
  X(TYR::ITYRRect*, CreateRect, (const TYR::tagTYR_IMAGE* a), (a), )                       \
  X(TYR::ITYRRect*, CreateRect, (const _TYR_RECT* a), (a), )                               \
  X(TYR::ITYRRect*, CreateRect, (int a, int b, int c, int d), (a, b, c, d), )              \
  X(TYR::ITYRRect*, CreateRect, (const TYR::ITYRRect* a), (a), )                           \
  X(TYR::ITYRRect*, CreateRect, (const TYR::ITYRRect& a), (a), )                           \
  X(TYR::ITYRRect*, CreateRect, (), (), )

#define TYR_FACADE_NONE(X)
#define TYR_FACADE_DECLARE(ret, name, params, args, cv) virtual ret name params cv = 0;
#define TYR_FACADE_FORWARD(ret, name, params, args, cv) \
  ret name params cv override { return m_pEngine->name args; }

// The part every facade layout begins with: its destructor first (as the
// handle's), the language and the version where the handle has them, and
// the wrapped engine (not owned).
class TYREngineFacadeBase {
 public:
  virtual ~TYREngineFacadeBase() = default;

  tagTYRLanguageID m_nLanguage;
  int32_t m_nVersion;
  TYR::TYREngine* m_pEngine;

 protected:
  TYREngineFacadeBase(TYR::TYREngine* engine, int32_t version)
      : m_nLanguage(engine->GetLanguage()), m_nVersion(version), m_pEngine(engine) {}
};

// An interface layout: every operation pure except the destructor and
// IsEnable (true); RecogLine takes a flat rectangle.
#define TYR_FACADE_INTERFACE(Name, RECOGNIZE)                                                \
  class Name : public TYREngineFacadeBase {                                                  \
   public:                                                                                   \
    TYR_FACADE_OPS_BEFORE_ISENABLE(TYR_FACADE_DECLARE)                                       \
    virtual bool IsEnable() { return true; }                                                 \
    TYR_FACADE_OPS_BEFORE_RECOGLINE(TYR_FACADE_DECLARE)                                      \
    virtual TYR::tagITYRCandInf* RecogLine(const _TYR_RECT* rect, bool horizontal) = 0;        \
    TYR_FACADE_OPS_PART_IMAGE(TYR_FACADE_DECLARE)                                            \
    RECOGNIZE(TYR_FACADE_DECLARE)                                                            \
    TYR_FACADE_OPS_AFTER_RECOGNIZE(TYR_FACADE_DECLARE)                                       \
                                                                                             \
   protected:                                                                                \
    using TYREngineFacadeBase::TYREngineFacadeBase;                                          \
  };

TYR_FACADE_INTERFACE(TYREngine10000000, TYR_FACADE_NONE)
TYR_FACADE_INTERFACE(TYREngine10000105, TYR_FACADE_NONE)
TYR_FACADE_INTERFACE(TYREngine10000106, TYR_FACADE_OPS_RECOGNIZE)

// A facade object: TYRObject first, then its interface, as engines are.
#define TYR_FACADE_IMP(Name, RECOGNIZE)                                                      \
  class Name##Imp : public TYRObject, public Name {                                           \
   public:                                                                                   \
    Name##Imp(TYR::TYREngine* engine, int32_t version) : Name(engine, version) {}            \
    ~Name##Imp() override = default;                                                         \
    TYR_FACADE_OPS_BEFORE_ISENABLE(TYR_FACADE_FORWARD)                                       \
    TYR_FACADE_OPS_BEFORE_RECOGLINE(TYR_FACADE_FORWARD)                                      \
    TYR::tagITYRCandInf* RecogLine(const _TYR_RECT* rect, bool horizontal) override {          \
      const TYR::ITYRRect area(rect);                                                        \
      return m_pEngine->RecogLine(&area, horizontal);                                          \
    }                                                                                        \
    TYR_FACADE_OPS_PART_IMAGE(TYR_FACADE_FORWARD)                                            \
    RECOGNIZE(TYR_FACADE_FORWARD)                                                            \
    TYR_FACADE_OPS_AFTER_RECOGNIZE(TYR_FACADE_FORWARD)                                       \
    using TYRObject::operator new;                                                           \
    using TYRObject::operator delete;                                                        \
  };

TYR_FACADE_IMP(TYREngine10000000, TYR_FACADE_NONE)
TYR_FACADE_IMP(TYREngine10000105, TYR_FACADE_NONE)
TYR_FACADE_IMP(TYREngine10000106, TYR_FACADE_OPS_RECOGNIZE)

// Whether a version is served through a facade.
constexpr bool TYRIsFacadeVersion(int32_t version) {
  return version == TYR_ENGINE_VERSION_10000000 || version == TYR_ENGINE_VERSION_10000105 ||
         version == TYR_ENGINE_VERSION_10000106;
}

// The interface version field of a handle, engine or facade alike (read
// from its place in the layout, without assuming the handle's class).
int32_t TYRHandleVersion(const void* handle);

// The handle for a caller of `version`: a new facade on the engine's memory
// manager for the three older versions, else the engine itself.
TYR::TYREngine* TYRWrapEngine(IEngineBase* engine, int32_t version);

// For a facade handle: deletes the facade and returns the engine it
// wrapped; any other handle is returned as it is.
TYR::TYREngine* TYRUnwrapEngine(TYR::TYREngine* handle);
