// Image helpers of the single-character rules: the black components of an
// area and a private 1-bit copy of a rectangle (the rules never write into
// the caller's image).
#pragma once
#include <memory>
#include <vector>

#include "preproc/mono/TYRLabel.h"
#include "velko/core/MemoryFailure.h"

namespace rules {

// The boxes of the black components of an area, in the labeller's order.
struct Components {
  std::vector<_OUTBOX> boxes;
  bool ok = false;
};

inline Components Label(const tagTYR_IMAGE* image, const TYR::ITYRRect& area) {
  Components out;
  try {
    std::unique_ptr<TYRLabel> labeller(new TYRLabel(image, nullptr));
    _OUTBOX* boxes = nullptr;
    if (!labeller->GetRect(area, &boxes)) return out;
    for (_OUTBOX* b = boxes; b != nullptr; b = b->next) out.boxes.push_back(*b);
    out.ok = true;
  } catch (...) {
    TYRRethrowMemoryFailure();
    out.ok = false;
  }
  return out;
}

// A private 1-bit copy of a rectangle of an image.
struct Patch {
  std::vector<unsigned char> bits;
  tagTYR_IMAGE im;
  Patch(const tagTYR_IMAGE* src, int x0, int y0, int w, int h) {
    im.width = w;
    im.height = h;
    im.bytesPerRow = (w + 7) / 8;
    bits.assign(static_cast<size_t>(im.bytesPerRow) * h, 0);
    im.bits = bits.data();
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const int sx = x0 + x, sy = y0 + y;
        if (sx < 0 || sy < 0 || sx >= src->width || sy >= src->height) continue;
        if ((src->bits[static_cast<size_t>(sy) * src->bytesPerRow + sx / 8] >> (7 - sx % 8)) & 1) Set(x, y, true);
      }
  }
  void Set(int x, int y, bool black) {
    unsigned char& b = bits[static_cast<size_t>(y) * im.bytesPerRow + x / 8];
    const unsigned char m = static_cast<unsigned char>(0x80 >> (x % 8));
    b = static_cast<unsigned char>(black ? (b | m) : (b & ~m));
  }
  bool Get(int x, int y) const { return (bits[static_cast<size_t>(y) * im.bytesPerRow + x / 8] >> (7 - x % 8)) & 1; }
};

}  // namespace rules
