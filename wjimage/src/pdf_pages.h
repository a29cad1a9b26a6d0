// Pages of image-only PDF files through the PDF page rasteriser, loaded at
// run time from the library's own folder ("libpagerast.so"), looked up at
// every PDF open until it is found and then kept loaded for the life of
// the process. Without it, PDF files have no pages.
#pragma once

namespace wjimage {
using PdfPageReceiver = int (*)(int page, void* hDIB, int xres, int yres);
// Pages of the file; 0 when the rasteriser or the file is not usable.
int PdfTotalPages(const char* path);
// Renders a page and hands it to the receiver; 0 when it cannot.
int PdfGetPage(const char* path, int page, PdfPageReceiver receiver);
}  // namespace wjimage
