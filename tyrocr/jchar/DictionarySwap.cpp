// The layout check and the byte-order conversion of a recognition
// dictionary.
#include "jchar/Dictionary.h"
#include "jchar/DictionaryLayout.h"
#include "velko/core/TYRException.h"

namespace dicfile {

JOCR_DICT_FILEHEAD_t SwappedHead(const JOCR_DICT_FILEHEAD_t& h) {
  JOCR_DICT_FILEHEAD_t s = h;
  s.magic = Swap16(h.magic);
  s.version = Swap16(h.version);
  s.size = Swap32(h.size);
  uint16_t* shorts = &s.records;  // the nine u16 fields at 12 to 28
  for (int i = 0; i < 9; ++i) shorts[i] = Swap16(shorts[i]);
  uint32_t* offsets = &s.classBitsOffset;  // the seven u32 fields at 32 to 56
  for (int i = 0; i < 7; ++i) offsets[i] = Swap32(offsets[i]);
  return s;
}

uint32_t ListEnd(const uint8_t* bytes, uint32_t offset, uint32_t limit) {
  for (uint64_t p = offset; p + 2 <= limit; p += 2)
    if (Read16(bytes + p, false) == kListEnd) return static_cast<uint32_t>(p + 2);
  return 0;
}

namespace {
// Every entry of the list before its end is a class index below M.
bool ListEntriesValid(const uint8_t* bytes, uint32_t offset, uint32_t end, uint32_t classes, bool swapped) {
  for (uint32_t p = offset; p + 2 < end; p += 2)
    if (Read16(bytes + p, swapped) >= classes) return false;
  return true;
}
}  // namespace

const char16_t* CheckLayout(const uint8_t* bytes, const JOCR_DICT_FILEHEAD_t& h, bool bodySwapped) {
  const uint64_t size = h.size;
  if (size < kHeadSize) return u"dictionary file is shorter than its header";
  if (h.classes > h.records || h.classes > kMaxClasses) return u"dictionary file has a wrong class count";
  const uint64_t recordsEnd = kHeadSize + uint64_t{kRecordSize} * h.records;
  if (recordsEnd > size) return u"dictionary records run past the end of the file";
  // The class bits, then the prototype centres, members and member offsets,
  // in this order, each aligned for its values.
  if (h.classBitsOffset % 4 != 0 || h.centresOffset % 2 != 0 || h.membersOffset % 2 != 0 ||
      h.memberPosOffset % 2 != 0 || h.kanaClusterOffset % 2 != 0 || h.sizeListsOffset % 2 != 0)
    return u"dictionary table offset is misaligned";
  if (h.classBitsOffset < recordsEnd || uint64_t{h.classBitsOffset} + 4ull * h.classes > h.centresOffset ||
      h.centresOffset > h.membersOffset || h.membersOffset > h.memberPosOffset ||
      h.memberPosOffset > h.kanaClusterOffset || h.kanaClusterOffset > size)
    return u"dictionary tables run past the end of the file";
  if (h.membersOffset > h.centresOffset && h.centreLength == 0) return u"dictionary prototypes have no length";
  const uint32_t limit = static_cast<uint32_t>(size);
  uint32_t kanaEnd = ListEnd(bytes, h.kanaClusterOffset, limit);
  if (kanaEnd == 0 || !ListEntriesValid(bytes, h.kanaClusterOffset, kanaEnd, h.classes, bodySwapped))
    return u"dictionary kana cluster list is broken";
  uint32_t p = h.sizeListsOffset;
  if (p < recordsEnd) return u"dictionary size-class lists overlap the records";
  for (int i = 0; i < kSizeLists; ++i) {
    uint32_t end = ListEnd(bytes, p, limit);
    if (end == 0 || !ListEntriesValid(bytes, p, end, h.classes, bodySwapped))
      return u"dictionary size-class lists are broken";
    p = end;
  }
  if (h.postDicOffset != 0 && (h.postDicOffset < kHeadSize || h.postDicOffset >= size))
    return u"dictionary post dictionary lies outside the file";
  return nullptr;
}

}  // namespace dicfile

namespace {
using namespace dicfile;

void Swap16At(uint8_t* p) {
  uint16_t v = Read16(p, true);
  std::memcpy(p, &v, 2);
}
void Swap32At(uint8_t* p) {
  uint32_t v = Read32(p, true);
  std::memcpy(p, &v, 4);
}

// Everything behind the header, with the layout in host order.
void SwapBody(uint8_t* bytes, const JOCR_DICT_FILEHEAD_t& h, bool toHost, TYRPostSwapper post) {
  if (h.postDicOffset != 0 && post != nullptr) post(reinterpret_cast<char*>(bytes + h.postDicOffset), toHost);
  for (uint32_t i = 0; i < h.records; ++i) {
    uint8_t* r = bytes + kHeadSize + kRecordSize * i;
    for (int k = 0; k < 4; ++k) Swap32At(r + 852 + 4 * k);
    for (int k = 0; k < 5; ++k) Swap16At(r + 868 + 2 * k);
    for (int k = 0; k < 10; ++k) Swap16At(r + 832 + 2 * k);
  }
  for (uint32_t p = h.classBitsOffset; p + 4 <= h.centresOffset; p += 4) Swap32At(bytes + p);
  for (uint32_t p = h.centresOffset; p + 2 <= h.kanaClusterOffset; p += 2) Swap16At(bytes + p);
  uint32_t end = ListEnd(bytes, h.kanaClusterOffset, h.size);
  for (uint32_t p = h.kanaClusterOffset; p < end; p += 2) Swap16At(bytes + p);
  // All 54 size-class lists (the classifier reads every one of them).
  uint32_t p = h.sizeListsOffset;
  for (int i = 0; i < kSizeLists; ++i) {
    end = ListEnd(bytes, p, h.size);
    for (; p < end; p += 2) Swap16At(bytes + p);
  }
}
}  // namespace

int TYRDicSwapPostDic(char* bytes, bool toHost, TYRPostSwapper postSwapper) {
  uint8_t* b = reinterpret_cast<uint8_t*>(bytes);
  JOCR_DICT_FILEHEAD_t asStored;
  std::memcpy(&asStored, b, sizeof asStored);
  // The layout in host order: the converted header when converting to host
  // order, the header as it is otherwise.
  const JOCR_DICT_FILEHEAD_t host = toHost ? SwappedHead(asStored) : asStored;
  if (const char16_t* why = CheckLayout(b, host, toHost)) TYR_THROW(512, why);
  if (toHost) std::memcpy(b, &host, sizeof host);
  SwapBody(b, host, toHost, postSwapper);
  if (!toHost) {
    JOCR_DICT_FILEHEAD_t away = SwappedHead(host);
    std::memcpy(b, &away, sizeof away);
  }
  return static_cast<int>(host.size);
}
