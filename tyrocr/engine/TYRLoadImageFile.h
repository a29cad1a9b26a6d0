// The flat loaders of image file pages for callers of the engine handle:
// one page of a file as a packed DIB (the caller frees it with the engine's
// MemFree or TYR2MemFree), with the file's resolution and page count.
// Results: 0, 2 for a null handle or out pointer, or the code of the
// engine exception that stopped the load.
#pragma once
#include "engine/TYREngine.h"
#include "velko/imagelib/TYRImageFile.h"

extern "C" {
// extra, when given, gets the resolution in dots per centimetre (unit 3),
// the page count and the page number (the page asked for in a file of
// several pages, else 1).
DLL_EXPORT int TYRLoadImageEx(void* engine, const char16_t* path, int page, BITMAPINFOHEADER** out,
                              tagTYR_IMGEXTRA* extra);
DLL_EXPORT int TYRLoadImageFile(void* engine, const char16_t* path, int page, BITMAPINFOHEADER** out);
// pageCount, when given, gets the file's page count (0 when the load failed).
DLL_EXPORT int TYRLoadImageFileEx(void* engine, const char16_t* path, int page, BITMAPINFOHEADER** out,
                                  int* pageCount);
}
