// TYRDicCore: the dictionary core between the recognisers and the
// dictionaries. It decides which classes may be returned: by the current
// class mask, by the caller's target characters, by a temporary list of
// classes pushed and popped around a re-reading, and by the English mode of
// a Japanese core. Codes are folded with ITYRUnicode::ToDic before every
// look-up. One core per engine, used on the engine's thread only; its
// tables live on the memory manager of the thread that made it, while the
// dictionaries are only borrowed (their users are counted by the engine).
#pragma once
#include <cstdint>
#include "jchar/CodePageBase.h"
#include "jchar/Dictionary.h"
#include "velko/cand/ITYRDicCore.h"
#include "velko/core/TYRObject.h"

class DLL_EXPORT TYRDicCore : public TYRObject, public ITYRDicCore {
 public:
  enum : uint8_t { TARGET_USER_BIT = 1, TARGET_CLASS_BIT = 2 };
  static constexpr unsigned kPushed = 2147483647u;

  // At least one dictionary must be given (code 2 otherwise).
  TYRDicCore(tagTYRLanguageID language, const Dictionary* main, const Dictionary* second);
  TYRDicCore(const TYRDicCore&) = delete;
  TYRDicCore& operator=(const TYRDicCore&) = delete;
  ~TYRDicCore() override;

  // The class of a code (without the shared-glyph mark), -1 when the class
  // has no class bits in use; -2 space and -3 line feed pass unchanged.
  virtual int GetIndex1(char16_t code) const;
  // As GetIndex1, but -1 for a class that may not be recognised.
  int GetIndexTgt(char16_t code) override;
  bool IsTargetChar(char16_t code) override;
  bool IsTargetIndex(int index) const;
  // 0 when every character is in the dictionary, else the 1-based position
  // of the first that is not. A negative count means up to the first 0.
  unsigned IsInDictionary(const char16_t* text, int count) const;

  // Returns the previous current mask.
  int32_t SetClass(unsigned mask);
  // 0, the 1-based position of the first missing character (nothing
  // changes then), or kPushed while a push is in force. Null clears.
  unsigned SetTargetChar(const char16_t* text, int count);
  unsigned UnsetTargetChar(const char16_t* text, int count);
  // Narrows recognition to the listed classes (ended by -1) that were
  // allowed, plus the classes of mask (0xFFFFFFFF: the current mask).
  // False when a push is already in force.
  bool PushUserChar(const int* indexes, unsigned mask);
  void PopUserChar();
  // Japanese cores only: digits, Latin letters and a set of punctuation.
  void SetEngMode(bool english);

  unsigned GetTargeted() const { return m_nTargeted; }
  // The union of the classes of the records that may be recognised.
  unsigned GetInUse() const { return m_nInUse; }
  bool IsTargeted(unsigned mask) const { return (m_nTargeted & mask) == mask; }
  bool IsMode(unsigned mask) const { return m_nTargeted == mask && m_nInUse == mask; }
  bool IsEngMode() const { return m_pSavedClasses != nullptr; }
  int GetRangeStart() const { return m_nRangeStart; }
  int GetRangeEnd() const { return m_nRangeEnd; }
  unsigned GetAllCategory() const { return m_nAllowed; }
  const CodePageBase* GetCodePage() const { return m_pCodePage; }
  const Dictionary* GetMeshDic() const { return m_pMain; }
  const Dictionary* GetZulDic() const { return m_pSecond; }
  const uint8_t* GetKobetuRcgTbl() const { return m_pTarget; }
  int GetCatSize() const { return m_nCatSize; }
  int32_t GetCurrentMask() const { return m_nMask; }

  using TYRObject::operator new;
  using TYRObject::operator delete;

 protected:
  // The class index of a code map value (mark removed), or the negative
  // value itself.
  int MapIndex(char16_t code) const;
  void ClearUserTargets();
  // The object's memory manager (the process-wide one on a thread that was
  // never set up).
  IMem* Mem() const;

  int32_t m_nCatSize = 0;
  unsigned m_nCodePageNo = 0;
  const int16_t* m_pCd2Idx = nullptr;
  const uint32_t* m_pDicClasses = nullptr;
  const Dictionary* m_pPrimary = nullptr;
  const Dictionary* m_pMain = nullptr;
  const Dictionary* m_pSecond = nullptr;
  const CodePageBase* m_pCodePage = nullptr;
  uint8_t* m_pTarget = nullptr;
  int32_t m_nRangeStart = 0;
  int32_t m_nRangeEnd = 0;
  int32_t m_nUserStart = 2147483647;
  int32_t m_nUserEnd = 0;
  unsigned m_nAll = 0;
  unsigned m_nAllowed = 0;
  const uint32_t* m_pClasses = nullptr;
  int32_t m_nMask = -1;
  unsigned m_nTargeted = 0;
  unsigned m_nInUse = 0;
  const uint32_t* m_pSavedClasses = nullptr;
  uint8_t m_bPushed = 0;
  uint8_t* m_pSavedTarget = nullptr;
  int32_t m_nSavedRangeStart = 0;
  int32_t m_nSavedRangeEnd = 0;
  int32_t m_nSavedUserStart = 0;
  int32_t m_nSavedUserEnd = 0;
  int32_t m_nSavedMask = 0;
  unsigned m_nSavedTargeted = 0;
  unsigned m_nSavedInUse = 0;
};
