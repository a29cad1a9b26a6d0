// GIF reading for the stand-in imaging control: page n of a file is the
// picture an animation shows at its n-th image: the images up to it laid
// on the logical screen in turn, each leaving the screen as its disposal
// method says. What no image covers, transparent pixels and areas
// disposed to the background show white paper. The page comes out with the
// file's colour table when its first image covers the screen without
// transparency, else with a table of the colours it shows (up to 256) or
// as 24-bit colour. The images after it are passed over without decoding.
#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>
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
// Reads an extension block and its sub-blocks; a graphic control block
// sets *control.
bool ReadExtension(GifFileType* gif, GraphicsControlBlock* control) {
  int kind = 0;
  GifByteType* block = nullptr;
  if (DGifGetExtension(gif, &kind, &block) == GIF_ERROR) return false;
  if (kind == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) DGifExtensionToGCB(block[0], block + 1, control);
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

namespace {
constexpr uint32_t kWhite = 0xFFFFFF;

// The logical screen, as 0xRRGGBB values.
struct Screen {
  long width = 0, height = 0;
  std::vector<uint32_t> pixels;
};

// Lays a decoded image at its place on the screen; the transparent index
// leaves what is below.
void Lay(Screen& screen, const GifImageDesc& desc, BITMAPINFOHEADER* image, int transparent) {
  const RGBQUAD* colours = DibColors(image);
  for (long y = 0; y < desc.Height; ++y) {
    long sy = desc.Top + y;
    if (sy >= screen.height) break;
    const BYTE* row = DibRowFromTop(image, y);
    for (long x = 0; x < desc.Width && desc.Left + x < screen.width; ++x) {
      if (row[x] == transparent) continue;
      const RGBQUAD& c = colours[row[x]];
      screen.pixels[static_cast<size_t>(sy) * screen.width + desc.Left + x] =
          static_cast<uint32_t>(c.rgbRed) << 16 | c.rgbGreen << 8 | c.rgbBlue;
    }
  }
}

// The screen's area of an image, saved or filled.
struct Area {
  long left, top, right, bottom;
};
Area Clip(const Screen& screen, const GifImageDesc& desc) {
  return Area{std::min<long>(desc.Left, screen.width), std::min<long>(desc.Top, screen.height),
              std::min<long>(static_cast<long>(desc.Left) + desc.Width, screen.width),
              std::min<long>(static_cast<long>(desc.Top) + desc.Height, screen.height)};
}

// The screen as a packed DIB: 8 bits with the colours it shows when they
// are 256 or fewer, else 24 bits.
BITMAPINFOHEADER* Picture(const Screen& screen, int* code) {
  std::unordered_map<uint32_t, int> index;
  for (uint32_t v : screen.pixels)
    if (index.size() <= 256 && index.emplace(v, static_cast<int>(index.size())).second && index.size() > 256) break;
  const bool palette = index.size() <= 256;
  BITMAPINFOHEADER* img = AllocDIB(palette ? 8 : 24, static_cast<int>(screen.width), static_cast<int>(screen.height));
  if (!img) {
    *code = kCtlNoMemory;
    return nullptr;
  }
  if (palette) {
    RGBQUAD* colours = DibColors(img);
    for (auto [v, k] : index) colours[k] = RGBQUAD{BYTE(v), BYTE(v >> 8), BYTE(v >> 16), 0};
    img->biClrUsed = static_cast<DWORD>(index.size());
  }
  for (long y = 0; y < screen.height; ++y) {
    BYTE* row = DibRowFromTop(img, y);
    const uint32_t* in = screen.pixels.data() + static_cast<size_t>(y) * screen.width;
    for (long x = 0; x < screen.width; ++x) {
      if (palette) {
        row[x] = static_cast<BYTE>(index[in[x]]);
      } else {
        row[3 * x] = BYTE(in[x]), row[3 * x + 1] = BYTE(in[x] >> 8), row[3 * x + 2] = BYTE(in[x] >> 16);
      }
    }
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
  Screen screen;
  screen.width = gif->SWidth, screen.height = gif->SHeight;
  BITMAPINFOHEADER* img = nullptr;  // the wanted page, when done
  int failure = kCtlReadFailed;
  GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
  // Every image is counted; a file damaged after the wanted image still
  // gives it.
  bool ended = false;  // the terminator was reached
  for (bool done = false; !done;) {
    GifRecordType record;
    if (DGifGetRecordType(gif, &record) == GIF_ERROR) break;
    switch (record) {
      case TERMINATE_RECORD_TYPE: done = ended = true; break;
      case EXTENSION_RECORD_TYPE: done = !ReadExtension(gif, &control); break;
      case IMAGE_DESC_RECORD_TYPE: {
        if (DGifGetImageDesc(gif) == GIF_ERROR) {
          done = true;
          break;
        }
        ++*frames;
        if (*frames > frame || img) {
          done = !SkipImageData(gif);
          break;
        }
        const GifImageDesc desc = gif->Image;
        BITMAPINFOHEADER* image = DecodeImage(gif, size - source.pos, &failure);
        if (!image) {
          done = true;
          break;
        }
        const int transparent = control.TransparentColor;
        if (*frames == 1) {
          // The first image as it is, when it is the whole picture.
          bool whole = desc.Left == 0 && desc.Top == 0 && desc.Width >= screen.width && desc.Height >= screen.height;
          if (whole && transparent == NO_TRANSPARENT_COLOR && frame == 1) {
            img = image;
            break;
          }
          if (screen.width <= 0 || screen.height <= 0) screen.width = desc.Width, screen.height = desc.Height;
          // The screen is bounded as an image is (see DecodeImage).
          uint64_t area = static_cast<uint64_t>(screen.width) * static_cast<uint64_t>(screen.height);
          if (screen.width > 0xFFFF || screen.height > 0xFFFF || area > MaxExpanded(size, 2731)) {
            FreeDIB(image);
            failure = kCtlBadSize;
            done = true;
            break;
          }
          try {
            screen.pixels.assign(static_cast<size_t>(area), kWhite);
          } catch (const std::bad_alloc&) {
            FreeDIB(image);
            failure = kCtlNoMemory;
            done = true;
            break;
          }
        }
        const Area area = Clip(screen, desc);
        std::vector<uint32_t> before;
        if (control.DisposalMode == DISPOSE_PREVIOUS && *frames < frame)
          for (long y = area.top; y < area.bottom; ++y)
            before.insert(before.end(), screen.pixels.begin() + y * screen.width + area.left,
                          screen.pixels.begin() + y * screen.width + area.right);
        Lay(screen, desc, image, transparent);
        FreeDIB(image);
        if (*frames == frame) {
          img = Picture(screen, &failure);
          done = !img;
        } else if (control.DisposalMode == DISPOSE_BACKGROUND || control.DisposalMode == DISPOSE_PREVIOUS) {
          // Left as white paper, or as it was before the image.
          size_t k = 0;
          for (long y = area.top; y < area.bottom; ++y)
            for (long x = area.left; x < area.right; ++x)
              screen.pixels[static_cast<size_t>(y) * screen.width + x] = before.empty() ? kWhite : before[k++];
        }
        // A graphic control block serves the one image after it.
        control = GraphicsControlBlock{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
        break;
      }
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
