// Reading and writing image files. The kind of a file is taken from its
// first two bytes: BMP ("BM", big-endian "MB"), TIFF ("II", "MM"), JPEG
// (FF D8, D8 FF), the raw kinds "RB", "CR", "CF" and PDF ("%P", through the
// page rasteriser). Every DIB returned belongs to the caller and lives on
// the memory manager given; free it with TYR2MemFree. Open files travel as
// untyped pointers (FILE*), as TYRFOpen gives them.
#pragma once
#include "platform/bitmap.h"
#include "platform/export.h"

class IMem;

// Page `page` (0 first) of an image file as a packed DIB. pageCount, when
// given, gets 1, or the file's count for TIFF and PDF. buffer, when given,
// receives a BMP file's contents instead of a new block; bufferBytes is its
// size (a larger file is refused). maxSide, when above 0, is the longest
// side of a page the caller can use: a longer one is refused with 1546,
// BMP and JPEG pages from their headers, before their pixels are decoded.
// Errors are TYRExceptions.
DLL_EXPORT BITMAPINFOHEADER* TYRLoadImage(IMem* mem, const char* path, int page, int* pageCount,
                                          BITMAPINFOHEADER* buffer = nullptr, size_t bufferBytes = 0,
                                          int maxSide = 0);
// The refusal of a page longer than maxSide (TYRException 1546).
[[noreturn]] void TYRRefusePageSide();
// The code for a file call that just failed (errno set): the memory code 1
// when it failed for want of memory (ENOMEM), else `code` (a file error).
int TYRFileFailureCode(int code);
// A BMP file from an open file positioned at its start; null when it is not
// a BMP the engine reads; 1546 for a page longer than maxSide (above 0).
DLL_EXPORT BITMAPINFOHEADER* TYRLoadBMP(IMem* mem, void* file, unsigned short magic, BITMAPINFOHEADER* buffer,
                                        size_t bufferBytes, int maxSide = 0);
DLL_EXPORT BITMAPINFOHEADER* TYRLoadBMP(IMem* mem, const char* path, BITMAPINFOHEADER* buffer = nullptr,
                                        size_t bufferBytes = 0);
// A 24-bit bottom-up DIB from a JPEG file; null when it cannot be decoded;
// 1546 for a page longer than maxSide (above 0).
DLL_EXPORT BITMAPINFOHEADER* TYRLoadJPG(IMem* mem, void* file, int maxSide = 0);
// A raw "RB", "CR" or "CF" image; null when it has no rows.
DLL_EXPORT BITMAPINFOHEADER* TYRLoadRaw(IMem* mem, void* file);

// Writes a DIB as a BMP file (bottom row first, positive height).
DLL_EXPORT void TYRWriteBMP(void* file, const BITMAPINFOHEADER* dib, const unsigned char* bits = nullptr);
// Writes a DIB as a baseline (or progressive) JPEG file at a quality of 1 to
// 100; false when it cannot. A failed allocation raises the memory failure
// (TYRException 1), so that a save answers it as such.
DLL_EXPORT bool TYRWriteJPG(IMem* mem, void* file, int quality, bool progressive, const BITMAPINFOHEADER* dib,
                            const unsigned char* bits = nullptr);

// TIFF XResolution and YResolution read the way the engine reads them.
struct tagTYR_IMGEXTRA {
  int32_t xResolution = 0;
  int32_t yResolution = 0;
  int16_t resolutionUnit = 2;
  int16_t pageCount = 0;
  int16_t page = 0;
};
