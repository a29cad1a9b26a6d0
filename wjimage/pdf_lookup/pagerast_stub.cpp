// A stand-in for the PDF page rasteriser: every file has three pages and
// none can be rendered.
#include "platform/export.h"

EXTERN_C DLL_EXPORT int GetTotalPage(const char*) { return 3; }
EXTERN_C DLL_EXPORT int PDFGetDIB(const char*, int, int (*)(int, void*, int, int)) { return 0; }
