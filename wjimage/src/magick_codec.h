// ImageMagick (Magick++) behind the stand-in imaging control: reading a
// page of a file's bytes with one named coder and writing an image with
// one. ImageMagick is set up once per process: only the coders the control
// names may run, no outside program (delegate) is ever started, and its
// pixel cache stays within fixed limits (one thread; in memory, and beyond
// that in files, never mapped, of the process's own folder of the user's
// private temporary folder).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include "platform/bitmap.h"
#include "wjimage/wj_types.h"

namespace wjimage {
// The most pixels a page may have: ImageMagick's pixel cache (8 bytes a
// pixel, 10 with a palette) holds a page this large within the control's
// limits, and would refuse a larger one only once its coder has decoded
// it (JBIG's whole, even to read its size).
inline constexpr uint64_t kMagickMaxPixels = uint64_t{1} << 26;

// The prefix of the process's own cache folder (platform::ProcessTempFolder):
// what a killed load leaves there goes when the next process sets up.
inline constexpr char kMagickCachePrefix[] = "wjmagick-";

// What a read gives besides the pixels.
struct MagickPageInfo {
  _RESOLUTION res{0, 0, 1};  // dots per inch (unit 2), or 0, 0, 1 unknown
  std::string comment;       // the file's comment or description text
  int pages = 0;             // pages (images) of the file
};

// Decodes page (1-based) of data with coder (an ImageMagick format name).
// The page's declared size is checked first: wider or higher than 65535,
// or more pixels than maxPixels, gives kCtlBadSize before any pixel memory
// is taken. The image comes out as 1-bit (two-colour black and white
// images), 8-bit (grey or up to 256 colours) or 24-bit; transparent parts
// are laid over white. Null with *code set (the control's codes) on failure.
BITMAPINFOHEADER* MagickDecode(const uint8_t* data, size_t size, const char* coder, int page, uint64_t maxPixels,
                               MagickPageInfo* info, int* code);

// How an image is written.
struct MagickWrite {
  const char* coder;       // ImageMagick format name
  bool runLength = false;  // run-length compression where the coder has it
  bool progressive = false;
  int quality = 0;         // 1-100 for lossy coders, 0 the default
  bool lossless = false;   // JPEG 2000 without loss
};
// Encodes image (1, 4, 8 or 24 bits) into out; the control's code.
int MagickEncode(const BITMAPINFOHEADER* image, const MagickWrite& how, const _RESOLUTION& res,
                 const std::string& comment, std::vector<uint8_t>* out);
}  // namespace wjimage
