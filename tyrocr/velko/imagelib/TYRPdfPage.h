// Page n (0 first) of an image-only PDF file through the page rasteriser
// library (kTYRPdfRasteriserFile beside this library). Internal to the
// image file reader.
#pragma once
#include "platform/bitmap.h"

class IMem;

extern const char* const kTYRPdfRasteriserFile;
BITMAPINFOHEADER* TYRLoadPdfPage(IMem* mem, const char* path, int page, int* pageCount);

// The rasteriser's packed DIB (outside data, `bytes` long) copied into a new
// block on `mem` (the caller's) with one plane of uncompressed rows padded to
// 4 bytes, as the image objects walk them; null when the block does not hold
// what its header says or is of another kind.
BITMAPINFOHEADER* TYRCopyPageBlock(IMem* mem, const BITMAPINFOHEADER* page, size_t bytes);
