// TYRPostDic: the user's word dictionary of the language post-processor, a
// user-dictionary file of word records (2 header words). Words are added
// and deleted by class index (PostWords.h); characters of new words must be
// known to the recognition dictionary and a word already in the second
// built-in list or here with the same class is refused. Only one editable
// copy (Clone) exists in the process at a time.
#pragma once
#include "jchar/TYRUsrDic.h"

class TYRPostBase;

class DLL_EXPORT TYRPostDic : public TYRUsrDic {
 public:
  // The file (UTF-8 path; a missing file gives an empty dictionary), the
  // recognition dictionary the characters are tested against (null: none
  // tested) and the second built-in list (null: none), which is shared.
  TYRPostDic(const Dictionary* dic, const char* fileName, TYRPostBase* list2);
  ~TYRPostDic() override;

  // A new empty dictionary over the same recognition dictionary and list.
  TYRObject* CreateThinClone() const override;
  // The process's editable copy, or null while another copy lives.
  TYRObject* Clone() const override;

  int GetRecUnits(unsigned pos) const override;
  void* NewUsrRec() override;
  void* ReadUsrRec(void* buffer, unsigned pos, unsigned entry) override;
  int GetRecordSize() const override { return 80; }
  // `record` is the word in reading order, units its length + 1; the class
  // is the one of the last DeletePostWord.
  int FindWord(int entry, const void* record, int units) override;

  // TYRException 2 / 526 (length), 1283 (space), 1284 (unknown character),
  // 1281 (class index above 23), 524 (already there), then as AddWord.
  void AddPostWord(const char16_t* chars, int length, int classIndex);
  // TYRException 2 (no characters), 1281, then as DeleteWord (521).
  void DeletePostWord(const char16_t* chars, int length, int classIndex);
  bool IsWord(const char16_t* chars, int count, int classId);
  bool IsEditCopy() const { return m_bEditCopy; }

 private:
  TYRPostDic(const TYRPostDic& other, bool editCopy);
  void Convert();

  TYRPostBase* m_pList2;
  int m_nDelClass = 0;
  bool m_bEditCopy = false;
};
