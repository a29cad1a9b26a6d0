// The size of one TIFF page's image data with its depth, size and
// resolution, read from its IFD without decoding the page.
#include "dib_internal.h"
#include "last_error.h"
#include "tiff_ifd.h"
#include "wjimage/cdib.h"

using namespace wjimage;

namespace {
// Numerator / denominator of the RATIONAL at offset (0 for a 0 denominator).
bool ReadRational(TiffStructure& tiff, WjFile& file, uint32_t offset, int* value) {
  file.Seek(offset);
  // Numerator first, then denominator, each 32 bits. The division drops the fraction: 720000 /
  // 10000 gives 72, and 300 / 7 gives 42.
  uint32_t num = 0, den = 0;
  if (!tiff.Read32(&num) || !tiff.Read32(&den)) return false;
  *value = den ? static_cast<int>(num / den) : 0;
  return true;
}
}  // namespace

// Returns the byte count of the page's compressed or raw data, or -1. Pages count from 1, and each
// output pointer may be null. The outputs are filled before the strip sizes are added up, so they
// can be set even when the result is -1.
int CDIB::GetTiffImageSize(char* path, int page, int* bits, int* width, int* height, _RESOLUTION* res) {
  WjFile file;
  int cause = 0;
  if (!path || !file.Open(path, WjFile::kRead, &cause)) {
    ErrorMessage(1000ul + static_cast<unsigned long>(cause));
    return -1;
  }
  try {
    TiffStructure tiff(file);
    bool shortRead = false;
    if (!tiff.ReadHeader(&shortRead)) {
      ErrorMessage(kErrFormat);
      return -1;
    }
    // Completeness is not asked for, so pages ahead of a break in the chain can still be queried.
    std::vector<uint32_t> ifds = tiff.IfdOffsets();
    if (page < 1 || static_cast<size_t>(page) > ifds.size()) return -1;
    std::vector<TiffEntry> entries;
    uint32_t next = 0;
    if (!tiff.ReadIFD(ifds[static_cast<size_t>(page) - 1], &entries, &next)) {
      ErrorMessage(kErrShortRead);
      return -1;
    }
    int depth = 0, w = 0, h = 0, unit = 1, xres = 0, yres = 0;
    uint32_t strips = 0, counts = 0;
    const TiffEntry* xEntry = nullptr;
    const TiffEntry* yEntry = nullptr;
    for (const TiffEntry& e : entries) {
      switch (e.tag) {
        case 256: w = static_cast<int>(e.Value() & 0xFFFF); break;
        case 257: h = static_cast<int>(e.Value() & 0xFFFF); break;
        case 258:
          // Three depths do not fit in the entry, which then holds their offset; the page is taken
          // as 24-bit without reading them.
          if (e.count == 3) {
            depth = 24;
          } else if (e.count == 1) {
            depth = static_cast<int>(e.Value());
          } else {
            ErrorMessage(kErrFormat);
            return -1;
          }
          break;
        case 273: strips = e.count; break;
        // With one strip this is the byte count itself; with several it is the offset of the array
        // of counts, used as such further down.
        case 279: counts = e.Value(); break;
        // Points into entries, which must not change until the resolutions have been read.
        case 282: xEntry = &e; break;
        case 283: yEntry = &e; break;
        case 296: unit = static_cast<int>(e.Value()); break;
        default: break;
      }
    }
    if (!xEntry || !yEntry) {
      unit = 1;
    } else if (!ReadRational(tiff, file, xEntry->Long(), &xres) || !ReadRational(tiff, file, yEntry->Long(), &yres)) {
      ErrorMessage(kErrShortRead);
      return -1;
    }
    if (!xEntry) yres = 0;
    if (bits) *bits = depth;
    if (width) *width = w;
    if (height) *height = h;
    if (res) *res = _RESOLUTION{xres, yres, unit};
    if (strips <= 1) return static_cast<int>(counts);
    // Several strips: add up their byte counts (32-bit values), which the
    // file must hold.
    if (uint64_t{strips} * 4 > file.GetLength()) {
      ErrorMessage(kErrShortRead);
      return -1;
    }
    file.Seek(counts);
    uint64_t total = 0;
    for (uint32_t k = 0; k < strips; ++k) {
      uint32_t v = 0;
      if (!tiff.Read32(&v)) {
        ErrorMessage(kErrShortRead);
        return -1;
      }
      total += v;
    }
    // A sum that does not fit the int result is reported as -1.
    return total > 0x7FFFFFFF ? -1 : static_cast<int>(total);
  } catch (const FileError& e) {
    ErrorMessage(e.Code());
    return -1;
  }
}
