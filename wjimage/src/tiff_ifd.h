// Reading the structure of classic TIFF files of either byte order: the
// header, the chain of IFDs (with a guard against loops and a page cap)
// and the 12-byte entries of one IFD. File errors pass as FileError.
#pragma once
#include <cstdint>
#include <vector>
#include "wj_file.h"

namespace wjimage {

inline constexpr size_t kMaxTiffPages = 10000;

struct TiffEntry {
  uint16_t tag = 0;
  uint16_t type = 0;
  uint32_t count = 0;
  uint8_t raw[4] = {};  // the value field as stored
  bool big = false;

  // The value field as SHORT (first two bytes) or LONG, by the entry's type.
  uint32_t Value() const;
  uint32_t Long() const;
};

class TiffStructure {
 public:
  explicit TiffStructure(WjFile& file) : file_(file) {}
  // Reads the 8-byte header; false when it is short or not "II"/"MM"
  // (*shortRead tells which).
  bool ReadHeader(bool* shortRead);
  bool BigEndian() const { return big_; }
  void SetBig(bool big) { big_ = big; }
  uint32_t FirstIFD() const { return first_; }

  uint16_t Swap16(uint16_t v) const { return big_ ? static_cast<uint16_t>((v >> 8) | (v << 8)) : v; }
  uint32_t Swap32(uint32_t v) const { return big_ ? __builtin_bswap32(v) : v; }
  // Reads 16/32-bit values at the current position; false on a short read.
  bool Read16(uint16_t* v);
  bool Read32(uint32_t* v);

  // The IFD offsets of the chain, in order; stops at a 0 offset, a short
  // read, an offset seen before or kMaxTiffPages. *complete is false when
  // it stopped for anything but a 0 offset.
  std::vector<uint32_t> IfdOffsets(bool* complete = nullptr);
  // Reads the IFD at offset: its entries and next offset; false on a short read.
  bool ReadIFD(uint32_t offset, std::vector<TiffEntry>* entries, uint32_t* next);

 private:
  WjFile& file_;
  bool big_ = false;
  uint32_t first_ = 0;
};

const TiffEntry* FindTag(const std::vector<TiffEntry>& entries, uint16_t tag);

}  // namespace wjimage
