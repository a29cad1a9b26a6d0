// Little-endian IFD building and the append link of TIFF files.
#include "tiff_ifd_writer.h"
#include <algorithm>
#include <cstring>
#include "tiff_ifd.h"
#include "last_error.h"

namespace wjimage {

// Builds IFDs as little-endian bytes and links them into a TIFF file. IfdBuilder collects entries
// in any order and Serialize turns them into the block to be written. FindTiffLink has to run
// before WriteTiffLink, as it fills the TiffLink that says whether a header is needed or which
// existing offset field to overwrite. Both move the file's position.
void PutLE16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutLE32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void IfdBuilder::Short(uint16_t tag, uint16_t value) {
  uint8_t b[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
  Inline(tag, kTiffShort, 1, b, 2);
}

void IfdBuilder::Short2(uint16_t tag, uint16_t a, uint16_t b) {
  uint8_t v[4] = {static_cast<uint8_t>(a), static_cast<uint8_t>(a >> 8), static_cast<uint8_t>(b),
                  static_cast<uint8_t>(b >> 8)};
  Inline(tag, kTiffShort, 2, v, 4);
}

void IfdBuilder::Long(uint16_t tag, uint32_t value) { AtOffset(tag, kTiffLong, 1, value); }

// The value field holds either an offset or, when Long calls this, the single LONG itself; the
// bytes are laid out the same way.
void IfdBuilder::AtOffset(uint16_t tag, uint16_t type, uint32_t count, uint32_t offset) {
  Entry e{tag, type, count, {}};
  for (int i = 0; i < 4; ++i) e.value[i] = static_cast<uint8_t>(offset >> (8 * i));
  entries_.push_back(e);
}

void IfdBuilder::Inline(uint16_t tag, uint16_t type, uint32_t count, const uint8_t* bytes, size_t n) {
  Entry e{tag, type, count, {}};
  // Bytes past the fourth are dropped, and unused ones stay 0 from the initialiser.
  std::memcpy(e.value, bytes, std::min<size_t>(n, 4));
  entries_.push_back(e);
}

std::vector<uint8_t> IfdBuilder::Serialize(uint32_t next) const {
  std::vector<Entry> sorted = entries_;
  // TIFF wants ascending tags. The stable sort keeps entries with equal tags in the order they
  // were added, and working on a copy leaves the builder unchanged.
  std::stable_sort(sorted.begin(), sorted.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
  std::vector<uint8_t> out;
  PutLE16(out, static_cast<uint16_t>(sorted.size()));
  for (const Entry& e : sorted) {
    PutLE16(out, e.tag);
    PutLE16(out, e.type);
    PutLE32(out, e.count);
    out.insert(out.end(), e.value, e.value + 4);
  }
  PutLE32(out, next);
  return out;
}

TextValue MakeTextValue(const char* text, size_t len) {
  TextValue t;
  t.bytes.assign(text, text + len);
  // The length test comes first so that an empty text never reads text[-1]; it becomes a single 0
  // byte. "abc" becomes 4 bytes and still fits inline, "abcd" becomes 5 and needs an offset.
  if (len == 0 || text[len - 1] != 0) t.bytes.push_back(0);
  return t;
}

void AddText(IfdBuilder& ifd, uint16_t tag, const TextValue& text, uint32_t offset) {
  uint32_t count = static_cast<uint32_t>(text.bytes.size());
  if (text.Inline())
    ifd.Inline(tag, kTiffAscii, count, text.bytes.data(), text.bytes.size());
  else
    ifd.AtOffset(tag, kTiffAscii, count, offset);
}

int FindTiffLink(WjFile& file, TiffLink* link) {
  *link = TiffLink{};
  if (file.GetLength() == 0) {
    link->newFile = true;
    return 1;
  }
  TiffStructure tiff(file);
  bool shortRead = false;
  if (!tiff.ReadHeader(&shortRead)) {
    SetLastError(shortRead ? kErrShortRead : kErrFormat);
    return -1;
  }
  // The builder writes little-endian only, and one file cannot mix byte orders.
  if (tiff.BigEndian()) return 0;
  bool complete = false;
  link->ifds = tiff.IfdOffsets(&complete);
  if (!complete) {
    SetLastError(kErrShortRead);
    return -1;
  }
  link->pages = link->ifds.size();
  if (link->ifds.empty()) {
    // A header without any IFD: the new page goes into the first-IFD field at byte 4.
    link->linkPos = 4;
  } else {
    uint32_t last = link->ifds.back();
    file.Seek(last);
    uint16_t count;
    if (!tiff.Read16(&count)) {
      SetLastError(kErrShortRead);
      return -1;
    }
    // The last IFD's next-offset field follows its entries: at offset 8 with 10 entries it is 8 +
    // 2 + 120 = 130.
    link->linkPos = uint64_t{last} + 2 + uint64_t{count} * 12;
  }
  return 1;
}

void WriteTiffLink(WjFile& file, const TiffLink& link, uint32_t ifdOffset) {
  std::vector<uint8_t> bytes;
  if (link.newFile) {
    bytes = {'I', 'I'};
    PutLE16(bytes, 42);
    PutLE32(bytes, ifdOffset);
    file.Seek(0);
  } else {
    PutLE32(bytes, ifdOffset);
    file.Seek(link.linkPos);
  }
  file.Write(bytes.data(), bytes.size());
}

void WriteChunked(WjFile& file, const uint8_t* data, size_t n) {
  constexpr size_t kChunk = 0x100000;
  for (size_t done = 0; done < n; done += std::min(kChunk, n - done))
    file.Write(data + done, std::min(kChunk, n - done));
}

}  // namespace wjimage
