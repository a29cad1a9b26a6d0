// CodePageBase: the language knowledge of one dictionary code page: a fold
// of a character to its Latin look-alike (toLSBC) and a per-box "worker"
// that judges whether a code fits the shape of its box. CodePageBase::Create
// makes the object of a code page on a memory manager; its owner (the
// dictionary core) deletes it. Workers are made by GetWorker on the
// caller's manager and deleted by the caller. No state beyond the box.
#pragma once
#include <cstdint>
#include "velko/core/TYRObject.h"

class DLL_EXPORT CodePageBase : public TYRObject {
 public:
  // The base of the workers: the shape test chosen by SetRecogParam.
  class DLL_EXPORT TYRWorker : public TYRObject {
   public:
    using ShapeTest = bool (*)(char16_t);
    TYRWorker() = default;
    ~TYRWorker() override;
    // params: four 32-bit values: box width, box height, reference size and
    // a fourth value that is kept but not read.
    virtual void SetRecogParam(void* params) = 0;
    // How far the code's usual size may be from the box (10 fits).
    virtual int IndivDetail(char16_t code) const;
    virtual void dummy() {}
    bool TestShape(char16_t code) const { return m_pShapeTest(code); }
    ShapeTest GetShapeTest() const { return m_pShapeTest; }

   protected:
    ShapeTest m_pShapeTest = &CodePageBase::ReturnTrue;
  };

  // A worker that keeps the box it is given.
  class DLL_EXPORT TYRBoxWorker : public TYRWorker {
   public:
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    int32_t m_nRefSize = 0;
    int32_t m_nOther = 0;

   protected:
    void StoreBox(const void* params);
  };

  ~CodePageBase() override;
  virtual char16_t toLSBC(char16_t code) const;
  virtual TYRWorker* GetWorker(IMem* mem) const = 0;
  virtual void dummy() const {}

  // 932 CJapanese; 936, 949, 950 CTraditional; 66468 CJapaneseHand; null
  // for any other code page.
  static const CodePageBase* Create(IMem* mem, unsigned codePage);
  static bool ReturnTrue(char16_t) { return true; }
};

// The code page of the Chinese and Korean dictionaries: no fold, and a
// worker that accepts every shape.
class DLL_EXPORT CTraditional : public CodePageBase {
 public:
  class DLL_EXPORT TYRWorkerJP : public CodePageBase::TYRBoxWorker {
   public:
    void SetRecogParam(void* params) override;
  };
  TYRWorker* GetWorker(IMem* mem) const override;
};
