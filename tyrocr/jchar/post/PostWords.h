// The word records of the post-processing dictionaries and their 24 word
// classes. A record is a run of 16-bit words: word 0 holds the character
// count L in its high byte, word 1 the class id (high byte) and the
// connection and priority byte (low byte), the first built-in list has a
// third header word (its low byte a rank 1-9 by how common the word is, 0
// unknown), and then come the L - 1 characters before the last one,
// from the second-to-last back to the first. The last character is the key
// of the index entry the record is filed under.
#pragma once
#include <cstdint>
#include "platform/export.h"

class TYRUDBase;

namespace postwords {

constexpr int kClasses = 24;
constexpr int kEntryBytes = 80;  // one word entry handed out with a word
constexpr int kEntryChars = 20;  // characters of an entry, terminator included

// The class id stored for a class index (0 to 23), -1 outside.
DLL_EXPORT int ClassId(int classIndex);
// The class index of a class id, -1 when no class has that id.
DLL_EXPORT int ClassIndex(int classId);
// The class name of a class index (null outside).
DLL_EXPORT const char16_t* ClassName(int classIndex);

inline int Length(const uint16_t* rec) { return rec[0] >> 8; }
inline int ClassOf(const uint16_t* rec) { return rec[1] >> 8; }
inline int Connection(const uint16_t* rec) { return rec[1] & 0xFF; }
// The rank of a first-list record (1 most common, 0 unknown).
inline int FunctionRank(const uint16_t* rec) { return rec[2] & 0xFF; }
// Units a record takes with the given header words.
inline int Units(const uint16_t* rec, int headWords) {
  const int l = Length(rec);
  return headWords + (l > 0 ? l - 1 : 0);
}

// Walks the records of index entry `entry` of `dic` and returns the unit
// position of the one with `words` words (L + 1) whose class id is
// `classId` and whose stored characters equal chars[words - 3] back to
// chars[0] (the word in reading order, its last character being the key);
// -1 when none. The walk ends at the first shorter record and never leaves
// the data area.
DLL_EXPORT int FindWord(const TYRUDBase& dic, int headWords, int entry, int classId, const char16_t* chars, int words);

// Fills an 80-byte word entry: the word in reading order (at most 19
// characters) and 0, the count at byte 40, the class name from byte 44,
// its length at byte 64, the class index at byte 68 (bytes 72 to 75 kept),
// 0 at byte 76. The key is given in UTF-16.
DLL_EXPORT void FillEntry(void* entry, const uint16_t* rec, int headWords, char16_t key);

// Swaps the record words of a data area between the byte orders and, for
// records still in Shift-JIS, converts their stored characters to UTF-16,
// walking the records of every index entry (never past the data area).
DLL_EXPORT void SwapRecords(uint16_t* data, uint32_t units);
DLL_EXPORT void RecordsToUnicode(TYRUDBase& dic, uint16_t* data, int headWords);

}  // namespace postwords
