// Opens the input as a PDF file, counts its pages and delivers the first
// few one call a page (their work charged together, as a conversion's
// is), then converts the whole document, with the library's own bounds on
// images, canvases and the work of a page and of a document (a forged
// size, a flood of operators or pages sharing heavy content must stay
// within them, and each input ends within the time bound).
#include <cstdint>
#include <string>

#include "../common/fuzz_file.h"
#include "../common/time_bound.h"
#include "pagerast/pagerast.h"

namespace {
int Receive(int, void*, int, int) { return 0; }
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  AddTimeBound(argc, argv, 60);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = FuzzFolder::Get().Write("input.pdf", data, size);
  const int pages = GetTotalPage(path.c_str());
  for (int page = 1; page <= pages && page <= 8; ++page) PDFGetDIB(path.c_str(), page, Receive);
  if (pages == 0) PDFGetDIB(path.c_str(), 1, Receive);
  Pagerast(path.c_str(), nullptr, FuzzFolder::Get().Path().c_str(), nullptr, Receive);
  return 0;
}
