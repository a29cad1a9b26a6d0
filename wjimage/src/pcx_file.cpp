// PCX images: the 128-byte header, run-length planes per bit depth and the
// 769-byte VGA palette.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>
#include "image_files.h"
#include "tiff_ifd_writer.h"
#include "dib_internal.h"
#include "last_error.h"

namespace wjimage {
namespace {
// Converts between PCX data and bitmaps held in memory. Reading checks the header, the sizes and
// the coded length before it allocates the bitmap, then sets the colours and decodes rows from the
// top through one PlaneDecoder, whose position carries on from plane to plane and row to row.
// Writing codes all rows in memory before it touches the file. Refusals inside the reader are
// thrown as Failure and caught there together with file and memory errors; the caller sees null or
// -1, and PCXError holds the last code stored, which success does not clear.
struct Failure {
  unsigned long code;  // 0: no code of its own
};

uint16_t LE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void SetLE16(uint8_t* p, unsigned v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// Run-length decoding of consecutive plane lines.
class PlaneDecoder {
 public:
  // Keeps only the pointer, so the buffer must outlive the decoder.
  PlaneDecoder(const uint8_t* d, size_t n) : data_(d), len_(n) {}
  // Decodes exactly n bytes of one plane line (a run reaching its end is
  // cut there); false when the data end first (the rest of the line is 0).
  bool Line(uint8_t* out, size_t n) {
    size_t k = 0;
    while (k < n) {
      if (pos_ >= len_) break;
      uint8_t b = data_[pos_++];
      size_t count = 1;
      // The low six bits of a byte from 0xC0 up are a count for the byte after it: 0xC5 0x07 gives
      // five bytes of 0x07. A count of 0 uses up two bytes and yields nothing.
      if (b >= 0xC0) {
        count = b & 0x3F;
        if (pos_ >= len_) break;
        b = data_[pos_++];
      }
      // The excess of a run is dropped, not carried into the next line.
      count = std::min(count, n - k);
      std::memset(out + k, b, count);
      k += count;
    }
    std::memset(out + k, 0, n - k);
    return k == n;
  }

 private:
  const uint8_t* data_;
  size_t len_;
  size_t pos_ = 0;
};

// A byte from 0xC0 up needs a run of one even when single, or it would be read as a count: 07 07
// 07 C1 becomes C3 07 C1 C1. Runs stop at 63, the largest six-bit count.
void EncodeLine(const uint8_t* line, size_t n, std::vector<uint8_t>& out) {
  for (size_t i = 0; i < n;) {
    size_t run = 1;
    while (i + run < n && run < 63 && line[i + run] == line[i]) ++run;
    if (run >= 2 || line[i] >= 0xC0) {
      out.push_back(static_cast<uint8_t>(0xC0 | run));
      out.push_back(line[i]);
    } else {
      out.push_back(line[i]);
    }
    i += run;
  }
}

// The fewest coded bytes that decode to a plane line of n bytes: runs of
// 63 bytes in two bytes each, the rest in one run (one byte when it is a
// single byte below 0xC0).
uint64_t MinCodedLine(size_t n) {
  // For n = 130 two full runs take 4 bytes and the remaining 4 bytes one more run of 2, so 6; for
  // n = 127 the single byte left over makes it 5.
  uint64_t rest = n % 63;
  return n / 63 * 2 + (rest == 0 ? 0 : rest == 1 ? 1 : 2);
}

// A stored count of 0 means the full table of the depth, and larger counts are capped to it, so
// loops over the result stay inside the table.
unsigned ColourCount(const BITMAPINFOHEADER* img) {
  if (img->biBitCount == 24) return 0;
  unsigned n = img->biClrUsed & 0xFFFF;
  return n ? std::min(n, 1u << img->biBitCount) : 1u << img->biBitCount;
}
}  // namespace

unsigned long& PCXError() {
  static unsigned long code = 0;
  return code;
}

// The PCX data may lie inside a larger file: offset is its start and size its length, with 0
// meaning up to the end of the file. The caller owns the returned bitmap; res may be null.
BITMAPINFOHEADER* ReadPCXImage(_RESOLUTION* res, uint64_t offset, WjFile* file, uint64_t size) {
  BITMAPINFOHEADER* img = nullptr;
  try {
    uint8_t h[128];
    file->Seek(offset);
    if (file->Read(h, 128) < 128) throw Failure{kErrFormat};
    unsigned bpp = h[3], planes = h[65];
    int bits = bpp == 1 && planes == 1 ? 1 : bpp == 1 && planes == 4 ? 4 : bpp == 8 && planes == 1 ? 8
             : bpp == 8 && planes == 3 ? 24 : 0;
    if (h[0] != 10 || h[2] != 1 || bits == 0) throw Failure{kErrFormat};
    // The corners are inclusive, so columns 0 to 639 make a width of 640. Reversed corners give
    // zero or less and are refused below.
    int width = LE16(h + 8) - LE16(h + 4) + 1, height = LE16(h + 10) - LE16(h + 6) + 1;
    size_t bytesPerLine = LE16(h + 66);
    // A plane line holds at least the pixels of the width.
    if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF ||
        bytesPerLine < (size_t{bpp} * static_cast<size_t>(width) + 7) / 8)
      throw Failure{kErrFormat};
    uint64_t length = file->GetLength();
    if (offset >= length) throw Failure{kErrFormat};
    uint64_t total = size ? std::min(size, length - offset) : length - offset;
    uint64_t dataLen = total > 128 ? total - 128 : 0;
    // The last 769 bytes of an 8-bit image are its palette and must not count as pixel data.
    if (bits == 8) dataLen = dataLen > 769 ? dataLen - 769 : 0;
    // Data that cannot fill the image even at the largest expansion of the
    // run-length coding are refused before the image is allocated.
    if (dataLen < uint64_t{planes} * static_cast<uint64_t>(height) * MinCodedLine(bytesPerLine))
      throw Failure{kErrFormat};
    img = AllocDIB(bits, width, height);
    if (!img) throw Failure{kErrNoMemory};
    img->biClrUsed = bits == 24 ? 0 : 1u << bits;
    RGBQUAD* c = DibColors(img);
    if (bits == 1) {
      c[0] = RGBQUAD{0, 0, 0, 0};
      c[1] = RGBQUAD{0xFF, 0xFF, 0xFF, 0};
    } else if (bits == 4) {
      // The file stores red, green, blue, while RGBQUAD starts with blue.
      for (int i = 0; i < 16; ++i) c[i] = RGBQUAD{h[16 + i * 3 + 2], h[16 + i * 3 + 1], h[16 + i * 3], 0};
    } else if (bits == 8) {
      uint8_t vga[769];
      if (total < 128 + 769) throw Failure{kErrFormat};
      // The palette is found from the end of the data, because the length of the coded rows is not
      // stored; its first byte must be the marker 12.
      file->Seek(offset + total - 769);
      if (file->Read(vga, 769) < 769 || vga[0] != 12) throw Failure{kErrFormat};
      for (int i = 0; i < 256; ++i) c[i] = RGBQUAD{vga[1 + i * 3 + 2], vga[1 + i * 3 + 1], vga[1 + i * 3], 0};
    }
    if (res) *res = _RESOLUTION{LE16(h + 12), LE16(h + 14), 2};

    std::vector<uint8_t> data(static_cast<size_t>(dataLen));
    file->Seek(offset + 128);
    // Shrinks the buffer to what was really read, so that the decoder stops at the end of the real
    // data.
    data.resize(file->Read(data.data(), data.size()));
    PlaneDecoder dec(data.data(), data.size());
    std::vector<uint8_t> line(bytesPerLine * planes);
    size_t rowBytes = RowBytes(static_cast<unsigned>(bits), width);
    for (int y = 0; y < height; ++y) {
      bool more = true;
      for (unsigned p = 0; p < planes; ++p)
        if (more)
          more = dec.Line(&line[p * bytesPerLine], bytesPerLine);
        else
          std::memset(&line[p * bytesPerLine], 0, bytesPerLine);
      BYTE* row = DibRowFromTop(img, y);
      if (bits == 1 || bits == 8) {
        // The two line lengths are padded differently and either may be the longer, so only the
        // shared part is copied.
        std::memcpy(row, line.data(), std::min(bytesPerLine, rowBytes));
      } else if (bits == 4) {
        std::memset(row, 0, rowBytes);
        for (int x = 0; x < width && static_cast<size_t>(x >> 3) < bytesPerLine; ++x) {
          unsigned v = 0;
          // Plane p supplies bit p of the colour index. For x = 3 it is bit 4 of byte 0 in each
          // plane; set in planes 0 and 2 it gives index 5, which goes into the low half of row[1].
          for (unsigned p = 0; p < 4; ++p) v |= ((line[p * bytesPerLine + (x >> 3)] >> (7 - (x & 7))) & 1u) << p;
          row[x >> 1] |= static_cast<BYTE>((x & 1) ? v : v << 4);
        }
      } else {
        for (int x = 0; x < width && static_cast<size_t>(x) < bytesPerLine; ++x)
          for (int p = 0; p < 3; ++p) row[x * 3 + 2 - p] = line[p * bytesPerLine + x];
      }
      // Data that end early still give an image: the row they end in is stored with zeros for what
      // is lacking, and the rows below stay as AllocDIB left them.
      if (!more) break;
    }
    return img;
  } catch (const Failure& f) {
    FreeDIB(img);
    if (f.code) PCXError() = f.code;
    return nullptr;
  } catch (const FileError& e) {
    FreeDIB(img);
    PCXError() = e.Code();
    return nullptr;
  } catch (const std::bad_alloc&) {
    FreeDIB(img);
    PCXError() = kErrNoMemory;
    return nullptr;
  }
}

// Returns 0, or -1 on failure. The image must not be null, while a null res writes a resolution of
// 0.
int WritePCXImage(const BITMAPINFOHEADER* image, const _RESOLUTION* res, WjFile* file, uint64_t offset) {
  unsigned bits = image->biBitCount;
  if (image->biSize < 40 || (bits != 1 && bits != 4 && bits != 8 && bits != 24)) {
    PCXError() = kErrFormat;
    return -1;
  }
  // Unit 0 (pages from PDF files) is an unknown unit like 1.
  int unit = res ? res->unit : 1;
  if (unit < 0 || unit > 3) return -1;
  try {
    long width = image->biWidth, height = std::labs(image->biHeight);
    unsigned bpp = (bits == 1 || bits == 4) ? 1 : 8;
    unsigned planes = bits == 4 ? 4 : bits == 24 ? 3 : 1;
    // Rounds a plane line up to an even number of bytes: 17 pixels at 1 bit take 4 bytes, 3 pixels
    // at 8 bits also 4.
    size_t bytesPerLine = (bpp * static_cast<size_t>(width) + 15) / 16 * 2;
    unsigned n = ColourCount(image);
    const RGBQUAD* c = DibColors(image);
    // Unit 2 is already dots per inch; unit 3 is per centimetre and is scaled by 2.54 with
    // rounding, so 118 becomes 300. Other units write 0.
    auto dpi = [&](int v) { return unit == 2 ? v : unit == 3 ? static_cast<int>((int64_t{v} * 254 + 50) / 100) : 0; };
    uint8_t h[128] = {};
    h[0] = 0x0A;
    h[1] = 5;
    h[2] = 1;
    h[3] = static_cast<uint8_t>(bpp);
    SetLE16(h + 8, static_cast<unsigned>(width - 1));
    SetLE16(h + 10, static_cast<unsigned>(height - 1));
    SetLE16(h + 12, static_cast<unsigned>(dpi(res ? res->x : 0)));
    SetLE16(h + 14, static_cast<unsigned>(dpi(res ? res->y : 0)));
    // A 4-bit image always carries its palette in the header and an 8-bit
    // one always the VGA palette, whatever its colour count: the reader
    // takes the colours of these depths from there and nowhere else.
    bool headerPalette = (n >= 3 && n <= 16) || bits == 4;
    bool vgaPalette = n > 16 || bits == 8;
    if (headerPalette)
      for (unsigned i = 0; i < n; ++i) {
        // At most 16 entries get here, so they stay within header bytes 16 to 63.
        h[16 + i * 3] = c[i].rgbRed;
        h[16 + i * 3 + 1] = c[i].rgbGreen;
        h[16 + i * 3 + 2] = c[i].rgbBlue;
      }
    h[65] = static_cast<uint8_t>(planes);
    SetLE16(h + 66, static_cast<unsigned>(bytesPerLine));
    SetLE16(h + 68, 1);

    std::vector<uint8_t> coded;
    // The worst case of EncodeLine is two bytes out for each byte in.
    coded.reserve(planes * bytesPerLine * height * 2);
    std::vector<uint8_t> line(bytesPerLine);
    // The reader gives 1-bit images black as colour 0 and white as colour 1, so an image with
    // white first has its bits inverted.
    bool whiteFirst = bits == 1 && c[0].rgbGreen == 255 && c[0].rgbRed == 255;
    for (long y = 0; y < height; ++y) {
      const BYTE* row = DibRowFromTop(const_cast<BITMAPINFOHEADER*>(image), y);
      for (unsigned p = 0; p < planes; ++p) {
        std::fill(line.begin(), line.end(), 0);
        if (bits == 1) {
          size_t cover = (static_cast<size_t>(width) + 7) / 8;
          for (size_t k = 0; k < cover; ++k) line[k] = whiteFirst ? static_cast<uint8_t>(~row[k]) : row[k];
          // Inverting also set the unused bits after the last pixel. With a width of 10 the mask
          // is 0xC0, which keeps the two real pixels of the last byte.
          if (whiteFirst && (width & 7)) line[cover - 1] &= static_cast<uint8_t>(0xFF << (8 - (width & 7)));
        } else if (bits == 4) {
          for (long x = 0; x < width; ++x) {
            unsigned v = (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
            // The reverse of the reader's gathering: index 5 sets this pixel's bit in planes 0 and
            // 2.
            if ((v >> p) & 1) line[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
          }
        } else if (bits == 8) {
          std::memcpy(line.data(), row, static_cast<size_t>(width));
        } else {
          for (long x = 0; x < width; ++x) line[x] = row[x * 3 + 2 - p];
        }
        // Each plane line is coded on its own, since the decoder cuts a run at the end of a line.
        EncodeLine(line.data(), bytesPerLine, coded);
      }
    }
    file->Seek(offset);
    file->Write(h, 128);
    WriteChunked(*file, coded.data(), coded.size());
    if (vgaPalette) {
      // Entries past the colour count stay black. The block must be written last, because the
      // reader looks for it at the end of the data.
      uint8_t vga[769] = {12};
      for (unsigned i = 0; i < n && i < 256; ++i) {
        vga[1 + i * 3] = c[i].rgbRed;
        vga[1 + i * 3 + 1] = c[i].rgbGreen;
        vga[1 + i * 3 + 2] = c[i].rgbBlue;
      }
      file->Write(vga, 769);
    }
    return 0;
  } catch (const FileError& e) {
    PCXError() = e.Code();
    return -1;
  } catch (const std::bad_alloc&) {
    PCXError() = kErrNoMemory;
    return -1;
  }
}

}  // namespace wjimage
