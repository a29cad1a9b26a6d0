/*
 * Loads a dictionary kept as a stream of counts, parameters and tables, and projects feature
 * vectors with its matrix. LoadDic opens the file, LoadStream tells the two header forms apart,
 * and LoadBody checks the sizes and reads the tables; then the code map is built before the class
 * bits, which are found through it. A failure while reading ends in FreeDic, which returns the
 * object to its unloaded state. The means double as m_pDic, the mark by which the base class sees
 * a loaded object.
 */
#include "jchar/DictionaryZul.h"

#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "jchar/DicBytes.h"
#include "velko/core/IMem.h"
#include "velko/core/ITYRConst.h"
#include "velko/core/TYRException.h"
#include "velko/debug/ITYRDebug.h"
#include "velko/text/TYRSjis.h"

namespace {
using dicfile::FileCloser;
const char kSource[] = "..\\jchar\\DictionaryZul";
constexpr uint32_t kVersionMask = 0xFFFFFF00u;
constexpr uint32_t kVersionWord = 0x84210100u;
constexpr uint64_t kMaxTable = 0x7FFFFFF0u;
constexpr int32_t kMaxIntParam = 1 << 20;

[[noreturn]] void Fail(const char16_t* text, int line) { throw TYRException(512, text, kSource, line); }

double Param2Default() { return std::bit_cast<double>(uint64_t{0x3F414439E0000000}); }

}  // namespace

DictionaryZul::DictionaryZul(const char* name) : Dictionary(name) { ResetParams(); }

// Runs before the base destructors and clears m_pDic, which keeps ~DictionaryMng from freeing the
// means a second time.
DictionaryZul::~DictionaryZul() { DictionaryZul::FreeDic(); }

void DictionaryZul::ResetParams() {
  m_nD = m_nK = m_nL = 392;
  m_nIntParam1 = m_nIntParam2 = 500;
  m_dParam1 = 0.5;
  m_dParam2 = Param2Default();
}

void DictionaryZul::LoadDic(const char* path, int* size) {
  if (size != nullptr) *size = 0;
  FILE* f = path != nullptr ? std::fopen(path, "rb") : nullptr;
  if (f == nullptr) {
    if (ITYRDebug* log = TYRLoggerAbove(1)) log->FLog1(__FILE__, __LINE__, "DicFile : %s\n", path != nullptr ? path : "");
    Fail(u"Cannot open dictionary-file", __LINE__);
  }
  FileCloser closer{f};
  LoadStream(f, size);
}

void DictionaryZul::LoadStream(FILE* f, int* size) {
  if (size != nullptr) *size = 0;
  int64_t length = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) length = std::ftell(f);
  if (length < 0 || std::fseek(f, 0, SEEK_SET) != 0) Fail(u"Fail to read version info from 11", __LINE__);
  // Follows the unread bytes, so that table sizes can be compared with what the file still holds
  // before memory is taken for them.
  m_nRemaining = static_cast<uint64_t>(length);
  auto readInt = [&](const char16_t* why, int line) {
    int32_t v;
    if (std::fread(&v, 4, 1, f) != 1) Fail(why, line);
    m_nRemaining -= 4;
    return v;
  };
  try {
    uint32_t first = static_cast<uint32_t>(readInt(u"Fail to read version info from 11", __LINE__));
    if ((first & kVersionMask) == kVersionWord) {
      m_nReserved = first & 0xFF;
      m_nCodePage = static_cast<unsigned>(readInt(u"Failed to read CodePage", __LINE__));
    } else {
      m_nReserved = 0;
      m_nCodePage = kNoVersionCodePage;
      // Without a version word the first four bytes are already the class count, so they are read
      // again: a file that starts with 3000 gives a count of 3000. A version word read as a signed
      // count would be negative, so the two forms cannot be mixed up.
      std::fseek(f, 0, SEEK_SET);
      m_nRemaining = static_cast<uint64_t>(length);
    }
    int32_t catSize = readInt(u"Failed to read Catsize.", __LINE__);
    if (catSize > kMaxCatSize) Fail(u"Catsize is too large. Maybe invalid dictionary.", __LINE__);
    if (catSize < 0) Fail(u"Catsize is negative. Maybe invalid dictionary.", __LINE__);
    m_nCatSize = catSize;
    LoadBody(f);
    m_pDic = m_pMeans;
    if (size != nullptr) *size = static_cast<int>(std::ftell(f));
    // A version word whose low byte is 0 also takes this branch, and LoadBody reads class codes
    // for it too.
    if (m_nReserved == 0) {
      Initialize();
      SetClassBits();
      InitClasses();
    } else {
      // A dictionary with a version word carries no class codes: its code
      // map answers every code as missing and its classes have no bits.
      m_pCodes = static_cast<char16_t*>(IMem::Create()->MemAlloc(sizeof(char16_t) * (m_nCatSize + 1u)));
      const int classes = m_nCatSize;
      m_nCatSize = 0;  // a map without classes
      Initialize();
      m_nCatSize = classes;
      m_pOwnClasses = static_cast<uint32_t*>(IMem::Create()->MemAlloc(sizeof(uint32_t) * (m_nCatSize + 1u)));
      m_pClasses = m_pOwnClasses;
      InitClasses();
    }
  } catch (...) {
    FreeDic();
    throw;
  }
}

void DictionaryZul::LoadBody(FILE* f) {
  auto read = [&](void* out, uint64_t bytes, int line) {
    if (bytes > m_nRemaining || std::fread(out, 1, bytes, f) != bytes)
      Fail(u"dictionary-file is shorter than its tables", line);
    m_nRemaining -= bytes;
  };
  int32_t head[7];
  read(head, sizeof head, __LINE__);
  float real1, real2;
  std::memcpy(&m_nD, &head[0], 4);
  std::memcpy(&m_nK, &head[1], 4);
  std::memcpy(&m_nL, &head[2], 4);
  std::memcpy(&real1, &head[3], 4);
  std::memcpy(&m_nIntParam1, &head[4], 4);
  std::memcpy(&m_nIntParam2, &head[5], 4);
  std::memcpy(&real2, &head[6], 4);
  m_dParam1 = real1;
  m_dParam2 = real2;
  // Every table must fit in the bytes the file still has before anything
  // is allocated; the projection keeps its first K rows of D.
  if (m_nD < 0 || m_nK < 0 || m_nL < 0 || m_nK > m_nD) Fail(u"dictionary-file has wrong dimensions", __LINE__);
  // The fine distance divides by the first and weighs by the sum of both
  // with the dimension: positive and small enough that the sum stays an int.
  if (m_nIntParam1 < 1 || m_nIntParam1 > kMaxIntParam || m_nIntParam2 < 1 || m_nIntParam2 > kMaxIntParam)
    Fail(u"dictionary-file has wrong parameters", __LINE__);
  const uint64_t c = static_cast<uint64_t>(m_nCatSize), d = m_nD, k = m_nK, l = m_nL;
  // With c = 2, d = 3, k = 2, l = 1 and class codes this is 4 + 8 + 8 + 16 + 8 + 36 + 24 = 104
  // bytes. Eigenvectors take 2 bytes a value in the file but 4 in memory, hence the separate limit
  // on their table.
  const uint64_t need = (m_nReserved == 0 ? 2 * c : 0) + 2 * c * k + 4 * c + 4 * c * k + 2 * c * l * k +
                        4 * d * d + 12 * c;
  if (need > m_nRemaining || 4 * c * l * k > kMaxTable || 4 * d * d > kMaxTable)
    Fail(u"dictionary-file is shorter than its tables", __LINE__);

  IMem* mem = IMem::Create();
  auto alloc = [&](uint64_t bytes) { return mem->MemAlloc(static_cast<unsigned>(bytes)); };
  // The tables read whole need no zero fill.
  auto fresh = [&](uint64_t bytes) { return mem->MemAllocNoInit(static_cast<unsigned>(bytes)); };
  m_pMeans = static_cast<int32_t*>(alloc(4 * c * k + 4));  // never empty: it marks the object loaded
  m_pCoarse = static_cast<int32_t*>(alloc(4 * c));
  m_pEigen = static_cast<int32_t*>(fresh(4 * c * l * k));
  m_pWeights = static_cast<float*>(fresh(4 * c * k));
  m_pMatrix = static_cast<float*>(alloc(4 * d * d));
  m_pTerms = static_cast<int32_t*>(alloc(4 * c + 4));

  if (m_nReserved == 0) {
    m_pCodes = static_cast<char16_t*>(alloc(2 * c + 2));
    uint16_t sjis;
    for (uint64_t i = 0; i < c; ++i) {
      read(&sjis, 2, __LINE__);
      m_pCodes[i] = TYRSjis::ToUnicode(sjis);
    }
  }
  // 16-bit means and eigenvectors are widened in place from the back.
  auto readWidened = [&](int32_t* table, uint64_t count, int line) {
    // The narrow values go into the second half of the table, and the loop must run upwards. With
    // count 4 they fill bytes 8 to 15: step 2 reads bytes 12 and 13 and writes 8 to 11, whose
    // values were already used. Downwards, step 3 would write 12 to 15 and destroy value 2 unread.
    int16_t* narrow = reinterpret_cast<int16_t*>(table) + count;
    read(narrow, 2 * count, line);
    for (uint64_t i = 0; i < count; ++i) table[i] = narrow[i];
  };
  readWidened(m_pMeans, c * k, __LINE__);
  read(m_pCoarse, 4 * c, __LINE__);
  read(m_pWeights, 4 * c * k, __LINE__);
  readWidened(m_pEigen, c * l * k, __LINE__);
  read(m_pMatrix, 4 * d * d, __LINE__);
  // Each pass overwrites the one before, so only the third block of terms is kept; the first two
  // are read to move past them.
  for (int pass = 0; pass < 3; ++pass) read(m_pTerms, 4 * c, __LINE__);
  if (ITYRConst* context = TYRGetConstObject(); context != nullptr && context->IsBigEndian()) {
    for (uint64_t i = 0; i < c * k; ++i) m_pMeans[i] = static_cast<int32_t>(__builtin_bswap32(m_pMeans[i]));
    for (uint64_t i = 0; i < c * l * k; ++i) m_pEigen[i] = static_cast<int32_t>(__builtin_bswap32(m_pEigen[i]));
  }
}

void DictionaryZul::SetClassBits() {
  m_pOwnClasses = static_cast<uint32_t*>(IMem::Create()->MemAlloc(sizeof(uint32_t) * (m_nCatSize + 1u)));
  m_pClasses = m_pOwnClasses;
  // Each range starts at the class of its first character; a missing
  // character leaves its range out and the range before it goes on.
  constexpr uint32_t kSymbols = 0;  // 0x1 or 0x2 by the class code
  struct Start {
    char16_t code;
    uint32_t bits;
  };
  static constexpr Start kStarts[] = {{u'0', TYR_CLASS_DIGIT},         {u'A', TYR_CLASS_UPPER},
                                      {u'a', TYR_CLASS_LOWER},         {u'あ', TYR_CLASS_HIRAGANA},
                                      {u'ア', TYR_CLASS_KATAKANA},     {u'一', TYR_CLASS_KANJI1},
                                      {0x4E58, TYR_CLASS_KANJI2}};
  int pos = 0;
  uint32_t bits = kSymbols;
  auto fill = [&](int end) {
    // pos does not move back: a start found before it writes nothing, but its bits still apply
    // from pos on.
    for (; pos < end && pos < m_nCatSize; ++pos)
      m_pOwnClasses[pos] = bits != kSymbols ? bits : m_pCodes[pos] < 0x100 ? TYR_CLASS_SYMBOL1 : TYR_CLASS_SYMBOL2;
  };
  for (const Start& s : kStarts) {
    int index = GetIndex(s.code);
    if (index < 0) continue;
    // The classes before this start get the bits of the previous range. With '0' at class 10 and
    // 'A' at 20, classes 0 to 9 become symbols and 10 to 19 digits.
    fill(index);
    bits = s.bits;
  }
  fill(m_nCatSize);
}

void DictionaryZul::FreeDic() {
  ResetParams();
  IMem* mem = IMem::Create();
  for (void* p : {static_cast<void*>(m_pMeans), static_cast<void*>(m_pCoarse), static_cast<void*>(m_pEigen),
                  static_cast<void*>(m_pWeights), static_cast<void*>(m_pMatrix), static_cast<void*>(m_pTerms),
                  static_cast<void*>(m_pOwnClasses)})
    mem->MemFree(p);
  m_pMeans = m_pCoarse = m_pEigen = m_pTerms = nullptr;
  m_pWeights = m_pMatrix = nullptr;
  m_pOwnClasses = nullptr;
  m_pClasses = nullptr;
  m_pDic = nullptr;  // points at the means, already freed
  m_nCatSize = 0;
  m_nReserved = 0;
  Dictionary::FreeDic();
}

// Writes k fixed-point values to out and the same values unscaled to work. The d entries of
// feature are replaced by their square roots, so a second call on the same array would take roots
// of roots. A negative entry becomes NaN, which spreads through the sums and makes every output 0.
void ProjectZulFeature(const DictionaryZul* dic, int* out, double* work, double* feature) {
  const int d = dic->GetD();
  const int k = dic->GetK();
  const float* matrix = dic->GetMatrix();
  for (int j = 0; j < d; ++j) feature[j] = std::sqrt(feature[j]);
  for (int i = 0; i < k; ++i) {
    double sum = 0;
    const float* row = matrix + static_cast<size_t>(i) * d;
    for (int j = 0; j < d; ++j) sum += row[j] * feature[j];
    work[i] = sum;
    // A damaged matrix may give values beyond int: they saturate (NaN gives 0).
    const double v = work[i] * 16384 + 0.5;
    // 1.0 becomes 16384 in the output, and 0.7 gives 11468.8 + 0.5, cut to 11469. The range tests
    // come before the cast because converting a double that does not fit an int is undefined in
    // C++.
    out[i] = v != v ? 0 : v >= 2147483647.0 ? INT_MAX : v <= -2147483648.0 ? INT_MIN : static_cast<int>(v);
  }
}
