// TYRUDBase: a user dictionary file: a version block, a data area of
// records (whole units of the subclass's unit size, grouped by key), an
// index by key character and, from TYRUDDate on, a time stamp for every
// record. This class reads the file (bounding every size, position and
// entry by what the file holds) and gives read access in key order; what a
// record holds is the subclass's business (GetRecUnits, NewUsrRec,
// ReadUsrRec). Objects are counted references (IReference): the owner
// creates one, users pair GetRef with IReference::ReleaseRef, and the last
// release deletes it. A dictionary over a caller's block never writes and
// never frees the block.
#pragma once
#include <cstdint>
#include <cstdio>
#include "jchar/TYRConstIterator.h"
#include "velko/core/IReference.h"
#include "velko/core/TYRObject.h"

// The 8-byte version block.
struct TYRUDVersion {
  uint32_t magic;
  uint16_t keyVersion;  // 0 Shift-JIS keys, 1 UTF-16 keys
  uint16_t recVersion;
};
// One index entry: the key, its record count and the position (units) of
// its first record.
struct TYRUDIndex {
  uint16_t key;
  uint16_t count;
  uint32_t pos;
};
// One time stamp: index entry, record position (units), seconds since 1970.
struct TYRUDTime {
  uint32_t entry;
  uint32_t pos;
  uint32_t time;
};
static_assert(sizeof(TYRUDVersion) == 8 && sizeof(TYRUDIndex) == 8 && sizeof(TYRUDTime) == 12);

class DLL_EXPORT TYRUDBase : public TYRObject, public IReference {
 public:
  static constexpr uint32_t kMagic = 0x85588558u;
  static constexpr uint32_t kMagicSwapped = 0x58855885u;
  static constexpr uint32_t kMagicOld = 0x85585885u;
  static constexpr uint16_t kEndKey = 0xFFF0;
  static constexpr int kNameMax = 200;
  static constexpr uint32_t kMaxSize = 0x10000000u;

  // A name that does not open gives an empty dictionary; a null name or
  // one of 200 bytes or more, or one that is no UTF-8, raises 526.
  TYRUDBase(const char* fileName, int unitSize, int offset);
  // A null stream gives an empty dictionary.
  TYRUDBase(FILE* stream, int unitSize, int offset);
  // A dictionary image in the caller's memory: the version block, the data
  // area and the index (no sizes, no time stamps).
  TYRUDBase(const unsigned char* block, int unitSize, int dataBytes, int unitCount, int indexCount);
  TYRUDBase(const TYRUDBase&) = delete;
  TYRUDBase& operator=(const TYRUDBase&) = delete;
  ~TYRUDBase() override;

  // The n-th record in key order; TYRException 2 beyond the last.
  virtual void* GetAt(void* buffer, int n);
  virtual void* GetUsrRec(void* buffer, unsigned pos, unsigned entry);
  virtual int GetRecUnits(unsigned pos) const = 0;
  virtual void* NewUsrRec() = 0;
  virtual void* ReadUsrRec(void* buffer, unsigned pos, unsigned entry) = 0;
  virtual void dummy() {}

  int GetUDUnitSize() const { return m_nUnitSize; }
  int GetUDCnt() const { return static_cast<int>(m_nUnitCount); }
  int GetUICnt() const { return static_cast<int>(m_nIndexCount); }
  int GetUTCnt() const { return static_cast<int>(m_nWordCount); }
  const unsigned char* GetUDPtr(int n) const { return m_pData + static_cast<size_t>(n) * m_nUnitSize; }
  const TYRUDIndex* GetUI(int n) const { return &m_pIndex[n]; }
  const char* GetUsrDicName() const { return m_szName; }
  const TYRUDVersion& GetVersion() const { return m_version; }
  bool IsOtherOrder() const { return m_bOtherOrder != 0; }
  bool HasVersionBlock() const { return m_pVersion != nullptr; }
  // Bytes of the base part in the file: the version block (when there is
  // one), the sizes, the index and the data.
  unsigned GetDataSize() const;

  // The index entry of a code, -1 when none.
  int FindUI(char16_t code) const;
  static int FindIndex(const TYRUDIndex* index, int count, char16_t code, bool unicode);

  // Records in key order.
  class DLL_EXPORT Iterator : public TYR::TYRConstIterator {
   public:
    explicit Iterator(TYRUDBase* dic);
    ~Iterator() override;
    bool HasNext() const override;
    const void* Current() const override { return m_pBuffer; }
    const void* Next() override;

   private:
    TYRUDBase* m_pDic;
    int m_nEntry = 0;     // entry of the next record
    int m_nInEntry = 0;   // records of that entry already returned
    unsigned m_nPos = 0;  // position of the next record
    void* m_pBuffer = nullptr;
  };
  using IteratorTime = Iterator;

  using TYRObject::operator new;
  using TYRObject::operator delete;

 protected:
  // Reads the dictionary; with times the time stamps too. With deferCheck
  // the positions are not checked against the data area (a subclass that
  // converts older record sizes checks after converting).
  TYRUDBase(const char* fileName, int unitSize, int offset, bool times, const char* who, bool deferCheck = false);
  TYRUDBase(FILE* stream, int unitSize, int offset, bool times);
  // The object's memory manager (the process-wide one on a thread that was
  // never set up).
  IMem* Mem() const;
  void SetName(const char* fileName, const char* who);
  void MakeEmpty();
  void Load(FILE* stream, int offset, bool times, bool check = true);
  // Every entry and time stamp points inside the data area and the index
  // ends with its end marker; 536 otherwise.
  void CheckTables() const;
  void FreeTables();
  // Record count of all entries.
  unsigned RecordCount() const;

  TYRUDVersion* m_pVersion = nullptr;  // null without a version block
  unsigned char* m_pData = nullptr;
  TYRUDIndex* m_pIndex = nullptr;
  TYRUDVersion m_version{kMagic, 1, 1};
  uint8_t m_bOwnsMemory = 1;
  char m_szName[kNameMax] = {};
  uint8_t m_bOtherOrder = 0;
  int32_t m_nUnitSize = 0;
  uint32_t m_nUnitCount = 0;
  uint32_t m_nIndexCount = 0;
  uint32_t m_nWordCount = 0;
  uint32_t m_nDataBytes = 0;   // the data area's capacity in TYRUsrDic
  uint32_t m_nIndexBytes = 0;  // the index's capacity in TYRUsrDic
  // The time stamps, used from TYRUDDate on.
  TYRUDTime* m_pTime = nullptr;
  uint32_t m_nTimeBytes = 0;  // capacity in TYRUsrDic
};
