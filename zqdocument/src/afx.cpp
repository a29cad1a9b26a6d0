// The object root, its run-time class records and the framework exceptions.
#include "zqdocument/afx.h"

// Answers run-time type questions by following class records from an object's most derived class
// up through its bases, a chain that stops at this root record because it has no base function.
CRuntimeClass CObject::classCObject = {"CObject", sizeof(CObject), 0xFFFF, nullptr, nullptr};

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
  // Starts at this record itself, so a class counts as derived from itself; a null base matches no
  // record and gives FALSE.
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
