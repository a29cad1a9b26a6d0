// PNG writing through libpng: palette images at their own depth, RGB at 8
// bits per sample; no interlacing, no resolution chunk.
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <png.h>
#include "image_files.h"
#include "dib_internal.h"
#include "file_update.h"
#include "last_error.h"

namespace wjimage {
namespace {
// libpng's failures end the write (nothing is printed); its warnings are
// dropped.
[[noreturn]] void SilentError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void SilentWarning(png_structp, png_const_charp) {}
}  // namespace

int WritePNGFile(const char* path, const BITMAPINFOHEADER* image) {
  if (!image || image->biSize < 40) return 0;
  unsigned bits = image->biBitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return 0;
  long width = image->biWidth, height = std::labs(image->biHeight);
  if (width <= 0 || height <= 0) return 0;
  // Rows in PNG order, top row first.
  size_t pngRow = bits == 24 ? static_cast<size_t>(width) * 3 : (static_cast<size_t>(width) * bits + 7) / 8;
  std::vector<std::vector<png_byte>> rows(static_cast<size_t>(height), std::vector<png_byte>(pngRow));
  for (long y = 0; y < height; ++y) {
    const BYTE* s = DibRowFromTop(const_cast<BITMAPINFOHEADER*>(image), y);
    png_byte* d = rows[y].data();
    if (bits == 24) {
      for (long x = 0; x < width; ++x) {
        d[x * 3] = s[x * 3 + 2];
        d[x * 3 + 1] = s[x * 3 + 1];
        d[x * 3 + 2] = s[x * 3];
      }
    } else {
      std::memcpy(d, s, pngRow);
    }
  }
  std::vector<png_bytep> pointers;
  for (auto& r : rows) pointers.push_back(r.data());
  std::vector<png_color> palette;
  if (bits <= 8) {
    unsigned n = image->biClrUsed ? std::min<unsigned>(image->biClrUsed, 1u << bits) : (1u << bits);
    const RGBQUAD* c = DibColors(image);
    for (unsigned i = 0; i < n; ++i) palette.push_back(png_color{c[i].rgbRed, c[i].rgbGreen, c[i].rgbBlue});
  }

  // A failure is reported with the cause the system gave (a failed
  // allocation of the stream, libpng's records or its buffers leaves
  // ENOMEM: the memory error; a failed write the file failure), else as
  // a format the writer could not make.
  auto failed = [] {
    SetLastError(errno ? FileFailureCode(errno) : kErrFormat);
    return 0;
  };
  errno = 0;
  FILE* out = std::fopen(path, "wb");
  if (!out) return failed();
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, SilentError, SilentWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    const int error = errno;
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
    errno = error;
    return failed();
  }
  // libpng reports failures by jumping back here; the write then ends with
  // 0, and the caller removes what was written.
  if (setjmp(png_jmpbuf(png))) {
    const int error = errno;
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
    errno = error;
    return failed();
  }
  png_init_io(png, out);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), bits == 24 ? 8 : bits,
               bits == 24 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (bits <= 8) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  png_write_info(png, info);
  png_write_image(png, pointers.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  // A write the stream held back fails here at the latest.
  const bool written = std::fflush(out) == 0 && !std::ferror(out);
  const int error = errno;
  if (std::fclose(out) == 0 && written) return 1;
  if (!written) errno = error;
  return failed();
}

}  // namespace wjimage
