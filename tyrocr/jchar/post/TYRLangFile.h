// The sections of the language file lang_jp.dic (or of the same layout
// embedded in a recognition dictionary): the character-type connection
// table A, the class lists B and C, the class-connection matrix D and the
// two built-in word lists E and G. Open checks every size against the bytes
// it is given before anything is read, and converts a block written in the
// other byte order in place, once (the header's first word tells).
#pragma once
#include <cstdint>
#include <cstring>
#include "platform/export.h"

struct TYRLangSections {
  static constexpr int kTypes = 12;  // rows and columns of A
  static constexpr int kCols = 181;  // columns of D

  const uint8_t* typeTable = nullptr;  // A, kTypes x kTypes bytes
  const uint8_t* classRanges = nullptr;  // B, {u32 count, u32 first} per class id
  uint32_t classCount = 0;
  const uint8_t* classList = nullptr;  // C, {u16 class id, u16} entries
  uint32_t listCount = 0;
  const uint8_t* matrix = nullptr;  // D, rows x kCols
  uint32_t matrixRows = 0;
  uint8_t* list1 = nullptr;  // E: version block, records, index
  uint32_t list1Bytes = 0, list1Words = 0, list1Index = 0;
  uint8_t* list2 = nullptr;  // G
  uint32_t list2Bytes = 0, list2Words = 0, list2Index = 0;

  // The range of C of a class id (count 0 outside B).
  uint32_t RangeCount(uint32_t id) const { return id < classCount ? Read32(classRanges + 8 * id) : 0; }
  uint32_t RangeFirst(uint32_t id) const { return id < classCount ? Read32(classRanges + 8 * id + 4) : 0; }
  // The class id of entry k of C (k below listCount).
  int ListClass(uint32_t k) const {
    uint16_t v;
    std::memcpy(&v, classList + 4 * k, 2);
    return v;
  }
  static uint32_t Read32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  }

  // '1' in A at (before, after); false outside the table.
  bool TypesFollow(int before, int after) const {
    return before >= 0 && after >= 0 && before < kTypes && after < kTypes && typeTable[before * kTypes + after] == '1';
  }
  // '1' in D at (class id, connection byte); false outside the matrix.
  bool ClassesFollow(int row, int col) const {
    return row >= 0 && col >= 0 && static_cast<uint32_t>(row) < matrixRows && col < kCols &&
           matrix[static_cast<uint32_t>(row) * kCols + static_cast<uint32_t>(col)] == '1';
  }
};

// TYRException 512 "lang.dic format is not valid.\n" when the header is
// larger than 4096 bytes or any section runs past `size`.
DLL_EXPORT void TYRLangOpen(uint8_t* bytes, uint32_t size, TYRLangSections* out);
