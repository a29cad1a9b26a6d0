// Any bytes as a portable anymap file of the hosted imaging control: the
// first and second pages decoded and walked end to end. A page must be
// one the bytes could hold (a byte a pixel for text bitmaps, eight pixels
// a byte for raw ones, fewer for every other kind), and no input may take
// long: every walk is bounded by the bytes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "../common/time_bound.h"
#include "control_decoders.h"
#include "dib_internal.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  AddTimeBound(argc, argv, 5);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (int page : {1, 2}) {
    int pages = 0, code = 0;
    std::string comment;
    BITMAPINFOHEADER* img = wjimage::DecodePNM(data, size, page, &pages, &comment, &code);
    if (!img) continue;
    const uint64_t w = static_cast<uint64_t>(img->biWidth), h = static_cast<uint64_t>(std::labs(img->biHeight));
    if (w * h > 8 * static_cast<uint64_t>(size) || comment.size() > size) __builtin_trap();
    unsigned sum = 0;
    const uint32_t row = wjimage::RowBytes(img->biBitCount, img->biWidth);
    for (uint64_t y = 0; y < h; ++y) {
      const BYTE* p = wjimage::DibRowFromTop(img, static_cast<long>(y));
      for (uint32_t k = 0; k < row; ++k) sum += p[k];
    }
    if (sum == 0xFFFFFFFFu) __builtin_trap();  // keeps the walk
    FreeDIB(img);
  }
  return 0;
}
