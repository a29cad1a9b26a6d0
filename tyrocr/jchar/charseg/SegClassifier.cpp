// The controller's neighbours over the engine's own objects: the
// dictionary core seen through the questions the controller asks, and the
// printed-character classifier (JOcrJP for Japanese, JOcr otherwise) that
// the controller owns and hands to its line recogniser.
#include "jchar/TYRDic.h"
#include "jchar/char/JOcr.h"
#include "jchar/char/JOcrJP.h"
#include "jchar/charseg/SegServices.h"

TYRSegDicCore::TYRSegDicCore(TYRDic* core) : ITYRSegDic(core->GetLanguage()), m_pCore(core) {}
int TYRSegDicCore::GetIndexTgt(char16_t code) { return m_pCore->GetIndexTgt(code); }
bool TYRSegDicCore::IsTargetChar(char16_t code) { return m_pCore->IsTargetChar(code); }
bool TYRSegDicCore::IsHorizontal() { return m_pCore->IsHorizontal(); }
bool TYRSegDicCore::IsEnglishMode() { return m_pCore->IsEngMode(); }
void TYRSegDicCore::ExchgPartOfDct(bool horizontal) { m_pCore->ExchgPartOfDct(horizontal); }
TYR::tagITYRCandInf* TYRSegDicCore::DeleteNotSpecifiedClass(TYR::tagITYRCandInf* chain) {
  return m_pCore->DeleteNotSpecifiedClass(chain);
}

SegJOcr::SegJOcr(bool modeFlag, int maxImageSize, TYRDic* core, int maxCharSize, int language) {
  const uint8_t flags = modeFlag ? 1 : 0;
  if ((language & 0xFF) == 1)
    m_pOcr = static_cast<JOcr*>(new JOcrJP(core, maxImageSize, flags, maxCharSize));
  else
    m_pOcr = new JOcr(core, maxImageSize, flags, maxCharSize);
}
SegJOcr::~SegJOcr() { delete static_cast<JOcr*>(m_pOcr); }
void SegJOcr::SetSpeed(bool on) { static_cast<JOcr*>(m_pOcr)->SetSpeedMode(on); }
bool SegJOcr::SetFullSearch(bool on) { return static_cast<JOcr*>(m_pOcr)->SetFullSearch(on); }
// The classifier itself serves the user-pattern interface (IJOcr).
void* SegJOcr::GetUserPtnDic() { return Ocr(); }
IJOcr* SegJOcr::Ocr() const { return static_cast<JOcr*>(m_pOcr); }
