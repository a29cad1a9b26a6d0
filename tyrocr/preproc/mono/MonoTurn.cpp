// Quarter and half turns and row flips of 1-bit images.
#include <algorithm>
#include <cstring>

#include "preproc/mono/MonoBits.h"
#include "preproc/mono/MonoOps.h"
#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"

namespace {
IMem* Manager(IMem* mem) { return mem != nullptr ? mem : IMem::Create(); }

void NeedBits(const tagTYR_IMAGE* image, const char16_t* who) {
  if (image == nullptr || image->bits == nullptr || image->width < 0 || image->height < 0) TYR_THROW(2, who);
}

// Turns by a quarter: new (x, y) = old at map(x, y); new width = old height.
template <class Map>
void QuarterTurn(IMem* mem, tagTYR_IMAGE* image, int stride, int rows, Map map) {
  const int w = image->width;
  const int h = image->height;
  const size_t bytes = std::max<size_t>(static_cast<size_t>(stride) * rows, 1);
  auto* out = static_cast<unsigned char*>(Manager(mem)->MemAlloc(mono::BlockSize(bytes)));
  tagTYR_IMAGE turned;
  turned.bits = out;
  turned.width = h;
  turned.height = w;
  turned.bytesPerRow = stride;
  for (int y = 0; y < h; ++y)
    mono::ForEachBlackRun(mono::Row(*image, y), 0, w, [&](int s, int e) {
      for (int x = s; x <= e; ++x) {
        const auto [nx, ny] = map(x, y);
        mono::SetPixel(turned, nx, ny);
      }
    });
  TYR2MemFree(image->bits);
  *image = turned;
}
}  // namespace

void rot90(IMem* mem, tagTYR_IMAGE* image) {
  NeedBits(image, u"rot90");
  const int w = image->width;
  // old (x, y) goes to new (y, W - 1 - x).
  QuarterTurn(mem, image, (image->height + 31) / 32 * 4, w, [w](int x, int y) { return std::pair{y, w - 1 - x}; });
}

void rot270(IMem* mem, tagTYR_IMAGE* image) {
  NeedBits(image, u"rot270");
  const int h = image->height;
  // old (x, y) goes to new (H - 1 - y, x).
  QuarterTurn(mem, image, (h + 31) / 32 * 4, (image->width + 7) / 8 * 8,
              [h](int x, int y) { return std::pair{h - 1 - y, x}; });
}

void rot180(IMem* mem, tagTYR_IMAGE* image) {
  NeedBits(image, u"rot180");
  const int w = image->width;
  const int h = image->height;
  const size_t bytes = std::max<size_t>(image->ImageBytes(), 1);
  auto* out = static_cast<unsigned char*>(Manager(mem)->MemAlloc(mono::BlockSize(bytes)));
  tagTYR_IMAGE turned = *image;
  turned.bits = out;
  for (int y = 0; y < h; ++y)
    mono::ForEachBlackRun(mono::Row(*image, y), 0, w, [&](int s, int e) {
      for (int x = s; x <= e; ++x) mono::SetPixel(turned, w - 1 - x, h - 1 - y);
    });
  TYR2MemFree(image->bits);
  *image = turned;
}

void SpaceInverse(unsigned char* bits, unsigned rowBytes, unsigned rows) {
  if (bits == nullptr) return;
  for (unsigned i = 0; i < rows / 2; ++i)
    std::swap_ranges(bits + static_cast<size_t>(i) * rowBytes, bits + static_cast<size_t>(i + 1) * rowBytes,
                     bits + static_cast<size_t>(rows - 1 - i) * rowBytes);
}
