/*
 * Searches packed dictionary records, unpacks them into fixed-size word entries and brings raw
 * record data into usable form. Records carry no explicit size, so both walks step by Units, which
 * works from the length byte and the caller's headWords; a wrong headWords would misplace every
 * later record of the entry. The records must be in host byte order before they are walked, so
 * SwapRecords comes before RecordsToUnicode on data of the other order.
 */
#include "jchar/post/PostWords.h"

#include <cstring>

#include "jchar/TYRUDBase.h"
#include "velko/text/TYRSjis.h"

namespace postwords {
namespace {
struct WordClass {
  int id;
  const char16_t* name;
};
const WordClass kTable[kClasses] = {
    {105, u"一般名詞"}, {213, u"固有名詞"}, {169, u"サ変名詞"}, {209, u"単漢字"},   {99, u"連体詞"},
    {93, u"接続詞"},    {121, u"感動詞"},   {110, u"接頭語"},   {158, u"接尾語"},   {100, u"数詞"},
    {229, u"助数詞"},   {1, u"カ行五段"},   {8, u"ガ行五段"},   {2, u"サ行五段"},   {3, u"タ行五段"},
    {4, u"ナ行五段"},   {9, u"バ行五段"},   {5, u"マ行五段"},   {6, u"ラ行五段"},   {7, u"ワ行五段"},
    {176, u"一般動詞"}, {128, u"形容詞"},   {98, u"形容動詞"},  {124, u"副詞"}};
}  // namespace

int ClassId(int classIndex) { return classIndex >= 0 && classIndex < kClasses ? kTable[classIndex].id : -1; }

int ClassIndex(int classId) {
  for (int i = 0; i < kClasses; ++i)
    if (kTable[i].id == classId) return i;
  return -1;
}

const char16_t* ClassName(int classIndex) {
  return classIndex >= 0 && classIndex < kClasses ? kTable[classIndex].name : nullptr;
}

int FindWord(const TYRUDBase& dic, int headWords, int entry, int classId, const char16_t* chars, int words) {
  // The last index entry is refused as well, the same bound that RecordsToUnicode uses for its
  // loop.
  if (entry < 0 || entry + 1 >= dic.GetUICnt()) return -1;
  const TYRUDIndex& x = *dic.GetUI(entry);
  const unsigned total = static_cast<unsigned>(dic.GetUDCnt());
  unsigned pos = x.pos;
  for (int r = 0; r < x.count && pos < total; ++r) {
    const auto* rec = reinterpret_cast<const uint16_t*>(dic.GetUDPtr(static_cast<int>(pos)));
    const unsigned units = static_cast<unsigned>(Units(rec, headWords));
    if (pos + units > total) break;
    const int have = Length(rec) + 1;
    // Stopping here relies on the records of an entry being filed from longest to shortest; a
    // longer record after a shorter one would never be found.
    if (have < words) break;
    if (have == words && ClassOf(rec) == classId) {
      bool same = true;
      // With words = 4 the word has three characters: the two stored ones are compared with
      // chars[1] and then chars[0]. The key chars[2] is not compared, because the choice of index
      // entry already fixes it.
      for (int k = 0; k < words - 2 && same; ++k) same = rec[headWords + k] == chars[words - 3 - k];
      if (same) return static_cast<int>(pos);
    }
    pos += units;
  }
  return -1;
}

void FillEntry(void* entry, const uint16_t* rec, int headWords, char16_t key) {
  auto* b = static_cast<unsigned char*>(entry);
  char16_t word[kEntryChars] = {};
  const int l = Length(rec);
  // A word of 20 or more characters keeps its first 19. The loop then never reaches k == l - 1, so
  // the key is left out of the entry.
  const int n = l < kEntryChars - 1 ? l : kEntryChars - 1;
  // The stored characters run backwards from the second-to-last.
  for (int k = 0; k < n; ++k) word[k] = k == l - 1 ? key : static_cast<char16_t>(rec[headWords + l - 2 - k]);
  std::memcpy(b, word, sizeof word);
  const int32_t count = n;
  std::memcpy(b + 40, &count, 4);
  char16_t name[10] = {};
  int32_t nameLen = 0;
  const int index = ClassIndex(ClassOf(rec));
  if (const char16_t* s = ClassName(index))
    for (; s[nameLen] != 0 && nameLen < 9; ++nameLen) name[nameLen] = s[nameLen];
  std::memcpy(b + 44, name, sizeof name);
  std::memcpy(b + 64, &nameLen, 4);
  const int32_t idx = index;
  std::memcpy(b + 68, &idx, 4);
  const int32_t zero = 0;
  std::memcpy(b + 76, &zero, 4);
}

void SwapRecords(uint16_t* data, uint32_t units) {
  for (uint32_t i = 0; i < units; ++i) data[i] = static_cast<uint16_t>((data[i] >> 8) | (data[i] << 8));
}

void RecordsToUnicode(TYRUDBase& dic, uint16_t* data, int headWords) {
  const unsigned total = static_cast<unsigned>(dic.GetUDCnt());
  for (int e = 0; e + 1 < dic.GetUICnt(); ++e) {
    const TYRUDIndex& x = *dic.GetUI(e);
    unsigned pos = x.pos;
    for (int r = 0; r < x.count && pos < total; ++r) {
      const unsigned units = static_cast<unsigned>(Units(data + pos, headWords));
      // Nothing of a record that would cross the end of the data is converted, and the remaining
      // index entries are given up too.
      if (pos + units > total) return;
      for (unsigned k = static_cast<unsigned>(headWords); k < units; ++k)
        data[pos + k] = TYRSjis::ToUnicode(data[pos + k]);
      pos += units;
    }
  }
}

}  // namespace postwords
