// Image-only PDF pages through the page rasteriser library, loaded once by
// absolute path from the folder of this library and kept until the process
// ends. The rasteriser hands the page back through a callback, whose
// handle and resolutions are kept in thread-local slots under the
// process-wide PDF lock.
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/dynload.h"
#include "platform/global_memory.h"
#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"
#include "velko/image/TYRDib.h"
#include "velko/imagelib/TYRPdfPage.h"

namespace {
using GetTotalPageFn = int (*)(const char* path);
using CallbackhDIB = int (*)(int page, void* handle, int xres, int yres);
using PDFGetDIBFn = int (*)(const char* path, int page, CallbackhDIB callback);

std::mutex g_pdfLock;
thread_local void* t_handle = nullptr;
thread_local int t_xres = 0;
thread_local int t_yres = 0;

int ReceivePage(int, void* handle, int xres, int yres) {
  {
    std::lock_guard<std::mutex> lock(g_pdfLock);
    if (t_handle != nullptr) GlobalFree(t_handle);  // a second page for one call: keep the last
    t_handle = handle;
  }
  {
    std::lock_guard<std::mutex> lock(g_pdfLock);
    t_xres = xres;
  }
  {
    std::lock_guard<std::mutex> lock(g_pdfLock);
    t_yres = yres;
  }
  return 1;  // the handle is ours now
}

HMODULE Rasteriser() {
  static std::once_flag once;
  static HMODULE module = nullptr;
  std::call_once(once, [] { module = platform::LoadLibraryBeside(reinterpret_cast<const void*>(&ReceivePage), kTYRPdfRasteriserFile); });
  return module;
}
}  // namespace

const char* const kTYRPdfRasteriserFile = "libpagerast.so";

BITMAPINFOHEADER* TYRCopyPageBlock(IMem* mem, const BITMAPINFOHEADER* page, size_t bytes) {
  // The page block is outside data: it must hold what its header says.
  if (!TYRDibFits(page, bytes) || page->biPlanes != 1) return nullptr;
  if (page->biCompression != BI_RGB && page->biCompression != BI_BITFIELDS) return nullptr;
  const auto* base = reinterpret_cast<const unsigned char*>(page);
  const uint64_t head = GetDIBBitsPtr(page) - base;
  const uint64_t rows = static_cast<uint64_t>(std::llabs(static_cast<long long>(page->biHeight)));
  // Rows may come unpadded (the row rule of the size field); they leave
  // padded, the form every image object walks.
  const uint64_t from = TYRDibLineBytes(page);
  const uint64_t to = platform::DibRowBytes(page->biWidth, page->biBitCount);
  if (from > to) return nullptr;
  // Every byte is written below (a row's padding cleared): no zeroing first.
  auto* dib = static_cast<BITMAPINFOHEADER*>(mem->MemAllocNoInit(TYRDibBlockSize(head + to * rows)));
  std::memcpy(dib, page, head);
  unsigned char* out = GetDIBBitsPtr(dib);
  for (uint64_t r = 0; r < rows; ++r) {
    std::memcpy(out + r * to, base + head + r * from, from);
    std::memset(out + r * to + from, 0, to - from);
  }
  dib->biSizeImage = static_cast<DWORD>(to * rows);
  return dib;
}

BITMAPINFOHEADER* TYRLoadPdfPage(IMem* mem, const char* path, int page, int* pageCount) {
  if (mem == nullptr) mem = IMem::Create();
  HMODULE lib = Rasteriser();
  if (lib == nullptr) TYR_THROW(65539, u"TYRLoadImage() - LoadLibraryEx()");
  auto total = reinterpret_cast<GetTotalPageFn>(platform::GetProcAddress(lib, "GetTotalPage"));
  if (total == nullptr) TYR_THROW(16, u"TYRLoadImage() - GetProcAddress(\"GetTotalPage\")");
  const int count = total(path);
  if (page < 0 || count <= page) TYR_THROW(20, u"TYRLoadImage()");
  if (pageCount != nullptr) *pageCount = count;
  auto render = reinterpret_cast<PDFGetDIBFn>(platform::GetProcAddress(lib, "PDFGetDIB"));
  if (render == nullptr) TYR_THROW(16, u"TYRLoadImage() - GetProcAddress(\"PDFGetDIB\")");
  if (render(path, page + 1, ReceivePage) == 0) {
    std::lock_guard<std::mutex> lock(g_pdfLock);
    if (t_handle != nullptr) GlobalFree(t_handle);
    t_handle = nullptr;
    TYR_THROW(1537, u"TYRLoadImage() - pPDFGetDIB()");
  }
  void* handle;
  {
    std::lock_guard<std::mutex> lock(g_pdfLock);
    handle = t_handle;
    t_handle = nullptr;
  }
  auto* locked = static_cast<const BITMAPINFOHEADER*>(GlobalLock(handle));
  if (locked == nullptr) {
    GlobalFree(handle);
    TYR_THROW(1, u"TYRLoadImage() - GlobalLockB()");
  }
  BITMAPINFOHEADER* dib = nullptr;
  try {
    dib = TYRCopyPageBlock(mem, locked, GlobalSize(handle));
    if (dib == nullptr) TYR_THROW(1538, u"TYRLoadImage() - pPDFGetDIB()");
  } catch (...) {
    GlobalUnlock(handle);
    GlobalFree(handle);
    throw;
  }
  GlobalUnlock(handle);
  GlobalFree(handle);
  return dib;
}
