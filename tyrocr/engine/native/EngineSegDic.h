// The printed-character dictionary core as the line segmenter asks it: the
// class look-ups, the writing direction of the glyphs and the English mode.
// Owned by the native engine beside the core it wraps.
#pragma once
#include "jchar/TYRDic.h"
#include "jchar/charseg/SegServices.h"

class EngineSegDic : public ITYRSegDic {
 public:
  explicit EngineSegDic(TYRDic* dic) : ITYRSegDic(dic->GetLanguage()), m_pDic(dic) {}
  int GetIndexTgt(char16_t code) override { return m_pDic->GetIndexTgt(code); }
  bool IsTargetChar(char16_t code) override { return m_pDic->IsTargetChar(code); }
  bool IsHorizontal() override { return m_pDic->IsHorizontal(); }
  bool IsEnglishMode() override { return m_pDic->IsEngMode(); }
  void ExchgPartOfDct(bool horizontal) override { m_pDic->ExchgPartOfDct(horizontal); }

 private:
  TYRDic* m_pDic;
};
