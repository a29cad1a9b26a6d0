// TIFF files ("II", "MM") through the engine's loader.
#include <tiffio.h>

#include "image_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The library's own messages would flood the run; the loader's handlers
  // replace these on its first open anyway.
  TIFFSetWarningHandler(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || !((data[0] == 'I' && data[1] == 'I') || (data[0] == 'M' && data[1] == 'M'))) return 0;
  return FuzzImageFile(data, size, "page.tif");
}
