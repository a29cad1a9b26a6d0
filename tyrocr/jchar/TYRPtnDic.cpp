/*
 * Stores the user's character patterns as records of one fixed size, each with a code, a 49-byte
 * mesh, a small picture and an attribute, on top of the index, time stamps and file handling of
 * the base class. Opening a file brings old record sizes, the other byte order and Shift-JIS codes
 * to the current form, in that order, and then rebuilds the index. ADD makes a record from an
 * image rectangle, and FindNearestPtn compares meshes to find a code. Editing works on a clone,
 * and a process-wide flag allows one such clone at a time.
 */
#include "jchar/TYRPtnDic.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "jchar/DicBytes.h"
#include "jchar/Dictionary.h"
#include "jchar/char/CharFeatures.h"
#include "preproc/mono/RowHelpers.h"
#include "velko/core/IMem.h"
#include "velko/core/ITYRConst.h"
#include "velko/core/TYRException.h"
#include "velko/text/ITYRUnicode.h"
#include "velko/text/TYRSjis.h"

// Taken by Clone and given back by the destructor of the editing copy.
bool TYRPtnDic::s_bEditCopy = false;

namespace {
using dicfile::FileCloser;
using dicfile::Swap32;
const char kSource[] = "..\\jchar\\TYRPtnDic";

[[noreturn]] void Fail(int code, const char16_t* text, int line) { throw TYRException(code, text, kSource, line); }
// Throws like Fail, so an unsuitable file layout ends the conversion at once.
[[noreturn]] void Warn(const char16_t* text, int line) { throw TYRWarning(536, text, kSource, line); }



bool ReadWord(FILE* f, uint32_t* v, bool swap) {
  if (std::fread(v, 4, 1, f) != 1) return false;
  if (swap) *v = Swap32(*v);
  return true;
}
}  // namespace

TYRPtnDic::TYRPtnDic(const Dictionary* dic, const char* fileName)
    : TYRUsrDic(dic, fileName, kRecordSize, 0, true) {
  try {
    // Comes first because the loops below step through the data by kRecordSize, which old files do
    // not use.
    if (m_nDataBytes != 0 && (m_version.magic == kMagicOld || m_pVersion == nullptr)) ConvertOld();
    CheckTables();
    if (m_bOtherOrder)
      for (uint32_t i = 0; i < m_nUnitCount; ++i) {
        auto* r = reinterpret_cast<TYRPtnRecord*>(m_pData + static_cast<size_t>(i) * kRecordSize);
        // The cast drops the surplus high byte: 0x4182 becomes 0x418241 and then 0x8241.
        r->code = static_cast<uint16_t>(r->code << 8 | r->code >> 8);
        r->attribute = Swap32(r->attribute);
      }
    // Also reached after ConvertOld, which sets keyVersion to 0. The bytes must already be in
    // order, since ToUnicode needs the real code value. The index was made for the old codes,
    // hence Rebuild.
    if (m_version.keyVersion == 0) {
      for (uint32_t i = 0; i < m_nUnitCount; ++i) {
        auto* r = reinterpret_cast<TYRPtnRecord*>(m_pData + static_cast<size_t>(i) * kRecordSize);
        r->code = TYRSjis::ToUnicode(r->code);
      }
      m_version.keyVersion = 1;
      Rebuild();
    }
  } catch (...) {
    m_bChanged = 0;  // nothing of a file that failed to open is written back
    throw;
  }
}

TYRPtnDic::TYRPtnDic(const Dictionary* dic, FILE* none) : TYRUsrDic(dic, none, kRecordSize, 0) {}

TYRPtnDic::~TYRPtnDic() {
  if (m_bEditing) TYRObject::ReleaseCritical(&s_bEditCopy);
}

// Widens old records to kRecordSize and fills in the attributes that old files keep behind the
// time stamps. m_pData is replaced only after everything has been read, so a failure leaves the
// loaded data as it was.
void TYRPtnDic::ConvertOld() {
  FileCloser file{std::fopen(m_szName, "rb")};
  FILE* f = file.f;
  if (f == nullptr || std::fseek(f, 0, SEEK_END) != 0) Warn(u"TYRPtnDic::TYRPtnDic() size of data is incorrect.\n", __LINE__);
  const uint64_t length = static_cast<uint64_t>(std::ftell(f));
  const uint32_t data = m_nDataBytes;
  // The end of the time stamps, where the attribute values may follow.
  const uint64_t tail = (m_pVersion != nullptr ? 8u : 0u) + 12u + uint64_t{m_nIndexCount} * 8 + data + 12ull * m_nWordCount;
  int oldSize = 564;
  if (m_pVersion == nullptr) {
    const bool by564 = data % 564 == 0, by560 = data % 560 == 0;
    if ((!by564 && !by560) || (by564 && by560 && length < tail))
      Warn(u"TYRPtnDic::TYRPtnDic() size of data is incorrect.\n", __LINE__);
    // Sizes that fit both layouts are decided by what follows the time stamps. 78960 bytes are 141
    // records of 560 or 140 of 564; 560 is chosen if at least 12 + 4 * 141 = 576 bytes follow,
    // room for three words and one attribute per record. The check above has ruled out length <
    // tail in this case, which would wrap the unsigned difference.
    oldSize = by560 && (!by564 || length - tail >= 12 + 4ull * (data / 560)) ? 560 : 564;
  }
  const bool swap = m_bOtherOrder != 0;
  bool attributes = m_pVersion != nullptr;
  if (std::fseek(f, static_cast<long>(tail), SEEK_SET) != 0 && m_pVersion == nullptr) attributes = false;
  if (m_pVersion == nullptr) {
    uint32_t major = 0, minor = 0;
    // Without a version block the attributes are optional: a file that ends here is accepted, but
    // one that goes on must carry 6 and 0.
    if (tail < length && ReadWord(f, &major, swap)) {
      if (major != 6) Warn(u"TYRPtnDic::TYRPtnDic() Major ver is invalid.\n", __LINE__);
      if (!ReadWord(f, &minor, swap)) Warn(u"TYRPtnDic::TYRPtnDic() can't read minor info.\n", __LINE__);
      if (minor != 0) Warn(u"TYRPtnDic::TYRPtnDic() Minor ver is invalid.\n", __LINE__);
      attributes = true;
    }
  }
  const uint32_t count = data / static_cast<uint32_t>(oldSize);
  auto* records = static_cast<unsigned char*>(Mem()->MemAlloc(count * static_cast<unsigned>(kRecordSize) + 8));
  try {
    for (uint32_t i = 0; i < count; ++i)
      std::memcpy(records + static_cast<size_t>(i) * kRecordSize, m_pData + static_cast<size_t>(i) * oldSize, oldSize);
    if (attributes) {
      uint32_t bytes = 0;
      if (!ReadWord(f, &bytes, swap)) Warn(u"TYRPtnDic::TYRPtnDic() can't read size of colof infos.\n", __LINE__);
      if (bytes != count * 4u) Warn(u"TYRPtnDic::TYRPtnDic() size of colof info is incorrects.\n", __LINE__);
      for (uint32_t i = 0; i < count; ++i) {
        uint32_t value;
        // Read without a swap even in the other byte order, because the constructor swaps the
        // attribute of every record afterwards.
        if (std::fread(&value, 4, 1, f) != 1) Warn(u"TYRPtnDic::TYRPtnDic() can't read colof info.\n", __LINE__);
        std::memcpy(records + static_cast<size_t>(i) * kRecordSize + offsetof(TYRPtnRecord, attribute), &value, 4);
      }
    }
  } catch (...) {
    TYR2MemFree(records);
    throw;
  }
  TYR2MemFree(m_pData);
  m_pData = records;
  m_nDataBytes = count * static_cast<uint32_t>(kRecordSize);
  m_nUnitCount = count;
  m_version.keyVersion = 0;
  m_version.recVersion = 0;
}

// Copies all records out before DeleteAll empties the storage, then inserts them again under their
// present codes. Stamped records go first in time table order, the rest follow with time 0. With
// three records and stamps for positions 2, 0, 2 and 7, the repeated 2 and the 7 are skipped and
// the order is 2, 0, 1.
void TYRPtnDic::Rebuild() {
  struct Entry {
    TYRPtnRecord record;
    uint32_t time;
  };
  std::vector<Entry> all;
  std::vector<bool> stamped(m_nUnitCount, false);
  for (uint32_t i = 0; i < m_nWordCount; ++i) {
    const uint32_t pos = m_pTime[i].pos;
    if (pos >= m_nUnitCount || stamped[pos]) continue;
    stamped[pos] = true;
    all.push_back({*GetPattern(static_cast<int>(pos)), m_pTime[i].time});
  }
  for (uint32_t pos = 0; pos < m_nUnitCount; ++pos)
    if (!stamped[pos]) all.push_back({*GetPattern(static_cast<int>(pos)), 0});
  DeleteAll();
  for (const Entry& e : all) Insert(e.record.code, &e.record, 1, e.time);
  m_bChanged = 0;  // the file changes only when the user edits
}

// The cast selects the FILE* constructor; a bare nullptr would fit the file name as well.
TYRObject* TYRPtnDic::CreateThinClone() const { return new (Mem()) TYRPtnDic(m_pDic, static_cast<FILE*>(nullptr)); }

// Returns null when the editing flag cannot be taken, so callers must check the result.
TYRObject* TYRPtnDic::Clone() const {
  if (!TYRObject::EnterCritical(&s_bEditCopy)) return nullptr;
  TYRPtnDic* copy = nullptr;
  try {
    copy = new (Mem()) TYRPtnDic(m_pDic, static_cast<FILE*>(nullptr));
    copy->CopyFrom(*this);
  } catch (...) {
    if (copy != nullptr) IReference::ReleaseRef(copy);
    // m_bEditing is still 0 here, so the destructor of the failed copy does not release the flag
    // and it is given back once.
    TYRObject::ReleaseCritical(&s_bEditCopy);
    throw;
  }
  copy->m_bEditing = 1;
  return copy;
}

void* TYRPtnDic::NewUsrRec() { return Mem()->MemAlloc(kBufferSize); }

// pos counts records, not bytes, and the last argument is ignored. The buffer must hold
// kRecordSize bytes.
void* TYRPtnDic::ReadUsrRec(void* buffer, unsigned pos, unsigned) {
  if (pos >= m_nUnitCount) Fail(2, u"TYRPtnDic::ReadUsrRec", __LINE__);
  std::memcpy(buffer, m_pData + static_cast<size_t>(pos) * kRecordSize, kRecordSize);
  return buffer;
}

int TYRPtnDic::FindWord(int, const void*, int) { Fail(0x10000, u"TYRPtnDic::FindWord()", __LINE__); }

// Patterns whose code the dictionary does not know are skipped. On equal distances the later
// record wins: for 120, 90 and 90 the third is returned. Without a measure or a usable pattern the
// code is 0 and the distance kFar.
char16_t TYRPtnDic::FindNearestPtn(unsigned* distance, const TYRPtnMeasure* measure, const unsigned char* mesh) {
  unsigned best = kFar;
  char16_t code = 0;
  for (uint32_t i = 0; i < m_nUnitCount && measure != nullptr; ++i) {
    const TYRPtnRecord* r = GetPattern(static_cast<int>(i));
    const int index = m_pDic != nullptr ? m_pDic->GetIndex(r->code) : -1;
    if (index < 0) continue;
    const unsigned d = measure->CalcPtnDist(index, r->mesh, mesh);
    if (d <= best) {
      best = d;
      code = r->code;
    }
  }
  if (distance != nullptr) *distance = best;
  return code;
}

// The code is folded first, so the space test and the look-up both see the dictionary's form of
// it.
void TYRPtnDic::ADD(const tagTYR_IMAGE* image, const TYR::ITYRRect* rect, char16_t code, int value) {
  code = ITYRUnicode::ToDic(code);
  if (code == 32) Fail(1283, u"TYRPtnDic::ADD(), space code is specified.", __LINE__);
  if (m_pDic == nullptr || m_pDic->GetIndex(code) < 0) Fail(1284, u"TYRPtnDic::ADD(), no sjis code is specified.", __LINE__);
  const int w = rect->Width(), h = rect->Height();
  const int size = std::max(w, h);
  if (size >= ITYRConst::m_nMaxCharSize + 5) Fail(532, u"TYRPtnDic::ADD(), 4", __LINE__);
  // The rectangle must lie in the image.
  if (image == nullptr || image->bits == nullptr || w <= 0 || h <= 0 || rect->Left() < 0 || rect->Top() < 0 ||
      rect->Right() > image->width || rect->Bottom() > image->height)
    Fail(2, u"TYRPtnDic::ADD()", __LINE__);
  TYRPtnRecord record{};
  // The mesh is taken from the full-size rectangle, not from the reduced picture stored below.
  CalcMeshFeat49(image, rect, record.mesh);
  if (size <= 64) {
    std::vector<unsigned char> rows(static_cast<size_t>(h) * ((w + 7) / 8) + 8);
    const int bytes = TyrGetRectBits(rows.data(), image, rect);
    for (int y = 0; y < h; ++y) std::memcpy(record.image[y], &rows[static_cast<size_t>(y) * bytes], std::min(bytes, 8));
  } else {
    // Reduces by the smallest whole factor that brings the longer side to 64, up to 6. A 100 by
    // 150 rectangle gives (150 + 63) / 64 = 3 and 50 rows. Where 6 is not enough, the copy below
    // cuts at 64 rows of 8 bytes.
    const int d = std::min(6, (size + 63) / 64);
    const int outRows = (h + d - 1) / d;
    std::vector<uint16_t> words(static_cast<size_t>(outRows + 1) * ((w + 15) / 16 + 2), 0);
    const int bytes = TyrReduceRectBits(words.data(), image, rect, d);
    const auto* out = reinterpret_cast<const unsigned char*>(words.data());
    for (int y = 0; y < std::min(outRows, 64); ++y)
      std::memcpy(record.image[y], out + static_cast<size_t>(y) * bytes, std::min(bytes, 8));
  }
  record.code = code;
  record.attribute = static_cast<uint32_t>(value);
  AddWord(code, &record, 1);
}

// Several patterns may share a code, so the index entry is found by code and the record within it
// by its position n.
void TYRPtnDic::Delete(int n) {
  if (n < 0 || static_cast<uint32_t>(n) >= m_nUnitCount) Fail(2, u"TYRPtnDic::Delete", __LINE__);
  const int entry = FindUI(GetPattern(n)->code);
  if (entry < 0) Fail(521, u"TYRUsrDic::DeleteWord() : specified word is not registed.\n", __LINE__);
  DeleteIdx(entry, static_cast<unsigned>(n));
}
