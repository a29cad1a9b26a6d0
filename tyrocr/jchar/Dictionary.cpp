// Dictionary: construction, loading, freeing and the code and class
// queries.
#include "jchar/Dictionary.h"

#include <cstring>

#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"

TYRPostSwapper Dictionary::s_pPostSwapper = nullptr;

namespace {
IMem* ProcessMemory() { return IMem::Create(); }

// Large kana whose small form shares their glyph class.
struct SmallKana {
  char16_t large;
  char16_t small;
};
constexpr SmallKana kSmallKana[] = {
    {u'あ', u'ぁ'}, {u'い', u'ぃ'}, {u'う', u'ぅ'}, {u'え', u'ぇ'}, {u'お', u'ぉ'}, {u'つ', u'っ'},
    {u'や', u'ゃ'}, {u'ゆ', u'ゅ'}, {u'よ', u'ょ'}, {u'わ', u'ゎ'}, {u'ア', u'ァ'}, {u'イ', u'ィ'},
    {u'ウ', u'ゥ'}, {u'エ', u'ェ'}, {u'オ', u'ォ'}, {u'ツ', u'ッ'}, {u'ヤ', u'ャ'}, {u'ユ', u'ュ'},
    {u'ヨ', u'ョ'}, {u'ワ', u'ヮ'}, {u'カ', u'ヵ'}, {u'ケ', u'ヶ'}};
}  // namespace

Dictionary::Dictionary(const char* name) : DictionaryMng(name) {}

// The block is used in place, not copied here, so it must stay valid while the dictionary is in
// use.
Dictionary::Dictionary(const void* block, uint32_t size) {
  m_nSize = size;
  if (block == nullptr) TYR_THROW(2, u"Dictionary");
  if (reinterpret_cast<uintptr_t>(block) % 4 != 0) TYR_THROW(512, u"dictionary block is misaligned");
  // A constructor that throws never reaches ~Dictionary, so the header and tables built so far
  // must be released here.
  try {
    SetDct(block);
    m_pDic = const_cast<void*>(block);
    BuildTables();
  } catch (...) {
    FreeDic();
    throw;
  }
}

// Copies pointers, not tables: the original must outlive the copy, and m_bShared keeps the copy
// from freeing them.
Dictionary::Dictionary(const Dictionary& other)
    : DictionaryMng(other),
      m_nAllClass(other.m_nAllClass),
      m_nReserved(other.m_nReserved),
      m_pHeader(other.m_pHeader),
      m_nLangID(other.m_nLangID),
      m_nCodePage(other.m_nCodePage),
      m_nCatSize(other.m_nCatSize),
      m_pCodes(other.m_pCodes),
      m_pCd2Idx(other.m_pCd2Idx),
      m_pClasses(other.m_pClasses),
      m_bShared(true) {}

Dictionary::~Dictionary() {
  if (m_bShared) {
    m_pDic = nullptr;  // the original frees what both see
    return;
  }
  Dictionary::FreeDic();
}

void Dictionary::LoadDic(const char* path, int* size) {
  DictionaryMng::LoadDic(path, size);
  // The size is checked before SetDct reads the header. On failure everything is freed and *size
  // becomes 0 before the exception goes on.
  try {
    if (m_nSize < dicfile::kHeadSize)
      TYR_THROW(512, u"it seems like specified dictionary file is not dictionary file");
    SetDct(m_pDic);
    BuildTables();
  } catch (...) {
    FreeDic();
    if (size != nullptr) *size = 0;
    throw;
  }
}

// The order matters: Initialize reads m_nCatSize and m_pCodes, and InitClasses reads m_pClasses
// through GetClass.
void Dictionary::BuildTables() {
  const JOCR_DICT_FILEHEAD_t& head = m_pHeader->head;
  m_nCodePage = head.codePage;
  m_nCatSize = head.classes;
  m_pCodes = static_cast<char16_t*>(ProcessMemory()->MemAlloc(sizeof(char16_t) * (m_nCatSize + 1u)));
  for (int i = 0; i < m_nCatSize; ++i) m_pCodes[i] = m_pHeader->records[i].code;
  m_pClasses = reinterpret_cast<const uint32_t*>(m_pHeader->file + head.classBitsOffset);
  Initialize();
  InitClasses();
}

void Dictionary::FreeHeader() {
  if (m_pHeader == nullptr) return;
  IMem* mem = ProcessMemory();
  // The arrays go first, since their pointers live in the header.
  mem->MemFree(m_pHeader->variants);
  mem->MemFree(m_pHeader->coarseMesh);
  mem->MemFree(m_pHeader->coarsePeri);
  mem->MemFree(m_pHeader->alternates);
  mem->MemFree(m_pHeader);
  m_pHeader = nullptr;
}

void Dictionary::FreeTables() {
  IMem* mem = ProcessMemory();
  mem->MemFree(m_pCodes);
  m_pCodes = nullptr;
  mem->MemFree(m_pCd2Idx);
  m_pCd2Idx = nullptr;
}

void Dictionary::FreeDic() {
  if (m_bShared) return;
  DictionaryMng::FreeDic();
  FreeHeader();
  FreeTables();
  // With the pointer null and the count 0, later GetCode and GetClass calls give 0 for a class
  // index instead of reading freed memory.
  m_pClasses = nullptr;
  m_nCatSize = 0;
  m_nAllClass = 0;
}

// -3 and -2 are the indexes Initialize gives to line feed and space, so those two codes survive a
// round trip.
char16_t Dictionary::GetCode(int index) const {
  if (index == -3) return 10;
  if (index == -2) return 32;
  if (index < 0 || index >= m_nCatSize || m_pCodes == nullptr) return 0;
  return m_pCodes[index];
}

// A small kana gives the class of its large form: if あ is class 100, ぁ gives 100 here and -1 from
// GetIndex0. Negative entries are passed on untouched, as their sign bits would read as the flag.
int Dictionary::GetIndex(char16_t code) const {
  if (m_pCd2Idx == nullptr) return -1;
  int v = m_pCd2Idx[code];
  return v >= 0 ? v & ~dicfile::kSharedGlyph : v;
}

int Dictionary::GetIndex0(char16_t code) const {
  if (m_pCd2Idx == nullptr) return -1;
  int v = m_pCd2Idx[code];
  return v >= 0 && (v & dicfile::kSharedGlyph) != 0 ? -1 : v;
}

uint32_t Dictionary::GetClass(unsigned index) const {
  return m_pClasses != nullptr && index < static_cast<unsigned>(m_nCatSize) ? m_pClasses[index] : 0;
}

uint32_t Dictionary::GetCharClass(char16_t code) const {
  int index = GetIndex(code);
  return index < 0 ? 0 : GetClass(static_cast<unsigned>(index));
}

// One entry for every 16-bit code, so lookups need no range check. Line feed and space are set
// last and override any class with those codes; of two classes with the same code the later wins.
void Dictionary::Initialize() {
  ProcessMemory()->MemFree(m_pCd2Idx);
  m_pCd2Idx = static_cast<int16_t*>(ProcessMemory()->MemAllocNoInit(sizeof(int16_t) * 0x10000));
  for (int i = 0; i < 0x10000; ++i) m_pCd2Idx[i] = -1;
  for (int i = 0; i < m_nCatSize; ++i) SetSameGlyph(m_pCodes[i], i);
  m_pCd2Idx[10] = -3;
  m_pCd2Idx[32] = -2;
}

// The small form is marked as borrowed. If the dictionary has a class of its own for it, the later
// of the two in class order stays.
void Dictionary::SetSameGlyph(char16_t code, int index) {
  m_pCd2Idx[code] = static_cast<int16_t>(index);
  for (const SmallKana& k : kSmallKana)
    if (k.large == code) m_pCd2Idx[k.small] = static_cast<int16_t>(index | dicfile::kSharedGlyph);
}

// The union of all class bits, telling which classes occur in this dictionary at all.
void Dictionary::InitClasses() {
  m_nAllClass = 0;
  for (int i = 0; i < m_nCatSize; ++i) m_nAllClass |= GetClass(static_cast<unsigned>(i));
}
