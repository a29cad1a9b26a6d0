// The engine classes below IEngineImp, as far as the engine layer itself
// needs them: the table engine makes the page image object (an enlarging
// TYRResizedB) that every engine from it on works with; the recognising
// engine, the native engine, the Tesseract engine and the ABBYY engine are
// the classes the creator chooses by language id. Recognition itself comes
// with each class's recogniser; until then they answer it, as IEngineImp
// does, with the "unsupported" exception. Engines are made only by the
// creator (TYREngineCreator.h) on the thread's memory manager.
#pragma once
#include "engine/IEngineImp.h"

class DLL_EXPORT IEngineTbl : public IEngineImp {
 public:
  IEngineTbl(const IEngineTbl& other) = default;
  ~IEngineTbl() override;
  // A TYRResizedB on the engine's memory manager.
  ITYRImage10* CreateImage() override;

 protected:
  IEngineTbl(tagTYRLanguageID lang, const tagTYRProcMode* mode, void* extra) : IEngineImp(lang, mode, extra) {}
};

class DLL_EXPORT IEngineRcg : public IEngineTbl {
 public:
  IEngineRcg(const IEngineRcg& other) = default;
  ~IEngineRcg() override;
  using IEngineImp::RotateAuto;
  tagTYRRotateDirection RotateAuto(bool turn) override;

 protected:
  IEngineRcg(tagTYRLanguageID lang, const tagTYRProcMode* mode, void* extra) : IEngineTbl(lang, mode, extra) {}
};

// The native engine (language ids 0 to 4 and 256 to 1281).
class DLL_EXPORT IEngineORG : public IEngineRcg {
 public:
  IEngineORG(tagTYRLanguageID lang, const tagTYRProcMode* mode, void* extra, void* spare);
  IEngineORG(const IEngineORG& other) = default;
  ~IEngineORG() override;
};

// The ABBYY engine (language ids from 0x10000; made with the id minus
// 0x10000). The outside engine is not available here: it reports itself
// not enabled.
class DLL_EXPORT IEngineAby : public IEngineImp {
 public:
  IEngineAby(tagTYRLanguageID lang, const tagTYRProcMode* mode, void* spare);
  ~IEngineAby() override;
  bool IsEnable() override { return m_bEnable; }

 private:
  bool m_bEnable = false;
};

// The Tesseract engine (language ids 5 to 255).
#include "engine/tesseract/IEngineTess.h"
