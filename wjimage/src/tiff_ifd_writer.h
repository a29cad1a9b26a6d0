// Building little-endian TIFF IFDs and appending pages to TIFF files:
// finding where a new page links in, and the value rules for texts.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "wj_file.h"

namespace wjimage {

inline constexpr uint16_t kTiffShort = 3, kTiffLong = 4, kTiffAscii = 2, kTiffRational = 5;

void PutLE16(std::vector<uint8_t>& out, uint16_t v);
void PutLE32(std::vector<uint8_t>& out, uint32_t v);

// The entries of one IFD; serialised in ascending tag order.
class IfdBuilder {
 public:
  void Short(uint16_t tag, uint16_t value);
  void Short2(uint16_t tag, uint16_t a, uint16_t b);
  void Long(uint16_t tag, uint32_t value);
  // An entry whose values stand at an offset.
  void AtOffset(uint16_t tag, uint16_t type, uint32_t count, uint32_t offset);
  // An entry whose (at most 4) value bytes stand inside it.
  void Inline(uint16_t tag, uint16_t type, uint32_t count, const uint8_t* bytes, size_t n);
  size_t Count() const { return entries_.size(); }
  // Byte size of the IFD: count, entries, next offset.
  size_t Size() const { return 2 + entries_.size() * 12 + 4; }
  std::vector<uint8_t> Serialize(uint32_t next = 0) const;

 private:
  struct Entry {
    uint16_t tag, type;
    uint32_t count;
    uint8_t value[4];
  };
  std::vector<Entry> entries_;
};

// A text value as written: the bytes (with a final 0 added when missing)
// and whether they fit inside the entry.
struct TextValue {
  std::vector<uint8_t> bytes;
  bool Inline() const { return bytes.size() <= 4; }
};
TextValue MakeTextValue(const char* text, size_t len);
// Adds a text entry: inline, or at the offset given.
void AddText(IfdBuilder& ifd, uint16_t tag, const TextValue& text, uint32_t offset);

// Where a page appended to the file links in.
struct TiffLink {
  bool newFile = false;
  uint64_t linkPos = 4;  // the offset field that receives the new IFD's offset
  size_t pages = 0;      // IFDs already in the file
  std::vector<uint32_t> ifds;
};
// 1 found; 0 a big-endian file (no code, untouched); -1 with the last error
// set (2007 short or broken chain, 2001 not a TIFF file).
int FindTiffLink(WjFile& file, TiffLink* link);
// Links a new IFD in: a new file gets its header, an existing one the
// offset at linkPos.
void WriteTiffLink(WjFile& file, const TiffLink& link, uint32_t ifdOffset);
// Writes in chunks of at most 1 MiB.
void WriteChunked(WjFile& file, const uint8_t* data, size_t n);

}  // namespace wjimage
