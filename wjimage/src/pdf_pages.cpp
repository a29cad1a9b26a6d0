// Run-time binding of the PDF page rasteriser.
#include "pdf_pages.h"
#include <mutex>
#include "platform/dynload.h"

namespace wjimage {
namespace {
// Looked up at every PDF open until it is found; once loaded it stays.
HMODULE Rasteriser() {
  static std::mutex lock;
  static HMODULE module = nullptr;
  std::lock_guard<std::mutex> hold(lock);
  if (!module) module = platform::LoadLibraryBeside(reinterpret_cast<const void*>(&PdfTotalPages), "libpagerast.so");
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
