// TYRTiff::SaveFile: appending a DIB or a 1-bit page to a TIFF file. The
// file (with its earlier pages) is written through a temporary file, so a
// failed write leaves the old file as it was.
#include <fcntl.h>
#include <tiffio.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"
#include "velko/image/TYRDib.h"
#include "velko/imagelib/TYRAtomicFile.h"
#include "velko/imagelib/TYRTiff.h"
#include "velko/imagelib/TYRTiffInternal.h"

namespace {
// Closes the library's file of a save that failed: its work file is given
// up, so nothing is flushed into it (after a failed allocation the
// library's half-made state would not survive a flush).
void Abandon(TIFF* tif) {
  // TIFFClose flushes a handle that is open for writing, so the mode has to change first. With a
  // read-only mode the close just releases the handle and its memory.
  TIFFSetMode(tif, O_RDONLY);
  TIFFClose(tif);
}

// Owns what a save holds, so that a throw from any step releases it. A handle still here at
// destruction means the save did not finish, which is why it goes to Abandon rather than to a
// plain close. A member given up early must be set to null, or it would be released twice.
struct SaveState {
  TIFF* tif = nullptr;
  BITMAPINFOHEADER* converted = nullptr;
  uint16_t* colorMap = nullptr;
  unsigned char* row = nullptr;
  ~SaveState() {
    if (tif != nullptr) Abandon(tif);
    TYR2MemFree(converted);
    TYR2MemFree(colorMap);
    TYR2MemFree(row);
  }
};
}  // namespace

void TYRTiff::SaveFile(const char* path, int type, const BITMAPINFOHEADER* dib, const unsigned char* bits) {
  if (path == nullptr || dib == nullptr) TYR_THROW(2, u"TYRTiff::SaveFile - 2");
  if (bits == nullptr) bits = GetDIBBitsPtr(dib);
  SaveState s;
  // The pointers dib and bits must move to the converted copy together, since everything below
  // reads sizes, palette and rows through them. The copy stays in s until the save ends.
  if (dib->biBitCount == 16) {
    // 16-bit pages are written as 24-bit RGB.
    s.converted = TYRConvertDepth24(m_pMem, dib, bits);
    dib = s.converted;
    bits = GetDIBBitsPtr(dib);
  }
  const int bpp = dib->biBitCount;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) TYR_THROW(2, u"TYRTiff::SaveFile - 2");

  TYRTiffInstallHandlers(this);
  Step(u"TYRTiff::Open    ");
  TYRAtomicFile out(path, true);
  if (!out.Ok()) Fail(TYRFileFailureCode(1537));
  // Append mode puts the new page behind those already in the temporary file; the caller's path is
  // not touched until Commit.
  s.tif = TYRTiffOpenClassic(out.TempPath().c_str(), "a");
  if (s.tif == nullptr) Fail(TYRFileFailureCode(1537));

  Step(u"TYRTiff::Set    ");
  const uint32_t width = static_cast<uint32_t>(dib->biWidth);
  // Widened before the sign is dropped: a height of -2147483648 has no positive counterpart in 32
  // bits.
  const uint32_t rows = static_cast<uint32_t>(std::llabs(static_cast<long long>(dib->biHeight)));
  // Pixels per metre to dots per inch, rounded to a whole number: 11811 * 254 + 5000 = 3004994,
  // and / 10000 gives 300. The product is formed in 64 bits because large values would overflow an
  // int.
  const float dpi = static_cast<float>((static_cast<int64_t>(dib->biXPelsPerMeter) * 254 + 5000) / 10000);
  const float ydpi = static_cast<float>((static_cast<int64_t>(dib->biYPelsPerMeter) * 254 + 5000) / 10000);
  const RGBQUAD* table = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const unsigned char*>(dib) + dib->biSize);
  uint16_t photometric = PHOTOMETRIC_RGB, compression = COMPRESSION_NONE;
  if (bpp == 1) {
    // The bits are written unchanged, so the tag must say what they mean: when palette entry 0 is
    // the darker one, a zero bit is black.
    photometric = TYRIsDarker(table[0], table[1]) ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_MINISWHITE;
    if (type == 1) compression = COMPRESSION_CCITTFAX4;
  } else if (bpp <= 8) {
    photometric = PHOTOMETRIC_PALETTE;
  }
  // The chain stops at the first tag refused. Depth is given per sample: 24 and 32 bits both
  // become 3 samples of 8, 4 bits stay 1 sample of 4.
  bool ok = TIFFSetField(s.tif, TIFFTAG_IMAGEWIDTH, width) && TIFFSetField(s.tif, TIFFTAG_IMAGELENGTH, rows) &&
            TIFFSetField(s.tif, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(bpp > 7 ? 8 : bpp)) &&
            TIFFSetField(s.tif, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(bpp <= 8 ? 1 : 3)) &&
            TIFFSetField(s.tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
            TIFFSetField(s.tif, TIFFTAG_XRESOLUTION, dpi) && TIFFSetField(s.tif, TIFFTAG_YRESOLUTION, ydpi) &&
            TIFFSetField(s.tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH) &&
            TIFFSetField(s.tif, TIFFTAG_PHOTOMETRIC, photometric) &&
            TIFFSetField(s.tif, TIFFTAG_COMPRESSION, compression);
  if (ok && photometric == PHOTOMETRIC_PALETTE) {
    const uint32_t n = 1u << bpp;
    const uint32_t entries = GetDIBColorEntries(dib);
    // One block holds the three tables of the tag one after another. For 4 bits n is 16: red at 0
    // to 15, green at 16 to 31, blue at 32 to 47.
    s.colorMap = static_cast<uint16_t*>(m_pMem->MemAlloc(3 * n * sizeof(uint16_t)));
    for (uint32_t i = 0; i < n && i < entries; ++i) {
      // Times 257 spreads 8 bits over the full 16-bit range: 255 becomes 65535 and 128 becomes
      // 32896, which LoadFile scales back to 128.
      s.colorMap[i] = static_cast<uint16_t>(table[i].rgbRed * 257);
      s.colorMap[n + i] = static_cast<uint16_t>(table[i].rgbGreen * 257);
      s.colorMap[2 * n + i] = static_cast<uint16_t>(table[i].rgbBlue * 257);
    }
    ok = TIFFSetField(s.tif, TIFFTAG_COLORMAP, s.colorMap, s.colorMap + n, s.colorMap + 2 * n);
    // The library keeps its own copy of the color map, so the block can go at once.
    TYR2MemFree(s.colorMap);
    s.colorMap = nullptr;
  }
  // Comes after the compression tag because the codec in force may adjust the 8 rows asked for.
  if (ok) ok = TIFFSetField(s.tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(s.tif, 8));
  if (!ok) Fail(1544);

  Step(u"TYRTiff::Write    ");
  const size_t stride = TYRDibLineBytes(dib);
  if (bpp >= 24) s.row = static_cast<unsigned char*>(m_pMem->MemAlloc(TYRDibBlockSize(stride)));
  const bool topDown = dib->biHeight < 0;
  for (uint32_t y = 0; y < rows; ++y) {
    // TIFF rows run from the top down. In a bottom-up DIB of 100 rows, y = 0 therefore reads row
    // 99.
    const unsigned char* in = bits + static_cast<size_t>(topDown ? y : rows - 1 - y) * stride;
    unsigned char* line = const_cast<unsigned char*>(in);
    if (bpp >= 24) {
      const int n = bpp / 8;
      for (uint32_t x = 0; x < width; ++x) {
        // DIB pixels are stored blue first, TIFF wants red first. With 32 bits n is 4 and the
        // fourth byte is dropped.
        s.row[3 * x] = in[n * x + 2];
        s.row[3 * x + 1] = in[n * x + 1];
        s.row[3 * x + 2] = in[n * x];
      }
      line = s.row;
    }
    if (TIFFWriteScanline(s.tif, line, y, 0) < 0) Fail(1544);
  }
  Step(u"TYRTiff::Close    ");
  // Taken out of s first, so that the destructor cannot close the handle a second time.
  TIFF* tif = s.tif;
  s.tif = nullptr;
  // TIFFClose returns nothing, so the flush is done separately to learn whether the last strip and
  // the directory were written.
  const bool flushed = TIFFFlush(tif) != 0;
  if (flushed)
    TIFFClose(tif);
  else
    Abandon(tif);
  // Commit runs only after a good flush and a closed handle, so the target is replaced by a
  // complete file or not at all.
  if (!flushed || !out.Commit()) Fail(1544);
}

void TYRTiff::SaveFile(const char* path, int type, const tagTYR_IMAGE* image, int xppm, int yppm) {
  if (path == nullptr || image == nullptr) TYR_THROW(2, u"TYRTiff::SaveFile - 2");
  // Room for the 40-byte header and the two 4-byte palette entries of a 1-bit DIB, which the other
  // overload reads right behind the header.
  alignas(BITMAPINFOHEADER) unsigned char header[48];
  auto* h = reinterpret_cast<BITMAPINFOHEADER*>(header);
  // The negative height marks the rows as top-down, the order in which the page image stores them.
  SetBitmapInfo(h, image->width, -image->height, 1, xppm, nullptr);
  h->biYPelsPerMeter = yppm;
  const size_t stride = platform::DibRowBytes(image->width, 1);
  if (image->bits == nullptr || image->height <= 0 || stride == 0) TYR_THROW(2, u"TYRTiff::SaveFile - 2");
  if (static_cast<size_t>(image->bytesPerRow) == stride) return SaveFile(path, type, h, image->bits);
  // Rows of another stride are repacked to the DIB row length.
  std::vector<unsigned char> packed(stride * static_cast<size_t>(image->height), 0);
  // A shorter source row leaves the rest of the packed row zero: a width of 20 needs 4 bytes, so
  // with 3 bytes a row the fourth stays 0.
  const size_t copy = std::min<size_t>(stride, image->bytesPerRow > 0 ? image->bytesPerRow : 0);
  for (int y = 0; y < image->height; ++y)
    std::memcpy(packed.data() + y * stride, image->bits + static_cast<size_t>(y) * image->bytesPerRow, copy);
  SaveFile(path, type, h, packed.data());
}
