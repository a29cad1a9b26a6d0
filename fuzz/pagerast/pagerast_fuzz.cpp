// Opens the input as a PDF file, counts its pages and delivers the first
// few. Images and canvases are held to a few million pixels so that a
// forged size costs time, not the run's memory limit.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "pagerast/pagerast.h"
#include "pdf_page.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/global_memory.h"
#include "xobject_image.h"

namespace {
std::string InputPath() {
  static const std::string folder = platform::CreateUniqueFolder(platform::GetPrivateTempFolder(), "fuzz_pagerast_");
  return folder + "/input.pdf";
}
int Receive(int, void*, int, int) { return 0; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  g_pagerastMaxImagePixels = 4 << 20;
  g_pagerastMaxCanvasPixels = 16 << 20;
  const std::string path = InputPath();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  const int pages = GetTotalPage(path.c_str());
  for (int page = 1; page <= pages && page <= 3; ++page) PDFGetDIB(path.c_str(), page, Receive);
  if (pages == 0) PDFGetDIB(path.c_str(), 1, Receive);
  unlink(path.c_str());
  return 0;
}
