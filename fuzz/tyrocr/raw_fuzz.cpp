// The engine's raw image files ("RB", "CR", "CF") through its loader.
#include "image_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const bool raw = (data[0] == 'R' && data[1] == 'B') || (data[0] == 'C' && (data[1] == 'R' || data[1] == 'F'));
  if (!raw) return 0;
  return FuzzImageFile(data, size, "page.raw");
}
