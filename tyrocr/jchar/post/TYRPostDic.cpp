#include "jchar/post/TYRPostDic.h"

#include "jchar/Dictionary.h"
#include "jchar/post/PostWords.h"
#include "jchar/post/TYRPostBase.h"
#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"
#include "velko/text/ITYRUnicode.h"
#include "velko/text/TYRSjis.h"

namespace {
const char kSource[] = "..\\velko\\TYRPostDic";
// Set while the process's editable copy lives; guarded by g_bPostDicEdit.
bool g_bPostDicEditing = false;
bool g_bPostDicEdit = false;

[[noreturn]] void Fail(int code, const char16_t* text, int line) { throw TYRException(code, text, kSource, line); }
}  // namespace

TYRPostDic::TYRPostDic(const Dictionary* dic, const char* fileName, TYRPostBase* list2)
    : TYRUsrDic(dic, fileName, 2, 0, true), m_pList2(list2) {
  try {
    if (IsOtherOrder() && m_pData != nullptr) postwords::SwapRecords(reinterpret_cast<uint16_t*>(m_pData), m_nUnitCount);
    m_bOtherOrder = 0;
    CheckTables();
    Convert();
  } catch (...) {
    FreeTables();
    throw;
  }
  if (m_pList2 != nullptr) m_pList2->GetRef();
}

TYRPostDic::TYRPostDic(const TYRPostDic& other, bool editCopy)
    : TYRUsrDic(other.m_pDic, static_cast<FILE*>(nullptr), 2, 0), m_pList2(other.m_pList2), m_bEditCopy(editCopy) {
  if (m_pList2 != nullptr) m_pList2->GetRef();
}

TYRPostDic::~TYRPostDic() {
  if (m_bEditCopy) {
    TYRObject::WaitForCritical(&g_bPostDicEdit);
    g_bPostDicEditing = false;
    TYRObject::ReleaseCritical(&g_bPostDicEdit);
  }
  IReference::ReleaseRef(m_pList2);
}

void TYRPostDic::Convert() {
  if (m_pVersion == nullptr || m_version.recVersion != 0 || m_pData == nullptr) return;
  postwords::RecordsToUnicode(*this, reinterpret_cast<uint16_t*>(m_pData), 2);
  m_version.recVersion = 1;
}

TYRObject* TYRPostDic::CreateThinClone() const { return new (Mem()) TYRPostDic(*this, false); }

TYRObject* TYRPostDic::Clone() const {
  TYRObject::WaitForCritical(&g_bPostDicEdit);
  const bool taken = g_bPostDicEditing;
  g_bPostDicEditing = true;
  TYRObject::ReleaseCritical(&g_bPostDicEdit);
  if (taken) return nullptr;
  TYRPostDic* copy = nullptr;
  try {
    copy = new (Mem()) TYRPostDic(*this, true);
    copy->CopyFrom(*this);
  } catch (...) {
    delete copy;  // clears the flag when it was made
    if (copy == nullptr) g_bPostDicEditing = false;
    throw;
  }
  return copy;
}

int TYRPostDic::GetRecUnits(unsigned pos) const {
  if (pos >= m_nUnitCount) return 0;
  return postwords::Units(reinterpret_cast<const uint16_t*>(GetUDPtr(static_cast<int>(pos))), 2);
}

void* TYRPostDic::NewUsrRec() { return Mem()->MemAlloc(80); }

void* TYRPostDic::ReadUsrRec(void* buffer, unsigned pos, unsigned entry) {
  if (buffer == nullptr || pos >= m_nUnitCount || uint64_t{entry} + 1 >= m_nIndexCount ||
      pos + static_cast<unsigned>(GetRecUnits(pos)) > m_nUnitCount)
    Fail(2, u"TYRPostDic::GetRecord()", __LINE__);
  const uint16_t key = m_pIndex[entry].key;
  postwords::FillEntry(buffer, reinterpret_cast<const uint16_t*>(GetUDPtr(static_cast<int>(pos))), 2,
                       m_version.keyVersion >= 1 ? key : TYRSjis::ToUnicode(key));
  return buffer;
}

int TYRPostDic::FindWord(int entry, const void* record, int units) {
  return postwords::FindWord(*this, 2, entry, m_nDelClass, static_cast<const char16_t*>(record), units);
}

bool TYRPostDic::IsWord(const char16_t* chars, int count, int classId) {
  if (chars == nullptr || count <= 0) return false;
  const int entry = FindUI(chars[count - 1]);
  return entry >= 0 && postwords::FindWord(*this, 2, entry, classId, chars, count + 1) >= 0;
}

void TYRPostDic::AddPostWord(const char16_t* chars, int length, int classIndex) {
  if (length <= 0 || chars == nullptr) Fail(2, u"TYRPostDic::AddPostWord : specified word length is le 0.\n", __LINE__);
  if (length >= 255) Fail(526, u"TYRPostDic::AddPostWord : specified word is too long.\n", __LINE__);
  for (int i = 0; i < length; ++i) {
    if (chars[i] == 32 || chars[i] == 0x3000) Fail(1283, u"TYRUsrDic::AddWord() : string contains spaces.\n", __LINE__);
    const auto* dic = static_cast<const Dictionary*>(m_pDic);
    if (dic != nullptr && dic->GetIndex(ITYRUnicode::ToDic(chars[i])) < 0)
      Fail(1284, u"TYRUsrDic::AddWord() : string contains not sjis chars.\n", __LINE__);
  }
  const int id = postwords::ClassId(classIndex);
  if (id < 0) Fail(1281, u"TYRUsrDic::AddWord() : invalid word class.\n", __LINE__);
  if ((m_pList2 != nullptr && m_pList2->IsWord(chars, length, id)) || IsWord(chars, length, id))
    Fail(524, u"TYRUsrDic::AddWord() : duplicated.\n", __LINE__);
  uint16_t record[256];
  record[0] = static_cast<uint16_t>(length * 256 + 17);
  record[1] = static_cast<uint16_t>(id * 256 + 65);
  for (int k = 0; k < length - 1; ++k) record[2 + k] = chars[length - 2 - k];
  AddWord(chars[length - 1], record, length + 1);
}

void TYRPostDic::DeletePostWord(const char16_t* chars, int length, int classIndex) {
  if (chars == nullptr) Fail(2, u"TYRPostDic::DeletePostWord : string must be specified.\n", __LINE__);
  const int id = postwords::ClassId(classIndex);
  if (id < 0) Fail(1281, u"TYRUsrDic::AddWord() : invalid word class.\n", __LINE__);
  if (length <= 0) Fail(521, u"TYRUsrDic::DeleteWord() : specified word is not registed.\n", __LINE__);
  m_nDelClass = id;
  DeleteWord(chars[length - 1], chars, length + 1);
}
