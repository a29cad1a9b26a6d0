// BMP files ("BM", and "MB" with big-endian fields) through the engine's
// loader, with the engine's side bound and without one (an RLE page is
// bounded by its data then).
#include "image_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || !((data[0] == 'B' && data[1] == 'M') || (data[0] == 'M' && data[1] == 'B'))) return 0;
  FuzzImageFile(data, size, "page.bmp");
  return FuzzImageFile(data, size, "page.bmp", 0);
}
