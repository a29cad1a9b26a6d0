// The connected black components of a rectangle of a 1-bit image, as the
// PDF pre-processing and the background repaint need them: each with its
// inclusive box and the start of its first run, in the labeller's order. A
// component's own pixels can be traced into a small mask. Everything here lives for one
// call; the caller owns the vectors and masks it receives.
#pragma once
#include <cstdint>
#include <vector>
#include "velko/image/TYRImageDesc.h"

class IMem;

namespace TYRPdf {

struct Component {
  int startX = 0;  // left end of the component's first run
  int startY = 0;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // inclusive box
  int Width() const { return x1 - x0 + 1; }
  int Height() const { return y1 - y0 + 1; }
};

// The connected components (ITYRLabel) of the black pixels inside
// [left, right] x [top, bottom] (inclusive, clipped to the image).
std::vector<Component> LabelComponents(IMem* mem, const tagTYR_IMAGE& image, int left, int top, int right,
                                       int bottom);

// A component's own pixels over its box (rows padded to 16 bits, 16 spare
// rows): followed from its first run through touching runs of the rows
// below and above, within the box. Empty when the tracing would exceed 400
// rows, 1250 stored runs or 2000 waiting runs.
struct PixelMask {
  std::vector<uint8_t> bits;
  int bytesPerRow = 0;
  bool Made() const { return !bits.empty(); }
  bool At(int u, int v) const { return (bits[static_cast<size_t>(v) * bytesPerRow + (u >> 3)] >> (7 - (u & 7))) & 1; }
};
PixelMask TraceComponent(const tagTYR_IMAGE& image, const Component& c);

inline bool BlackAt(const tagTYR_IMAGE& image, int x, int y) {
  return (image.bits[static_cast<size_t>(y) * image.bytesPerRow + (x >> 3)] >> (7 - (x & 7))) & 1;
}

}  // namespace TYRPdf
