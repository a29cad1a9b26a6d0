// TYRUsrDic: an editable user dictionary: records are added by key (a
// key's records run from longest to shortest, in the order of addition
// among equals), deleted, and written back to the file. Saving is explicit
// (Save returns its status); a changed dictionary also saves when it is
// destroyed, and a failure then is only logged. A save writes a private
// temporary file in the dictionary's own folder, flushes it to the disk and
// renames it over the file, so the old file survives any failure.
#pragma once
#include "jchar/TYRUDDate.h"

class Dictionary;

class DLL_EXPORT TYRUsrDic : public TYRUDDate {
 public:
  static constexpr uint32_t kMaxWords = 10000;

  TYRUsrDic(const Dictionary* dic, const char* fileName, int unitSize, int offset);
  TYRUsrDic(const Dictionary* dic, FILE* stream, int unitSize, int offset);
  ~TYRUsrDic() override;

  // TYRException 2 for a null record or units <= 0; 520 when 10,000 words
  // are held (nothing changes).
  virtual void AddWord(char16_t key, const void* record, int units);
  // TYRException 2 when the entry or the position names no record.
  virtual void DeleteIdx(int entry, unsigned pos);
  // 521 when the key or the record is not in the dictionary.
  virtual void DeleteWord(char16_t key, const void* record, int units);
  virtual void DeleteAll();
  // The position of the record among the entry's records, negative when
  // it is not there.
  virtual int FindWord(int entry, const void* record, int units) = 0;

  // Writes the dictionary to its file when it changed: 0, or 1286 (a
  // TYRWarning with the reason is recorded as the thread's last error and
  // logged). The file is untouched on failure.
  int Save();
  bool IsChanged() const { return m_bChanged != 0; }
  const Dictionary* GetDictionary() const { return m_pDic; }

  unsigned GetUDSize() const { return m_nDataBytes; }
  unsigned GetUISize() const { return m_nIndexBytes; }
  unsigned GetUTSize() const { return m_nTimeBytes; }
  void SetUDCnt(unsigned n) { m_nUnitCount = n; }
  void SetUICnt(unsigned n) { m_nIndexCount = n; }
  void SetUDSize(unsigned n) { m_nDataBytes = n; }
  void SetUISize(unsigned n) { m_nIndexBytes = n; }
  void SetUTSize(unsigned n) { m_nTimeBytes = n; }
  void SetUTCnt(unsigned n) { m_nWordCount = n; }

 protected:
  // Reads without checking positions (see TYRUDBase).
  TYRUsrDic(const Dictionary* dic, const char* fileName, int unitSize, int offset, bool deferCheck)
      : TYRUDDate(fileName, unitSize, offset, "TYRUDDate::TYRUDDate()", deferCheck), m_pDic(dic) {}
  // Takes a deep copy of other's tables with spare room (data + 100 units,
  // index + 800 bytes, time stamps + 1,200 bytes), its version, name,
  // changed flag and dictionary.
  void CopyFrom(const TYRUsrDic& other);
  // Inserts a record with the given time (the addition's own or a kept one).
  void Insert(char16_t key, const void* record, int units, uint32_t time);
  // The index entry of a key, made when missing.
  int CreateUI(char16_t key);
  // Makes room for `units` more units, one more entry and one more stamp.
  void Reserve(int units, bool newEntry);
  // Writes the file; raises TYRWarning 1286.
  void WriteFile();

  uint8_t m_bChanged = 0;
  const Dictionary* m_pDic;
};
