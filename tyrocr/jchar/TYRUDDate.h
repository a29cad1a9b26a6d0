// TYRUDDate: a user dictionary with a time stamp for every record (when it
// was added), read after the index; the records can be walked in the order
// they were added. Read buffers end with the record's position and time.
#pragma once
#include "jchar/TYRUDBase.h"

class DLL_EXPORT TYRUDDate : public TYRUDBase {
 public:
  TYRUDDate(const char* fileName, int unitSize, int offset);
  TYRUDDate(FILE* stream, int unitSize, int offset);

  // ReadUsrRec, then the position and time of the record's stamp.
  void* GetUsrRec(void* buffer, unsigned pos, unsigned entry) override;
  // The n-th record in the order of addition; TYRException 2 beyond.
  virtual void* GetUsrRecDate(void* buffer, unsigned n);
  // The unit size and the two trailing words.
  virtual int GetRecordSize() const { return m_nUnitSize + 8; }

  class DLL_EXPORT IteratorTime : public TYR::TYRConstIterator {
   public:
    explicit IteratorTime(TYRUDDate* dic);
    ~IteratorTime() override;
    bool HasNext() const override { return m_nNext < m_pDic->m_nWordCount; }
    const void* Current() const override { return m_pBuffer; }
    const void* Next() override;

   private:
    TYRUDDate* m_pDic;
    uint32_t m_nNext = 0;
    void* m_pBuffer = nullptr;
  };

 protected:
  TYRUDDate(const char* fileName, int unitSize, int offset, const char* who, bool deferCheck = false)
      : TYRUDBase(fileName, unitSize, offset, true, who, deferCheck) {}
  // Writes the position and time into the last 8 bytes of a record buffer
  // (GetRecordSize bytes).
  void PutStamp(void* buffer, uint32_t pos, uint32_t time) const;
};
