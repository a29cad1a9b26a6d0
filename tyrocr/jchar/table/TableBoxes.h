// The connected black components of a table area, as boxes with inclusive
// right and bottom edges (the form of the labeller's _OUTBOX records), in the
// order of their first run (row, then column). A BoxSet owns its boxes; they
// live until the set is relabelled or destroyed.
#pragma once
#include <cstdint>
#include <vector>

#include "velko/geometry/ITYRRect.h"
#include "velko/image/TYRImageDesc.h"

namespace tbl {

struct Box {
  int16_t x0, y0, x1, y1;  // inclusive
  Box* next;
};

class BoxSet {
 public:
  // Labels the 8-connected black pixels inside area (clipped to the image)
  // and returns the first box of the chain (null when there is none).
  Box* Label(const TYR::tagTYR_IMAGE& image, const TYR::ITYRRect& area);
  Box* First() const { return m_first; }

 private:
  std::vector<Box> m_boxes;
  Box* m_first = nullptr;
};

// Whether pixel (x, y) of a 1-bit image is black (no bounds check).
inline bool Black(const TYR::tagTYR_IMAGE& im, int x, int y) {
  return (im.bits[static_cast<size_t>(y) * im.bytesPerRow + (x >> 3)] >> (7 - (x & 7))) & 1;
}

}  // namespace tbl
