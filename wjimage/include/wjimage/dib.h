// Packed DIB helpers shared by the image library's parts and its callers.
// A packed DIB is one locked movable global block: BITMAPINFOHEADER, colour
// table, pixel rows (bottom row first, each padded to 4 bytes). Functions
// that return a new DIB hand its locked pointer to the caller, who frees it
// with FreeDIB.
#pragma once
#include "platform/bitmap.h"
#include "platform/export.h"
#include "wjimage/wj_types.h"

// Colour-table entries (core headers: 2, 16, 256 by depth).
EXTERN_C DLL_EXPORT unsigned short PaletteCount(const BITMAPINFOHEADER* image);
// Colour-table size in bytes (3 bytes an entry behind a core header).
EXTERN_C DLL_EXPORT unsigned short PaletteSize(const BITMAPINFOHEADER* image);
// A new packed DIB; width and height are taken as 16-bit values. Null with
// last error 3001 when memory is short.
EXTERN_C DLL_EXPORT BITMAPINFOHEADER* AllocDIB(int bits, int width, int height);
// Frees a DIB made by the library (or any locked global block); null is ignored.
EXTERN_C DLL_EXPORT void FreeDIB(BITMAPINFOHEADER* image);
// An 8-bit copy of a 1- or 4-bit image (2001 for other depths).
EXTERN_C DLL_EXPORT BITMAPINFOHEADER* ExpandDIBTo8(const BITMAPINFOHEADER* image);
// A 24-bit copy; a 24-bit input is returned itself. Null and 3001 on failure.
EXTERN_C DLL_EXPORT BITMAPINFOHEADER* ConvertDIBTo24(BITMAPINFOHEADER* image);
// The library's 256-colour display palette, and its release.
EXTERN_C DLL_EXPORT HPALETTE CreateDisplayPalette();
EXTERN_C DLL_EXPORT void DeleteWjPalette(HPALETTE palette);

// Inline helpers over packed DIBs (compiled into the caller).
namespace wjimage {
// Bytes of one stored row: ((bits * width + 31) / 32) * 4.
inline uint32_t RowBytes(unsigned bits, long width) {
  return static_cast<uint32_t>(((static_cast<uint64_t>(bits) * static_cast<uint64_t>(width) + 31) / 32) * 4);
}
// First pixel byte of a packed DIB.
inline BYTE* DibBits(BITMAPINFOHEADER* image) {
  return reinterpret_cast<BYTE*>(image) + image->biSize + PaletteSize(image);
}
inline const BYTE* DibBits(const BITMAPINFOHEADER* image) {
  return reinterpret_cast<const BYTE*>(image) + image->biSize + PaletteSize(image);
}
inline RGBQUAD* DibColors(BITMAPINFOHEADER* image) {
  return reinterpret_cast<RGBQUAD*>(reinterpret_cast<BYTE*>(image) + image->biSize);
}
inline const RGBQUAD* DibColors(const BITMAPINFOHEADER* image) {
  return reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(image) + image->biSize);
}
// Pointer to stored row r (0 = the first row in memory) of an uncompressed DIB.
inline BYTE* DibRow(BITMAPINFOHEADER* image, long r) {
  return DibBits(image) + static_cast<size_t>(r) * RowBytes(image->biBitCount, image->biWidth);
}
// Pointer to the row y counted from the top of the picture.
inline BYTE* DibRowFromTop(BITMAPINFOHEADER* image, long y) {
  long h = image->biHeight;
  return h < 0 ? DibRow(image, y) : DibRow(image, h - 1 - y);
}
}  // namespace wjimage
