// The simulator's sheet images: a PNG file read with its size limits.
#include <cstddef>
#include <cstdint>
#include <string>

#include "../common/fuzz_file.h"
#include "../common/time_bound.h"
#include "sim/sim_sheet.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  AddTimeBound(argc, argv, 10);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = FuzzFolder::Get().Write("sheet.png", data, size);
  std::string error;
  SimLoadImage(path, &error);
  return 0;
}
