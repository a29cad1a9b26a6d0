// Decoders of the stand-in imaging control: PNG (libpng), GIF (giflib),
// TIFF (libtiff) and portable anymap files from bytes in memory, and its
// GIF and TIFF writers. Each returns a new packed DIB or null with *code
// set to the control's error code. Sizes are checked against what the
// bytes can hold before any pixel memory is taken.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include "platform/bitmap.h"
#include "wjimage/wj_types.h"

namespace wjimage {
// Error codes the control answers with.
inline constexpr int kCtlOk = 0;
inline constexpr int kCtlNoMemory = 20001;
inline constexpr int kCtlWriteFailed = 20005;
inline constexpr int kCtlReadFailed = 20007;  // damaged or cut-off data
inline constexpr int kCtlBadFileName = 20008;
inline constexpr int kCtlBadFormat = 20009;   // not a format the control reads
inline constexpr int kCtlBadSize = 20011;     // width or height impossible for the data
inline constexpr int kCtlBadParameter = 20013;
inline constexpr int kCtlCannotOpen = 20014;
inline constexpr int kCtlNoSaveFormat = 20016;  // not a format the control writes
inline constexpr int kCtlBadBits = 20027;       // bits per pixel the format cannot hold

// The largest size (pixel bytes) that compressed data of n bytes can hold:
// ratio bytes of output for each byte in, plus a small allowance.
inline uint64_t MaxExpanded(size_t n, uint64_t ratio) { return static_cast<uint64_t>(n) * ratio + 65536; }

bool IsPNGData(const uint8_t* data, size_t size);
bool IsGIFData(const uint8_t* data, size_t size);
BITMAPINFOHEADER* DecodePNG(const uint8_t* data, size_t size, _RESOLUTION* res, int* code);
// What a PNG file's header says of its image: its size, the bits a pixel
// DecodePNG gives it, and its resolution.
struct PngHeader {
  int width = 0, height = 0, bits = 0;
  _RESOLUTION res{0, 0, 1};
};
// Reads no further than the header, from the first `size` bytes of a file
// of fileSize, judged as DecodePNG judges it (a size the file's bytes
// cannot hold is refused); the control's code (kCtlReadFailed also when
// the bytes end before the header is in).
int ReadPNGHeader(const uint8_t* data, size_t size, uint64_t fileSize, PngHeader* header);
// Image frame (1-based) of the file; *frames the count of images read
// (all of them unless the file is damaged). A frame past the last gives
// kCtlBadParameter.
BITMAPINFOHEADER* DecodeGIF(const uint8_t* data, size_t size, int frame, int* frames, _RESOLUTION* res, int* code);
// A page (1-based) of a TIFF file as 24-bit colour; *pages the file's
// page count.
bool IsTIFFData(const uint8_t* data, size_t size);
// What DecodeTIFF also tells of the page: its description text and its
// kind (a control format number of the TIFF family).
struct TiffPageFacts {
  std::string description;
  int kind = 3;
  int bits = 0;  // the page's depth as stored: bits a pixel (CMYK inks as 24)
};
BITMAPINFOHEADER* DecodeTIFF(const uint8_t* data, size_t size, int page, int* pages, _RESOLUTION* res, int* code,
                             TiffPageFacts* facts = nullptr);
// Page (1-based) of a portable anymap file (P1 to P6): bitmaps as 1-bit
// pages (white, black), greymaps as 8-bit grey and pixmaps as 24-bit
// colour; *pages the count of images in the file, *comment the page
// header's comment lines. A page past the last gives kCtlBadParameter; a
// size the bytes after the header cannot hold kCtlBadSize.
bool IsPNMData(const uint8_t* data, size_t size);
BITMAPINFOHEADER* DecodePNM(const uint8_t* data, size_t size, int page, int* pages, std::string* comment, int* code);
// A 1-bit image whose two colours are black and white.
bool IsBlackWhitePage(const BITMAPINFOHEADER* image);
struct TiffKind;
// Writes image as a one-page TIFF file of a kind (oneBit: black and white
// pages only), with a JPEG quality (1-100), resolution and description;
// the control's code.
// append: the page joins the pages of the TIFF file already at path.
int EncodeTIFFKind(const BITMAPINFOHEADER* image, const TiffKind& kind, bool oneBit, int quality,
                   const _RESOLUTION& res, const std::string& description, const char* path, bool append);
// Writes a palette image as a GIF file; the control's code.
int EncodeGIF(const BITMAPINFOHEADER* image, const char* path);
}  // namespace wjimage
