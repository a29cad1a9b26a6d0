// What the segmentation controller asks of its neighbours: the dictionary
// core (language, writing direction, English mode, recognition targets,
// the direction-dependent glyphs), the single-character classifier (speed
// and full-search flags, user patterns) and the line string recogniser
// (its base-box store, rotation check and candidate factory). The engine
// owns the dictionary core; the controller owns its classifier and its line
// recogniser.
#pragma once
#include "jchar/charseg/CharSegTypes.h"
#include "velko/cand/ICandFactory.h"
#include "velko/cand/ITYRDicCore.h"
#include "jchar/charseg/RecogLineStr.h"
#include "velko/core/TYRObject.h"

#include <cstddef>

class TYRDic;
class IJOcr;

class DLL_EXPORT ITYRSegDic : public ITYRDicCore {
 public:
  using ITYRDicCore::ITYRDicCore;
  // The writing direction the dictionary's glyphs are set for.
  virtual bool IsHorizontal() = 0;
  // Latin text only (the line pitch then allows wider lines).
  virtual bool IsEnglishMode() = 0;
  // Switches the direction-dependent glyphs to the given direction.
  virtual void ExchgPartOfDct(bool horizontal) = 0;
  // Removes the candidates that may not be recognised from a result chain.
  virtual TYR::tagITYRCandInf* DeleteNotSpecifiedClass(TYR::tagITYRCandInf* chain) { return chain; }
  // The recognition dictionary core behind it, which the classifier reads
  // (null: the controller segments without reading characters).
  virtual TYRDic* Core() { return nullptr; }
};

// The engine's dictionary core as the controller asks it.
class DLL_EXPORT TYRSegDicCore : public ITYRSegDic {
 public:
  explicit TYRSegDicCore(TYRDic* core);
  int GetIndexTgt(char16_t code) override;
  bool IsTargetChar(char16_t code) override;
  bool IsHorizontal() override;
  bool IsEnglishMode() override;
  void ExchgPartOfDct(bool horizontal) override;
  TYR::tagITYRCandInf* DeleteNotSpecifiedClass(TYR::tagITYRCandInf* chain) override;
  TYRDic* Core() override { return m_pCore; }

 private:
  TYRDic* m_pCore;
};

// The dictionary argument of the controllers: the engine hands its
// dictionary core, tests and tools may hand any ITYRSegDic (or none).
struct SegDicArg {
  ITYRSegDic* seg = nullptr;
  TYRDic* core = nullptr;
  SegDicArg(std::nullptr_t) {}
  SegDicArg(ITYRSegDic* d) : seg(d) {}
  SegDicArg(TYRDic* d) : core(d) {}
};

// The classifier as the controller drives it. The user-pattern dictionary
// interface is opaque here.
class DLL_EXPORT ISegClassifier {
 public:
  virtual ~ISegClassifier();
  virtual void SetSpeed(bool on) = 0;
  // Returns the previous value.
  virtual bool SetFullSearch(bool on) = 0;
  virtual void* GetUserPtnDic() = 0;
};

// The printed-character classifier the controller owns, as it drives it.
class DLL_EXPORT SegJOcr : public TYRObject, public ISegClassifier {
 public:
  // JOcrJP for Japanese (language 1), JOcr otherwise.
  SegJOcr(bool modeFlag, int maxImageSize, TYRDic* core, int maxCharSize, int language);
  ~SegJOcr() override;
  void SetSpeed(bool on) override;
  bool SetFullSearch(bool on) override;
  void* GetUserPtnDic() override;
  IJOcr* Ocr() const;

 private:
  void* m_pOcr;  // the JOcr
};

// The classifier of the controller without a dictionary core: it keeps its
// flags and has no user patterns.
class DLL_EXPORT SegClassifierStandIn : public TYRObject, public ISegClassifier {
 public:
  SegClassifierStandIn(bool modeFlag, int maxImageSize, ITYRSegDic* dic, int maxCharSize) : m_bModeFlag(modeFlag) {}
  void SetSpeed(bool on) override { m_bSpeed = on; }
  bool SetFullSearch(bool on) override {
    const bool was = m_bFullSearch;
    m_bFullSearch = on;
    return was;
  }
  void* GetUserPtnDic() override { return nullptr; }
  bool Speed() const { return m_bSpeed; }
  bool FullSearch() const { return m_bFullSearch; }

 private:
  bool m_bModeFlag;
  bool m_bSpeed = false;
  bool m_bFullSearch = false;
};
