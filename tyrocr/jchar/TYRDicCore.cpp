/*
 * Keeps one flag byte per class, in which the user bit comes from chosen characters and the class
 * bit from the current mask; a class may be recognised when either is set. Changes to the user
 * bits are followed by SetClass, which renews the class bits, the index range and the two class
 * unions from the whole table. A push puts this state aside in one set of saved fields, and the
 * pop copies it back. English mode replaces the class table by a filtered copy that the core owns.
 */
#include "jchar/TYRDicCore.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"
#include "velko/text/ITYRUnicode.h"

namespace {
// The punctuation that stays recognisable in English mode.
constexpr char16_t kEnglishSymbols[] =
    u",.\u00B7:;?!_\u2015/\\~|\u2018\u2019\u201C\u201D()[]{}+-\u00B1=<>\u00B0\u00A5$\u00A3%#&*@\u00A7☆★◎◆□■△▲▽▼\u00AC≪≫";
// 52 symbols and the closing 0: an edit that changes the count stops the build until the number is
// changed too.
static_assert(sizeof kEnglishSymbols / sizeof kEnglishSymbols[0] == 53);

// A 0 ends the text even when count is larger.
int Length(const char16_t* text, int count) {
  int n = 0;
  while ((count < 0 || n < count) && text[n] != 0) ++n;
  return n;
}
}  // namespace

TYRDicCore::TYRDicCore(tagTYRLanguageID language, const Dictionary* main, const Dictionary* second)
    : ITYRDicCore(language), m_pMain(main), m_pSecond(second) {
  m_pPrimary = main != nullptr ? main : second;
  if (m_pPrimary == nullptr) TYR_THROW(2, u"TYRDicCore::TYRDicCore");
  m_nCatSize = m_pPrimary->GetCatSize();
  m_pCd2Idx = m_pPrimary->GetCd2Idx();
  m_pDicClasses = m_pPrimary->GetClassesOrg();
  m_nAll = m_pPrimary->GetAllClasses();
  m_nCodePageNo = m_pPrimary->GetCodePage();
  if (static_cast<int>(m_nCodePageNo) < 1 && second != nullptr) m_nCodePageNo = second->GetCodePage();
  IMem* mem = Mem();
  try {
    if (static_cast<int>(m_nCodePageNo) > 0) m_pCodePage = CodePageBase::Create(mem, m_nCodePageNo);
    m_nAllowed = m_nAll;
    m_pClasses = m_pDicClasses;
    m_pTarget = static_cast<uint8_t*>(mem->MemAlloc(static_cast<unsigned>(m_nCatSize) + 1));
    m_pSavedTarget = static_cast<uint8_t*>(mem->MemAlloc(static_cast<unsigned>(m_nCatSize) + 1));
  } catch (...) {
    // The destructor does not run for a constructor that throws, so the members are freed here.
    // m_pSavedTarget is the last allocation and cannot be held at this point.
    TYR2MemFree(m_pTarget);
    delete m_pCodePage;
    throw;
  }
  // With no characters and m_nMask still -1, this selects every class that has an allowed bit and
  // fills the range and unions for the first time.
  SetTargetChar(nullptr, 0);
}

TYRDicCore::~TYRDicCore() {
  TYR2MemFree(m_pTarget);
  TYR2MemFree(m_pSavedTarget);
  // m_pClasses belongs to the core in English mode alone; otherwise it points into the dictionary
  // and must not be freed.
  if (m_pSavedClasses != nullptr) TYR2MemFree(const_cast<uint32_t*>(m_pClasses));
  delete m_pCodePage;
}

IMem* TYRDicCore::Mem() const { return GetMemory() != nullptr ? GetMemory() : IMem::Create(); }

int TYRDicCore::MapIndex(char16_t code) const {
  if (m_pCd2Idx == nullptr) return -1;
  int v = m_pCd2Idx[code];
  // The sign is tested before the mark is removed, because clearing a bit in -2 or -3 would turn
  // it into another value.
  if (v < 0) return v;
  v &= ~dicfile::kSharedGlyph;
  return v < m_nCatSize ? v : -1;
}

// Tests m_pClasses, not the dictionary's own table, so in English mode a class that was filtered
// out reads as -1.
int TYRDicCore::GetIndex1(char16_t code) const {
  int index = MapIndex(code);
  if (index < 0) return index;
  return m_pClasses != nullptr && m_pClasses[index] != 0 ? index : -1;
}

int TYRDicCore::GetIndexTgt(char16_t code) {
  int index = MapIndex(code);
  if (index < 0) return index;
  return m_pTarget[index] != 0 ? index : -1;
}

// Unlike GetIndexTgt, which passes -2 and -3 on, this is false for space and line feed.
bool TYRDicCore::IsTargetChar(char16_t code) {
  int index = MapIndex(code);
  return index >= 0 && m_pTarget[index] != 0;
}

bool TYRDicCore::IsTargetIndex(int index) const {
  if (index < 0) return false;
  index &= ~dicfile::kSharedGlyph;
  return index < m_nCatSize && m_pTarget[index] != 0;
}

// Every negative index counts as missing, so a character mapped to -2 or -3 is reported as well.
// If the third character is the first such one, the result is 3.
unsigned TYRDicCore::IsInDictionary(const char16_t* text, int count) const {
  if (text == nullptr) return 0;
  const int n = Length(text, count);
  for (int i = 0; i < n; ++i)
    if (GetIndex1(ITYRUnicode::ToDic(text[i])) < 0) return static_cast<unsigned>(i + 1);
  return 0;
}

// m_nTargeted starts with all allowed bits and loses those of every class that may not be
// recognised, so a bit survives only if all its classes are targets. With class A (bits 4) a
// target and class B (bits 12) not, m_nTargeted loses 4 and 8 while m_nInUse still gets 4. User
// bits count here, so they must be written before the call.
int32_t TYRDicCore::SetClass(unsigned mask) {
  const int32_t previous = m_nMask;
  m_nMask = static_cast<int32_t>(mask & m_nAllowed);
  m_nTargeted = m_nAllowed;
  m_nInUse = 0;
  m_nRangeStart = INT_MAX;
  m_nRangeEnd = -1;
  for (int i = 0; i < m_nCatSize; ++i) {
    const uint32_t bits = m_pClasses != nullptr ? m_pClasses[i] : 0;
    if ((bits & static_cast<uint32_t>(m_nMask)) != 0) m_pTarget[i] |= TARGET_CLASS_BIT;
    else m_pTarget[i] &= static_cast<uint8_t>(~TARGET_CLASS_BIT);
    if (m_pTarget[i] == 0) {
      m_nTargeted &= ~bits;
    } else {
      m_nInUse |= bits;
      m_nRangeStart = std::min(m_nRangeStart, i);
      m_nRangeEnd = std::max(m_nRangeEnd, i);
    }
  }
  // The range is half-open. Without targets it becomes INT_MAX to 0, and a loop over it does
  // nothing.
  m_nRangeEnd += 1;
  return previous;
}

// Clears within the user range only, so that range must cover every user bit that is set.
void TYRDicCore::ClearUserTargets() {
  for (int i = std::max(m_nUserStart, 0); i < std::min(m_nUserEnd, m_nCatSize); ++i)
    m_pTarget[i] &= static_cast<uint8_t>(~TARGET_USER_BIT);
}

// The mask stays in force, so the characters are added to the classes it selects; they stand alone
// only when the mask is 0.
unsigned TYRDicCore::SetTargetChar(const char16_t* text, int count) {
  if (m_bPushed) return kPushed;
  const int n = text != nullptr ? Length(text, count) : 0;
  // Every character is looked up first: a missing one changes nothing.
  for (int i = 0; i < n; ++i)
    if (GetIndex1(ITYRUnicode::ToDic(text[i])) < 0) return static_cast<unsigned>(i + 1);
  ClearUserTargets();
  int low = INT_MAX, high = -1;
  for (int i = 0; i < n; ++i) {
    const int index = GetIndex1(ITYRUnicode::ToDic(text[i]));
    m_pTarget[index] |= TARGET_USER_BIT;
    low = std::min(low, index);
    high = std::max(high, index);
  }
  m_nUserStart = high >= 0 ? low : INT_MAX;
  m_nUserEnd = high + 1;
  SetClass(static_cast<unsigned>(m_nMask));
  return 0;
}

unsigned TYRDicCore::UnsetTargetChar(const char16_t* text, int count) {
  if (m_bPushed) return kPushed;
  if (text == nullptr) return 0;
  const int n = Length(text, count);
  for (int i = 0; i < n; ++i)
    if (GetIndex1(ITYRUnicode::ToDic(text[i])) < 0) return static_cast<unsigned>(i + 1);
  // Without user characters, the class bits are turned into user bits and the mask is cleared;
  // otherwise SetClass would bring the removed characters back. When user characters exist, only
  // their user bits go, and a character that the mask also selects stays recognisable.
  if (m_nUserStart >= m_nUserEnd && m_nMask != 0) {
    // The class selection becomes a selection of characters.
    int low = INT_MAX, high = -1;
    for (int i = 0; i < m_nCatSize; ++i) {
      if ((m_pTarget[i] & TARGET_CLASS_BIT) == 0) continue;
      m_pTarget[i] = TARGET_USER_BIT;
      low = std::min(low, i);
      high = std::max(high, i);
    }
    m_nUserStart = high >= 0 ? low : INT_MAX;
    m_nUserEnd = high + 1;
    m_nMask = 0;
  }
  for (int i = 0; i < n; ++i)
    m_pTarget[GetIndex1(ITYRUnicode::ToDic(text[i]))] &= static_cast<uint8_t>(~TARGET_USER_BIT);
  SetClass(static_cast<unsigned>(m_nMask));
  return 0;
}

// There is one set of saved fields, so pushes do not nest. Listed classes are checked against the
// saved flags, as m_pTarget is already zeroed. If classes 3, 5 and 9 are listed and 5 was not
// allowed, 3 and 9 get the user bit and the user range is 3 to 10.
bool TYRDicCore::PushUserChar(const int* indexes, unsigned mask) {
  if (m_bPushed) return false;
  std::memcpy(m_pSavedTarget, m_pTarget, static_cast<size_t>(m_nCatSize));
  std::memset(m_pTarget, 0, static_cast<size_t>(m_nCatSize));
  m_nSavedRangeStart = m_nRangeStart;
  m_nSavedRangeEnd = m_nRangeEnd;
  m_nSavedUserStart = m_nUserStart;
  m_nSavedUserEnd = m_nUserEnd;
  m_nSavedMask = m_nMask;
  m_nSavedTargeted = m_nTargeted;
  m_nSavedInUse = m_nInUse;
  int low = INT_MAX, high = -1;
  for (const int* p = indexes; p != nullptr && *p != -1; ++p) {
    const int index = *p;
    if (index < 0 || index >= m_nCatSize || m_pSavedTarget[index] == 0) continue;
    m_pTarget[index] |= TARGET_USER_BIT;
    low = std::min(low, index);
    high = std::max(high, index);
  }
  m_nUserStart = high >= 0 ? low : INT_MAX;
  m_nUserEnd = high + 1;
  // The mask adds its classes to the list, so a caller that wants the list alone passes 0.
  SetClass(mask == 0xFFFFFFFFu ? static_cast<unsigned>(m_nMask) : mask);
  m_bPushed = 1;
  return true;
}

// Restores the saved results instead of recomputing them, so a SetClass made during the push is
// dropped.
void TYRDicCore::PopUserChar() {
  if (!m_bPushed) return;
  std::memcpy(m_pTarget, m_pSavedTarget, static_cast<size_t>(m_nCatSize));
  m_nRangeStart = m_nSavedRangeStart;
  m_nRangeEnd = m_nSavedRangeEnd;
  m_nUserStart = m_nSavedUserStart;
  m_nUserEnd = m_nSavedUserEnd;
  m_nMask = m_nSavedMask;
  m_nTargeted = m_nSavedTargeted;
  m_nInUse = m_nSavedInUse;
  m_bPushed = 0;
}

void TYRDicCore::SetEngMode(bool english) {
  if ((m_nLanguage & 0xFF) != 1 || english == IsEngMode()) return;
  if (!m_bPushed) {
    ClearUserTargets();
    m_nUserStart = INT_MAX;
    m_nUserEnd = 0;
    SetClass(static_cast<unsigned>(m_nMask));
  }
  if (english) {
    auto* copy = static_cast<uint32_t*>(Mem()->MemAlloc(sizeof(uint32_t) * (m_nCatSize + 1u)));
    // A class with bits 0x21 keeps none of them here and becomes unknown to GetIndex1, unless it
    // is one of the symbols below.
    const uint32_t keep = m_nAll & 0x1C;
    for (int i = 0; i < m_nCatSize; ++i) copy[i] = (m_pDicClasses != nullptr ? m_pDicClasses[i] : 0) & keep;
    for (const char16_t* c = kEnglishSymbols; *c != 0; ++c) {
      const int index = m_pPrimary->GetIndex0(*c);
      if (index >= 0 && index < m_nCatSize) copy[index] |= TYR_CLASS_SYMBOL1 | TYR_CLASS_SYMBOL2;
    }
    // The saved pointer is both the table to return to and the sign of English mode that IsEngMode
    // reads.
    m_pSavedClasses = m_pClasses;
    m_pClasses = copy;
    m_nAllowed = m_nAll & 0x1F;
    m_nUserStart = INT_MAX;
    m_nUserEnd = 0;
  } else {
    TYR2MemFree(const_cast<uint32_t*>(m_pClasses));
    m_pClasses = m_pSavedClasses;
    m_pSavedClasses = nullptr;
    m_nAllowed = m_nAll;
  }
  m_nMask = 0;
  // Both directions end with all classes of the new mode selected; the earlier mask is not carried
  // over.
  SetClass(0xFFFFFFFFu);
}
