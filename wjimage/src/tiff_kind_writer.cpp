// The stand-in imaging control's TIFF writer (libtiff): one page in one of
// the TIFF kinds of its format table. Black and white pages are written as
// bi-level (0 white), grey pages as grey, other palette pages with their
// colour map (never with differencing; two-colour pages of other colours
// with 8-bit samples), colour as RGB or as CMYK inks.
// JPEG compression takes grey or RGB samples, so palette pages are widened
// for it.
#include <tiffio.h>
#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>
#include "control_decoders.h"
#include "control_format_table.h"
#include "dib_internal.h"

namespace wjimage {
namespace {
// Turns a DIB into one TIFF page written through libtiff. EncodeTIFFKind first picks a Layout from
// the requested kind and the page's colours, and that choice fixes the samples per pixel, their
// depth and the photometric tag. The whole page is then converted into one top-down buffer of
// tightly packed rows before the file is opened, so unsupported input or a failed allocation
// leaves the file untouched. Tags are set next, then tiles or scanlines are written from the
// buffer, and the directory comes last.
int Quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

enum class Layout { kBiLevel, kGrey, kPalette, kRgb, kCmyk };

// Only a full 256-entry ramp counts, where each index equals its grey level. Shorter grey
// palettes, such as 16 greys, keep their colour map.
bool IsGreyRamp(const RGBQUAD* c, unsigned count) {
  if (count != 256) return false;
  for (unsigned k = 0; k < 256; ++k)
    if (c[k].rgbRed != k || c[k].rgbGreen != k || c[k].rgbBlue != k) return false;
  return true;
}
}  // namespace

// Accepts either palette order, since the encoder decides each bit by the pixel's colour and not
// by its index.
bool IsBlackWhitePage(const BITMAPINFOHEADER* image) {
  if (image->biBitCount != 1 || PaletteCount(image) != 2) return false;
  const RGBQUAD* c = DibColors(image);
  auto white = [](const RGBQUAD& q) { return q.rgbRed == 255 && q.rgbGreen == 255 && q.rgbBlue == 255; };
  auto black = [](const RGBQUAD& q) { return q.rgbRed == 0 && q.rgbGreen == 0 && q.rgbBlue == 0; };
  return (white(c[0]) && black(c[1])) || (black(c[0]) && white(c[1]));
}

int EncodeTIFFKind(const BITMAPINFOHEADER* image, const TiffKind& kind, bool oneBit, int quality,
                   const _RESOLUTION& res, const std::string& description, const char* path, bool append) {
  auto* dib = const_cast<BITMAPINFOHEADER*>(image);
  const unsigned bits = image->biBitCount;
  // A DIB's height is negative when its rows are stored top-down, so only the magnitude is used as
  // the page height.
  const long width = image->biWidth, height = std::labs(image->biHeight);
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return kCtlBadBits;
  if (width <= 0 || height <= 0 || width > 65535 || height > 65535) return kCtlBadSize;
  const RGBQUAD* colours = DibColors(dib);
  const unsigned count = bits <= 8 ? PaletteCount(dib) : 0;
  const bool blackWhite = IsBlackWhitePage(image);
  if (oneBit && !blackWhite) return kCtlBadBits;
  const bool jpeg = kind.compression == 7;
  // The order of the tests matters. CMYK wins over everything; a black and white page under JPEG
  // skips bi-level and ends as grey; other palette pages under JPEG become RGB, because colour
  // indices would not survive lossy coding.
  Layout layout = kind.cmyk                           ? Layout::kCmyk
                  : blackWhite && !jpeg               ? Layout::kBiLevel
                  : bits == 24                        ? Layout::kRgb
                  : blackWhite || IsGreyRamp(colours, count) ? Layout::kGrey
                  : jpeg                              ? Layout::kRgb
                                                      : Layout::kPalette;
  const unsigned samples = layout == Layout::kRgb ? 3 : layout == Layout::kCmyk ? 4 : 1;
  // Two other colours keep their colour map with 8-bit samples: the
  // library's own TIFF reader takes every page of 1-bit samples as black
  // and white.
  const unsigned sampleBits = layout == Layout::kBiLevel ? 1
                              : layout == Layout::kPalette ? (bits == 1 ? 8 : bits)
                                                           : 8;
  // Rounded up to whole bytes without the DIB's 4-byte row padding: 10 bi-level pixels take (10 +
  // 7) / 8 = 2 bytes, 10 RGB pixels take 30.
  const size_t rowBytes = (static_cast<size_t>(width) * samples * sampleBits + 7) / 8;
  std::vector<uint8_t> pixels;
  try {
    pixels.assign(rowBytes * static_cast<size_t>(height), 0);
  } catch (const std::bad_alloc&) {
    return kCtlNoMemory;
  }
  for (long y = 0; y < height; ++y) {
    const BYTE* row = DibRowFromTop(dib, y);
    uint8_t* out = pixels.data() + rowBytes * static_cast<size_t>(y);
    if (layout == Layout::kPalette) {
      // With equal depths the packed indices can be copied as they are; rowBytes leaves the DIB's
      // padding behind. Otherwise each 1-bit index is widened to a byte of its own.
      if (sampleBits == bits) std::copy(row, row + rowBytes, out);
      else
        for (long x = 0; x < width; ++x) out[x] = static_cast<uint8_t>(PaletteIndexAt(row, bits, x));
      continue;
    }
    for (long x = 0; x < width; ++x) {
      // 24-bit pixels are stored blue, green, red, which is also the field order of RGBQUAD. The
      // modulo wraps an index beyond the palette back into it.
      RGBQUAD c = bits == 24 ? RGBQUAD{row[3 * x], row[3 * x + 1], row[3 * x + 2], 0} : colours[PaletteIndexAt(row, bits, x) % (count ? count : 1)];
      if (layout == Layout::kBiLevel) {
        // Red alone decides, as a bi-level page holds only pure black and white. Pixel 10 sets bit
        // 0x80 >> 2 = 0x20 of byte 1.
        if (c.rgbRed == 0) out[x >> 3] = static_cast<uint8_t>(out[x >> 3] | (0x80 >> (x & 7)));  // 1 is black
      } else if (layout == Layout::kGrey) {
        out[x] = c.rgbRed;
      } else if (layout == Layout::kRgb) {
        out[3 * x] = c.rgbRed, out[3 * x + 1] = c.rgbGreen, out[3 * x + 2] = c.rgbBlue;
      } else {
        // Inks: black takes what the three colours share.
        int r = c.rgbRed, g = c.rgbGreen, b = c.rgbBlue, k = 255 - std::max(r, std::max(g, b));
        int rest = 255 - k;
        // Scales what is left after black to 0..255, rounded. For RGB 200, 100, 50, k is 55 and
        // rest is 200, giving inks 0, 128 and 191. Pure black has rest 0 and gets no coloured ink,
        // which also avoids dividing by zero.
        auto ink = [&](int v) { return rest ? static_cast<uint8_t>(((rest - v) * 255 + rest / 2) / rest) : 0; };
        out[4 * x] = ink(r), out[4 * x + 1] = ink(g), out[4 * x + 2] = ink(b), out[4 * x + 3] = static_cast<uint8_t>(k);
      }
    }
  }

  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (!options) return kCtlNoMemory;
  TIFFOpenOptionsSetErrorHandlerExtR(options, Quiet, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options, Quiet, nullptr);
  // In libtiff's modes the letter after "w" selects the byte order, big or little, and not binary
  // mode. When appending, kind.bigEndian is not consulted.
  TIFF* tiff = TIFFOpenExt(path, append ? "a" : kind.bigEndian ? "wb" : "wl", options);
  TIFFOpenOptionsFree(options);
  if (!tiff) return kCtlCannotOpen;
  // Each later step is chained through ok, so the first failure skips the remaining work but still
  // reaches TIFFClose.
  bool ok = TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width)) &&
            TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(height)) &&
            TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(samples)) &&
            TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(sampleBits)) &&
            TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
            TIFFSetField(tiff, TIFFTAG_COMPRESSION, kind.compression);
  uint16_t photometric = layout == Layout::kBiLevel ? PHOTOMETRIC_MINISWHITE
                         : layout == Layout::kGrey  ? PHOTOMETRIC_MINISBLACK
                         : layout == Layout::kPalette ? PHOTOMETRIC_PALETTE
                         : layout == Layout::kRgb   ? PHOTOMETRIC_RGB
                                                    : PHOTOMETRIC_SEPARATED;
  ok = ok && TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, photometric);
  if (layout == Layout::kCmyk) ok = ok && TIFFSetField(tiff, TIFFTAG_INKSET, INKSET_CMYK);
  if (layout == Layout::kPalette) {
    // Three planes, all reds, then greens, then blues, of 2^sampleBits entries each: 48 values for
    // 4 bits, 768 for 8. Entries beyond the DIB's palette stay 0.
    std::vector<uint16_t> map(3u << sampleBits, 0);
    const size_t n = size_t{1} << sampleBits;
    for (size_t k = 0; k < n && k < count; ++k) {
      // Colour map values are 16-bit; 257 spreads 0..255 exactly over 0..65535, so 128 becomes
      // 32896.
      map[k] = static_cast<uint16_t>(colours[k].rgbRed * 257);
      map[n + k] = static_cast<uint16_t>(colours[k].rgbGreen * 257);
      map[2 * n + k] = static_cast<uint16_t>(colours[k].rgbBlue * 257);
    }
    ok = ok && TIFFSetField(tiff, TIFFTAG_COLORMAP, map.data(), map.data() + n, map.data() + 2 * n);
  }
  // Differencing means nothing for palette indices, and the library's own
  // TIFF reader ignores it there: palette pages are written without it.
  if (kind.differencing && sampleBits == 8 && layout != Layout::kPalette)
    ok = ok && TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
  // A quality outside 1..100 falls back to 75.
  if (jpeg) ok = ok && TIFFSetField(tiff, TIFFTAG_JPEGQUALITY, quality > 0 && quality <= 100 ? quality : 75);
  if (kind.compression == 3)
    ok = ok && TIFFSetField(tiff, TIFFTAG_GROUP3OPTIONS, static_cast<uint32_t>(kind.twoDimensional ? GROUP3OPT_2DENCODING : 0));
  if (!description.empty()) ok = ok && TIFFSetField(tiff, TIFFTAG_IMAGEDESCRIPTION, description.c_str());
  // Resolution tags are written only when both values are positive; otherwise the page carries
  // none.
  if (res.x > 0 && res.y > 0) {
    ok = ok && TIFFSetField(tiff, TIFFTAG_XRESOLUTION, static_cast<float>(res.x)) &&
         TIFFSetField(tiff, TIFFTAG_YRESOLUTION, static_cast<float>(res.y)) &&
         TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, static_cast<uint16_t>(res.unit == 3 ? RESUNIT_CENTIMETER : RESUNIT_INCH));
  }
  if (kind.tiled) {
    const uint32_t side = 256;
    ok = ok && TIFFSetField(tiff, TIFFTAG_TILEWIDTH, side) && TIFFSetField(tiff, TIFFTAG_TILELENGTH, side);
    const size_t tileRow = (static_cast<size_t>(side) * samples * sampleBits + 7) / 8;
    std::vector<uint8_t> tile(tileRow * side);
    for (uint32_t ty = 0; ok && ty < static_cast<uint32_t>(height); ty += side)
      for (uint32_t tx = 0; ok && tx < static_cast<uint32_t>(width); tx += side) {
        // Tiles at the right and bottom edges are only partly filled, so without clearing they
        // would carry pixels of the tile before.
        std::fill(tile.begin(), tile.end(), 0);
        // Divides evenly, as tx is a multiple of 256. For an RGB page 300 wide, the second tile
        // starts at byte 768 and takes min(768, 900 - 768) = 132 bytes per row.
        const size_t from = static_cast<size_t>(tx) * samples * sampleBits / 8;
        const size_t take = std::min(tileRow, rowBytes - from);
        for (uint32_t y = 0; y < side && ty + y < static_cast<uint32_t>(height); ++y)
          std::copy_n(pixels.data() + rowBytes * (ty + y) + from, take, tile.data() + tileRow * y);
        ok = TIFFWriteTile(tiff, tile.data(), tx, ty, 0, 0) >= 0;
      }
  } else {
    // The default strip size depends on the row size and compression, so those tags have to be set
    // by now.
    ok = ok && TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
    for (long y = 0; ok && y < height; ++y)
      ok = TIFFWriteScanline(tiff, pixels.data() + rowBytes * static_cast<size_t>(y), static_cast<uint32_t>(y), 0) >= 0;
  }
  // Written explicitly because TIFFClose returns nothing, and a failure here has to reach the
  // result.
  ok = ok && TIFFWriteDirectory(tiff);
  TIFFClose(tiff);
  return ok ? kCtlOk : kCtlWriteFailed;
}
}  // namespace wjimage
