// Inversion, clearing and cutting out rectangles of 1-bit images.
#include <algorithm>

#include "preproc/mono/MonoBits.h"
#include "preproc/mono/MonoOps.h"
#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"
#include "velko/image/ITYRImage.h"

namespace {
// Each of the three operations runs through the same masked walk in RowSpan; pixels outside the
// mask of a byte keep their value.
enum class Op { kSet, kClear, kInvert };

// Applies op to the pixels l <= x < r of one row: edge bytes through masks,
// whole bytes between.
void RowSpan(uint8_t* row, int l, int r, Op op) {
  // Clipping can leave r at or below l; the byte indexes need a non-empty span, since r = 0 would
  // give last = -1.
  if (l >= r) return;
  const int first = l >> 3;
  const int last = (r - 1) >> 3;
  auto apply = [op](uint8_t& byte, uint8_t mask) {
    switch (op) {
      case Op::kSet: byte |= mask; break;
      case Op::kClear: byte &= static_cast<uint8_t>(~mask); break;
      case Op::kInvert: byte ^= mask; break;
    }
  };
  // With l = 3 and r = 10, head is 0x1F (pixels 3 to 7, byte 0) and tail is 0xC0 (pixels 8 and 9,
  // byte 1).
  const uint8_t head = static_cast<uint8_t>(0xFF >> (l & 7));
  const uint8_t tail = static_cast<uint8_t>(0xFF << (7 - ((r - 1) & 7)));
  // A span within one byte needs both masks at once: applied in turn they would reach pixels
  // outside the span, and kInvert would flip the shared ones back.
  if (first == last) {
    apply(row[first], head & tail);
    return;
  }
  apply(row[first], head);
  for (int i = first + 1; i < last; ++i) apply(row[i], 0xFF);
  apply(row[last], tail);
}

void RectOp(tagTYR_IMAGE* image, int l, int t, int r, int b, Op op) {
  if (image == nullptr || image->bits == nullptr) return;
  l = std::max(l, 0);
  t = std::max(t, 0);
  r = std::min(r, image->width);
  b = std::min(b, image->height);
  for (int y = t; y < b; ++y) RowSpan(mono::Row(*image, y), l, r, op);
}
}  // namespace

namespace mono {
void PaintRect(tagTYR_IMAGE& image, int l, int t, int r, int b, bool black) {
  RectOp(&image, l, t, r, b, black ? Op::kSet : Op::kClear);
}
}  // namespace mono

// Works on whole bytes, so the padding bits past the width flip as well.
tagTYR_IMAGE* TyrReverseBit(tagTYR_IMAGE* image) {
  if (image == nullptr || image->bits == nullptr) return image;
  const size_t bytes = image->ImageBytes();
  for (size_t i = 0; i < bytes; ++i) image->bits[i] = static_cast<unsigned char>(~image->bits[i]);
  return image;
}

void TyrClearPartRect(tagTYR_IMAGE* image, const TYR::ITYRRect* rect) {
  if (rect == nullptr) return;
  RectOp(image, rect->Left(), rect->Top(), rect->Right(), rect->Top() + rect->Height(), Op::kClear);
}

void TyrReversePartRect(tagTYR_IMAGE* image, const TYR::ITYRRect& rect) {
  RectOp(image, rect.Left(), rect.Top(), rect.Right(), rect.Bottom(), Op::kInvert);
}

int TYRGetPartImage(IMem* mem, tagTYR_IMAGE* out, const tagTYR_IMAGE* source, const TYR::ITYRRect* rect,
                    int alignment) {
  if (out == nullptr) return 2;
  tagTYR_IMAGE* part = nullptr;
  try {
    part = ITYRImage::GetPartBinary(mem, source, rect, alignment);
  } catch (const TYR::ITYRException& e) {
    // out is written only after the cut has succeeded, so here it keeps its old content.
    return e.No();
  }
  *out = *part;
  TYR2MemFree(part);  // the bits now belong to out
  return out->bits != nullptr ? 0 : 2;
}
