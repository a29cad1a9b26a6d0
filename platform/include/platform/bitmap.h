// Device-independent bitmap records, byte-exact to the file and memory
// layouts: BITMAPFILEHEADER 14 bytes (packed), BITMAPINFOHEADER 40, RGBQUAD 4.
// A packed DIB is a BITMAPINFOHEADER, its colour table and the pixel rows,
// each row padded to 4 bytes; a positive height stores the bottom row first.
#pragma once
#include "platform/wintypes.h"

#pragma pack(push, 1)
struct BITMAPFILEHEADER {
  WORD bfType;
  DWORD bfSize;
  WORD bfReserved1;
  WORD bfReserved2;
  DWORD bfOffBits;
};
#pragma pack(pop)

struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};

struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};

struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};

static_assert(sizeof(BITMAPFILEHEADER) == 14);
static_assert(sizeof(BITMAPINFOHEADER) == 40);
static_assert(sizeof(RGBQUAD) == 4);

inline constexpr DWORD BI_RGB = 0;
inline constexpr DWORD BI_RLE8 = 1;
inline constexpr DWORD BI_RLE4 = 2;
inline constexpr DWORD BI_BITFIELDS = 3;
inline constexpr WORD DIB_FILE_TYPE = 0x4D42;  // "BM"

namespace platform {
// Bytes in one row of a DIB: width * bits rounded up to 4 bytes. Returns 0
// when the width or bit count is not positive or the size would overflow.
inline uint32_t DibRowBytes(int64_t width, int bitCount) {
  if (width <= 0 || bitCount <= 0) return 0;
  uint64_t bits = static_cast<uint64_t>(width) * static_cast<uint64_t>(bitCount);
  uint64_t bytes = ((bits + 31) / 32) * 4;
  return bytes > 0x7FFFFFFFu ? 0 : static_cast<uint32_t>(bytes);
}
// Colour-table entries of a header: biClrUsed, or 2^bits for depths up to 8.
inline uint32_t DibPaletteEntries(const BITMAPINFOHEADER& h) {
  if (h.biClrUsed != 0) return h.biBitCount <= 8 ? (h.biClrUsed > (1u << h.biBitCount) ? (1u << h.biBitCount) : h.biClrUsed) : h.biClrUsed;
  return h.biBitCount <= 8 ? (1u << h.biBitCount) : 0;
}
}  // namespace platform
