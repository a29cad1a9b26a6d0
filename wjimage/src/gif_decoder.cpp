// GIF reading for the stand-in imaging control: one image (frame) of the
// file as an 8-bit palette image of its own size, with its local colour
// table or else the global one (a transparent index keeps its colour).
// The images before it are passed over without decoding.
#include <algorithm>
#include <cstring>
#include <gif_lib.h>
#include "control_decoders.h"
#include "dib_internal.h"

namespace wjimage {
namespace {
struct Source {
  const uint8_t* data;
  size_t size, pos;
};
int ReadBytes(GifFileType* gif, GifByteType* out, int n) {
  auto* s = static_cast<Source*>(gif->UserData);
  size_t k = std::min(static_cast<size_t>(n < 0 ? 0 : n), s->size - s->pos);
  std::memcpy(out, s->data + s->pos, k);
  s->pos += k;
  return static_cast<int>(k);
}
struct Closer {
  GifFileType* gif;
  ~Closer() {
    int error = 0;
    if (gif) DGifCloseFile(gif, &error);
  }
};
// Skips an extension block and its sub-blocks.
bool SkipExtension(GifFileType* gif) {
  int kind = 0;
  GifByteType* block = nullptr;
  if (DGifGetExtension(gif, &kind, &block) == GIF_ERROR) return false;
  while (block)
    if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
  return true;
}
}  // namespace

bool IsGIFData(const uint8_t* data, size_t size) {
  return size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0);
}

namespace {
// Passes over the coded data of an image.
bool SkipImageData(GifFileType* gif) {
  int codeSize = 0;
  GifByteType* block = nullptr;
  if (DGifGetCode(gif, &codeSize, &block) == GIF_ERROR) return false;
  while (block)
    if (DGifGetCodeNext(gif, &block) == GIF_ERROR) return false;
  return true;
}

// Decodes the image whose descriptor was just read; null with *code set.
BITMAPINFOHEADER* DecodeImage(GifFileType* gif, size_t left, int* code) {
  const GifImageDesc& desc = gif->Image;
  const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
  long width = desc.Width, height = desc.Height;
  // LZW with a full table gives at most 4096 pixels for a 12-bit code:
  // under 2731 for each byte of the file left.
  uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF || pixels > MaxExpanded(left, 2731)) {
    *code = kCtlBadSize;
    return nullptr;
  }
  if (!map || map->ColorCount <= 0 || map->ColorCount > 256) return nullptr;
  BITMAPINFOHEADER* img = AllocDIB(8, static_cast<int>(width), static_cast<int>(height));
  if (!img) {
    *code = kCtlNoMemory;
    return nullptr;
  }
  RGBQUAD* colours = DibColors(img);
  for (int i = 0; i < map->ColorCount; ++i)
    colours[i] = RGBQUAD{map->Colors[i].Blue, map->Colors[i].Green, map->Colors[i].Red, 0};
  img->biClrUsed = static_cast<DWORD>(map->ColorCount);
  // Interlaced rows come in four passes: every 8th from 0, every 8th from
  // 4, every 4th from 2, every 2nd from 1.
  static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
  int passes = desc.Interlace ? 4 : 1;
  for (int p = 0; p < passes; ++p)
    for (long y = desc.Interlace ? kStart[p] : 0; y < height; y += desc.Interlace ? kStep[p] : 1)
      if (DGifGetLine(gif, DibRowFromTop(img, y), static_cast<int>(width)) == GIF_ERROR) {
        FreeDIB(img);
        return nullptr;
      }
  return img;
}
}  // namespace

BITMAPINFOHEADER* DecodeGIF(const uint8_t* data, size_t size, int frame, int* frames, _RESOLUTION* res,
                            int* code) {
  *code = kCtlBadFormat;
  *frames = 0;
  if (!IsGIFData(data, size)) return nullptr;
  Source source{data, size, 0};
  int error = 0;
  Closer file{DGifOpen(&source, ReadBytes, &error)};
  GifFileType* gif = file.gif;
  *code = kCtlReadFailed;
  if (!gif) return nullptr;
  BITMAPINFOHEADER* img = nullptr;
  int failure = kCtlReadFailed;
  // Every image is counted; a file damaged after the wanted image still
  // gives it.
  bool ended = false;  // the terminator was reached
  for (bool done = false; !done;) {
    GifRecordType record;
    if (DGifGetRecordType(gif, &record) == GIF_ERROR) break;
    switch (record) {
      case TERMINATE_RECORD_TYPE: done = ended = true; break;
      case EXTENSION_RECORD_TYPE: done = !SkipExtension(gif); break;
      case IMAGE_DESC_RECORD_TYPE:
        if (DGifGetImageDesc(gif) == GIF_ERROR) {
          done = true;
          break;
        }
        ++*frames;
        if (*frames == frame) {
          img = DecodeImage(gif, size - source.pos, &failure);
          done = !img;
        } else {
          done = !SkipImageData(gif);
        }
        break;
      default: break;
    }
  }
  if (!img) {
    // A page past the last image of a whole file is a bad parameter.
    *code = *frames < frame && *frames > 0 && ended ? kCtlBadParameter : failure;
    return nullptr;
  }
  *res = _RESOLUTION{0, 0, 1};
  *code = kCtlOk;
  return img;
}
}  // namespace wjimage
