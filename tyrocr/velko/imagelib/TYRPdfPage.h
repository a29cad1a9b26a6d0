// Page n (0 first) of an image-only PDF file through the page rasteriser
// library (kTYRPdfRasteriserFile beside this library). Internal to the
// image file reader.
#pragma once
#include "platform/bitmap.h"

class IMem;

extern const char* const kTYRPdfRasteriserFile;
BITMAPINFOHEADER* TYRLoadPdfPage(IMem* mem, const char* path, int page, int* pageCount);
