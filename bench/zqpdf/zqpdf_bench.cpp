// Writes a PDF of N pages, one JPEG page image each, and prints the pages
// per second. Usage: zqpdf_bench OUTPUT.pdf JPEG... (the files are used in
// turn until N pages are written; N defaults to 100, set with -n N).
// The same JPEG files given to img2pdf make the side-by-side figure.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "zq/zqpdf.h"

int main(int argc, char** argv) {
  int pages = 100;
  std::vector<const char*> jpegs;
  const char* out = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-n") == 0 && i + 1 < argc) {
      pages = std::atoi(argv[++i]);
    } else if (out == nullptr) {
      out = argv[i];
    } else {
      jpegs.push_back(argv[i]);
    }
  }
  if (out == nullptr || jpegs.empty() || pages < 1) {
    std::fprintf(stderr, "usage: zqpdf_bench [-n PAGES] OUTPUT.pdf JPEG...\n");
    return 2;
  }
  _APL_REGN region;
  std::memset(&region, 0, sizeof region);
  region.attr.kind = APL_KIND_PICTURE;
  region.xRes = region.yRes = 300;
  auto start = std::chrono::steady_clock::now();
  int rc = TyrSavePdfInit(0, out, 0, nullptr);
  for (int page = 1; rc == 0 && page <= pages; ++page)
    rc = TyrSavePdfFile4(0, nullptr, jpegs[(page - 1) % jpegs.size()], &region, page, 2480, 3508, 1, nullptr);
  static const char* empty = "";
  _PROPERTYINFO p{};
  p.Title = p.Subject = p.Description = p.Keywords = p.Category = p.Manager = p.Author = p.LastModifiedBy =
      p.Producer = p.Company = empty;
  int term = TyrSavePdfTerminate(0, &p);
  if (rc == 0) rc = term;
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (rc != 0) {
    std::fprintf(stderr, "zqpdf_bench: error %d\n", rc);
    return 1;
  }
  std::printf("%d pages in %.3f s: %.1f pages/s\n", pages, seconds, pages / seconds);
  return 0;
}
