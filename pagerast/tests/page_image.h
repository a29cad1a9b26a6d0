// A delivered page (or an image file) as plain pixels for comparisons.
#pragma once
#include <string>
#include <vector>

#include "pagerast/pagerast.h"
#include "platform/global_memory.h"
#include "wjimage/cdib.h"
#include "wjimage/dib.h"

namespace pagerast_test {

// Holds a rendered page or a decoded image file as a flat, top-down array of colours, so that
// tests can compare pictures by plain vector equality. Both loaders pass through FromDib, which
// marks the result ok; Get then adds the page number and resolution reported for the page.
// SamePixels looks at size and colours alone, not at ok, page or resolution. WriteTestJpeg
// produces input pictures through the same image library.
struct PageImage {
  bool ok = false;
  int page = 0, width = 0, height = 0, xres = 0, yres = 0;
  std::vector<uint32_t> pixels;  // 0xBBGGRR, rows from the top

  uint32_t Pixel(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  bool SamePixels(const PageImage& o) const { return width == o.width && height == o.height && pixels == o.pixels; }

  // The bitmap must already have 24 bits a pixel, since biBitCount is not checked here. The first
  // byte of a pixel goes to the high end: bytes 0x10 0x20 0x30 become 0x102030.
  static PageImage FromDib(const BITMAPINFOHEADER* dib) {
    PageImage p;
    p.width = dib->biWidth;
    // A negative biHeight marks a bitmap stored top-down, so only its magnitude is the row count.
    p.height = std::abs(dib->biHeight);
    p.pixels.resize(static_cast<size_t>(p.width) * p.height);
    for (int y = 0; y < p.height; ++y) {
      const BYTE* row = wjimage::DibRowFromTop(const_cast<BITMAPINFOHEADER*>(dib), y);
      for (int x = 0; x < p.width; ++x)
        p.pixels[static_cast<size_t>(y) * p.width + x] = row[x * 3] << 16 | row[x * 3 + 1] << 8 | row[x * 3 + 2];
    }
    p.ok = true;
    return p;
  }
  // An image file through the image library, as 24 bits.
  static PageImage FromFile(const std::string& path, int page = 1) {
    CDIB dib;
    std::string p = path;
    if (dib.LoadDIBObject(p.data(), page) != 1) return PageImage();
    if (dib.GetDIBitCount() != 24 && dib.ColorChangeDIB(24) != 1) return PageImage();
    PageImage image = FromDib(dib.GetOrgDIBPtr());
    image.xres = dib.GetDIBResolution().x;
    image.yres = dib.GetDIBResolution().y;
    return image;
  }
  // One page through PDFGetDIB.
  static PageImage Get(const std::string& path, int page) {
    static PageImage* target;
    PageImage result;
    // The callback captures nothing and reaches result through this static pointer, so calls of
    // Get must not overlap.
    target = &result;
    const int r = PDFGetDIB(path.c_str(), page, [](int number, void* handle, int xres, int yres) {
      const auto* dib = static_cast<const BITMAPINFOHEADER*>(GlobalLock(handle));
      *target = FromDib(dib);
      GlobalUnlock(handle);
      // These fields follow the assignment from FromDib, which replaces the whole object and would
      // reset them to 0.
      target->page = number;
      target->xres = xres;
      target->yres = yres;
      return 0;
    });
    // Only the callback can have set ok, so a return of 1 without a delivered page still counts as
    // a failure.
    result.ok = r == 1 && result.ok;
    return result;
  }
};

// A colourful test picture of the size, stored as a JPEG file at 300 dpi.
inline bool WriteTestJpeg(const std::string& path, int w, int h) {
  CDIB dib;
  _RESOLUTION res{300, 300, 2};
  BITMAPINFOHEADER* image = dib.CreateImage(w, h, 24, res);
  if (!image) return false;
  for (int y = 0; y < h; ++y) {
    BYTE* row = wjimage::DibRowFromTop(image, y);
    for (int x = 0; x < w; ++x) {
      row[x * 3] = static_cast<BYTE>(x * 7 / 8);
      row[x * 3 + 1] = static_cast<BYTE>(y / 5);
      // Red alternates in squares of 40 pixels: x = 45, y = 10 gives 1 + 0, which is odd, so 30.
      row[x * 3 + 2] = static_cast<BYTE>(((x / 40 + y / 40) % 2) ? 30 : 200);
    }
  }
  if (dib.SetDIBPointer(image, res) != 1) return false;
  dib.SetDIBResolution(res);
  std::string p = path;
  return dib.StoreJPEGFile(p.data(), 90) == 1;
}

}  // namespace pagerast_test
