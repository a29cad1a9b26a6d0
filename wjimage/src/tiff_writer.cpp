// Appending the selected image to a TIFF file as an ordinary page:
// bilevel pages T.6-coded, palette and RGB pages uncompressed.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>
#include "fax_codec.h"
#include "tiff_ifd_writer.h"
#include "wj_file.h"
#include "wjimage/cdib.h"
#include "dib_internal.h"
#include "last_error.h"

using namespace wjimage;

namespace {
// Offset of the top row and the step to the next row down.
const BYTE* TopRow(BITMAPINFOHEADER* img, ptrdiff_t* stride) {
  // A positive biHeight means a bottom-up bitmap, whose top row lies last in memory, so stepping
  // down the page moves backwards by a negative stride.
  ptrdiff_t row = static_cast<ptrdiff_t>(RowBytes(img->biBitCount, img->biWidth));
  *stride = img->biHeight < 0 ? row : -row;
  return DibRowFromTop(img, 0);
}
}  // namespace

// Builds the pixel data and colour map in memory before the file is touched, then writes values,
// strip, IFD and link in that order. The image is whichever slot is selected: TIFFChangeResolution
// sets m_nSrcDIB to 1 before calling so that the zoomed page is written.
int CDIB::WriteTIFF(WjFile& file) {
  BITMAPINFOHEADER* img = SelectedSlot();
  if (!img || img->biSize < 40) {
    SetLastError(kErrNoImage);
    return 0;
  }
  unsigned bits = img->biBitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24) {
    SetLastError(kErrFormat);
    return 0;
  }
  try {
    uint32_t width = static_cast<uint32_t>(img->biWidth);
    uint32_t height = static_cast<uint32_t>(std::labs(img->biHeight));
    std::vector<uint8_t> strip, colormap;
    unsigned colours = 0;
    if (bits == 1) {
      const RGBQUAD& c0 = DibColors(img)[0];
      // Bilevel pages are tagged photometric 0 below, where 0 bits are white, so an image whose
      // colour 0 is pure black has to be inverted while it is coded.
      bool invert = c0.rgbBlue == 0 && c0.rgbGreen == 0 && c0.rgbRed == 0 && c0.rgbReserved == 0;
      ptrdiff_t stride;
      const BYTE* top = TopRow(img, &stride);
      EncodeMMRImage(top, strip, static_cast<int>(width), stride, static_cast<int>(height), invert);
    } else if (bits <= 8) {
      // Rows are packed to whole bytes without the DIB's padding to 4 bytes: 5 pixels of 4 bits
      // take (20 + 7) / 8 = 3 bytes here, but 4 in the DIB.
      size_t row = (size_t{bits} * width + 7) / 8;
      strip.resize(row * height);
      for (uint32_t y = 0; y < height; ++y) std::memcpy(&strip[y * row], DibRowFromTop(img, y), row);
      colours = img->biClrUsed & 0xFFFF;
      // A biClrUsed of 0 means a full table, and a count above the depth's limit is cut to it, so
      // c[i] is never read past 1 << bits entries.
      if (colours == 0 || colours > (1u << bits)) colours = 1u << bits;
      // A TIFF colour map holds an entry for every value of the depth; the
      // entries past the page's own colours are black (readers refuse a
      // shorter map).
      const RGBQUAD* c = DibColors(img);
      // TIFF keeps the map by channel, all reds, then all greens, then all blues. Multiplying by
      // 257 spreads 8 bits over the full 16: 255 becomes 65535 and 128 becomes 32896.
      for (int ch = 0; ch < 3; ++ch)
        for (unsigned i = 0; i < (1u << bits); ++i) {
          BYTE v = i >= colours ? 0 : ch == 0 ? c[i].rgbRed : ch == 1 ? c[i].rgbGreen : c[i].rgbBlue;
          PutLE16(colormap, static_cast<uint16_t>(v * 257));
        }
    } else {
      size_t row = size_t{width} * 3;
      strip.resize(row * height);
      for (uint32_t y = 0; y < height; ++y) {
        const BYTE* s = DibRowFromTop(img, y);
        uint8_t* d = &strip[y * row];
        // DIB pixels are stored blue first, TIFF's RGB red first, so the outer two bytes change
        // places.
        for (uint32_t x = 0; x < width; ++x) {
          d[x * 3] = s[x * 3 + 2];
          d[x * 3 + 1] = s[x * 3 + 1];
          d[x * 3 + 2] = s[x * 3];
        }
      }
    }

    TiffLink link;
    int found = FindTiffLink(file, &link);
    if (found <= 0) return 0;
    // In a new file, data starts at 8, just after the TIFF header.
    uint64_t pos = link.newFile ? 8 : file.SeekToEnd();
    file.Seek(pos);
    // Writes data at pos, moves pos past it and returns the offset where it began, which the IFD
    // entry then records.
    auto emit = [&](const std::vector<uint8_t>& data) {
      uint32_t at = static_cast<uint32_t>(pos);
      WriteChunked(file, data.data(), data.size());
      pos += data.size();
      return at;
    };

    IfdBuilder ifd;
    // Entries are added in ascending tag order, as TIFF requires within an IFD; a new tag belongs
    // at its numeric place.
    ifd.Long(254, 0);
    ifd.Long(256, width);
    ifd.Long(257, height);
    if (bits == 24) {
      std::vector<uint8_t> bps;
      for (int i = 0; i < 3; ++i) PutLE16(bps, 8);
      // Three SHORTs take 6 bytes, more than the 4 an entry can hold itself, so they are stored
      // outside the IFD.
      ifd.AtOffset(258, kTiffShort, 3, emit(bps));
    } else {
      ifd.Short(258, static_cast<uint16_t>(bits));
    }
    ifd.Short(259, bits == 1 ? 4 : 1);
    ifd.Short(262, bits == 1 ? 0 : bits <= 8 ? 3 : 2);
    if (bits == 1) ifd.Short(266, 2);
    if (m_dwDocumentLen && m_pDocument) {
      TextValue doc = MakeTextValue(m_pDocument, m_dwDocumentLen);
      AddText(ifd, 270, doc, doc.Inline() ? 0 : emit(doc.bytes));
    }
    uint32_t stripAt = emit(strip);
    ifd.Long(273, stripAt);
    ifd.Short(277, bits == 24 ? 3 : 1);
    ifd.Short(278, static_cast<uint16_t>(height));
    ifd.Long(279, static_cast<uint32_t>(strip.size()));
    // Both resolutions go out as one 16-byte block of whole numbers over 1; the vertical one
    // starts 8 bytes in.
    std::vector<uint8_t> rationals;
    PutLE32(rationals, static_cast<uint32_t>(m_Resolution.x));
    PutLE32(rationals, 1);
    PutLE32(rationals, static_cast<uint32_t>(m_Resolution.y));
    PutLE32(rationals, 1);
    uint32_t resAt = emit(rationals);
    ifd.AtOffset(282, kTiffRational, 1, resAt);
    ifd.AtOffset(283, kTiffRational, 1, resAt + 8);
    ifd.Short(296, static_cast<uint16_t>(m_Resolution.unit));
    if (bits == 24 && m_nCompressMode) ifd.Short(317, 2);
    if (bits > 1 && bits <= 8) ifd.AtOffset(320, kTiffShort, (1u << bits) * 3, emit(colormap));

    uint32_t ifdAt = static_cast<uint32_t>(pos);
    std::vector<uint8_t> ifdBytes = ifd.Serialize(0);
    file.Seek(ifdAt);
    file.Write(ifdBytes.data(), ifdBytes.size());
    // Linked in last: a write that fails before leaves the file's pages
    // reachable as they were.
    WriteTiffLink(file, link, ifdAt);
    file.SeekToEnd();
    return 1;
  } catch (const FileError& e) {
    SetLastError(e.Code());
    return 0;
  } catch (const std::bad_alloc&) {
    SetLastError(kErrNoMemory);
    return 0;
  }
}
