// The engine handle's own members (language check, version texts) and the
// fields IEngineBase keeps for every engine: engine mode flags, cell
// post-processing mode, the two dictionary iterators and the file name.
#include "engine/TYREngine.h"

#include <cstdio>
#include <mutex>

#include "engine/TYRConstIterator.h"
#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"
#include "velko/core/TYRThreadBlock.h"

void TYRThrowUnsupported(const char16_t* operation) { TYR_THROW(TYR_ERR_UNSUPPORTED, operation); }

namespace TYR {

TYREngine::TYREngine(tagTYRLanguageID lang) : m_nLanguage(lang), m_nVersion(TYR_ENGINE_VERSION) {
  if (!TYRIsValidLanguage(lang)) TYR_THROW(2, u"lid");
}

TYREngine::~TYREngine() = default;

bool TYREngine::IsEnable() { return true; }

const char* TYREngine::GetVersion() {
  // Number, build date and time, marks, build code (13 characters), then
  // the trailer the version readers look for.
  static char banner[96];
  static std::once_flag once;
  std::call_once(once, [] {
    std::snprintf(banner, sizeof banner, "%s%s", "16.0.0.70 Oct 20 2016 13:16:12 Rls JP x32 TYRLNX-0001-A", "@@853");
  });
  return banner;
}

const char* TYREngine::GetDllName() { return "TyrOcr.dll for TyrScan Document Suite"; }

}  // namespace TYR

IEngineBase::IEngineBase(tagTYRLanguageID lang, bool baseFlag) : TYR::TYREngine(lang), m_bBaseFlag(baseFlag) {}

IEngineBase::~IEngineBase() { FreeBaseMembers(); }

void IEngineBase::FreeBaseMembers() {
  if (m_pFileName != nullptr) {
    IMem* mem = TYRThreadBlock::m_pMem != nullptr ? TYRThreadBlock::m_pMem : IMem::Create();
    mem->MemFree(m_pFileName);
    m_pFileName = nullptr;
  }
  SetPtnIterator(nullptr);
  SetWordIterator(nullptr);
}

void IEngineBase::EngineModeOn(unsigned flags) {
  if (flags & 0x1) m_bEngineMode1 = true;
  if (flags & 0x2) m_bEngineMode2 = true;
}

void IEngineBase::EngineModeOff(unsigned flags) {
  if (flags & 0x1) m_bEngineMode1 = false;
  if (flags & 0x2) m_bEngineMode2 = false;
}

void IEngineBase::Initialize() {}

void IEngineBase::MemInfo(int level, const char* text) {
  if (IMem* mem = GetMemory()) mem->MemInfo(GetAllocFileName(), level, text);
}

void* IEngineBase::GetCharSeg() const { return nullptr; }

IListElm* IEngineBase::TranslateToLine(IListElm**, TYR::tagITYRCandInf*, int) {
  TYRThrowUnsupported(u"TYREngine::TranslateToLine() is not supported");
}

void IEngineBase::SetFileName(const char16_t* name) {
  if (m_pFileName == nullptr) {
    IMem* mem = TYRThreadBlock::m_pMem != nullptr ? TYRThreadBlock::m_pMem : IMem::Create();
    m_pFileName = static_cast<char16_t*>(mem->MemAlloc(kFileNameUnits * sizeof(char16_t)));
  }
  m_pFileName[0] = 0;
  if (name == nullptr) return;
  // Length up to the last dot (the whole name without one).
  int length = 0, dot = -1;
  for (; name[length] != 0; ++length)
    if (name[length] == u'.') dot = length;
  if (dot >= 0) length = dot;
  // The buffer keeps 255 code units; a longer name is cut, never in the
  // middle of a surrogate pair.
  if (length > kFileNameUnits - 1) {
    length = kFileNameUnits - 1;
    if (name[length - 1] >= 0xD800 && name[length - 1] <= 0xDBFF) --length;
  }
  for (int i = 0; i < length; ++i) m_pFileName[i] = name[i];
  m_pFileName[length] = 0;
}

char16_t* IEngineBase::GetFileName() { return m_pFileName; }

void IEngineBase::SetPtnIterator(TYR::TYRConstIterator* it) {
  if (it == m_pPtnIterator) return;
  delete m_pPtnIterator;
  m_pPtnIterator = it;
}

void IEngineBase::SetWordIterator(TYR::TYRConstIterator* it) {
  if (it == m_pWordIterator) return;
  delete m_pWordIterator;
  m_pWordIterator = it;
}

ITYRDebug* IEngineBase::GetDebug() { return TYRThreadBlock::m_pLogger; }
