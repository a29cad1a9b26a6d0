// Opens the input as a PDF file, counts its pages and delivers the first
// few. Images and canvases are held to a few million pixels so that a
// forged size costs time, not the run's memory limit.
#include <cstdint>
#include <string>

#include "../common/fuzz_file.h"
#include "pagerast/pagerast.h"
#include "pdf_page.h"
#include "platform/global_memory.h"
#include "xobject_image.h"

namespace {
int Receive(int, void*, int, int) { return 0; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  g_pagerastMaxImagePixels = 4 << 20;
  g_pagerastMaxCanvasPixels = 16 << 20;
  const std::string path = FuzzFolder::Get().Write("input.pdf", data, size);
  const int pages = GetTotalPage(path.c_str());
  for (int page = 1; page <= pages && page <= 3; ++page) PDFGetDIB(path.c_str(), page, Receive);
  if (pages == 0) PDFGetDIB(path.c_str(), 1, Receive);
  return 0;
}
