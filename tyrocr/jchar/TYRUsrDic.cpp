/*
 * Edits the dictionary's tables in memory and writes them back as one whole file. Insert and
 * DeleteIdx move the data units and then correct the positions and entry numbers in the index and
 * the stamps, so that the three tables agree again. Reserve has to run before a table grows, and
 * it may move the tables. Each edit sets m_bChanged; Save, which the destructor also calls, writes
 * only when the flag is set and clears it on success.
 */
#include "jchar/TYRUsrDic.h"

#include <cstring>
#include <ctime>
#include <string>

#include "platform/codepage.h"
#include "platform/files.h"
#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"
#include "velko/debug/ITYRDebug.h"
#include "velko/text/TYRSjis.h"

namespace {
const char kSource[] = "..\\velko\\TYRUsrDic";

// The lock flag of the user dictionaries' file replacements.
bool g_bUsrDicSaving = false;

[[noreturn]] void Fail(int code, const char16_t* text, int line) { throw TYRException(code, text, kSource, line); }
[[noreturn]] void SaveFail(const char16_t* text, int line) { throw TYRWarning(1286, text, kSource, line); }

uint32_t Now() { return static_cast<uint32_t>(static_cast<uint64_t>(std::time(nullptr))); }

}  // namespace

TYRUsrDic::TYRUsrDic(const Dictionary* dic, const char* fileName, int unitSize, int offset)
    : TYRUDDate(fileName, unitSize, offset, "TYRUDDate::TYRUDDate()"), m_pDic(dic) {}

TYRUsrDic::TYRUsrDic(const Dictionary* dic, FILE* stream, int unitSize, int offset)
    : TYRUDDate(stream, unitSize, offset), m_pDic(dic) {}

TYRUsrDic::~TYRUsrDic() {
  // Save reports failure by its return value, which is dropped here; the handler stops anything
  // else from leaving the destructor, which would end the program.
  try {
    if (m_bChanged) Save();
  } catch (...) {
  }
}

void TYRUsrDic::Reserve(int units, bool newEntry) {
  IMem* mem = Mem();
  const uint64_t needData = (uint64_t{m_nUnitCount} + static_cast<uint64_t>(units)) * m_nUnitSize;
  // The capacity is kept above the need: nine units of 568 bytes (5112) fit into the first 5120,
  // the tenth needs 5680 and raises it to 10240.
  if (needData >= m_nDataBytes) {
    uint64_t cap = m_nDataBytes;
    while (needData >= cap) cap += 5120;
    m_pData = static_cast<unsigned char*>(mem->MemRealloc(m_pData, static_cast<unsigned>(cap)));
    m_nDataBytes = static_cast<uint32_t>(cap);
  }
  if (newEntry && (m_nIndexCount + 1) * 8u >= m_nIndexBytes) {
    m_pIndex = static_cast<TYRUDIndex*>(mem->MemRealloc(m_pIndex, m_nIndexBytes + 1024));
    m_nIndexBytes += 1024;
  }
  if ((m_nWordCount + 1) * 12u >= m_nTimeBytes) {
    m_pTime = static_cast<TYRUDTime*>(mem->MemRealloc(m_pTime, m_nTimeBytes + 1024));
    m_nTimeBytes += 1024;
  }
  m_bOwnsMemory = 1;
}

// The key must not be in the index yet, and Reserve must have made room. With keys 10, 30 and the
// end marker, 20 becomes entry 1, starts where the records of 30 start, and stamps of entry 1
// change to entry 2.
int TYRUsrDic::CreateUI(char16_t key) {
  const unsigned k = m_version.keyVersion == 0 ? TYRSjis::ToSjis0(key) : key;
  const uint32_t last = m_nIndexCount - 1;  // the end marker
  uint32_t at = 0;
  while (at < last && m_pIndex[at].key <= k) ++at;
  std::memmove(&m_pIndex[at + 1], &m_pIndex[at], (m_nIndexCount - at) * sizeof(TYRUDIndex));
  m_pIndex[at] = {static_cast<uint16_t>(k), 0, m_pIndex[at + 1].pos};
  ++m_nIndexCount;
  for (uint32_t i = 0; i < m_nWordCount; ++i)
    if (m_pTime[i].entry >= at) ++m_pTime[i].entry;
  return static_cast<int>(at);
}

void TYRUsrDic::AddWord(char16_t key, const void* record, int units) {
  Insert(key, record, units, Now());
}

void TYRUsrDic::Insert(char16_t key, const void* record, int units, uint32_t time) {
  if (record == nullptr || units <= 0) Fail(2, u"TYRUsrDic::AddWord()", __LINE__);
  if (m_nWordCount >= kMaxWords) Fail(520, u"TYRUsrDic::AddWord() : I am already full.\n", __LINE__);
  // Keys from the end marker on would break the order of the index.
  if ((m_version.keyVersion == 0 ? TYRSjis::ToSjis0(key) : key) >= kEndKey) Fail(2, u"TYRUsrDic::AddWord()", __LINE__);
  int entry = FindUI(key);
  // Reserve may move all three tables, so it runs before CreateUI shifts the index and before x
  // refers into it.
  Reserve(units, entry < 0);
  if (entry < 0) entry = CreateUI(key);
  TYRUDIndex& x = m_pIndex[entry];
  // After the records of the key that are at least as long.
  unsigned pos = x.pos;
  // Keeps the records of a key longest first and equal lengths in order of addition: behind
  // records of 5, 3, 3 and 2 units, a new one of 3 goes in 11 units after the key's start.
  for (int i = 0; i < x.count; ++i) {
    const int u = GetRecUnits(pos);
    if (u < units || u <= 0 || pos + static_cast<unsigned>(u) > m_nUnitCount) break;
    pos += static_cast<unsigned>(u);
  }
  pos = std::min(pos, m_nUnitCount);
  const size_t unit = static_cast<size_t>(m_nUnitSize);
  std::memmove(m_pData + (pos + units) * unit, m_pData + pos * unit, (m_nUnitCount - pos) * unit);
  std::memcpy(m_pData + pos * unit, record, units * unit);
  m_nUnitCount += static_cast<uint32_t>(units);
  ++x.count;
  // The key's own entry keeps its start even when the new record comes first; a later entry that
  // starts exactly at pos does move.
  for (uint32_t e = static_cast<uint32_t>(entry) + 1; e < m_nIndexCount; ++e)
    if (m_pIndex[e].pos >= pos) m_pIndex[e].pos += static_cast<uint32_t>(units);
  for (uint32_t i = 0; i < m_nWordCount; ++i)
    if (m_pTime[i].pos >= pos) m_pTime[i].pos += static_cast<uint32_t>(units);
  // Appended after the shift, so its own position stays put, and at the end of the table, whose
  // order is the order of addition that GetUsrRecDate reads.
  m_pTime[m_nWordCount++] = {static_cast<uint32_t>(entry), pos, time};
  m_bChanged = 1;
}

// The position must be the start of a record. The next entry's position bounds the records of this
// key; for the last key that is the end marker's.
void TYRUsrDic::DeleteIdx(int entry, unsigned pos) {
  static const char16_t kNotThere[] = u"TYRUsrDic::Delete() : specified word is not registed.\n";
  // The end marker holds no record; the position must lie in the entry.
  if (entry < 0 || static_cast<uint32_t>(entry) + 1 >= m_nIndexCount || pos >= m_nUnitCount ||
      pos < m_pIndex[entry].pos || pos >= m_pIndex[entry + 1].pos || m_pIndex[entry].count == 0)
    Fail(2, kNotThere, __LINE__);
  const int u = GetRecUnits(pos);
  if (u <= 0 || pos + static_cast<unsigned>(u) > m_nUnitCount) Fail(2, kNotThere, __LINE__);
  const unsigned units = static_cast<unsigned>(u);
  const size_t unit = static_cast<size_t>(m_nUnitSize);
  std::memmove(m_pData + pos * unit, m_pData + (pos + units) * unit, (m_nUnitCount - pos - units) * unit);
  m_nUnitCount -= units;
  // The record's own stamp goes first.
  for (uint32_t i = 0; i < m_nWordCount; ++i)
    if (m_pTime[i].pos == pos) {
      std::memmove(&m_pTime[i], &m_pTime[i + 1], (m_nWordCount - i - 1) * sizeof(TYRUDTime));
      --m_nWordCount;
      break;
    }
  if (--m_pIndex[entry].count == 0) {
    std::memmove(&m_pIndex[entry], &m_pIndex[entry + 1], (m_nIndexCount - entry - 1) * sizeof(TYRUDIndex));
    --m_nIndexCount;
    for (uint32_t i = 0; i < m_nWordCount; ++i)
      if (m_pTime[i].entry > static_cast<uint32_t>(entry)) --m_pTime[i].entry;
    if (m_nIndexCount == 1) m_pIndex[0].pos = 0;
  }
  // Only positions beyond pos move. With records of 2 and 3 units at 4 and 6 and the next key at
  // 9, deleting at 4 leaves the entry at 4, while the other stamp goes from 6 to 4 and the next
  // key from 9 to 7.
  for (uint32_t e = 0; e < m_nIndexCount; ++e)
    if (m_pIndex[e].pos > pos) m_pIndex[e].pos -= units;
  for (uint32_t i = 0; i < m_nWordCount; ++i)
    if (m_pTime[i].pos > pos) m_pTime[i].pos -= units;
  m_bChanged = 1;
}

void TYRUsrDic::DeleteWord(char16_t key, const void* record, int units) {
  if (record == nullptr || units <= 0) Fail(2, u"TYRUsrDic::DeleteWord()", __LINE__);
  const int entry = FindUI(key);
  if (entry < 0) Fail(521, u"TYRUsrDic::DeleteWord() : specified word is not registed.\n", __LINE__);
  const int pos = FindWord(entry, record, units);
  if (pos < 0) Fail(521, u"TYRUsrDic::DeleteWord() : specified word is not registed-2.\n", __LINE__);
  DeleteIdx(entry, static_cast<unsigned>(pos));
}

void TYRUsrDic::DeleteAll() {
  // Tables that are not owned are let go, not freed, and the zero data capacity makes the next
  // Reserve allocate. Otherwise the blocks stay and are filled again.
  if (m_nIndexBytes < sizeof(TYRUDIndex) || !m_bOwnsMemory) {
    m_pIndex = static_cast<TYRUDIndex*>(Mem()->MemAlloc(sizeof(TYRUDIndex)));
    m_nIndexBytes = sizeof(TYRUDIndex);
    m_pData = nullptr;
    m_nDataBytes = 0;
    m_bOwnsMemory = 1;
  }
  m_pIndex[0] = {kEndKey, 0, 0};
  m_nIndexCount = 1;
  m_nUnitCount = 0;
  m_nWordCount = 0;
  m_bChanged = 1;
}

// The other dictionary must be a different object, as this one's tables are freed first, and must
// have the same unit size, which is not copied. Room for 100 more units, entries and stamps is
// added: 3 units of 568 bytes get 103 * 568 = 58504 bytes.
void TYRUsrDic::CopyFrom(const TYRUsrDic& other) {
  FreeTables();
  IMem* mem = Mem();
  m_version = other.m_version;
  m_pVersion = other.m_pVersion != nullptr ? &m_version : nullptr;
  m_bOtherOrder = other.m_bOtherOrder;
  std::memcpy(m_szName, other.m_szName, sizeof m_szName);
  const size_t unit = static_cast<size_t>(m_nUnitSize);
  m_nDataBytes = static_cast<uint32_t>((other.m_nUnitCount + 100) * unit);
  m_pData = static_cast<unsigned char*>(mem->MemAlloc(m_nDataBytes));
  if (other.m_nUnitCount != 0) std::memcpy(m_pData, other.m_pData, other.m_nUnitCount * unit);
  m_nIndexBytes = other.m_nIndexCount * 8 + 800;
  m_pIndex = static_cast<TYRUDIndex*>(mem->MemAlloc(m_nIndexBytes));
  std::memcpy(m_pIndex, other.m_pIndex, other.m_nIndexCount * 8);
  m_nTimeBytes = other.m_nWordCount * 12 + 1200;
  m_pTime = static_cast<TYRUDTime*>(mem->MemAlloc(m_nTimeBytes));
  if (other.m_nWordCount != 0) std::memcpy(m_pTime, other.m_pTime, other.m_nWordCount * 12);
  m_nUnitCount = other.m_nUnitCount;
  m_nIndexCount = other.m_nIndexCount;
  m_nWordCount = other.m_nWordCount;
  m_bOwnsMemory = 1;
  // The copy takes over both the file name and this flag, so if the flag is set, it too writes
  // that file when destroyed.
  m_bChanged = other.m_bChanged;
  m_pDic = other.m_pDic;
}

// Gives 0 when nothing changed or the file was written, otherwise the error number; the flag then
// stays set, so a later Save or the destructor tries again.
int TYRUsrDic::Save() {
  if (!m_bChanged) return 0;
  try {
    WriteFile();
  } catch (const TYRWarning& w) {
    if (ITYRDebug* log = TYRLoggerAbove(0))
      log->FLog1(__FILE__, __LINE__, "%s: %s", m_szName, platform::Utf16ToUtf8(w.ToString()).c_str());
    return w.No();
  } catch (const TYRException& e) {
    return e.No();
  }
  m_bChanged = 0;
  return 0;
}

void TYRUsrDic::WriteFile() {
  if (m_szName[0] == '\0') SaveFail(u"failed to save user dic.\n", __LINE__);
  // The whole file in host byte order: version block, sizes, data, index,
  // time stamps.
  const TYRUDVersion v{kMagic, m_version.keyVersion, m_version.recVersion};
  const uint32_t sizes[3] = {m_nUnitCount * static_cast<uint32_t>(m_nUnitSize), m_nIndexCount * 8, m_nWordCount};
  std::string bytes;
  bytes.append(reinterpret_cast<const char*>(&v), sizeof v);
  bytes.append(reinterpret_cast<const char*>(sizes), sizeof sizes);
  if (sizes[0] != 0) bytes.append(reinterpret_cast<const char*>(m_pData), sizes[0]);
  bytes.append(reinterpret_cast<const char*>(m_pIndex), sizes[1]);
  if (m_nWordCount != 0) bytes.append(reinterpret_cast<const char*>(m_pTime), sizeof(TYRUDTime) * m_nWordCount);
  // A private temporary file in the same folder, flushed to the disk and
  // renamed over the file: the old file survives any failure.
  TYRObject::WaitForCritical(&g_bUsrDicSaving);
  const bool written = platform::WriteFileAtomic(m_szName, bytes);
  // Released before the result is tested, because SaveFail throws.
  TYRObject::ReleaseCritical(&g_bUsrDicSaving);
  if (!written) SaveFail(u"failed to save user dic.\n", __LINE__);
}
