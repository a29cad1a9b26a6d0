// Appending the selected image to a TIFF class F file: one-dimensional
// modified Huffman rows with byte-aligned EOLs at a fax width, page
// numbers and the date.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <vector>
#include "fax_codec.h"
#include "fax_pages.h"
#include "tiff_ifd.h"
#include "tiff_ifd_writer.h"
#include "wj_file.h"
#include "wjimage/cdib.h"
#include "dib_internal.h"
#include "last_error.h"

using namespace wjimage;

namespace wjimage {
// Dither thresholds by row (from the bottom row) and column, modulo 8.
extern const BYTE FaxDitherMatrix[8][8] = {
    {4, 129, 35, 161, 12, 137, 43, 169},   {192, 67, 224, 98, 200, 75, 231, 106},
    {51, 177, 20, 145, 59, 184, 27, 153},  {239, 114, 208, 82, 247, 122, 216, 90},
    {16, 141, 47, 173, 8, 133, 39, 165},   {204, 78, 235, 110, 196, 71, 228, 102},
    {63, 188, 31, 157, 55, 180, 24, 149},  {251, 126, 220, 94, 243, 118, 212, 86},
};

// Fax page width for an image width; 0 when the image is too wide. The
// widths are those of T.4 and TIFF class F (1728, 2048, 2432 at 8 dots/mm);
// images of more than one bit may also use 3072.
int TIFFFaxWidth(int width, bool mono) {
  // The narrowest width that holds the image is taken, so 1729 pixels go onto a 2048-pixel row.
  // Each of these widths is a multiple of 8, which lets AppendFaxPage count a row in whole bytes.
  if (width <= 1728) return 1728;
  if (width <= 2048) return 2048;
  if (width <= 2432) return 2432;
  if (!mono && width <= 3072) return 3072;
  return 0;
}
}  // namespace wjimage

namespace {
// Rows of the page as 1-bit pixels, 1 = black, top row first, each padded
// with white to rowBytes.
std::vector<BYTE> BilevelRows(BITMAPINFOHEADER* img, size_t rowBytes) {
  long w = img->biWidth, h = std::labs(img->biHeight);
  std::vector<BYTE> out(rowBytes * h, 0);
  if (img->biBitCount == 1) {
    const RGBQUAD& c0 = DibColors(img)[0];
    // A black entry 0 means that set bits are the light ones, the reverse of what the encoder is
    // given, so the row is inverted after copying.
    bool invert = c0.rgbBlue == 0 && c0.rgbGreen == 0 && c0.rgbRed == 0;
    size_t n = (static_cast<size_t>(w) + 7) / 8;
    for (long y = 0; y < h; ++y) {
      BYTE* d = &out[y * rowBytes];
      std::memcpy(d, DibRowFromTop(img, y), n);
      if (invert)
        for (size_t k = 0; k < n; ++k) d[k] = static_cast<BYTE>(~d[k]);
      // Bits past the image's width in its last byte may be padding, or padding turned black by
      // the inversion. With w = 1725, w & 7 is 5 and the mask 0xF8 keeps the five real pixels.
      if (w & 7) d[n - 1] &= static_cast<BYTE>(0xFF << (8 - (w & 7)));
    }
    return out;
  }
  BITMAPINFOHEADER* rgb = ConvertDIBTo24(img);
  if (!rgb) throw std::bad_alloc();
  for (long y = 0; y < h; ++y) {
    // The dither pattern is anchored to the bottom row, so the matrix row is counted from there
    // although the output runs from the top.
    long fromBottom = h - 1 - y;
    const BYTE* s = DibRowFromTop(rgb, y);
    BYTE* d = &out[y * rowBytes];
    for (long x = 0; x < w; ++x, s += 3) {
      // The bytes are blue, green, red, and the 0.5 rounds to the nearest grey. The thresholds run
      // from 4 to 251, so black (0) is inked everywhere and white (255) nowhere; a grey of 128 is
      // white against 4 and black against 129.
      double grey = std::floor(static_cast<double>(0.11f) * s[0] + static_cast<double>(0.59f) * s[1] +
                                static_cast<double>(0.30f) * s[2] + 0.5);
      if (grey <= FaxDitherMatrix[fromBottom & 7][x & 7]) d[x >> 3] |= static_cast<BYTE>(0x80 >> (x & 7));
    }
  }
  // The conversion can hand back the image itself, which still belongs to the caller and must not
  // be freed here.
  if (rgb != img) FreeDIB(rgb);
  return out;
}
}  // namespace

namespace wjimage {
// The page is built in memory first: rows are encoded into one strip, then the IFD and its outside
// values are laid out with final offsets, and only then is the file written. link moves on to the
// new page only on success. A res whose x is 0 is replaced by 200 x 200 in the caller's own
// variable.
int AppendFaxPage(WjFile& file, BITMAPINFOHEADER* img, _RESOLUTION& res, const TextValue* doc,
                  const TextValue* software, TiffLink& link, uint32_t total) {
  if (!img || img->biSize < 40) {
    SetLastError(kErrNoImage);
    return 0;
  }
  int faxWidth = TIFFFaxWidth(img->biWidth, img->biBitCount == 1);
  if (faxWidth == 0) {
    SetLastError(kErrFormat);
    return 0;
  }
  try {
    uint32_t height = static_cast<uint32_t>(std::labs(img->biHeight));
    size_t rowBytes = static_cast<size_t>(faxWidth) / 8;
    std::vector<BYTE> rows = BilevelRows(img, rowBytes);
    std::vector<BYTE> strip;
    strip.reserve(rowBytes * height);
    FaxBitWriter writer(strip);
    for (uint32_t y = 0; y < height; ++y) {
      // Fifteen zero bits and a one form an EOL that fills two whole bytes. They are pushed
      // straight into the strip the bit writer also fills, which works because the writer is
      // aligned to a byte after each row.
      strip.push_back(0x00);
      strip.push_back(0x01);
      EncodeMHRow(&rows[y * rowBytes], faxWidth, faxWidth, writer);
      writer.AlignToByte();
    }
    // Six EOLs of 12 bits (eleven zeros and a one) make 72 bits, or 9 bytes, and mark the end of
    // the page.
    static const BYTE kRtc[9] = {0x00, 0x10, 0x01, 0x00, 0x10, 0x01, 0x00, 0x10, 0x01};
    strip.insert(strip.end(), kRtc, kRtc + 9);
    // The bits of each byte are turned round once the strip is complete, to match the FillOrder of
    // 2 written in tag 266.
    ReverseBits(strip.data(), strip.size());

    if (res.x == 0) res = _RESOLUTION{200, 200, 2};
    char date[32] = "Invalid DateTime";
    std::time_t now = std::time(nullptr);
    std::tm tmNow;
    if (localtime_r(&now, &tmNow)) std::strftime(date, sizeof date, "%Y/%m/%d %H:%M:%S", &tmNow);
    const uint32_t pages = static_cast<uint32_t>(link.pages);

    // The IFD comes first, then its values, then the strip.
    IfdBuilder ifd;
    TextValue when = MakeTextValue(date, std::strlen(date) + 1);
    // This must equal the number of entries added below, 17 fixed ones and up to two texts,
    // because the value offsets and the next link position are worked out from it before the IFD
    // exists.
    size_t entries = 17 + (doc ? 1 : 0) + (software ? 1 : 0);
    uint64_t ifdAt = link.newFile ? 8 : file.SeekToEnd();
    // The values start behind the entry count, the 12-byte entries and the 4-byte next-IFD field.
    // In a new file with a software text and no document name that is 8 + 2 + 18 * 12 + 4 = 230.
    uint64_t pos = ifdAt + 2 + entries * 12 + 4;
    std::vector<uint8_t> values;
    // Returns the file offset the data will have once written. pos and values grow together, so
    // offsets stay right as long as the values are written directly behind the IFD.
    auto place = [&](const std::vector<uint8_t>& data) {
      uint32_t at = static_cast<uint32_t>(pos);
      values.insert(values.end(), data.begin(), data.end());
      pos += data.size();
      return at;
    };
    ifd.Long(254, 2);
    ifd.Long(256, static_cast<uint32_t>(faxWidth));
    ifd.Long(257, height);
    ifd.Short(258, 1);
    ifd.Short(259, 3);
    ifd.Short(262, 0);
    ifd.Short(266, 2);
    if (doc) AddText(ifd, 270, *doc, doc->Inline() ? 0 : place(doc->bytes));
    std::vector<uint8_t> rational;
    PutLE32(rational, static_cast<uint32_t>(res.x));
    PutLE32(rational, 1);
    ifd.AtOffset(282, kTiffRational, 1, place(rational));
    rational.clear();
    PutLE32(rational, static_cast<uint32_t>(res.y));
    PutLE32(rational, 1);
    ifd.AtOffset(283, kTiffRational, 1, place(rational));
    if (software) AddText(ifd, 305, *software, software->Inline() ? 0 : place(software->bytes));
    AddText(ifd, 306, when, place(when.bytes));
    // The page's offsets are 32 bits: a file they cannot reach is refused.
    if (pos + strip.size() > UINT32_MAX) {
      SetLastError(kErrFormat);
      return 0;
    }
    // pos is the strip's offset only now that every outside value has been placed; a place() call
    // after this would shift the strip away from it.
    ifd.Long(273, static_cast<uint32_t>(pos));
    ifd.Short(277, 1);
    ifd.Short(278, static_cast<uint16_t>(height));
    ifd.Long(279, static_cast<uint32_t>(strip.size()));
    // Bit 2 of T4Options says that fill bits bring the EOLs to byte boundaries; bit 0 stays clear
    // because the rows are one-dimensional.
    ifd.Long(292, 4);
    ifd.Short(296, static_cast<uint16_t>(res.unit));
    ifd.Short2(297, static_cast<uint16_t>(pages), static_cast<uint16_t>(total));

    std::vector<uint8_t> ifdBytes = ifd.Serialize(0);
    file.Seek(ifdAt);
    file.Write(ifdBytes.data(), ifdBytes.size());
    file.Write(values.data(), values.size());
    WriteChunked(file, strip.data(), strip.size());
    // Linked in last: a write that fails before leaves the file's pages
    // reachable as they were.
    WriteTiffLink(file, link, static_cast<uint32_t>(ifdAt));
    link.newFile = false;
    // The next page is linked through this IFD's next-IFD field, which follows its last entry.
    link.linkPos = ifdAt + 2 + entries * 12;
    link.pages = pages + 1;
    link.ifds.push_back(static_cast<uint32_t>(ifdAt));
    return 1;
  } catch (const FileError& e) {
    SetLastError(e.Code());
    return 0;
  } catch (const std::bad_alloc&) {
    SetLastError(kErrNoMemory);
    return 0;
  }
}
}  // namespace wjimage

int CDIB::WriteTIFF_F(WjFile& file) {
  BITMAPINFOHEADER* img = SelectedSlot();
  if (!img || img->biSize < 40) {
    SetLastError(kErrNoImage);
    return 0;
  }
  try {
    TiffLink link;
    int found = FindTiffLink(file, &link);
    if (found <= 0) return 0;
    // The page count and the IFD list are copied now because AppendFaxPage adds the new page to
    // both in link.
    const uint32_t pages = static_cast<uint32_t>(link.pages);
    const std::vector<uint32_t> earlier = link.ifds;
    TextValue doc, software;
    bool hasDoc = m_dwDocumentLen && m_pDocument, hasSoftware = m_dwSoftwareLen && m_pSoftware;
    if (hasDoc) doc = MakeTextValue(m_pDocument, m_dwDocumentLen);
    if (hasSoftware) software = MakeTextValue(m_pSoftware, m_dwSoftwareLen);
    if (!AppendFaxPage(file, img, m_Resolution, hasDoc ? &doc : nullptr, hasSoftware ? &software : nullptr, link,
                       pages + 1))
      return 0;
    // Every earlier page learns the new page count.
    TiffStructure tiff(file);
    for (uint32_t off : earlier) {
      std::vector<TiffEntry> list;
      // An IFD that cannot be read ends the renumbering, but the new page is already linked in and
      // the call still succeeds.
      if (!tiff.ReadIFD(off, &list, nullptr)) break;
      for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].tag != 297) continue;
        std::vector<uint8_t> total;
        PutLE16(total, static_cast<uint16_t>(pages + 1));
        // Skips the IFD's 2-byte count, i entries and the 8 bytes of tag, type and count, then the
        // page number, to reach the total. For an IFD at 8 and i = 3 that is 8 + 2 + 36 + 10 = 56.
        file.Seek(uint64_t{off} + 2 + i * 12 + 8 + 2);
        file.Write(total.data(), 2);
      }
    }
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
