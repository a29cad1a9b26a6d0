// PNG reading for the stand-in imaging control: grey at 1 bit and palette
// images at their own depth (2 bits widened to 8), other grey depths as
// 8 bits with a grey ramp, colour as 24 bits and colour with alpha as 32
// bits (blue, green, red, alpha); 16-bit samples are scaled to 8 with
// rounding; interlaced files are put together pass by pass straight into
// the image. Reading ends with the last row: what follows it is not read.
#include <csetjmp>
#include <algorithm>
#include <cstring>
#include <vector>
#include <png.h>
#include "control_decoders.h"
#include "dib_internal.h"
#include "platform/png_limits.h"

namespace wjimage {
bool IsPNGData(const uint8_t* data, size_t size) { return size >= 8 && png_sig_cmp(data, 0, 8) == 0; }

namespace {
void Quiet(png_structp, png_const_charp) {}
// Failures jump back to the reader.
void Fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// The state of one decode: libpng pushes the file's bytes through the
// callbacks below and stops inflating at the end of the rows, so that what
// follows the rows (more IDAT data, later chunks, a missing end) costs at
// most a check of its bytes and never decides the result.
struct Decode {
  size_t size = 0;  // bytes of the file, which bound the pixel bytes
  BITMAPINFOHEADER* img = nullptr;
  std::vector<png_bytep> rows;
  bool interlaced = false;
  int bits = 0;  // of the image's pixels, as libpng hands the rows over
  // The code of a failure: a refusal's own, else damaged or cut-off data.
  int code = kCtlReadFailed;
  // Only the header is wanted: reading ends once it has been judged.
  PngHeader* header = nullptr;
};

void Refuse(png_structp png, Decode* d, int code) {
  d->code = code;
  png_error(png, "refused");
}

// The resolution of a pHYs chunk in metres (it comes before the image
// data); unknown otherwise.
_RESOLUTION ResolutionOf(png_structp png, png_infop info) {
  png_uint_32 xppm = 0, yppm = 0;
  int unit = 0;
  if (png_get_pHYs(png, info, &xppm, &yppm, &unit) && unit == PNG_RESOLUTION_METER)
    return _RESOLUTION{static_cast<int>((xppm * 254ull + 5000) / 10000), static_cast<int>((yppm * 254ull + 5000) / 10000),
                       2};
  return _RESOLUTION{0, 0, 1};
}

// The header is in: the depth the image gets, its size checked against the
// bytes there are, the transforms that give it, and the image allocated.
void OnInfo(png_structp png, png_infop info) {
  auto* d = static_cast<Decode*>(png_get_progressive_ptr(png));
  png_uint_32 width = 0, height = 0;
  int depth = 0, type = 0, interlace = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &type, &interlace, nullptr, nullptr);
  int bits;
  switch (type) {
    case PNG_COLOR_TYPE_GRAY: bits = depth == 1 ? 1 : 8; break;
    case PNG_COLOR_TYPE_PALETTE: bits = depth == 2 ? 8 : depth; break;
    case PNG_COLOR_TYPE_RGB: bits = 24; break;
    case PNG_COLOR_TYPE_RGB_ALPHA: bits = 32; break;
    case PNG_COLOR_TYPE_GRAY_ALPHA: bits = 8; break;
    default: bits = 0;
  }
  // Pixel bytes the file asks for against what deflate can give from the
  // bytes there are (at most 1032 out for one in).
  uint64_t pixels = static_cast<uint64_t>(RowBytes(static_cast<unsigned>(bits), width)) * height;
  if (bits == 0 || width == 0 || height == 0 || pixels > MaxExpanded(d->size, 1032)) Refuse(png, d, kCtlBadSize);
  if (d->header) {
    d->header->width = static_cast<int>(width);
    d->header->height = static_cast<int>(height);
    d->header->bits = bits;
    d->header->res = ResolutionOf(png, info);
    Refuse(png, d, kCtlOk);
  }
  if (depth == 16) png_set_scale_16(png);
  if (type == PNG_COLOR_TYPE_GRAY && depth > 1 && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (type == PNG_COLOR_TYPE_PALETTE && depth == 2) png_set_packing(png);
  if (type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_strip_alpha(png);
  if (type == PNG_COLOR_TYPE_RGB || type == PNG_COLOR_TYPE_RGB_ALPHA) png_set_bgr(png);
  // Interlaced passes come as rows of their own pixels, which OnRow puts
  // in place (libpng's own handling would widen every pass row to the
  // whole width first).
  d->interlaced = interlace != PNG_INTERLACE_NONE;
  png_read_update_info(png, info);
  d->bits = bits;
  d->img = AllocDIB(bits, static_cast<int>(width), static_cast<int>(height));
  if (!d->img) Refuse(png, d, kCtlNoMemory);
  RGBQUAD* colours = bits <= 8 ? DibColors(d->img) : nullptr;
  if (type == PNG_COLOR_TYPE_PALETTE) {
    png_colorp palette = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &palette, &count);
    count = std::min(count, 1 << bits);
    for (int i = 0; i < count; ++i) colours[i] = RGBQUAD{palette[i].blue, palette[i].green, palette[i].red, 0};
    d->img->biClrUsed = static_cast<DWORD>(count);
  } else if (colours) {
    int n = 1 << bits;
    for (int i = 0; i < n; ++i) {
      BYTE v = static_cast<BYTE>(i * 255 / (n - 1));
      colours[i] = RGBQUAD{v, v, v, 0};
    }
  }
  d->rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) d->rows[y] = DibRowFromTop(d->img, static_cast<long>(y));
}

// Adam7: where each pass's pixels start and how far apart they lie.
constexpr int kPassX[7] = {0, 4, 0, 2, 0, 1, 0}, kPassDx[7] = {8, 8, 4, 4, 2, 2, 1};
constexpr int kPassY[7] = {0, 0, 4, 0, 2, 0, 1}, kPassDy[7] = {8, 8, 8, 4, 4, 2, 2};

// The eight bits of a byte spread over 16 (or 32) bits, one pixel every
// 2 (or 4) bits from the top, for one-bit pass rows.
struct Spread {
  uint16_t by2[256];
  uint32_t by4[256];
  Spread() {
    for (unsigned b = 0; b < 256; ++b) {
      by2[b] = 0;
      by4[b] = 0;
      for (unsigned k = 0; k < 8; ++k)
        if (b & (0x80u >> k)) {
          by2[b] = static_cast<uint16_t>(by2[b] | (0x8000u >> (2 * k)));
          by4[b] |= 0x80000000u >> (4 * k);
        }
    }
  }
};

// Puts the pixels of a pass row (of `bits` each) at x0, x0 + dx, ... of an
// image row whose pixels are still 0.
void Scatter(const png_byte* src, uint32_t count, png_bytep dst, int bits, uint32_t x0, uint32_t dx) {
  if (bits >= 8) {
    const size_t n = static_cast<size_t>(bits / 8), step = n * dx;
    png_bytep to = dst + size_t{x0} * n;
    if (dx == 1) {
      std::memcpy(to, src, size_t{count} * n);
    } else if (n == 1) {
      for (uint32_t i = 0; i < count; ++i, to += step) *to = src[i];
    } else {
      for (uint32_t i = 0; i < count; ++i, to += step, src += n) std::memcpy(to, src, n);
    }
    return;
  }
  if (dx == 1 && x0 == 0) {
    std::memcpy(dst, src, (size_t{count} * bits + 7) / 8);
    return;
  }
  if (bits == 1 && (dx == 2 || dx == 4)) {
    // A byte of the pass row is 16 or 32 bits of the image row, put in
    // whole bytes; x0 (below dx) shifts them within the first.
    static const Spread spread;
    const size_t full = count / 8, span = dx;  // image bytes a pass byte covers
    for (size_t j = 0; j <= full; ++j) {
      const unsigned b = j < full ? src[j] : (count % 8 ? src[j] & (0xFF00u >> (count % 8)) : 0u);
      if (!b) continue;
      const uint64_t wide = (dx == 2 ? uint64_t{spread.by2[b]} << 48 : uint64_t{spread.by4[b]} << 32) >> x0;
      png_bytep at = dst + j * span;
      for (size_t k = 0; k <= span && (wide << (8 * k)) != 0; ++k)
        at[k] = static_cast<png_byte>(at[k] | static_cast<png_byte>(wide >> (56 - 8 * k)));
    }
    return;
  }
  const unsigned mask = (1u << bits) - 1;
  for (uint32_t i = 0; i < count; ++i) {
    const size_t from = size_t{i} * bits, to = (size_t{x0} + size_t{i} * dx) * bits;
    const unsigned v = (src[from >> 3] >> (8 - bits - (from & 7))) & mask;
    dst[to >> 3] = static_cast<png_byte>(dst[to >> 3] | v << (8 - bits - (to & 7)));
  }
}

// A row is decoded: into its image row, or for interlaced files a row of a
// pass into its pixels of its image row.
void OnRow(png_structp png, png_bytep row, png_uint_32 number, int pass) {
  auto* d = static_cast<Decode*>(png_get_progressive_ptr(png));
  if (!row) return;
  const uint32_t width = static_cast<uint32_t>(d->img->biWidth);
  if (!d->interlaced) {
    if (number < d->rows.size()) std::memcpy(d->rows[number], row, RowBytes(static_cast<unsigned>(d->bits), width));
    return;
  }
  if (pass < 0 || pass > 6) return;
  const uint64_t y = uint64_t{static_cast<uint32_t>(kPassY[pass])} + uint64_t{number} * kPassDy[pass];
  const uint32_t x0 = static_cast<uint32_t>(kPassX[pass]), dx = static_cast<uint32_t>(kPassDx[pass]);
  if (y >= d->rows.size() || x0 >= width) return;
  Scatter(row, (width - x0 + dx - 1) / dx, d->rows[y], d->bits, x0, dx);
}

// All rows are in once the last row of the last pass has been taken.
bool RowsDone(png_structp png, const Decode& d) {
  if (!d.img) return false;
  return d.interlaced ? png_get_current_pass_number(png) >= 7 : png_get_current_row_number(png) >= d.rows.size();
}
}  // namespace

namespace {
// Decodes the image, or with a header to fill reads no further than the
// header (the image is then null and *code kCtlOk when it was judged).
BITMAPINFOHEADER* Run(const uint8_t* data, size_t size, _RESOLUTION* res, int* code, PngHeader* header,
                      uint64_t fileSize) {
  *code = kCtlBadFormat;
  if (!IsPNGData(data, size)) return nullptr;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Quiet);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    *code = kCtlNoMemory;
    return nullptr;
  }
  Decode d;
  d.size = static_cast<size_t>(fileSize);
  d.header = header;
  // The file goes in in pieces, so that feeding stops soon after the rows.
  constexpr size_t kPiece = 16384;
  // A failure jumps back here (refused or damaged) with the code it left;
  // one in a chunk that follows the rows in the same piece leaves the
  // image whole.
  if (!setjmp(png_jmpbuf(png))) {
    png_set_progressive_read_fn(png, &d, OnInfo, OnRow, nullptr);
    // The library's images have 16-bit sides; the chunks it does not use
    // (texts, profiles) are skipped unread, and the others are small.
    png_set_user_limits(png, 0xFFFF, 0xFFFF);
    platform::LimitPngChunks(png);
    size_t fed = 0;
    while (fed < size && !RowsDone(png, d)) {
      size_t n = std::min(kPiece, size - fed);
      png_bytep piece = const_cast<png_bytep>(data + fed);
      fed = fed + n;
      png_process_data(png, info, piece, n);
    }
  }
  if (header || !RowsDone(png, d)) {
    png_destroy_read_struct(&png, &info, nullptr);
    FreeDIB(d.img);
    *code = d.code;
    return nullptr;
  }
  // The resolution chunk comes before the image data, so it is in.
  *res = ResolutionOf(png, info);
  png_destroy_read_struct(&png, &info, nullptr);
  *code = kCtlOk;
  return d.img;
}
}  // namespace

BITMAPINFOHEADER* DecodePNG(const uint8_t* data, size_t size, _RESOLUTION* res, int* code) {
  return Run(data, size, res, code, nullptr, size);
}

int ReadPNGHeader(const uint8_t* data, size_t size, uint64_t fileSize, PngHeader* header) {
  _RESOLUTION res{0, 0, 1};
  int code = kCtlBadFormat;
  Run(data, size, &res, &code, header, fileSize);
  return code;
}
}  // namespace wjimage
