// Run-time binding of the PDF page rasteriser.
#include "pdf_pages.h"
#include <mutex>
#include "platform/dynload.h"

namespace wjimage {
namespace {
HMODULE Rasteriser() {
  static HMODULE module = nullptr;
  static std::once_flag once;
  std::call_once(once, [] { module = platform::LoadLibraryBeside(reinterpret_cast<const void*>(&PdfTotalPages), "libpagerast.so"); });
  return module;
}
}  // namespace

int PdfTotalPages(const char* path) {
  HMODULE m = Rasteriser();
  auto fn = m ? reinterpret_cast<int (*)(const char*)>(platform::GetProcAddress(m, "GetTotalPage")) : nullptr;
  return fn ? fn(path) : 0;
}

int PdfGetPage(const char* path, int page, PdfPageReceiver receiver) {
  HMODULE m = Rasteriser();
  auto fn = m ? reinterpret_cast<int (*)(const char*, int, PdfPageReceiver)>(platform::GetProcAddress(m, "PDFGetDIB"))
              : nullptr;
  return fn ? fn(path, page, receiver) : 0;
}
}  // namespace wjimage
