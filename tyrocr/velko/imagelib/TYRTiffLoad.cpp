// TYRTiff::LoadFile: one page of a TIFF file into a DIB.
#include <sys/stat.h>
#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"
#include "velko/image/TYRDib.h"
#include "velko/imagelib/TYRTiff.h"
#include "velko/imagelib/TYRTiffInternal.h"

TIFF* TYRTiffOpenClassic(const char* path, const char* mode) {
  if (path == nullptr) return nullptr;
  TIFF* tif = TIFFOpen(path, mode);
  if (tif != nullptr && TIFFIsBigTIFF(tif)) {
    TIFFClose(tif);
    TIFFErrorExt(nullptr, "TIFFOpen", "%s: BigTIFF is not supported", path);
    return nullptr;
  }
  return tif;
}

namespace {
// Everything LoadFile holds, freed on every path.
struct LoadState {
  TIFF* tif = nullptr;
  BITMAPINFOHEADER* dib = nullptr;
  unsigned char* rows = nullptr;
  unsigned char* strips = nullptr;
  ~LoadState() {
    if (tif != nullptr) TIFFClose(tif);
    TYR2MemFree(dib);
    TYR2MemFree(rows);
    TYR2MemFree(strips);
  }
};

// Whole dots per unit to pixels per metre; a value that is not positive
// and plausible (NaN, infinite, 1e30, 4294967295/1) is unknown: 0.
int32_t ResolutionPpm(uint16_t unit, float value, int32_t created) {
  if (unit != RESUNIT_CENTIMETER && unit != RESUNIT_INCH) return created;
  if (!(value >= 1.0f) || value > static_cast<float>(kTYRMaxPpm)) return 0;
  const int64_t v = static_cast<int64_t>(value);
  return TYRPlausiblePpm(unit == RESUNIT_CENTIMETER ? v * 100 : (v * 10000 + 127) / 254);
}

// Whether a file of fileBytes can hold a page of rawBytes in rows at the
// best ratio its compression reaches: the bytes themselves uncompressed,
// 4096 bytes for each LZW code (9 bits at least), at least one bit a row
// for the CCITT codings.
bool FileCanHold(uint64_t fileBytes, uint16_t compression, uint64_t rawBytes, uint32_t rows) {
  switch (compression) {
    case COMPRESSION_NONE: return rawBytes <= fileBytes;
    case COMPRESSION_LZW: return rawBytes / 4096 <= fileBytes * 8 / 9;
    default: return rows <= fileBytes * 8;
  }
}

// The file's value as a whole number for the caller's record (0 when it
// does not fit).
int32_t WholeResolution(float value) {
  return value >= 0.0f && value < 2147483520.0f ? static_cast<int32_t>(value) : 0;
}
}  // namespace

void TYRTiff::LoadFile(const char* path, tagTYR_IMGEXTRA* extra, BITMAPINFOHEADER** outDib, unsigned char** outBits) {
  if (outDib == nullptr) TYR_THROW(2, u"TYRTiff::LoadFile, pDib is null");
  if (extra == nullptr) TYR_THROW(2, u"TYRTiff::LoadFile");
  *outDib = nullptr;
  TYRTiffInstallHandlers(this);
  LoadState s;
  Step(u"TYRTiff::Open    ");
  s.tif = TYRTiffOpenClassic(path, "r");
  if (s.tif == nullptr) Fail(TYRFileFailureCode(1537));
  m_bBigEndian = TIFFIsBigEndian(s.tif) != 0;

  const tdir_t pages = TIFFNumberOfDirectories(s.tif);
  if (TYRTiffMemoryFailed()) Fail(1);  // a count cut short for want of memory is no count
  extra->pageCount = static_cast<int16_t>(std::min<tdir_t>(pages, 0x7FFF));
  Step(u"TYRTiff::Dir     ");
  if (extra->page < 0 || static_cast<tdir_t>(extra->page) >= std::max<tdir_t>(pages, 1)) Fail(1537);
  if (pages > 1 && !TIFFSetDirectory(s.tif, static_cast<tdir_t>(extra->page))) Fail(1537);

  Step(u"TYRTiff::Get    ");
  uint16_t bits = 0, samples = 1, photometric = 0, compression = 0;
  uint32_t width = 0, length = 0;
  if (!TIFFGetField(s.tif, TIFFTAG_BITSPERSAMPLE, &bits)) Fail(1548);
  if (!TIFFGetField(s.tif, TIFFTAG_SAMPLESPERPIXEL, &samples)) samples = 1;
  if (!TIFFGetField(s.tif, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(s.tif, TIFFTAG_IMAGELENGTH, &length) ||
      !TIFFGetField(s.tif, TIFFTAG_PHOTOMETRIC, &photometric) ||
      !TIFFGetField(s.tif, TIFFTAG_COMPRESSION, &compression))
    Fail(1547);
  if (compression < COMPRESSION_NONE || compression > COMPRESSION_LZW)
    TYR_THROW(1547, u"type of compression is not supported.");
  const int pixelSamples = samples > 2 ? 3 : samples;
  // Kinds the reader can fill: gray or palette pages of 1, 4 or 8 bits (one
  // sample) and RGB pages of 8 or 16 bits a sample (16 reduced to 8). Any
  // other kind is refused instead of being handed back blank.
  const bool grayOrPalette = (photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK ||
                              photometric == PHOTOMETRIC_PALETTE) &&
                             samples == 1 && (bits == 1 || bits == 4 || bits == 8);
  // RGB samples are read interleaved; pages stored as separate planes are
  // refused rather than handed back scrambled.
  uint16_t planar = PLANARCONFIG_CONTIG;
  if (!TIFFGetField(s.tif, TIFFTAG_PLANARCONFIG, &planar)) planar = PLANARCONFIG_CONTIG;
  const bool rgb = photometric == PHOTOMETRIC_RGB && samples >= 3 && (bits == 8 || bits == 16) &&
                   planar == PLANARCONFIG_CONTIG;
  if (!grayOrPalette && !rgb) TYR_THROW(1547, u"format of image is not supported.");
  if (width == 0 || length == 0 || width > (1u << 20) || length > (1u << 20)) Fail(1547);
  const int bitCount = rgb ? 24 : pixelSamples * bits;
  // A page the file's bytes cannot hold is refused before anything is
  // allocated for it (its strips would fail to read).
  struct stat info;
  if (stat(path, &info) != 0 || !FileCanHold(static_cast<uint64_t>(info.st_size), compression,
                                             static_cast<uint64_t>(TIFFScanlineSize64(s.tif)) * length, length))
    Fail(1538);

  RGBQUAD table[256] = {};
  const RGBQUAD* palette = nullptr;
  if (photometric == PHOTOMETRIC_PALETTE) {
    uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
    if (!TIFFGetField(s.tif, TIFFTAG_COLORMAP, &r, &g, &b)) Fail(1538);
    const int n = 1 << bits;
    bool wide = false;
    for (int i = 0; i < n; ++i) wide = wide || r[i] >= 256 || g[i] >= 256 || b[i] >= 256;
    for (int i = 0; i < n; ++i) {
      auto conv = [&](uint16_t v) { return static_cast<BYTE>(wide ? v * 255u / 65535u : v); };
      table[i] = RGBQUAD{conv(b[i]), conv(g[i]), conv(r[i]), 0};
    }
    palette = table;
  }
  if (outBits != nullptr) {
    s.dib = TYRCreateDIBHeader(m_pMem, static_cast<int>(width), static_cast<int>(length), bitCount, palette);
    s.rows = static_cast<unsigned char*>(m_pMem->MemAlloc(TYRDibBlockSize(GetDIBImageSize(s.dib))));
  } else {
    s.dib = TYRCreateDIBArea(m_pMem, static_cast<int>(width), static_cast<int>(length), bitCount, palette);
  }
  unsigned char* rows = s.rows != nullptr ? s.rows : GetDIBBitsPtr(s.dib);

  uint16_t unit = RESUNIT_INCH;
  if (!TIFFGetField(s.tif, TIFFTAG_RESOLUTIONUNIT, &unit)) unit = RESUNIT_INCH;
  extra->resolutionUnit = static_cast<int16_t>(unit);
  float xres = 0, yres = 0;
  if (!TIFFGetField(s.tif, TIFFTAG_XRESOLUTION, &xres) || !TIFFGetField(s.tif, TIFFTAG_YRESOLUTION, &yres)) Fail(1547);
  extra->xResolution = WholeResolution(xres);
  extra->yResolution = WholeResolution(yres);
  s.dib->biXPelsPerMeter = ResolutionPpm(unit, xres, s.dib->biXPelsPerMeter);
  s.dib->biYPelsPerMeter = ResolutionPpm(unit, yres, s.dib->biYPelsPerMeter);

  Step(u"TYRTiff::Read    ");
  const tmsize_t stripSize = TIFFStripSize(s.tif);
  const uint32_t stripCount = TIFFNumberOfStrips(s.tif);
  const tmsize_t lineSize = TIFFScanlineSize(s.tif);
  const uint64_t total = static_cast<uint64_t>(stripSize) * stripCount;
  if (stripSize <= 0 || lineSize <= 0 || total < static_cast<uint64_t>(lineSize) * length) Fail(1538);
  s.strips = static_cast<unsigned char*>(m_pMem->MemAlloc(TYRDibBlockSize(total)));
  for (uint32_t i = 0; i < stripCount; ++i)
    if (TIFFReadEncodedStrip(s.tif, i, s.strips + static_cast<uint64_t>(i) * stripSize, stripSize) < 0) Fail(1538);

  const size_t dibLine = TYRDibLineBytes(s.dib);
  const size_t step = samples;
  for (uint32_t y = 0; y < length; ++y) {
    const unsigned char* in = s.strips + static_cast<uint64_t>(y) * lineSize;
    unsigned char* out = rows + static_cast<uint64_t>(length - 1 - y) * dibLine;
    if (rgb) {
      const size_t sampleBytes = bits / 8;
      // 16-bit samples are stored in the machine's order by libtiff; the
      // high byte is kept.
      for (uint32_t x = 0; x < width; ++x) {
        const unsigned char* p = in + x * step * sampleBytes;
        for (int c = 0; c < 3; ++c) {
          unsigned char v = p[c * sampleBytes];
          if (sampleBytes == 2) {
            uint16_t w16;
            std::memcpy(&w16, p + c * 2, 2);
            v = static_cast<unsigned char>(w16 >> 8);
          }
          out[3 * x + 2 - c] = v;
        }
      }
      continue;
    }
    const size_t n = std::min<size_t>(dibLine, static_cast<size_t>(lineSize));
    std::memcpy(out, in, n);
    // 1-bit black-is-zero pages are turned so that 1 is black; gray
    // white-is-zero pages are turned so that the gray ramp (0 black) fits.
    const bool invert = (photometric == PHOTOMETRIC_MINISBLACK && bits == 1) ||
                        (photometric == PHOTOMETRIC_MINISWHITE && bits > 1);
    if (invert)
      for (size_t i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(~out[i]);
  }
  TYR2MemFree(s.strips);
  s.strips = nullptr;
  // A tag the library left out for want of memory would make another page.
  if (TYRTiffMemoryFailed()) Fail(1);
  Step(u"TYRTiff::Close    ");
  TIFFClose(s.tif);
  s.tif = nullptr;
  *outDib = s.dib;
  if (outBits != nullptr) *outBits = s.rows;
  s.dib = nullptr;
  s.rows = nullptr;
}
