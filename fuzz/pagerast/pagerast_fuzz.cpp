// Opens the input as a PDF file, counts its pages and delivers the first
// few, with the library's own bounds on images, canvases and the work of a
// page (a forged size or a flood of operators must stay within them).
#include <cstdint>
#include <string>

#include "../common/fuzz_file.h"
#include "pagerast/pagerast.h"

namespace {
int Receive(int, void*, int, int) { return 0; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = FuzzFolder::Get().Write("input.pdf", data, size);
  const int pages = GetTotalPage(path.c_str());
  for (int page = 1; page <= pages && page <= 3; ++page) PDFGetDIB(path.c_str(), page, Receive);
  if (pages == 0) PDFGetDIB(path.c_str(), 1, Receive);
  return 0;
}
