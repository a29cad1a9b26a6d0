// ITYRDicCore: what the candidate operations ask the dictionary core: is a
// code a current recognition target, and the index of its class. The
// dictionaries implement it; the candidate records only consult it.
#pragma once
#include <cstdint>
#include "platform/export.h"
#include "velko/core/TYRThreadHeapAlloc.h"

// The engine language id (the low byte chooses the language).
using tagTYRLanguageID = int32_t;

class DLL_EXPORT ITYRDicCore : public TYRThreadHeapAlloc {
 public:
  explicit ITYRDicCore(tagTYRLanguageID language) : m_nLanguage(language) {}
  virtual ~ITYRDicCore() = default;
  // The index of the code's class when it is a target, else -1.
  virtual int GetIndexTgt(char16_t code) = 0;
  virtual bool IsTargetChar(char16_t code) = 0;
  tagTYRLanguageID GetLanguage() const { return m_nLanguage; }

 protected:
  tagTYRLanguageID m_nLanguage;
};
