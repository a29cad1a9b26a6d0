/*
 * Validates a language block, converts it to host byte order if needed and hands out pointers into
 * it. Measure works out all section offsets from the header before anything is written, so a block
 * it rejects keeps its bytes. Conversion happens under a process-wide lock, since several callers
 * may open the same block. The sections point into the caller's bytes, which must outlive them.
 */
#include "jchar/post/TYRLangFile.h"

#include <cstring>

#include "velko/core/TYRException.h"
#include "velko/core/TYRObject.h"

namespace {
// Guards the one-time byte-order conversion of a shared block.
bool g_bLangConvert = false;

[[noreturn]] void Bad(int line) {
  throw TYRException(512, u"lang.dic format is not valid.\n", "..\\velko\\TYRPost", line);
}
uint32_t Sw32(uint32_t v) { return __builtin_bswap32(v); }
uint16_t Sw16(uint16_t v) { return static_cast<uint16_t>(v >> 8 | v << 8); }

// Copying through memcpy lets a value be read at any address, since a section need not start on a
// 4-byte boundary.
uint32_t Get32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
void Put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

void Swap32s(uint8_t* p, uint64_t count) {
  for (uint64_t i = 0; i < count; ++i) Put32(p + 4 * i, Sw32(Get32(p + 4 * i)));
}
void Swap16s(uint8_t* p, uint64_t count) {
  for (uint64_t i = 0; i < count; ++i) {
    uint16_t v;
    std::memcpy(&v, p + 2 * i, 2);
    v = Sw16(v);
    std::memcpy(p + 2 * i, &v, 2);
  }
}
// A word list section: version block (magic u32, two u16), record words,
// index entries {u16 key, u16 count, u32 first}.
void SwapList(uint8_t* p, uint32_t words, uint32_t entries) {
  Swap32s(p, 1);
  Swap16s(p + 4, 2 + uint64_t{words});
  // The index follows the 8-byte version block and the records: with 10 record words it starts at
  // byte 28.
  uint8_t* index = p + 8 + 2 * uint64_t{words};
  for (uint32_t i = 0; i < entries; ++i) {
    Swap16s(index + 8 * uint64_t{i}, 2);
    Swap32s(index + 8 * uint64_t{i} + 4, 1);
  }
}

struct Layout {
  uint32_t h[16];
  uint64_t a, b, c, d, e, g, end;
};

// The header in host order; every section inside `size`.
Layout Measure(const uint8_t* bytes, uint32_t size, bool swap) {
  Layout l{};
  if (size < 64) Bad(__LINE__);
  for (int i = 0; i < 16; ++i) l.h[i] = swap ? Sw32(Get32(bytes + 4 * i)) : Get32(bytes + 4 * i);
  const uint32_t* h = l.h;
  if (h[0] > 4096 || h[0] < 64 || h[0] % 4 != 0) Bad(__LINE__);
  if (h[1] < TYRLangSections::kTypes * TYRLangSections::kTypes || h[2] % 8 != 0 || h[3] % 4 != 0 ||
      h[4] % TYRLangSections::kCols != 0)
    Bad(__LINE__);
  // Byte sizes and element counts are stored separately and must agree, because the swap loops use
  // the counts while the offsets use the sizes. The products are 64-bit so that a huge count
  // cannot wrap round to a matching size.
  if (uint64_t{h[12]} * 2 != h[5] || uint64_t{h[13]} * 8 != h[6] || uint64_t{h[14]} * 2 != h[7] || h[13] == 0 ||
      h[15] == 0)
    Bad(__LINE__);
  l.a = h[0];
  l.b = l.a + h[1];
  l.c = l.b + h[2];
  l.d = l.c + h[3];
  l.e = l.d + h[4];
  l.g = l.e + 8 + uint64_t{h[5]} + h[6];
  l.end = l.g + 8 + uint64_t{h[7]} + uint64_t{h[15]} * 8;
  if (l.end > size) Bad(__LINE__);
  return l;
}
}  // namespace

void TYRLangOpen(uint8_t* bytes, uint32_t size, TYRLangSections* out) {
  if (bytes == nullptr || out == nullptr) Bad(__LINE__);
  Layout l;
  TYRObject::WaitForCritical(&g_bLangConvert);
  try {
    // A 64-byte header in the other byte order reads as 0x40000000 and is swapped. Once converted
    // it reads as 64, so the next open of the same block leaves it alone.
    const bool swap = size >= 4 && Get32(bytes) >= (1u << 24);
    l = Measure(bytes, size, swap);
    if (swap) {
      for (int i = 0; i < 16; ++i) Put32(bytes + 4 * i, l.h[i]);
      // The typeTable and matrix sections are single bytes and need no swapping.
      Swap32s(bytes + l.b, l.h[2] / 4);
      Swap16s(bytes + l.c, l.h[3] / 2);
      SwapList(bytes + l.e, l.h[12], l.h[13]);
      SwapList(bytes + l.g, l.h[14], l.h[15]);
    }
  } catch (...) {
    TYRObject::ReleaseCritical(&g_bLangConvert);
    throw;
  }
  TYRObject::ReleaseCritical(&g_bLangConvert);
  const uint32_t* h = l.h;
  TYRLangSections s;
  s.typeTable = bytes + l.a;
  s.classRanges = bytes + l.b;
  s.classCount = h[2] / 8;
  s.classList = bytes + l.c;
  s.listCount = h[3] / 4;
  s.matrix = bytes + l.d;
  s.matrixRows = h[4] / TYRLangSections::kCols;
  s.list1 = bytes + l.e;
  s.list1Bytes = static_cast<uint32_t>(l.g - l.e);
  s.list1Words = h[12];
  s.list1Index = h[13];
  s.list2 = bytes + l.g;
  s.list2Bytes = static_cast<uint32_t>(l.end - l.g);
  s.list2Words = h[14];
  s.list2Index = h[15];
  // The class lists must name entries of C.
  for (uint32_t i = 0; i < s.classCount; ++i) {
    const uint32_t n = s.RangeCount(i), first = s.RangeFirst(i);
    // Comparing n with what is left after first avoids the overflow that first + n could have.
    // *out is assigned only after this loop, so a failed open leaves it untouched.
    if (first > s.listCount || n > s.listCount - first) Bad(__LINE__);
  }
  *out = s;
}
