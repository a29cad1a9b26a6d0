// TYR::tagTYR_IMAGE: the plain 1-bit image descriptor that every shape
// analysis works on. The record never owns its bits: whoever allocates them
// frees them (ITYRImage::FreeCopy for descriptors made by the image statics).
//
// One bit a pixel, the top row first, the first pixel of a row in the most
// significant bit of its first byte; 1 = black, 0 = white.
#pragma once
#include <cstdint>
#include <cstring>

namespace TYR {

struct tagTYR_IMAGE {
  unsigned char* bits = nullptr;  // first byte of the top row
  int32_t width = 0;              // pixels per row
  int32_t height = 0;             // rows
  int32_t bytesPerRow = 0;        // row stride, at least (width + 7) / 8

  tagTYR_IMAGE() = default;
  tagTYR_IMAGE(const tagTYR_IMAGE&) = default;
  // Copies the four words; the bits are shared, not copied.
  tagTYR_IMAGE& operator=(const tagTYR_IMAGE&) = default;

  // Takes the other record's sizes and copies its bits into this record's
  // existing buffer (which the caller makes large enough); nothing is copied
  // when both point at the same bits.
  void Copy(const tagTYR_IMAGE& other) {
    width = other.width;
    height = other.height;
    bytesPerRow = other.bytesPerRow;
    if (bits == other.bits || bits == nullptr || other.bits == nullptr) return;
    if (bytesPerRow > 0 && height > 0)
      std::memmove(bits, other.bits, static_cast<size_t>(bytesPerRow) * static_cast<size_t>(height));
  }
  // Bytes of the pixel area (0 for an empty image).
  size_t ImageBytes() const {
    return (bytesPerRow > 0 && height > 0) ? static_cast<size_t>(bytesPerRow) * static_cast<size_t>(height) : 0;
  }
};

}  // namespace TYR

using TYR::tagTYR_IMAGE;
