// The object root, its run-time class records and the framework exceptions.
#include "zqdocument/afx.h"

#include "zqdocument/gdi.h"

CRuntimeClass CObject::classCObject = {"CObject", sizeof(CObject), 0xFFFF, nullptr, nullptr};

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
  for (const CRuntimeClass* c = this; c; c = c->m_pfnGetBaseClass ? c->m_pfnGetBaseClass() : nullptr) {
    if (c == base) return TRUE;
  }
  return FALSE;
}

CRuntimeClass* CObject::GetThisClass() { return &classCObject; }
CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }
CObject::~CObject() = default;
void CObject::Serialize(CArchive&) {}
void CObject::AssertValid() const {}
void CObject::Dump(CDumpContext&) const {}
BOOL CObject::IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }

CException::~CException() = default;
CInvalidArgException::~CInvalidArgException() = default;
void AfxThrowInvalidArgException() { throw CInvalidArgException(); }

CZqDocDC::~CZqDocDC() = default;

namespace zqdoc {
void GetScreenDefaultFont(LOGFONTA* font) {
  // The screen's stock font: a normal-weight Japanese face of 16 pixels.
  *font = LOGFONTA{};
  font->lfHeight = 16;
  font->lfWeight = FW_NORMAL;
  font->lfCharSet = SHIFTJIS_CHARSET;
  std::strcpy(font->lfFaceName, "System");
}
}  // namespace zqdoc
