// PNG reading for the stand-in imaging control: grey at 1 bit and palette
// images at their own depth (2 bits widened to 8), other grey depths as
// 8 bits with a grey ramp, colour as 24 bits and colour with alpha as 32
// bits (blue, green, red, alpha); 16-bit samples are scaled to 8 with
// rounding; interlaced files are put together.
#include <csetjmp>
#include <algorithm>
#include <cstring>
#include <vector>
#include <png.h>
#include "control_decoders.h"
#include "dib_internal.h"

namespace wjimage {
namespace {
struct Source {
  const uint8_t* data;
  size_t size, pos;
};
void ReadBytes(png_structp png, png_bytep out, png_size_t n) {
  auto* s = static_cast<Source*>(png_get_io_ptr(png));
  if (n > s->size - s->pos) png_error(png, "cut off");
  std::memcpy(out, s->data + s->pos, n);
  s->pos += n;
}
void Quiet(png_structp, png_const_charp) {}
// Failures jump back to the reader with the message "memory" for a
// refused allocation.
void Fail(png_structp png, png_const_charp message) {
  (void)message;
  png_longjmp(png, 1);
}
}  // namespace

bool IsPNGData(const uint8_t* data, size_t size) { return size >= 8 && png_sig_cmp(data, 0, 8) == 0; }

BITMAPINFOHEADER* DecodePNG(const uint8_t* data, size_t size, _RESOLUTION* res, int* code) {
  *code = kCtlBadFormat;
  if (!IsPNGData(data, size)) return nullptr;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Quiet);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    *code = kCtlNoMemory;
    return nullptr;
  }
  Source source{data, size, 0};
  BITMAPINFOHEADER* volatile img = nullptr;
  std::vector<png_bytep> rows;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    FreeDIB(img);
    *code = kCtlReadFailed;
    return nullptr;
  }
  png_set_read_fn(png, &source, ReadBytes);
  // The library's images have 16-bit sides; ancillary chunks are small.
  png_set_user_limits(png, 0xFFFF, 0xFFFF);
  png_set_chunk_malloc_max(png, 1u << 22);
  png_read_info(png, info);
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
  if (bits == 0 || width == 0 || height == 0 || pixels > MaxExpanded(size, 1032)) {
    png_destroy_read_struct(&png, &info, nullptr);
    *code = kCtlBadSize;
    return nullptr;
  }
  if (depth == 16) png_set_scale_16(png);
  if (type == PNG_COLOR_TYPE_GRAY && depth > 1 && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (type == PNG_COLOR_TYPE_PALETTE && depth == 2) png_set_packing(png);
  if (type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_strip_alpha(png);
  if (type == PNG_COLOR_TYPE_RGB || type == PNG_COLOR_TYPE_RGB_ALPHA) png_set_bgr(png);
  if (interlace != PNG_INTERLACE_NONE) png_set_interlace_handling(png);
  png_read_update_info(png, info);
  img = AllocDIB(bits, static_cast<int>(width), static_cast<int>(height));
  if (!img) {
    png_destroy_read_struct(&png, &info, nullptr);
    *code = kCtlNoMemory;
    return nullptr;
  }
  RGBQUAD* colours = bits <= 8 ? DibColors(img) : nullptr;
  if (type == PNG_COLOR_TYPE_PALETTE) {
    png_colorp palette = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &palette, &count);
    count = std::min(count, 1 << bits);
    for (int i = 0; i < count; ++i) colours[i] = RGBQUAD{palette[i].blue, palette[i].green, palette[i].red, 0};
    img->biClrUsed = static_cast<DWORD>(count);
  } else if (colours) {
    int n = 1 << bits;
    for (int i = 0; i < n; ++i) {
      BYTE v = static_cast<BYTE>(i * 255 / (n - 1));
      colours[i] = RGBQUAD{v, v, v, 0};
    }
  }
  rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = DibRowFromTop(img, static_cast<long>(y));
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_uint_32 xppm = 0, yppm = 0;
  int unit = 0;
  *res = _RESOLUTION{0, 0, 1};
  if (png_get_pHYs(png, info, &xppm, &yppm, &unit) && unit == PNG_RESOLUTION_METER)
    *res = _RESOLUTION{static_cast<int>((xppm * 254ull + 5000) / 10000), static_cast<int>((yppm * 254ull + 5000) / 10000),
                       2};
  png_destroy_read_struct(&png, &info, nullptr);
  *code = kCtlOk;
  return img;
}
}  // namespace wjimage
