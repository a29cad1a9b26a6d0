// Quarter and half turns and row flips of 1-bit images.
#include <algorithm>
#include <cstring>

#include "preproc/mono/BitTurn.h"
#include "preproc/mono/MonoBits.h"
#include "preproc/mono/MonoOps.h"
#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"

namespace {
IMem* Manager(IMem* mem) { return mem != nullptr ? mem : IMem::Create(); }

void NeedBits(const tagTYR_IMAGE* image, const char16_t* who) {
  if (image == nullptr || image->bits == nullptr || image->width < 0 || image->height < 0) TYR_THROW(2, who);
}

// Turns by a quarter into new zeroed bits of `rows` rows of `stride` bytes;
// new width = old height.
template <class Turn>
void QuarterTurn(IMem* mem, tagTYR_IMAGE* image, int stride, int rows, Turn turn) {
  const size_t bytes = std::max<size_t>(static_cast<size_t>(stride) * rows, 1);
  auto* out = static_cast<unsigned char*>(Manager(mem)->MemAlloc(mono::BlockSize(bytes)));
  turn(image->bits, static_cast<size_t>(image->bytesPerRow), image->width, image->height, out,
       static_cast<size_t>(stride));
  tagTYR_IMAGE turned;
  turned.bits = out;
  turned.width = image->height;
  turned.height = image->width;
  turned.bytesPerRow = stride;
  TYR2MemFree(image->bits);
  *image = turned;
}
}  // namespace

void rot90(IMem* mem, tagTYR_IMAGE* image) {
  NeedBits(image, u"rot90");
  // old (x, y) goes to new (y, W - 1 - x).
  QuarterTurn(mem, image, (image->height + 31) / 32 * 4, image->width, mono::TurnBits90);
}

void rot270(IMem* mem, tagTYR_IMAGE* image) {
  NeedBits(image, u"rot270");
  // old (x, y) goes to new (H - 1 - y, x).
  QuarterTurn(mem, image, (image->height + 31) / 32 * 4, (image->width + 7) / 8 * 8, mono::TurnBits270);
}

void rot180(IMem* mem, tagTYR_IMAGE* image) {
  NeedBits(image, u"rot180");
  const size_t bytes = std::max<size_t>(image->ImageBytes(), 1);
  auto* out = static_cast<unsigned char*>(Manager(mem)->MemAlloc(mono::BlockSize(bytes)));
  const size_t stride = static_cast<size_t>(image->bytesPerRow);
  mono::TurnBits180(image->bits, stride, image->width, image->height, out, stride);
  TYR2MemFree(image->bits);
  image->bits = out;
}

void SpaceInverse(unsigned char* bits, unsigned rowBytes, unsigned rows) {
  if (bits == nullptr) return;
  for (unsigned i = 0; i < rows / 2; ++i)
    std::swap_ranges(bits + static_cast<size_t>(i) * rowBytes, bits + static_cast<size_t>(i + 1) * rowBytes,
                     bits + static_cast<size_t>(rows - 1 - i) * rowBytes);
}
