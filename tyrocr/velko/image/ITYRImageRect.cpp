// The rectangle forms of the image statics: they read the rectangle's edges
// (no rectangle: the whole image) and hand them to the edge forms, which clip.
#include <climits>

#include "velko/geometry/ITYRRect.h"
#include "velko/image/ITYRImage.h"

void ITYRImage::CopyPartBits(unsigned char* dst, int dstStride, const unsigned char* src, int srcStride,
                             int bitsPerPixel, const TYR::ITYRRect* rect) {
  if (rect == nullptr) return;
  CopyPartBitsLTRB(dst, dstStride, src, srcStride, bitsPerPixel, rect->Left(), rect->Width(), rect->Height());
}

BITMAPINFOHEADER* ITYRImage::GetPartImage(IMem* mem, const BITMAPINFOHEADER* dib, const unsigned char* bits,
                                          const TYR::ITYRRect* rect) {
  if (rect == nullptr) return GetPartImageLTRB(mem, dib, bits, 0, 0, INT_MAX, INT_MAX);
  return GetPartImageLTRB(mem, dib, bits, rect->Left(), rect->Top(), rect->Right(), rect->Bottom());
}

tagTYR_IMAGE* ITYRImage::GetPartBinary(IMem* mem, const tagTYR_IMAGE* image, const TYR::ITYRRect* rect,
                                       int alignment) {
  if (rect == nullptr) return GetPartBinaryLTRB(mem, image, 0, 0, INT_MAX, INT_MAX, alignment);
  return GetPartBinaryLTRB(mem, image, rect->Left(), rect->Top(), rect->Right(), rect->Bottom(), alignment);
}
