// Reading one page of a classic TIFF file (both byte orders; uncompressed,
// CCITT and LZW strips; bilevel, grey, palette and RGB pages).
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>
#include "fax_codec.h"
#include "lzw_decoder.h"
#include "platform/global_memory.h"
#include "tiff_ifd.h"
#include "wj_file.h"
#include "wjimage/cdib.h"
#include "dib_internal.h"
#include "last_error.h"

using namespace wjimage;

namespace {
enum Kind { kBilevel, kGrey, kPalette, kRgb };

struct Failure {
  unsigned long code;  // 0: no code of its own
};

struct Page {
  uint32_t width = 0, height = 0, bits = 1, compression = 1, photometric = 1, fillOrder = 1;
  uint32_t rowsPerStrip = 0xFFFFFFFF, unit = 2, predictor = 1, t4options = 0;
  const TiffEntry *description = nullptr, *offsets = nullptr, *counts = nullptr, *xres = nullptr,
                  *yres = nullptr, *colormap = nullptr, *bitsPerSample = nullptr;
};

// Reads n 32-bit values (or SHORTs when the entry's type is 3) of an array entry.
std::vector<uint32_t> ReadArray(WjFile& f, TiffStructure& t, const TiffEntry& e) {
  size_t unit = e.type == 3 ? 2 : 4;
  // Never more values than the file holds bytes.
  if (uint64_t{e.count} * unit > 4 && uint64_t{e.count} * unit > f.GetLength()) throw Failure{kErrShortRead};
  std::vector<uint32_t> v(e.count);
  if (e.count * unit <= 4) {
    for (uint32_t i = 0; i < e.count; ++i) {
      TiffEntry one = e;
      if (unit == 2) {
        one.raw[0] = e.raw[i * 2];
        one.raw[1] = e.raw[i * 2 + 1];
      }
      v[i] = one.Value();
    }
    return v;
  }
  std::vector<uint8_t> buf(size_t{e.count} * unit);
  f.Seek(e.Long());
  if (f.Read(buf.data(), buf.size()) < buf.size()) throw Failure{kErrShortRead};
  for (uint32_t i = 0; i < e.count; ++i) {
    if (unit == 2) {
      uint16_t s;
      std::memcpy(&s, &buf[i * 2], 2);
      v[i] = t.Swap16(s);
    } else {
      uint32_t l;
      std::memcpy(&l, &buf[i * 4], 4);
      v[i] = t.Swap32(l);
    }
  }
  return v;
}

uint32_t ReadRational(WjFile& f, TiffStructure& t, const TiffEntry& e) {
  f.Seek(e.Long());
  uint32_t num, den;
  if (!t.Read32(&num) || !t.Read32(&den)) throw Failure{kErrShortRead};
  return den ? num / den : 0;
}

void ReadPageTags(const std::vector<TiffEntry>& entries, Page& p) {
  for (const TiffEntry& e : entries) {
    switch (e.tag) {
      case 256: p.width = e.Value() & 0xFFFF; break;
      case 257: p.height = e.Value() & 0xFFFF; break;
      case 258:
        if (e.count == 1)
          p.bits = e.Value() & 0xFFFF;
        else if (e.count == 3)
          p.bitsPerSample = &e;  // the three values are read with the file
        else
          throw Failure{kErrFormat};
        break;
      case 259: p.compression = e.Value(); break;
      case 262: p.photometric = e.Value() & 0xFFFF; break;
      case 266: p.fillOrder = e.Value(); break;
      case 270: p.description = &e; break;
      case 273: p.offsets = &e; break;
      case 278: p.rowsPerStrip = e.Value(); break;
      case 279: p.counts = &e; break;
      case 282: p.xres = &e; break;
      case 283: p.yres = &e; break;
      case 292: p.t4options = e.Value(); break;
      case 296: p.unit = e.Value() & 0xFFFF; break;
      case 317: p.predictor = e.Value() & 0xFFFF; break;
      case 320: p.colormap = &e; break;
      default: break;
    }
  }
}

// Largest output of one input byte: LZW strings grow by one byte a code up
// to the 12-bit table's end (3840 bytes from 12 bits); a CCITT row takes
// at least one bit.
constexpr uint64_t kLzwMaxExpansion = 2600;

// Whether the strips' bytes (within the file and their byte counts) can
// fill rows of storedRow bytes of the page: uncompressed strips byte for
// byte, coded strips at their coding's largest expansion. Bytes counted
// twice by overlapping strips count once at most up to the file's length.
bool StripsCanFill(const std::vector<uint32_t>& offsets, const std::vector<uint32_t>& counts, uint64_t fileLength,
                   uint32_t compression, uint32_t rowsPerStrip, uint32_t height, size_t storedRow) {
  uint64_t bytes = 0;
  uint32_t row = 0;
  for (size_t s = 0; s < offsets.size() && row < height; ++s) {
    uint32_t r = std::min(rowsPerStrip, height - row);
    uint64_t avail = offsets[s] < fileLength ? fileLength - offsets[s] : 0;
    if (!counts.empty()) avail = std::min<uint64_t>(avail, counts[s]);
    if (compression == 1) avail = std::min<uint64_t>(avail, uint64_t{r} * storedRow);
    bytes += avail;
    row += r;
  }
  bytes = std::min(bytes, fileLength);
  uint64_t need = uint64_t{height} * storedRow;
  if (row < height) return false;
  if (compression == 1) return bytes >= need;
  uint64_t perByte = compression == 5 ? kLzwMaxExpansion : 8 * uint64_t{storedRow};
  return bytes * perByte >= need;
}

}  // namespace

char* CDIB::ReadTIFF(WjFile& file, unsigned long page) {
  BITMAPINFOHEADER* img = nullptr;
  try {
    TiffStructure tiff(file);
    bool shortRead = false;
    if (!tiff.ReadHeader(&shortRead)) throw Failure{shortRead ? kErrShortRead : kErrFormat};
    if (page == 0) throw Failure{0};
    // Find the page's IFD along the chain (loops and overlong chains end it).
    bool complete = false;
    std::vector<uint32_t> ifds = tiff.IfdOffsets(&complete);
    if (page > ifds.size()) throw Failure{kErrShortRead};
    std::vector<TiffEntry> entries;
    if (!tiff.ReadIFD(ifds[page - 1], &entries, nullptr)) throw Failure{kErrShortRead};
    Page p;
    ReadPageTags(entries, p);
    if (p.bitsPerSample) {
      // Three samples of 8 bits make a 24-bit pixel; any other size (16 or
      // 32 bits) leaves 0, which no page kind takes.
      std::vector<uint32_t> sizes = ReadArray(file, tiff, *p.bitsPerSample);
      p.bits = std::all_of(sizes.begin(), sizes.end(), [](uint32_t v) { return (v & 0xFFFF) == 8; }) ? 24 : 0;
    }
    if (p.offsets && p.offsets->count == 1) p.rowsPerStrip = p.height;
    if (static_cast<int32_t>(p.compression) >= 6 || static_cast<int32_t>(p.compression) < 1)
      throw Failure{kErrCompression};

    // Document text.
    if (p.description && p.description->count) {
      uint32_t n = p.description->count;
      if (n > file.GetLength()) throw Failure{kErrShortRead};
      HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, n);
      char* text = static_cast<char*>(GlobalLock(mem));
      if (!text) {
        GlobalFree(mem);
        throw Failure{kErrNoMemory};
      }
      size_t got = n;
      if (n <= 4) {
        std::memcpy(text, p.description->raw, n);
      } else {
        file.Seek(p.description->Long());
        got = file.Read(text, n);
      }
      if (got < n) {
        GlobalUnlock(mem);
        GlobalFree(mem);
        throw Failure{kErrShortRead};
      }
      if (m_pDocument) {
        HGLOBAL old = GlobalHandle(m_pDocument);
        GlobalUnlock(old);
        GlobalFree(old);
      }
      m_pDocument = text;
      m_dwDocumentLen = n;
    } else {
      m_dwDocumentLen = 0;
    }

    // Resolution.
    _RESOLUTION res{0, 0, 1};
    if (p.xres && p.yres) {
      res.x = static_cast<int>(ReadRational(file, tiff, *p.xres));
      res.y = static_cast<int>(ReadRational(file, tiff, *p.yres));
      res.unit = static_cast<int>(p.unit);
    }
    m_Resolution = res;

    // Page kind and the image.
    Kind kind;
    int bits;
    if (p.bits == 1) {
      kind = kBilevel;
      bits = 1;
    } else if (p.photometric <= 1) {
      kind = kGrey;
      bits = static_cast<int>(p.bits);
    } else if (p.photometric == 3) {
      kind = kPalette;
      bits = static_cast<int>(p.bits);
      if (!p.colormap) throw Failure{0};
    } else if (p.photometric == 2) {
      kind = kRgb;
      if (p.bits != 24) throw Failure{kErrFormat};
      bits = 24;
    } else {
      throw Failure{0};
    }
    // Depths a packed DIB can hold; other sample sizes are refused.
    if ((kind == kGrey || kind == kPalette) && bits != 4 && bits != 8) throw Failure{kErrFormat};
    if (p.width == 0 || p.height == 0 || !p.offsets || p.offsets->count == 0) throw Failure{kErrFormat};
    bool ccitt = p.compression >= 2 && p.compression <= 4;
    if (ccitt && kind != kBilevel) throw Failure{kErrCompression};

    // The strips are checked against the file and the page before the page
    // is allocated: data that cannot fill it even at the coding's largest
    // expansion are refused.
    std::vector<uint32_t> offsets = ReadArray(file, tiff, *p.offsets);
    std::vector<uint32_t> counts;
    if (p.counts && p.counts->count == p.offsets->count) counts = ReadArray(file, tiff, *p.counts);
    uint64_t fileLength = file.GetLength();
    size_t storedRow = kind == kRgb ? size_t{p.width} * 3 : (size_t{p.width} * p.bits + 7) / 8;
    uint32_t rowsPerStrip = std::max<uint32_t>(1, p.rowsPerStrip);
    if (!StripsCanFill(offsets, counts, fileLength, p.compression, rowsPerStrip, p.height, storedRow))
      throw Failure{kErrShortRead};

    // LZW strips write every byte of every row (the strips cover the page);
    // other pages start cleared.
    img = p.compression == 5 ? AllocDIBUnfilled(bits, static_cast<int>(p.width), static_cast<int>(p.height))
                             : AllocDIB(bits, static_cast<int>(p.width), static_cast<int>(p.height));
    if (!img) throw Failure{kErrNoMemory};
    RGBQUAD* colors = DibColors(img);
    if (kind == kBilevel) {
      bool minIsBlack = p.photometric == 1;
      colors[0] = minIsBlack ? RGBQUAD{0, 0, 0, 0} : RGBQUAD{0xFF, 0xFF, 0xFF, 0};
      colors[1] = minIsBlack ? RGBQUAD{0xFF, 0xFF, 0xFF, 0} : RGBQUAD{0, 0, 0, 0};
    } else if (kind == kGrey) {
      int levels = 1 << bits;
      for (int k = 0; k < levels; ++k) {
        BYTE g = static_cast<BYTE>(k * 255 / (levels - 1));
        if (p.photometric == 0) g = static_cast<BYTE>(255 - g);
        colors[k] = RGBQUAD{g, g, g, 0};
      }
    } else if (kind == kPalette) {
      std::vector<uint32_t> map = ReadArray(file, tiff, *p.colormap);
      size_t n = map.size() / 3;
      for (size_t j = 0; j < n && j < (1u << bits); ++j)
        colors[j] = RGBQUAD{static_cast<BYTE>(map[2 * n + j] >> 8), static_cast<BYTE>(map[n + j] >> 8),
                            static_cast<BYTE>(map[j] >> 8), 0};
    }

    bool single = offsets.size() == 1;
    uint32_t row = 0;
    std::vector<BYTE> strip;
    for (size_t s = 0; s < offsets.size() && row < p.height; ++s) {
      uint32_t r = std::min<uint32_t>(rowsPerStrip, p.height - row);
      uint64_t off = offsets[s];
      // The strip's bytes: its byte count when known, never past the file.
      uint64_t avail = off < fileLength ? fileLength - off : 0;
      uint64_t want = p.compression == 1 ? uint64_t{r} * storedRow : avail;
      if (!counts.empty()) want = std::min<uint64_t>(want, counts[s]);
      want = std::min(want, avail);
      strip.resize(want);
      file.Seek(off);
      size_t got = file.Read(strip.data(), strip.size());
      strip.resize(got);
      if (p.compression == 1) {
        size_t full = storedRow ? got / storedRow : 0;
        if (full < r && single && kind != kBilevel) throw Failure{kErrShortRead};
        for (uint32_t k = 0; k < r && k < full; ++k) {
          BYTE* dst = DibRowFromTop(img, row + k);
          std::memcpy(dst, strip.data() + k * storedRow, storedRow);
          if (kind == kRgb)
            for (uint32_t x = 0; x < p.width; ++x) std::swap(dst[x * 3], dst[x * 3 + 2]);
        }
        if (full < r && single) break;
      } else if (ccitt) {
        bool twoD = p.compression == 3 && (p.t4options & 1);
        if (DecodeCCITTStrip(strip.data(), strip.size(), img, static_cast<int>(row), static_cast<int>(r),
                             static_cast<int>(p.compression), p.fillOrder == 2 ? 0 : 1, twoD) != 0)
          throw Failure{LastError()};
        // The codes describe bit values (white runs are 0 bits) whatever the
        // photometric interpretation, as libtiff writes them; the colour
        // table gives the bits their colours.
      } else if (p.compression == 5) {
        // Rows leave the decoder with the predictor undone and RGB in the
        // DIB's order.
        LzwRows form = kind == kRgb ? (p.predictor == 2 ? LzwRows::kRgbDifferencesToBgr : LzwRows::kRgbToBgr)
                       : kind == kGrey && p.predictor == 2 ? LzwRows::kDifferences
                                                           : LzwRows::kAsStored;
        if (DecodeLZWStrip(strip.data(), strip.size(), img, static_cast<int>(row), static_cast<int>(r),
                           static_cast<int>(p.width), kind == kRgb ? 24 : bits, form) != 0)
          throw Failure{LastError()};
      } else {
        throw Failure{kErrCompression};
      }
      row += r;
    }
    return reinterpret_cast<char*>(img);
  } catch (const Failure& f) {
    FreeDIB(img);
    if (f.code) SetLastError(f.code);
    return nullptr;
  } catch (const FileError& e) {
    FreeDIB(img);
    SetLastError(e.Code());
    return nullptr;
  } catch (const std::bad_alloc&) {
    FreeDIB(img);
    SetLastError(kErrNoMemory);
    return nullptr;
  }
}
