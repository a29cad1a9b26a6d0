// TIFF header and IFD chain reading.
#include "tiff_ifd.h"
#include <cstring>
#include <unordered_set>

namespace wjimage {

// Walks the IFD chain of a classic TIFF file and decodes its 12-byte entries in either byte order.
// ReadHeader has to run first: it sets the byte order that Swap16 and Swap32 apply to later reads,
// and the offset from which IfdOffsets starts. ReadIFD then loads the entries at one such offset.
// Each entry keeps its value bytes as stored together with the byte order, so Value and Long
// decode them without going back to the file.
uint32_t TiffEntry::Long() const {
  return big ? (uint32_t{raw[0]} << 24) | (uint32_t{raw[1]} << 16) | (uint32_t{raw[2]} << 8) | raw[3]
             : uint32_t{raw[0]} | (uint32_t{raw[1]} << 8) | (uint32_t{raw[2]} << 16) | (uint32_t{raw[3]} << 24);
}

uint32_t TiffEntry::Value() const {
  // A SHORT fills only the first two bytes of the field: a big-endian 8 is stored as 00 08 00 00,
  // which Long would turn into 524288.
  if (type == 3 || type == 8) return big ? (uint32_t{raw[0]} << 8) | raw[1] : uint32_t{raw[0]} | (uint32_t{raw[1]} << 8);
  if (type == 1 || type == 2 || type == 6 || type == 7) return raw[0];
  return Long();
}

bool TiffStructure::ReadHeader(bool* shortRead) {
  uint8_t h[8];
  file_.Seek(0);
  if (file_.Read(h, 8) < 8) {
    if (shortRead) *shortRead = true;
    return false;
  }
  if (shortRead) *shortRead = false;
  if (h[0] == 'I' && h[1] == 'I')
    big_ = false;
  else if (h[0] == 'M' && h[1] == 'M')
    big_ = true;
  else
    return false;
  uint32_t v;
  std::memcpy(&v, h + 4, 4);
  first_ = Swap32(v);
  return true;
}

bool TiffStructure::Read16(uint16_t* v) {
  if (file_.Read(v, 2) < 2) return false;
  *v = Swap16(*v);
  return true;
}

bool TiffStructure::Read32(uint32_t* v) {
  if (file_.Read(v, 4) < 4) return false;
  *v = Swap32(*v);
  return true;
}

std::vector<uint32_t> TiffStructure::IfdOffsets(bool* complete) {
  std::vector<uint32_t> out;
  std::unordered_set<uint32_t> seen;
  uint32_t off = first_;
  bool ok = false;
  while (out.size() < kMaxTiffPages) {
    if (off == 0) {
      ok = true;
      break;
    }
    // An offset met twice means the chain loops; ok stays false, so the caller can tell this from
    // a proper end.
    if (!seen.insert(off).second) break;
    file_.Seek(off);
    uint16_t count;
    if (!Read16(&count)) break;
    // Skips the count and the entries: an IFD at 8 with 3 entries has its next offset at 8 + 2 +
    // 36 = 46. The 64-bit sum cannot wrap for offsets near 4 GiB.
    file_.Seek(static_cast<uint64_t>(off) + 2 + uint64_t{count} * 12);
    uint32_t next;
    if (!Read32(&next)) break;
    // Recorded only once its next offset has been read, so an IFD cut short is left out of the
    // result.
    out.push_back(off);
    off = next;
  }
  if (complete) *complete = ok;
  return out;
}

bool TiffStructure::ReadIFD(uint32_t offset, std::vector<TiffEntry>* entries, uint32_t* next) {
  file_.Seek(offset);
  uint16_t count;
  if (!Read16(&count)) return false;
  std::vector<uint8_t> buf(size_t{count} * 12);
  if (file_.Read(buf.data(), buf.size()) < buf.size()) return false;
  entries->clear();
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* e = buf.data() + i * 12;
    TiffEntry t;
    uint16_t tag, type;
    uint32_t n;
    std::memcpy(&tag, e, 2);
    std::memcpy(&type, e + 2, 2);
    std::memcpy(&n, e + 4, 4);
    t.tag = Swap16(tag);
    t.type = Swap16(type);
    t.count = Swap32(n);
    // Copied unswapped, because the width to swap depends on the type; Value settles that later.
    std::memcpy(t.raw, e + 8, 4);
    t.big = big_;
    entries->push_back(t);
  }
  if (next) {
    uint32_t v = 0;
    if (!Read32(&v)) return false;
    *next = v;
  }
  return true;
}

const TiffEntry* FindTag(const std::vector<TiffEntry>& entries, uint16_t tag) {
  for (const TiffEntry& e : entries)
    if (e.tag == tag) return &e;
  return nullptr;
}

}  // namespace wjimage
