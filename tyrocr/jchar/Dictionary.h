// Dictionary: a recognition dictionary. Over the bytes DictionaryMng loads
// it validates the file (every offset, count and list bounded by the file's
// length), converts a file written in the other byte order in place, builds
// the header record with its coarse tables and vertical variants, and
// answers code-to-class and class-to-code questions from a direct code map.
// All its tables come from the process-wide memory manager: a dictionary
// outlives the thread that loaded it. Queries take no lock; the tables do
// not change while a user holds the dictionary.
#pragma once
#include <cstdint>
#include "jchar/DictionaryFormat.h"
#include "jchar/DictionaryMng.h"
#include "velko/cand/ITYRDicCore.h"

// Character-class bits of a class.
enum : uint32_t {
  TYR_CLASS_SYMBOL1 = 0x1,  // single-byte kind
  TYR_CLASS_SYMBOL2 = 0x2,  // double-byte kind
  TYR_CLASS_DIGIT = 0x4,
  TYR_CLASS_UPPER = 0x8,
  TYR_CLASS_LOWER = 0x10,
  TYR_CLASS_HIRAGANA = 0x100,
  TYR_CLASS_KATAKANA = 0x200,
  TYR_CLASS_KANJI1 = 0x10000,
  TYR_CLASS_KANJI2 = 0x20000,
};

// The converter of an embedded post-processing dictionary: (its bytes, to
// host order).
using TYRPostSwapper = void (*)(char*, bool);

// Converts a whole dictionary in place between the two byte orders and
// returns its total size (host order). With toHost the header is converted
// first and then read; otherwise the header is read as it is and converted
// last. The layout is checked before anything changes: TYRException 512
// when an offset, count or list runs past the size the header gives.
DLL_EXPORT int TYRDicSwapPostDic(char* bytes, bool toHost, TYRPostSwapper postSwapper);

class DLL_EXPORT Dictionary : public DictionaryMng {
 public:
  // Named: relative to the dictionary folder, read on the first Get.
  explicit Dictionary(const char* name);
  // Over a block the caller owns and keeps alive (converted in place when
  // it is in the other byte order): validated and indexed at once, and
  // counted as loaded. The size bounds the checks; 0 trusts the size in the
  // file's header.
  explicit Dictionary(const void* block, uint32_t size = 0);
  // Shares the tables of the other object (the engine never copies one).
  Dictionary(const Dictionary& other);
  Dictionary& operator=(const Dictionary&) = delete;
  ~Dictionary() override;

  void LoadDic(const char* path, int* size) override;
  void FreeDic() override;
  // -3 gives 10, -2 gives 32, other negative indexes and indexes from M on
  // give 0.
  virtual char16_t GetCode(int index) const;
  // The class of a code: -1 missing, -2 space, -3 line feed; a small kana
  // that shares the class of its large form gives that class.
  virtual int GetIndex(char16_t code) const;
  // The same, but a shared class gives -1.
  virtual int GetIndex0(char16_t code) const;
  virtual uint32_t GetClass(unsigned index) const;
  virtual uint32_t GetCharClass(char16_t code) const;
  // Validates and indexes a loaded block (m_nSize bounds it when set).
  virtual void SetDct(const void* bytes);
  // The code map over the class codes.
  virtual void Initialize();
  // The mask of all classes.
  virtual void InitClasses();
  virtual void SetSameGlyph(char16_t code, int index);

  char16_t GetCodeF(int index) const { return Dictionary::GetCode(index); }
  char16_t GetCode0(int index) const { return m_pCodes[index]; }
  bool IsNumber(int index) const { return (GetClass(index) & TYR_CLASS_DIGIT) != 0; }
  bool IsAlpha(int index) const { return (GetClass(index) & (TYR_CLASS_UPPER | TYR_CLASS_LOWER)) != 0; }
  bool IsSmallAlpha(int index) const { return (GetClass(index) & TYR_CLASS_LOWER) != 0; }
  bool IsLargeAlpha(int index) const { return (GetClass(index) & TYR_CLASS_UPPER) != 0; }
  bool IsSymbol(int index) const { return GetClass(index) == TYR_CLASS_SYMBOL1; }
  bool IsKanji(int index) const { return (GetClass(index) & (TYR_CLASS_KANJI1 | TYR_CLASS_KANJI2)) != 0; }

  const JOCR_DICT_HEADER_t* GetDictHeader() const { return m_pHeader; }
  const void* GetPostDictHeader() const { return m_pHeader != nullptr ? m_pHeader->postDic : nullptr; }
  int GetCatSize() const { return m_nCatSize; }
  unsigned GetCodePage() const { return m_nCodePage; }
  tagTYRLanguageID GetLangID() const { return m_nLangID; }
  void SetLanID(tagTYRLanguageID id) { m_nLangID = id; }
  const int16_t* GetCd2Idx() const { return m_pCd2Idx; }
  const uint32_t* GetClassesOrg() const { return m_pClasses; }
  uint32_t GetAllClasses() const { return m_nAllClass; }

  static void SetPostSwapper(TYRPostSwapper swapper) { s_pPostSwapper = swapper; }
  static TYRPostSwapper s_pPostSwapper;

 protected:
  // Loading steps 3 to 6: code page, class codes, class bits, code map and
  // the mask of all classes, from the validated block.
  void BuildTables();
  void FreeHeader();
  void FreeTables();

  uint32_t m_nAllClass = 0;
  uint32_t m_nReserved = 0;  // the statistical dictionary's format version
  JOCR_DICT_HEADER_t* m_pHeader = nullptr;
  tagTYRLanguageID m_nLangID = 0;
  unsigned m_nCodePage = 0;
  int32_t m_nCatSize = 0;
  char16_t* m_pCodes = nullptr;
  int16_t* m_pCd2Idx = nullptr;
  const uint32_t* m_pClasses = nullptr;
  bool m_bShared = false;  // a copy: the tables belong to the original
};
