// JPEG files through the engine's loader, with the engine's side bound and
// without one. Pages above four million pixels that the loader would
// decode are skipped (their decoding is slow and their page memory
// legitimate); pages over the engine's size limit, or more than the file's
// bytes can fill (a bit for each 8 x 8 block), are kept, since the loader
// must refuse them straight after the header.
#include <csetjmp>
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include "../common/time_bound.h"
#include "image_fuzz.h"
#include "platform/bitmap.h"

namespace {
struct HeaderError {
  jpeg_error_mgr mgr;
  jmp_buf jump;
};

void OnError(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<HeaderError*>(cinfo->err)->jump, 1); }
void Quiet(j_common_ptr) {}

// The declared size, or false when the header does not read.
bool DeclaredSize(const uint8_t* data, size_t size, uint64_t* w, uint64_t* h) {
  jpeg_decompress_struct cinfo;
  HeaderError err;
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = OnError;
  err.mgr.output_message = Quiet;
  jpeg_create_decompress(&cinfo);
  if (setjmp(err.jump) != 0) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  *w = cinfo.image_width;
  *h = cinfo.image_height;
  jpeg_destroy_decompress(&cinfo);
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  AddTimeBound(argc, argv, 20);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || !((data[0] == 0xFF && data[1] == 0xD8) || (data[0] == 0xD8 && data[1] == 0xFF))) return 0;
  uint64_t w = 0, h = 0;
  bool large = false, fillable = true;
  if (data[0] == 0xFF && DeclaredSize(data, size, &w, &h)) {
    large = w * h > (4u << 20);
    fillable = w * h <= 8 * 64 * static_cast<uint64_t>(size);
  }
  const uint64_t side = static_cast<uint64_t>(FuzzPageSide());
  if (!(large && fillable && w <= side && h <= side)) FuzzImageFile(data, size, "page.jpg");
  if (!(large && fillable)) FuzzImageFile(data, size, "page.jpg", 0);
  return 0;
}
