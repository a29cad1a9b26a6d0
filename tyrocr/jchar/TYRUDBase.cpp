/*
 * Loads a user dictionary into a data area, a sorted index and optional time stamps, and finds
 * records in them. Files and streams go through Load, which converts the other byte order to the
 * host's; a caller's block is used where it lies. The tables read are tested by CheckTables, and
 * the searches and walks rely on that. FindUI finds a key by halving the index, while GetAt and
 * Iterator step from record to record with the subclass's GetRecUnits and deliver through the
 * virtual GetUsrRec.
 */
#include "jchar/TYRUDBase.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "jchar/DicBytes.h"
#include "platform/codepage.h"
#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"
#include "velko/text/TYRSjis.h"

namespace {
using dicfile::FileCloser;
using dicfile::Swap16;
using dicfile::Swap32;
const char kSource[] = "..\\velko\\TYRUDBase";


[[noreturn]] void Warn(int code, const char16_t* text, int line) { throw TYRWarning(code, text, kSource, line); }
[[noreturn]] void Fail(int code, const char16_t* text, int line) { throw TYRException(code, text, kSource, line); }

bool ValidUtf8(const char* text) {
  std::u16string wide = platform::Utf8ToUtf16(text);
  return wide.find(u'\uFFFD') == std::u16string::npos;
}

void SwapIndex(TYRUDIndex* index, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    index[i].key = Swap16(index[i].key);
    index[i].count = Swap16(index[i].count);
    index[i].pos = Swap32(index[i].pos);
  }
}

}  // namespace

TYRUDBase::TYRUDBase(const char* fileName, int unitSize, int offset)
    : TYRUDBase(fileName, unitSize, offset, false, "TYRUDicBase::TYRUDicBase()") {}

TYRUDBase::TYRUDBase(FILE* stream, int unitSize, int offset) : TYRUDBase(stream, unitSize, offset, false) {}

TYRUDBase::TYRUDBase(const char* fileName, int unitSize, int offset, bool times, const char* who, bool deferCheck)
    : m_nUnitSize(unitSize) {
  if (unitSize <= 0) Fail(2, u"TYRUDicBase::TYRUDicBase()", __LINE__);
  SetName(fileName, who);
  FileCloser file{std::fopen(fileName, "rb")};
  Load(file.f, offset, times, !deferCheck);
}

TYRUDBase::TYRUDBase(FILE* stream, int unitSize, int offset, bool times) : m_nUnitSize(unitSize) {
  if (unitSize <= 0) Fail(2, u"TYRUDicBase::TYRUDicBase()", __LINE__);
  Load(stream, offset, times);
}

// The block must hold the 8-byte version, then dataBytes of data, then indexCount entries; its
// real length is not passed in, so the caller answers for it.
TYRUDBase::TYRUDBase(const unsigned char* block, int unitSize, int dataBytes, int unitCount, int indexCount)
    : m_nUnitSize(unitSize) {
  if (block == nullptr || unitSize <= 0 || dataBytes < 0 || unitCount < 0 || indexCount < 1 ||
      static_cast<int64_t>(unitCount) * unitSize > dataBytes)
    Fail(2, u"TYRUDBase(), specified dictionary has invalid header.", __LINE__);
  auto* version = reinterpret_cast<TYRUDVersion*>(const_cast<unsigned char*>(block));
  if (version->magic != kMagic && version->magic != kMagicSwapped)
    Fail(2, u"TYRUDBase(), specified dictionary has invalid header.", __LINE__);
  m_bOwnsMemory = 0;
  m_pVersion = version;
  // Copied before the magic is rewritten, and its fields are not swapped: a key version of 1 in
  // the other order stays 256 here, which FindUI still takes as UTF-16 because it tests for 1 or
  // more.
  m_version = *version;
  m_bOtherOrder = version->magic != kMagic;
  m_pData = const_cast<unsigned char*>(block) + sizeof(TYRUDVersion);
  m_pIndex = reinterpret_cast<TYRUDIndex*>(m_pData + dataBytes);
  m_nDataBytes = static_cast<uint32_t>(dataBytes);
  m_nUnitCount = static_cast<uint32_t>(unitCount);
  m_nIndexCount = static_cast<uint32_t>(indexCount);
  m_nIndexBytes = m_nIndexCount * 8;
  // Rewriting the magic keeps a second object over the same block from swapping the index back, so
  // a block in the other byte order must be writable.
  if (m_bOtherOrder) {
    SwapIndex(m_pIndex, m_nIndexCount);
    version->magic = kMagic;  // converted once, in place
  }
  CheckTables();
}

TYRUDBase::~TYRUDBase() { FreeTables(); }

IMem* TYRUDBase::Mem() const { return GetMemory() != nullptr ? GetMemory() : IMem::Create(); }

void TYRUDBase::SetName(const char* fileName, const char* who) {
  // A name is stored whole or refused, never cut.
  if (fileName == nullptr || std::strlen(fileName) >= static_cast<size_t>(kNameMax) || !ValidUtf8(fileName)) {
    std::u16string text = platform::Utf8ToUtf16(who) + u" fileName must be shorter than PP_UD_NAME_MAX";
    Fail(526, text.c_str(), __LINE__);
  }
  std::strcpy(m_szName, fileName);
}

// Even an empty dictionary has one index entry, the end marker, so other methods can take
// m_nIndexCount - 1 without going below zero.
void TYRUDBase::MakeEmpty() {
  m_version = {kMagic, 1, 1};
  m_pVersion = &m_version;
  m_bOtherOrder = 0;
  m_nUnitCount = m_nWordCount = 0;
  m_nDataBytes = 0;
  m_pIndex = static_cast<TYRUDIndex*>(Mem()->MemAlloc(sizeof(TYRUDIndex)));
  m_pIndex[0] = {kEndKey, 0, 0};
  m_nIndexCount = 1;
  m_nIndexBytes = sizeof(TYRUDIndex);
}

// Reads, from offset on, the optional version block, three sizes (data bytes, index bytes, stamp
// count), the data, the index and the stamps. The variable left holds the bytes still to come and
// bounds the data and index.
void TYRUDBase::Load(FILE* f, int offset, bool times, bool check) {
  if (f == nullptr) {
    MakeEmpty();
    return;
  }
  // A constructor that throws runs no destructor, so the handler below frees whatever was already
  // allocated.
  try {
    if (offset < 0 || std::fseek(f, 0, SEEK_END) != 0) Fail(512, u"TYRUDicBase::LoadSpecialDict() 1\n", __LINE__);
    const long length = std::ftell(f);
    if (length < offset || std::fseek(f, offset, SEEK_SET) != 0)
      Fail(512, u"TYRUDicBase::LoadSpecialDict() 1\n", __LINE__);
    uint64_t left = static_cast<uint64_t>(length - offset);

    TYRUDVersion v;
    if (std::fread(&v, sizeof v, 1, f) != 1) Warn(512, u"TYRUDicBase::PpUDLoad() failed to read version.\n", __LINE__);
    if (v.magic == kMagic || v.magic == kMagicSwapped || v.magic == kMagicOld) {
      // Tested as read: a file in the other byte order passes only with 0.
      if (v.keyVersion > 1) Warn(536, u"TYRUDicBase::PpUDLoad() version no is incorrect.\n", __LINE__);
      if (v.recVersion > 1) Warn(536, u"TYRUDicBase::PpUDLoad() UD Version no is incorrect.\n", __LINE__);
      m_version = v;
      m_pVersion = &m_version;
      left -= sizeof v;
    } else {
      // Without a known magic the eight bytes were already sizes, so reading starts again at
      // offset. The version stays 0, which means Shift-JIS keys and, since 0 is not kMagic, the
      // other byte order.
      std::fseek(f, offset, SEEK_SET);
      m_version = {0, 0, 0};
      m_pVersion = nullptr;
    }
    m_bOtherOrder = m_version.magic != kMagic;

    static const char16_t* const kShort[3] = {u"TYRUDicBase::PpUDLoad() failed to read size of dic.\n",
                                               u"TYRUDicBase::PpUDLoad() failed to read size of index.\n",
                                               u"TYRUDicBase::PpUDLoad() failed to read size of words.\n"};
    static const char16_t* const kTooBig[3] = {u"TYRUDicBase::PpUDLoad() size of data is incorrect.\n",
                                                u"TYRUDicBase::PpUDLoad() size of index is incorrect.\n",
                                                u"TYRUDicBase::PpUDLoad() size of words is incorrect.\n"};
    uint32_t sizes[3];
    for (int i = 0; i < 3; ++i) {
      if (std::fread(&sizes[i], 4, 1, f) != 1) Warn(512, kShort[i], __LINE__);
      if (m_bOtherOrder) sizes[i] = Swap32(sizes[i]);
      if (m_pVersion == nullptr && sizes[i] > kMaxSize) Warn(536, kTooBig[i], __LINE__);
    }
    left -= 12;
    const uint32_t dataBytes = sizes[0];
    uint32_t indexBytes = sizes[1] / 8 * 8;
    m_nWordCount = sizes[2];
    // Every table must lie in the file before anything is allocated.
    if (dataBytes > left) Fail(512, u"failed to read dic.\n", __LINE__);
    // The test above keeps left - dataBytes from wrapping below zero.
    if (indexBytes > left - dataBytes) Fail(512, u"failed to read index.\n", __LINE__);
    if (indexBytes == 0) Warn(536, kTooBig[1], __LINE__);
    m_nUnitCount = dataBytes / static_cast<uint32_t>(m_nUnitSize);
    m_nIndexCount = indexBytes / 8;
    m_nDataBytes = dataBytes;
    m_nIndexBytes = indexBytes;
    if (dataBytes != 0) {
      m_pData = static_cast<unsigned char*>(Mem()->MemAllocNoInit(dataBytes));
      if (std::fread(m_pData, 1, dataBytes, f) != dataBytes) Fail(512, u"failed to read dic.\n", __LINE__);
    } else {
      m_nWordCount = 0;
    }
    m_pIndex = static_cast<TYRUDIndex*>(Mem()->MemAllocNoInit(indexBytes));
    if (std::fread(m_pIndex, 1, indexBytes, f) != indexBytes) Fail(512, u"failed to read index.\n", __LINE__);
    if (m_bOtherOrder) SwapIndex(m_pIndex, m_nIndexCount);
    if (times && m_nWordCount > 0) {
      const uint64_t timeBytes = uint64_t{m_nWordCount} * sizeof(TYRUDTime);
      // Counted from offset: with a version block, a 16-byte index and 568 data bytes, the stamps
      // start at 8 + 12 + 16 + 568 = 604.
      const uint64_t at = (m_pVersion != nullptr ? 8u : 0u) + 12u + uint64_t{indexBytes} + dataBytes;
      if (at + timeBytes > static_cast<uint64_t>(length - offset) ||
          std::fseek(f, static_cast<long>(offset + at), SEEK_SET) != 0)
        Fail(512, u"failed to read date.\n", __LINE__);
      m_pTime = static_cast<TYRUDTime*>(Mem()->MemAllocNoInit(static_cast<unsigned>(timeBytes)));
      m_nTimeBytes = static_cast<uint32_t>(timeBytes);
      if (std::fread(m_pTime, 1, timeBytes, f) != timeBytes) Fail(512, u"failed to read date.\n", __LINE__);
      if (m_bOtherOrder)
        for (uint32_t i = 0; i < m_nWordCount; ++i)
          m_pTime[i] = {Swap32(m_pTime[i].entry), Swap32(m_pTime[i].pos), Swap32(m_pTime[i].time)};
    }
    if (check) CheckTables();
  } catch (...) {
    FreeTables();
    throw;
  }
}

unsigned TYRUDBase::RecordCount() const {
  unsigned n = 0;
  for (uint32_t e = 0; e + 1 < m_nIndexCount; ++e) n += m_pIndex[e].count;
  return n;
}

// Strictly rising keys are what the search in FindIndex needs. A position equal to m_nUnitCount
// passes, because the end marker may point just behind the data.
void TYRUDBase::CheckTables() const {
  static const char16_t kBadIndex[] = u"TYRUDicBase::PpUDLoad() index is incorrect.\n";
  if (m_nIndexCount < 1 || m_pIndex[m_nIndexCount - 1].key != kEndKey) Warn(536, kBadIndex, __LINE__);
  std::vector<std::pair<uint32_t, uint32_t>> ranges;  // units the entries' records at least take
  for (uint32_t e = 0; e < m_nIndexCount; ++e) {
    const TYRUDIndex& x = m_pIndex[e];
    if (x.pos > m_nUnitCount || uint64_t{x.pos} + x.count > m_nUnitCount) Warn(536, kBadIndex, __LINE__);
    if (e + 1 < m_nIndexCount && x.key >= m_pIndex[e + 1].key) Warn(536, kBadIndex, __LINE__);
    if (x.count != 0) ranges.emplace_back(x.pos, x.pos + x.count);
  }
  // Every record takes a unit or more and no two keys share one, so the
  // entries' ranges may not overlap: the walks never return more records
  // than the file holds.
  std::sort(ranges.begin(), ranges.end());
  // After sorting, comparing neighbours is enough: 0 to 3 beside 3 to 4 passes, 0 to 3 beside 2 to
  // 4 is refused.
  for (size_t i = 1; i < ranges.size(); ++i)
    if (ranges[i].first < ranges[i - 1].second) Warn(536, kBadIndex, __LINE__);
  // The last entry is the end marker, which holds no record.
  if (m_pTime != nullptr)
    for (uint32_t i = 0; i < m_nWordCount; ++i)
      if (m_pTime[i].entry >= m_nIndexCount - 1 || m_pTime[i].pos >= m_nUnitCount)
        Warn(536, u"TYRUDicBase::PpUDLoad() time stamp is incorrect.\n", __LINE__);
}

// A caller's block is only let go; stamps are freed in either case, because they never come from
// the block. The byte capacities keep their old values, so code that goes on using the object must
// set them, as CopyFrom does.
void TYRUDBase::FreeTables() {
  if (m_bOwnsMemory) {
    TYR2MemFree(m_pData);
    TYR2MemFree(m_pIndex);
  }
  TYR2MemFree(m_pTime);
  m_pData = nullptr;
  m_pIndex = nullptr;
  m_pTime = nullptr;
  m_nUnitCount = m_nIndexCount = m_nWordCount = 0;
}

unsigned TYRUDBase::GetDataSize() const {
  return (m_pVersion != nullptr ? 8u : 0u) + 12u + m_nIndexCount * 8u + m_nUnitCount * static_cast<unsigned>(m_nUnitSize);
}

// The keys must rise strictly. With UTF-16 keys 10, 20, 30 and the end marker, code 25 narrows lo
// 0, hi 3 to lo 2, hi 3 and then lo 2, hi 2; key 30 is not 25, so the answer is -1.
int TYRUDBase::FindIndex(const TYRUDIndex* index, int count, char16_t code, bool unicode) {
  if (count < 1) return -1;
  const unsigned key = unicode ? code : TYRSjis::ToSjis0(code);
  if (index[count - 1].key < key) return -1;
  int lo = 0, hi = count - 1;  // the first entry whose key is not below the code
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (index[mid].key < key) lo = mid + 1;
    else hi = mid;
  }
  return index[lo].key == key ? lo : -1;
}

// The end marker is among the entries searched, so code 0xFFF0 finds it in a UTF-16 dictionary;
// Insert refuses such keys before it calls this.
int TYRUDBase::FindUI(char16_t code) const {
  return FindIndex(m_pIndex, static_cast<int>(m_nIndexCount), code, m_version.keyVersion >= 1);
}

void* TYRUDBase::GetUsrRec(void* buffer, unsigned pos, unsigned entry) { return ReadUsrRec(buffer, pos, entry); }

// Skips whole entries by their counts, then walks record by record, as lengths may differ. With
// counts 2 and 3, n = 3 becomes 1, the second record of the second entry.
void* TYRUDBase::GetAt(void* buffer, int n) {
  if (n >= 0) {
    for (uint32_t e = 0; e + 1 < m_nIndexCount; ++e) {
      const TYRUDIndex& x = m_pIndex[e];
      if (n >= x.count) {
        n -= x.count;
        continue;
      }
      unsigned pos = x.pos;
      for (int i = 0; i < n; ++i) {
        const int units = GetRecUnits(pos);
        // Another record has to start at the new position, so reaching the end of the data is
        // already an error.
        if (units <= 0 || pos + static_cast<unsigned>(units) >= m_nUnitCount) Fail(2, u"TYRUDicSt::operator []", __LINE__);
        pos += static_cast<unsigned>(units);
      }
      return GetUsrRec(buffer, pos, e);
    }
  }
  Fail(2, u"TYRUDicSt::operator []", __LINE__);
}

// Takes no reference to the dictionary, which must outlive the iterator and stay unchanged during
// the walk, since entry and position are kept as plain numbers.
TYRUDBase::Iterator::Iterator(TYRUDBase* dic) : m_pDic(dic) {
  if (dic == nullptr) Fail(2, u"TYRUDicSt::ConstIterator::ConstIterator()", __LINE__);
  m_nPos = dic->m_pIndex[0].pos;
}

TYRUDBase::Iterator::~Iterator() { TYR2MemFree(m_pBuffer); }

// Works on copies of the members while it skips entries without records, so asking does not move
// the iterator.
bool TYRUDBase::Iterator::HasNext() const {
  const uint32_t last = m_pDic->m_nIndexCount - 1;
  int entry = m_nEntry, done = m_nInEntry;
  unsigned pos = m_nPos;
  while (static_cast<uint32_t>(entry) < last && done >= m_pDic->m_pIndex[entry].count) {
    ++entry;
    done = 0;
    pos = m_pDic->m_pIndex[entry].pos;
  }
  return static_cast<uint32_t>(entry) < last && pos < m_pDic->m_nUnitCount;
}

const void* TYRUDBase::Iterator::Next() {
  if (!HasNext()) return nullptr;
  while (m_nInEntry >= m_pDic->m_pIndex[m_nEntry].count) {
    ++m_nEntry;
    m_nInEntry = 0;
    m_nPos = m_pDic->m_pIndex[m_nEntry].pos;
  }
  // One buffer serves the whole walk; the next call overwrites the record returned before.
  if (m_pBuffer == nullptr) m_pBuffer = m_pDic->NewUsrRec();
  m_pDic->GetUsrRec(m_pBuffer, m_nPos, static_cast<unsigned>(m_nEntry));
  ++m_nInEntry;
  const int units = m_pDic->GetRecUnits(m_nPos);
  // A record without a length puts the position at the end of the data, so the walk stops if its
  // entry has more records; after the entry's last record it goes on with the next entry.
  m_nPos = units > 0 ? m_nPos + static_cast<unsigned>(units) : m_pDic->m_nUnitCount;
  return m_pBuffer;
}
