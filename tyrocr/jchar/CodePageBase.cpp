/*
 * Turns a dictionary's code page number into the object holding its language rules, and supplies
 * the defaults those objects inherit: no fold and an IndivDetail of 10.
 */
#include "jchar/CodePageBase.h"

#include <cstring>

#include "jchar/CJapanese.h"

CodePageBase::TYRWorker::~TYRWorker() = default;
int CodePageBase::TYRWorker::IndivDetail(char16_t) const { return 10; }

CodePageBase::~CodePageBase() = default;
char16_t CodePageBase::toLSBC(char16_t code) const { return code; }

const CodePageBase* CodePageBase::Create(IMem* mem, unsigned codePage) {
  switch (codePage) {
    case 932: return new (mem) CJapanese();
    case 936:
    case 949:
    case 950: return new (mem) CTraditional();
    case 66468: return new (mem) CJapaneseHand();
    default: return nullptr;
  }
}

// Reads exactly 16 bytes, so params must point to four 32-bit values; memcpy lets them lie at any
// alignment.
void CodePageBase::TYRBoxWorker::StoreBox(const void* params) {
  int32_t v[4];
  std::memcpy(v, params, sizeof v);
  m_nWidth = v[0];
  m_nHeight = v[1];
  m_nRefSize = v[2];
  m_nOther = v[3];
}

void CTraditional::TYRWorkerJP::SetRecogParam(void* params) {
  StoreBox(params);
  m_pShapeTest = &CodePageBase::ReturnTrue;
}

CodePageBase::TYRWorker* CTraditional::GetWorker(IMem* mem) const { return new (mem) TYRWorkerJP(); }
