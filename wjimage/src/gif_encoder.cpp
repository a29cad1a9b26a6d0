// GIF writing for the stand-in imaging control: palette images (1, 4 or
// 8 bits) as one image with their colour table; deeper images have no
// table and are refused (bits per pixel not valid for the format).
#include <cstdio>
#include <cstdlib>
#include <vector>
#include <gif_lib.h>
#include "control_decoders.h"
#include "dib_internal.h"

namespace wjimage {
namespace {
int WriteBytes(GifFileType* gif, const GifByteType* data, int n) {
  auto* out = static_cast<std::FILE*>(gif->UserData);
  return static_cast<int>(std::fwrite(data, 1, static_cast<size_t>(n), out));
}
}  // namespace

int EncodeGIF(const BITMAPINFOHEADER* image, const char* path) {
  unsigned bits = image->biBitCount;
  if (bits != 1 && bits != 4 && bits != 8) return kCtlBadBits;
  long width = image->biWidth, height = std::labs(image->biHeight);
  if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF) return kCtlBadSize;
  // The table padded to a power of two, as the format wants.
  unsigned count = PaletteCount(image), size = 2;
  if (count > 256) count = 256;
  while (size < count) size <<= 1;
  std::vector<GifColorType> colours(size, GifColorType{0, 0, 0});
  const RGBQUAD* pal = DibColors(const_cast<BITMAPINFOHEADER*>(image));
  for (unsigned i = 0; i < count; ++i) colours[i] = GifColorType{pal[i].rgbRed, pal[i].rgbGreen, pal[i].rgbBlue};
  ColorMapObject* map = GifMakeMapObject(static_cast<int>(size), colours.data());
  if (!map) return kCtlNoMemory;
  std::FILE* out = std::fopen(path, "wb");
  if (!out) {
    GifFreeMapObject(map);
    return kCtlCannotOpen;
  }
  int error = 0;
  GifFileType* gif = EGifOpen(out, WriteBytes, &error);
  bool ok = gif && EGifPutScreenDesc(gif, static_cast<int>(width), static_cast<int>(height), 8, 0, map) != GIF_ERROR &&
            EGifPutImageDesc(gif, 0, 0, static_cast<int>(width), static_cast<int>(height), false, nullptr) != GIF_ERROR;
  std::vector<GifPixelType> line(static_cast<size_t>(width));
  for (long y = 0; ok && y < height; ++y) {
    const BYTE* row = DibRowFromTop(const_cast<BITMAPINFOHEADER*>(image), y);
    for (long x = 0; x < width; ++x)
      line[x] = bits == 8   ? row[x]
                : bits == 4 ? static_cast<GifPixelType>((x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4))
                            : static_cast<GifPixelType>((row[x >> 3] >> (7 - (x & 7))) & 1);
    ok = EGifPutLine(gif, line.data(), static_cast<int>(width)) != GIF_ERROR;
  }
  if (gif && EGifCloseFile(gif, &error) == GIF_ERROR) ok = false;
  GifFreeMapObject(map);
  if (std::fclose(out) != 0) ok = false;
  return ok ? kCtlOk : kCtlWriteFailed;
}
}  // namespace wjimage
