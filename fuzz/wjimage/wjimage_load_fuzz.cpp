// Any bytes as an image file: LoadDIBObject picks the reader from the first
// bytes (TIFF, BMP, JPEG, PCX, DCX, PDF) and takes everything else as RZV
// (the file is named *.rzv). Pages 1 and 2 are loaded after the page
// count, after the quick file check and the TIFF page sizes; no read or
// write outside the buffers, no unbounded allocation.
#include <cstdint>
#include <string>

#include "../common/fuzz_file.h"
#include "../common/time_bound.h"
#include "wjimage/cdib.h"
#include "wjimage/histogram.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  AddTimeBound(argc, argv, 20);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = FuzzFolder::Get().Write("image.rzv", data, size);
  CDIB dib;
  char* p = const_cast<char*>(path.c_str());
  (void)dib.GetTotalPage(p);
  (void)dib.GetFileFormat(p);
  (void)dib.IsDataOK(p);
  int bits, width, height;
  _RESOLUTION res;
  for (int page = 1; page <= 3; ++page) (void)dib.GetTiffImageSize(p, page, &bits, &width, &height, &res);
  for (int page = 1; page <= 2; ++page) {
    if (dib.LoadDIBObject(p, page)) {
      // The loaded image is whole: its rows can be walked end to end
      // (pages of up to 4 million pixels, to keep runs fast; BMP files may
      // hold images 0 pixels wide).
      BITMAPINFOHEADER* img = dib.GetOrgDIBPtr();
      if (!img) __builtin_trap();
      if (int64_t{img->biWidth} * (img->biHeight < 0 ? -int64_t{img->biHeight} : img->biHeight) <= (4 << 20))
        wjimage::FreeHistogram(dib.HistogramDIB(0));
    }
    (void)dib.GetErrorInformation();
  }
  return 0;
}
