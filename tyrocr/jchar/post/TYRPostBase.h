// TYRPostBase: a read-only word list of the language post-processor: one of
// the two built-in lists of the language file (over its memory, records with
// 3 header words in the first list, 2 in the second) or a special domain
// dictionary read from a user-dictionary file (2 header words). Records in
// the other byte order are swapped and records still in Shift-JIS are
// converted to UTF-16, once, when the list is made.
#pragma once
#include "jchar/TYRUDBase.h"

class DLL_EXPORT TYRPostBase : public TYRUDBase {
 public:
  // Over a section in memory that stays alive and writable (version block,
  // `recordWords` record words, `pad` bytes, `indexCount` index entries),
  // converted in place when it is in the other byte order. The section and
  // its index must be 4-byte aligned (Aligned makes a copy that is). With
  // owned the list frees the section (a block of the process-wide memory
  // manager) when it is deleted. TYRException 2 when the counts do not fit
  // `bytes` or the section is not aligned.
  TYRPostBase(unsigned char* section, uint32_t bytes, uint32_t recordWords, uint32_t indexCount, int headWords,
              bool owned = false, uint32_t pad = 0);
  // A list over the section as it is when it is aligned, else over an
  // aligned copy of its own.
  static TYRPostBase* Aligned(unsigned char* section, uint32_t bytes, uint32_t recordWords, uint32_t indexCount,
                              int headWords);
  ~TYRPostBase() override;
  // A special dictionary file (a missing file gives an empty list).
  explicit TYRPostBase(const char* fileName);

  int HeadWords() const { return m_nHeadWords; }
  const uint16_t* Record(unsigned pos) const { return reinterpret_cast<const uint16_t*>(GetUDPtr(static_cast<int>(pos))); }
  // L + 1.
  virtual int RecordWords(const uint16_t* rec) const { return (rec[0] >> 8) + 1; }
  // A buffer for one 80-byte word entry.
  virtual void* CreateRecordBuffer() { return NewUsrRec(); }
  // Fills the entry from the record at pos of index entry `entry`.
  virtual void* GetRecord(void* buffer, unsigned pos, unsigned entry) { return ReadUsrRec(buffer, pos, entry); }
  // Whether the word (count characters in reading order) is filed with that
  // class id.
  virtual bool IsWord(const char16_t* chars, int count, int classId);

  int GetRecUnits(unsigned pos) const override;
  void* NewUsrRec() override;
  void* ReadUsrRec(void* buffer, unsigned pos, unsigned entry) override;

 private:
  void Convert();
  int m_nHeadWords;
  unsigned char* m_pOwned = nullptr;
};
