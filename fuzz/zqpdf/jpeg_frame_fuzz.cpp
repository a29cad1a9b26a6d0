// The frame check of a page JPEG over arbitrary bytes: it ends, reads
// nothing outside the data, and a frame it accepts has a size and a
// component count the page image object can describe.
#include <cstdint>
#include <cstdlib>

#include "jpeg_frame.h"
#include "zq/zqpdf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zqpdf::JpegFrame frame;
  int rc = zqpdf::CheckJpegFrame(data, size, &frame);
  if (rc != ZQPDF_OK && rc != ZQPDF_EJPEG) abort();
  if (rc == ZQPDF_OK) {
    if (frame.width < 1 || frame.width > 65535 || frame.height < 1 || frame.height > 65535) abort();
    if (frame.components != 1 && frame.components != 3 && frame.components != 4) abort();
    if (frame.fileSize != static_cast<int64_t>(size) || size < 10) abort();
  }
  return 0;
}
