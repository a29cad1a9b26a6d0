// JPEG files through libjpeg: baseline JFIF writing and reading of grey and
// RGB images, with the codec's errors turned into the library's codes.
// Reading is bounded by the file's coded bytes: the frame's blocks must fit
// in them, a page larger than an A3 page at 600 dpi needs dense data as a
// whole, and libjpeg's work is charged against the bytes it takes as data
// (platform/jpeg_bounds.h).
#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <jpeglib.h>
#include <jerror.h>
#include "image_files.h"
#include "dib_internal.h"
#include "file_update.h"
#include "last_error.h"
#include "platform/jpeg_bounds.h"

namespace wjimage {
namespace {
struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf recovery;
  // Reading: libjpeg's work, charged against the data it takes.
  platform::JpegWorkBound work;
};

void ErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  std::longjmp(err->recovery, 1);
}
void Silent(j_common_ptr, int) {}

unsigned long CodeOf(int msg, bool writing) {
  switch (msg) {
    case JERR_BAD_ALLOC_CHUNK:
    case JERR_OUT_OF_MEMORY:
    case JERR_NO_BACKING_STORE: return kErrNoMemory;
    case JERR_FILE_READ:
    case JERR_TFILE_CREATE: return 1001;
    case JERR_FILE_WRITE:
    case JERR_TFILE_WRITE: return errno ? FileFailureCode(errno) : 1013;
    case JERR_TFILE_SEEK: return 1009;
    default: return writing ? kErrJpegWrite : kErrDecode;
  }
}

// Working memory libjpeg may take besides twice the image (its buffers of
// a few block rows, tables and the input buffer).
constexpr uint64_t kJpegWorkBytes = 32u << 20;

// A stream that could not be had for want of memory is the memory error.
unsigned long OpenFailure() {
  return errno == ENOMEM ? kErrNoMemory : 1000ul + static_cast<unsigned long>(WjFile::CauseOf(errno));
}
}  // namespace

int WriteJPEGFile(const char* path, const BITMAPINFOHEADER* image, const _RESOLUTION* res, int quality) {
  if (!image || image->biSize < 40 || image->biBitCount < 8) {
    SetLastError(kErrJpegWrite);
    return 0;
  }
  // The row buffer is made before libjpeg owns anything: its failed
  // allocation leaves nothing to give back.
  const long width = image->biWidth, height = std::labs(image->biHeight);
  std::vector<JSAMPLE> row(static_cast<size_t>(std::max(width, 0L)) * 3);
  // Depths other than 8 and 24 go through a 24-bit copy.
  BITMAPINFOHEADER* rgb = nullptr;
  const BITMAPINFOHEADER* src = image;
  if (image->biBitCount != 8 && image->biBitCount != 24) {
    rgb = ConvertDIBTo24(const_cast<BITMAPINFOHEADER*>(image));
    if (!rgb) return 0;
    src = rgb;
  }
  jpeg_compress_struct cinfo;
  ErrorManager err;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = ErrorExit;
  err.pub.emit_message = Silent;
  FILE* volatile out = nullptr;
  // A failure ends the write with 0; the caller removes what was written.
  if (setjmp(err.recovery)) {
    unsigned long code = CodeOf(err.pub.msg_code, true);
    jpeg_destroy_compress(&cinfo);
    if (out) std::fclose(out);
    if (rgb && rgb != image) FreeDIB(rgb);
    SetLastError(code);
    return 0;
  }
  errno = 0;
  jpeg_create_compress(&cinfo);
  out = std::fopen(path, "wb");
  if (!out) {
    unsigned long code = OpenFailure();
    jpeg_destroy_compress(&cinfo);
    if (rgb && rgb != image) FreeDIB(rgb);
    SetLastError(code);
    return 0;
  }
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  cinfo.data_precision = 8;
  if (res) {
    cinfo.density_unit = res->unit == 2 ? 1 : res->unit == 3 ? 2 : 0;
    cinfo.X_density = static_cast<UINT16>(res->x);
    cinfo.Y_density = static_cast<UINT16>(res->y);
  }
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_default_colorspace(&cinfo);
  jpeg_stdio_dest(&cinfo, out);
  jpeg_start_compress(&cinfo, TRUE);
  const RGBQUAD* colors = DibColors(src);
  unsigned ncolors = PaletteCount(src);
  for (long y = 0; y < height; ++y) {
    const BYTE* s = DibRowFromTop(const_cast<BITMAPINFOHEADER*>(src), y);
    for (long x = 0; x < width; ++x) {
      JSAMPLE* d = &row[x * 3];
      if (src->biBitCount == 8) {
        RGBQUAD c = s[x] < ncolors ? colors[s[x]] : RGBQUAD{0, 0, 0, 0};
        d[0] = c.rgbRed;
        d[1] = c.rgbGreen;
        d[2] = c.rgbBlue;
      } else {
        d[0] = s[x * 3 + 2];
        d[1] = s[x * 3 + 1];
        d[2] = s[x * 3];
      }
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  if (rgb && rgb != image) FreeDIB(rgb);
  // The stream was flushed by libjpeg; a write the system held back can
  // still fail as it is closed.
  if (std::fclose(out) != 0) {
    SetLastError(FileFailureCode(errno));
    return 0;
  }
  return 1;
}

BITMAPINFOHEADER* ReadJPEGFile(const char* path, _RESOLUTION* res) {
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = ErrorExit;
  err.pub.emit_message = Silent;
  FILE* volatile in = nullptr;
  BITMAPINFOHEADER* volatile img = nullptr;
  if (setjmp(err.recovery)) {
    unsigned long code = CodeOf(err.pub.msg_code, false);
    jpeg_destroy_decompress(&cinfo);
    if (in) std::fclose(in);
    FreeDIB(img);
    SetLastError(code);
    return nullptr;
  }
  jpeg_create_decompress(&cinfo);
  in = std::fopen(path, "rb");
  if (!in) {
    jpeg_destroy_decompress(&cinfo);
    SetLastError(OpenFailure());
    return nullptr;
  }
  auto refuse = [&](unsigned long code) {
    jpeg_destroy_decompress(&cinfo);
    std::fclose(in);
    if (code) SetLastError(code);
    return nullptr;
  };
  // libjpeg asks for 4 KiB at a time; a larger stream buffer saves calls
  // into the system.
  std::setvbuf(in, nullptr, _IOFBF, 1 << 16);
  jpeg_stdio_src(&cinfo, in);
  err.work.Attach(&cinfo);
  jpeg_read_header(&cinfo, TRUE);
  int bits;
  if (cinfo.out_color_space == JCS_GRAYSCALE) {
    bits = 8;
  } else if (cinfo.out_color_space == JCS_RGB) {
    bits = 24;
    // libjpeg writes the DIB's blue, green, red order itself.
    cinfo.out_color_space = JCS_EXT_BGR;
  } else {
    return refuse(0);
  }
  // The size is checked before libjpeg allocates anything for the image.
  if (cinfo.image_width > 0xFFFF || cinfo.image_height > 0xFFFF) return refuse(kErrFormat);
  int64_t coded = 0;
  if (!platform::JpegStreamBacksFrame(cinfo, in, &coded)) return refuse(kErrDecode);
  err.work.Start(&cinfo, 0, -1, coded);
  uint64_t imageBytes = uint64_t{RowBytes(static_cast<unsigned>(bits), cinfo.image_width)} * cinfo.image_height;
  // libjpeg's own memory (the coefficients of a progressive image: two
  // bytes a sample) stays within twice the image it makes.
  cinfo.mem->max_memory_to_use = static_cast<long>(std::min<uint64_t>(2 * imageBytes + kJpegWorkBytes, LONG_MAX));
  img = AllocDIBUnfilled(bits, static_cast<int>(cinfo.image_width), static_cast<int>(cinfo.image_height));
  if (!img) return refuse(0);
  if (bits == 8)
    for (int i = 0; i < 256; ++i) DibColors(img)[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
  jpeg_start_decompress(&cinfo);
  _RESOLUTION r{0, 0, 1};
  if (cinfo.density_unit == 1) r = _RESOLUTION{cinfo.X_density, cinfo.Y_density, 2};
  if (cinfo.density_unit == 2) r = _RESOLUTION{(cinfo.X_density * 127 + 25) / 50, (cinfo.Y_density * 127 + 25) / 50, 2};
  // Rows go straight into the image, all of them offered at each call;
  // the row padding is cleared.
  size_t used = size_t{cinfo.output_width} * (bits / 8), stride = RowBytes(static_cast<unsigned>(bits), cinfo.output_width);
  // (The row list comes from libjpeg's pool: an error's jump back frees it.)
  auto* rows = static_cast<JSAMPROW*>((*cinfo.mem->alloc_small)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                                 sizeof(JSAMPROW) * cinfo.output_height));
  for (JDIMENSION y = 0; y < cinfo.output_height; ++y) {
    rows[y] = DibRowFromTop(img, static_cast<long>(y));
    std::memset(rows[y] + used, 0, stride - used);
  }
  while (cinfo.output_scanline < cinfo.output_height)
    jpeg_read_scanlines(&cinfo, &rows[cinfo.output_scanline], cinfo.output_height - cinfo.output_scanline);
  err.work.Finish(&cinfo);
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  std::fclose(in);
  if (res) *res = r;
  return img;
}

}  // namespace wjimage
