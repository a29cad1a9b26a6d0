// Readers and writers of the image file formats other than TIFF. Readers
// return a new packed DIB (owned by the caller) or null with the last error
// set (PCX and DCX: PCXError); writers take a packed DIB they do not change
// (except the BMP writer's resolution fields).
#pragma once
#include <cstddef>
#include "platform/bitmap.h"
#include "wj_file.h"
#include "wjimage/wj_types.h"

namespace wjimage {

// BMP
bool IsValidBMPHeader(const BITMAPINFOHEADER* header, size_t n);
void NormalizeMonoDIB(BITMAPINFOHEADER* image);
BITMAPINFOHEADER* ReadBMPFile(WjFile* file, _RESOLUTION* res);
int WriteBMPFile(WjFile* file, BITMAPINFOHEADER* image, const _RESOLUTION& res);

// JPEG (libjpeg) and PNG (libpng)
BITMAPINFOHEADER* ReadJPEGFile(const char* path, _RESOLUTION* res);
int WriteJPEGFile(const char* path, const BITMAPINFOHEADER* image, const _RESOLUTION* res, int quality);
int WritePNGFile(const char* path, const BITMAPINFOHEADER* image);

// PCX and DCX; PCXError is their own last error.
unsigned long& PCXError();
BITMAPINFOHEADER* ReadPCXImage(_RESOLUTION* res, uint64_t offset, WjFile* file, uint64_t size);
int WritePCXImage(const BITMAPINFOHEADER* image, const _RESOLUTION* res, WjFile* file, uint64_t offset);
int CountDCXPages(const void* table);
int GetDCXPageCount(WjFile* file);
BITMAPINFOHEADER* ReadDCXPage(WjFile* file, int page, _RESOLUTION* res);
int AppendDCXPage(WjFile* file, const BITMAPINFOHEADER* image, const _RESOLUTION* res);

// RZV (the library's own fax files; read only)
BITMAPINFOHEADER* ReadRZVPage(WjFile* file, int page, _RESOLUTION* res);
int GetRZVPageCount(WjFile* file);

}  // namespace wjimage
