// Digit network weight file over arbitrary bytes. The whole file is 1.7 MB,
// too large for seeds, so the first byte chooses the form of the rest:
//   even: the bytes are the weight file itself (a short one must be refused);
//   odd:  a compact form: the bytes are repeated to the file's size, so that
//         small inputs make whole files with any float patterns.
// A file that is accepted is run over an input image drawn from the bytes;
// the scores must lie in 0 .. 1 with the best exactly 1, unless some output
// is not a number.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "caffe/Net.h"
#include "velko/core/TYRException.h"
#include "velko/core/VelkoInit.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  TYRInitVelko(nullptr, nullptr, 0, 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using caffe::NetWeightLayout;
  if (size < 1 || size > NetWeightLayout::kFileSize + 64) return 0;
  const bool compact = (data[0] & 1) != 0;
  const uint8_t* body = data + 1;
  const size_t bodySize = size - 1;
  const size_t fileSize = compact ? (bodySize == 0 ? 0 : NetWeightLayout::kFileSize) : bodySize;
  // Aligned like a dictionary the manager loaded.
  uint8_t* file = static_cast<uint8_t*>(std::aligned_alloc(32, (fileSize + 32) / 32 * 32));
  if (file == nullptr) return 0;
  if (compact) {
    for (size_t i = 0; i < fileSize; ++i) file[i] = body[i % bodySize];
  } else if (bodySize != 0) {
    std::memcpy(file, body, bodySize);
  }
  try {
    caffe::Net net(file, fileSize);
    if (fileSize < NetWeightLayout::kFileSize) std::abort();  // a short file was accepted
    float* in = net.InputBlob()->Data();
    for (int i = 0; i < 784; ++i)
      in[i] = bodySize != 0 && (body[(i / 8) % bodySize] >> (i % 8)) & 1 ? 0.99609375f : 0.0f;
    const float* s = net.Forward()->Data();
    bool anyNaN = false;
    float best = 0;
    for (int d = 0; d < 10; ++d) {
      if (std::isnan(s[d])) {
        anyNaN = true;
        continue;
      }
      if (s[d] < 0.0f || s[d] > 1.0f) std::abort();
      best = s[d] > best ? s[d] : best;
    }
    if (!anyNaN && best != 1.0f) std::abort();
  } catch (const TYRException&) {
  }
  std::free(file);
  return 0;
}
