/*
 * Adds the time stamps to what the base class reads: PutStamp fills the tail of the buffer, either
 * from the stamp found by position or, when IteratorTime walks in order of addition, from the n-th
 * stamp.
 */
#include "jchar/TYRUDDate.h"

#include <cstring>

#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"

TYRUDDate::TYRUDDate(const char* fileName, int unitSize, int offset)
    : TYRUDBase(fileName, unitSize, offset, true, "TYRUDDate::TYRUDDate()") {}

TYRUDDate::TYRUDDate(FILE* stream, int unitSize, int offset) : TYRUDBase(stream, unitSize, offset, true) {}

// A 576-byte buffer gets the position at byte 568 and the time at byte 572.
void TYRUDDate::PutStamp(void* buffer, uint32_t pos, uint32_t time) const {
  unsigned char* tail = static_cast<unsigned char*>(buffer) + (GetRecordSize() - 8);
  std::memcpy(tail, &pos, 4);
  std::memcpy(tail + 4, &time, 4);
}

void* TYRUDDate::GetUsrRec(void* buffer, unsigned pos, unsigned entry) {
  ReadUsrRec(buffer, pos, entry);
  // When no stamp has this position, the tail stays as ReadUsrRec left it.
  for (uint32_t i = m_nWordCount; i-- > 0;)
    if (m_pTime[i].pos == pos) {
      PutStamp(buffer, pos, m_pTime[i].time);
      break;
    }
  return buffer;
}

void* TYRUDDate::GetUsrRecDate(void* buffer, unsigned n) {
  if (n >= m_nWordCount) throw TYRException(2, u"TYRUDicSt::operator []", "..\\velko\\TYRUDDate", __LINE__);
  const TYRUDTime& t = m_pTime[n];
  ReadUsrRec(buffer, t.pos, t.entry);
  PutStamp(buffer, t.pos, t.time);
  return buffer;
}

TYRUDDate::IteratorTime::IteratorTime(TYRUDDate* dic) : m_pDic(dic) {
  if (dic == nullptr)
    throw TYRException(2, u"TYRUDicSt::ConstIterator::ConstIterator()", "..\\velko\\TYRUDDate", __LINE__);
}

TYRUDDate::IteratorTime::~IteratorTime() { TYR2MemFree(m_pBuffer); }

const void* TYRUDDate::IteratorTime::Next() {
  if (!HasNext()) return nullptr;
  if (m_pBuffer == nullptr) m_pBuffer = m_pDic->NewUsrRec();
  return m_pDic->GetUsrRecDate(m_pBuffer, m_nNext++);
}
