// DCX files: a 4100-byte table of page offsets in front of PCX images.
#include <cstring>
#include <vector>
#include "image_files.h"
#include "last_error.h"

namespace wjimage {
namespace {
constexpr uint32_t kDcxMagic = 0x3ADE68B1;
// 4100 bytes are the magic number and 1024 offsets of four bytes each. One offset stays zero to
// end the list, hence 1023 pages.
constexpr size_t kTableBytes = 4100, kMaxOffsets = 1024, kMaxPages = 1023;

uint32_t Entry(const uint8_t* table, size_t i) {
  const uint8_t* p = table + 4 * i;
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
void SetEntry(uint8_t* table, size_t i, uint32_t v) {
  for (int k = 0; k < 4; ++k) table[4 * i + k] = static_cast<uint8_t>(v >> (8 * k));
}
}  // namespace

// Expects a full 4100-byte table. Counting stops at the first zero offset or after 1024 entries.
int CountDCXPages(const void* table) {
  auto* t = static_cast<const uint8_t*>(table);
  if (Entry(t, 0) != kDcxMagic) {
    PCXError() = kErrFormat;
    return -1;
  }
  int n = 0;
  while (static_cast<size_t>(n) < kMaxOffsets && Entry(t, 1 + n) != 0) ++n;
  return n;
}

int GetDCXPageCount(WjFile* file) {
  try {
    uint8_t table[kTableBytes];
    file->Seek(0);
    // A file too short for a table counts as having no pages; -1 is kept for a wrong magic number
    // or a read failure.
    if (file->Read(table, kTableBytes) < kTableBytes) return 0;
    return CountDCXPages(table);
  } catch (const FileError& e) {
    PCXError() = e.Code();
    return -1;
  }
}

BITMAPINFOHEADER* ReadDCXPage(WjFile* file, int page, _RESOLUTION* res) {
  PCXError() = 0;
  try {
    uint8_t table[kTableBytes];
    file->Seek(0);
    if (file->Read(table, kTableBytes) < kTableBytes) {
      PCXError() = kErrFormat;
      return nullptr;
    }
    int count = CountDCXPages(table);
    // A page number out of range gives null with the error code still 0.
    if (count < 0 || page < 1 || page > count) return nullptr;
    uint64_t start = Entry(table, page);
    // Entry 0 is the magic number, so the 1-based page is its own index. A page runs to the next
    // offset: with offsets 4100 and 9000 in a 12000-byte file, page 1 has 4900 bytes and page 2
    // has 3000.
    uint64_t end = page < count ? Entry(table, page + 1) : file->GetLength();
    uint64_t length = file->GetLength();
    if (start >= length || end <= start) {
      PCXError() = kErrFormat;
      return nullptr;
    }
    if (end > length) end = length;
    return ReadPCXImage(res, start, file, end - start);
  } catch (const FileError& e) {
    PCXError() = e.Code();
    return nullptr;
  }
}

int AppendDCXPage(WjFile* file, const BITMAPINFOHEADER* image, const _RESOLUTION* res) {
  PCXError() = 0;
  try {
    std::vector<uint8_t> table(kTableBytes, 0);
    SetEntry(table.data(), 0, kDcxMagic);
    file->Seek(0);
    std::vector<uint8_t> read(kTableBytes);
    if (file->Read(read.data(), kTableBytes) == kTableBytes) {
      table = read;
    } else {
      file->Seek(0);
      file->Write(table.data(), kTableBytes);
    }
    int count = CountDCXPages(table.data());
    // The new page and the closing zero both need a slot: with 1022 pages they take entries 1023
    // and 1024, the last two.
    if (count < 0 || static_cast<size_t>(count) >= kMaxPages) return -1;
    uint64_t offset = file->GetLength();
    if (offset > 0xFFFFFFFFu) return -1;
    SetEntry(table.data(), 1 + count, static_cast<uint32_t>(offset));
    SetEntry(table.data(), 2 + count, 0);
    // The page goes in before the table, so if writing it fails, the table in the file does not
    // yet list it.
    if (WritePCXImage(image, res, file, offset) != 0) return -1;
    file->Seek(0);
    file->Write(table.data(), kTableBytes);
    // The old count is the zero-based index of the new page.
    return count;
  } catch (const FileError& e) {
    PCXError() = e.Code();
    return -1;
  }
}

}  // namespace wjimage
