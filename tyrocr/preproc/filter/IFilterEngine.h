// IFilterEngine: the image filters of the document-quadrilateral detection
// on packed DIBs: a linear resize, a median filter, a Sobel derivative and
// Canny edges, all static, and beneath them a separable integer filter, the
// one object of the interface (made by Create, implemented by IFilterImp,
// deleted by its user). DIBs a filter returns come from the given memory
// manager and belong to the caller (TYR2MemFree); every work buffer lives
// for one call. A null bits pointer means the rows behind the header.
#pragma once
#include <cstdint>
#include "platform/bitmap.h"
#include "platform/export.h"

class IMem;

class DLL_EXPORT IFilterEngine {
 public:
  virtual ~IFilterEngine();
  // Convolves (kernels not flipped) an 8-bit single-channel image with the
  // horizontal, then the vertical kernel; borders repeat the outer pixels
  // and rows; each output is the low 16 bits of its sum.
  virtual void Apply(int16_t* dst, int dstBytesPerRow, const unsigned char* src, int width, int height,
                     int srcBytesPerRow) = 0;

  // A separable filter over the two kernels (odd lengths, else code 2).
  static IFilterEngine* Create(IMem* mem, const int* kernelX, int lengthX, const int* kernelY, int lengthY);

  // A new DIB scaled by the two factors (each truncated to 1/256). A
  // changed width needs 8 or 24 bits (else code 0x10000).
  static BITMAPINFOHEADER* Resize(IMem* mem, const BITMAPINFOHEADER* src, double fx, double fy,
                                  const unsigned char* bits = nullptr);
  // Median of each (2 radius + 1)^2 window of an 8-bit image, the outer rows
  // and columns repeated; dst rows use the source's bytes per row.
  static void Median(IMem* mem, BITMAPINFOHEADER* dst, const BITMAPINFOHEADER* src, int radius,
                     unsigned char* dstBits = nullptr, const unsigned char* srcBits = nullptr);
  // Sobel derivative of the given orders of an 8-bit image into a 16-bit
  // signed image of the same size (else code 2).
  static void SobelX(IMem* mem, BITMAPINFOHEADER* dst, const BITMAPINFOHEADER* src, int xOrder, int yOrder,
                     int16_t* dstBits = nullptr, const unsigned char* srcBits = nullptr);
  // Canny edges (255 on an edge, else 0) of an 8-bit image; the thresholds
  // may be given in either order.
  static void CannyX(IMem* mem, BITMAPINFOHEADER* dst, const BITMAPINFOHEADER* src, int threshold1,
                     int threshold2, unsigned char* dstBits = nullptr, const unsigned char* srcBits = nullptr);

 protected:
  // The 3-tap kernels of an order: 0 smooth, 1 first difference, else the
  // second difference.
  static void getSobelKernelsX(int kernelX[3], int kernelY[3], int xOrder, int yOrder);
};
