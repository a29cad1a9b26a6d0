#include "jchar/post/TYRPostBase.h"

#include <cstring>

#include "jchar/post/PostWords.h"
#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"
#include "velko/text/TYRSjis.h"

namespace {
// The section's version block, records and index must lie in `bytes`. A
// section in the other byte order gets its version block and records
// swapped here; the index is swapped by TYRUDBase.
const unsigned char* Checked(unsigned char* section, uint32_t bytes, uint32_t recordWords, uint32_t indexCount,
                             uint32_t pad) {
  if (section == nullptr || reinterpret_cast<uintptr_t>(section) % 4 != 0 || bytes < 8 || pad > 2 ||
      recordWords > (bytes - 8) / 2 || (8 + recordWords * 2 + pad) % 4 != 0 ||
      indexCount > (bytes - 8 - recordWords * 2 - pad) / 8 || pad > bytes - 8 - recordWords * 2)
    throw TYRException(2, u"TYRPostBase(), specified dictionary has invalid header.", "..\\velko\\TYRPostBase",
                       __LINE__);
  auto* version = reinterpret_cast<TYRUDVersion*>(section);
  if (version->magic == TYRUDBase::kMagicSwapped) {
    version->keyVersion = static_cast<uint16_t>((version->keyVersion >> 8) | (version->keyVersion << 8));
    version->recVersion = static_cast<uint16_t>((version->recVersion >> 8) | (version->recVersion << 8));
    postwords::SwapRecords(reinterpret_cast<uint16_t*>(section + 8), recordWords);
  }
  return section;
}
}  // namespace

TYRPostBase::TYRPostBase(unsigned char* section, uint32_t bytes, uint32_t recordWords, uint32_t indexCount,
                         int headWords, bool owned, uint32_t pad)
    : TYRUDBase(Checked(section, bytes, recordWords, indexCount, pad), 2, static_cast<int>(recordWords * 2 + pad),
                static_cast<int>(recordWords), static_cast<int>(indexCount)),
      m_nHeadWords(headWords),
      m_pOwned(owned ? section : nullptr) {
  Convert();
}

TYRPostBase* TYRPostBase::Aligned(unsigned char* section, uint32_t bytes, uint32_t recordWords, uint32_t indexCount,
                                   int headWords) {
  if (reinterpret_cast<uintptr_t>(section) % 4 == 0 && recordWords % 2 == 0)
    return new TYRPostBase(section, bytes, recordWords, indexCount, headWords);
  // The copy: version block and records, 2 bytes when needed, the index.
  if (bytes < 8 || recordWords > (bytes - 8) / 2 || indexCount > (bytes - 8 - recordWords * 2) / 8)
    throw TYRException(2, u"TYRPostBase(), specified dictionary has invalid header.", "..\\velko\\TYRPostBase",
                       __LINE__);
  const uint32_t head = 8 + recordWords * 2, pad = recordWords % 2 == 0 ? 0 : 2;
  const uint32_t size = head + pad + indexCount * 8;
  auto* copy = static_cast<unsigned char*>(IMem::Create()->MemAlloc(size));
  std::memcpy(copy, section, head);
  std::memcpy(copy + head + pad, section + head, indexCount * 8);
  try {
    return new TYRPostBase(copy, size, recordWords, indexCount, headWords, true, pad);
  } catch (...) {
    TYR2MemFree(copy);
    throw;
  }
}

TYRPostBase::~TYRPostBase() {
  if (m_pOwned != nullptr) IMem::Create()->MemFree(m_pOwned);
}

TYRPostBase::TYRPostBase(const char* fileName) : TYRUDBase(fileName, 2, 0), m_nHeadWords(2) {
  if (IsOtherOrder() && m_pData != nullptr) postwords::SwapRecords(reinterpret_cast<uint16_t*>(m_pData), m_nUnitCount);
  m_bOtherOrder = 0;
  Convert();
}

void TYRPostBase::Convert() {
  // Records of a version block with record version 0 are still Shift-JIS.
  if (m_pVersion == nullptr || m_version.recVersion != 0 || m_pData == nullptr) return;
  postwords::RecordsToUnicode(*this, reinterpret_cast<uint16_t*>(m_pData), m_nHeadWords);
  m_version.recVersion = 1;
  if (m_pVersion != &m_version) m_pVersion->recVersion = 1;  // the memory is converted once
}

int TYRPostBase::GetRecUnits(unsigned pos) const {
  if (pos >= m_nUnitCount) return 0;
  return postwords::Units(Record(pos), m_nHeadWords);
}

void* TYRPostBase::NewUsrRec() { return Mem()->MemAlloc(postwords::kEntryBytes); }

void* TYRPostBase::ReadUsrRec(void* buffer, unsigned pos, unsigned entry) {
  if (buffer == nullptr || pos >= m_nUnitCount || uint64_t{entry} + 1 >= m_nIndexCount ||
      pos + static_cast<unsigned>(GetRecUnits(pos)) > m_nUnitCount)
    throw TYRException(2, u"TYRPostBase::GetRecord()", "..\\velko\\TYRPostBase", __LINE__);
  const uint16_t key = m_pIndex[entry].key;
  postwords::FillEntry(buffer, Record(pos), m_nHeadWords, m_version.keyVersion >= 1 ? key : TYRSjis::ToUnicode(key));
  return buffer;
}

bool TYRPostBase::IsWord(const char16_t* chars, int count, int classId) {
  if (chars == nullptr || count <= 0) return false;
  const int entry = FindUI(chars[count - 1]);
  if (entry < 0) return false;
  return postwords::FindWord(*this, m_nHeadWords, entry, classId, chars, count + 1) >= 0;
}
