// Any bytes as a file for the hosted imaging control: the PNG, GIF and TIFF
// decoders straight from memory (a decoded image is walked end to end, and
// a PNG's header is also read alone), then the file loaded through
// CDIB::Load, whose own readers pass it to the control, under each
// extension that picks a format without a signature (Targa, JBIG,
// MacPaint, wireless bitmap). Sizes the bytes cannot hold must be refused
// before allocation, and no input may take long: the work is bounded by
// the bytes (a file whose image data runs on far past its rows ends with
// the rows).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "../common/fuzz_file.h"
#include "../common/time_bound.h"
#include "control_decoders.h"
#include "dib_internal.h"
#include "wjimage/cdib.h"

namespace {
// Reads every byte of an image's rows.
void Sum(BITMAPINFOHEADER* img) {
  if (!img) return;
  unsigned sum = 0;
  long h = std::labs(img->biHeight);
  uint32_t row = wjimage::RowBytes(img->biBitCount, img->biWidth);
  for (long y = 0; y < h; ++y) {
    const BYTE* p = wjimage::DibRowFromTop(img, y);
    for (uint32_t k = 0; k < row; ++k) sum += p[k];
  }
  if (sum == 0xFFFFFFFFu) __builtin_trap();  // keeps the walk
}
void Walk(BITMAPINFOHEADER* img) {
  Sum(img);
  if (img) FreeDIB(img);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // Files of a few hundred KB decode in milliseconds; the bound leaves a
  // wide margin for loaded machines.
  AddTimeBound(argc, argv, 5);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  _RESOLUTION res;
  int code = 0;
  Walk(wjimage::DecodePNG(data, size, &res, &code));
  // A PNG's information from its header alone: from the whole file, and
  // from its first half as from the start of a longer file.
  wjimage::PngHeader header;
  (void)wjimage::ReadPNGHeader(data, size, size, &header);
  (void)wjimage::ReadPNGHeader(data, size / 2, size, &header);
  int frames = 0;
  Walk(wjimage::DecodeGIF(data, size, 1, &frames, &res, &code));
  // A later image, reached by passing over the coded data of the others.
  Walk(wjimage::DecodeGIF(data, size, 3, &frames, &res, &code));
  int pages = 0;
  Walk(wjimage::DecodeTIFF(data, size, 1, &pages, &res, &code));
  for (const char* name : {"image.bin", "image.tga", "image.jbg", "image.mac", "image.wbmp"}) {
    const std::string path = FuzzFolder::Get().Write(name, data, size);
    CDIB dib;
    if (dib.Load(const_cast<char*>(path.c_str()), 1, 0)) Sum(dib.GetOrgDIBPtr());
    (void)dib.GetErrorInformation();
    (void)dib.GetTotalPage(const_cast<char*>(path.c_str()));
  }
  return 0;
}
