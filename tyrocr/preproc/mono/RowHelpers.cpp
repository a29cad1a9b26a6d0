/*
 * Reads and rewrites 1-bit rows, mostly as black runs found by the walkers of MonoBits.h, so that
 * white stretches are skipped bytewise. Rectangles are first cut to the image by ClipTo, and
 * results are counted from the rectangle's own, unclipped corner. New images come from NewImage as
 * one block, into which the callers put just the black. The shear and the slanted cut-out share
 * SlantShift, so both move a given row by the same amount for the same height and slant.
 */
#include "preproc/mono/RowHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "preproc/mono/MonoBits.h"
#include "velko/core/IMem.h"
#include "velko/geometry/TYRRect.h"

namespace {
// Half-open bounds. A rectangle outside the image can give l > r or t > b, so test Empty() or
// guard the range before using differences of the fields.
struct Clip {
  int l, t, r, b;
  bool Empty() const { return l >= r || t >= b; }
};
Clip ClipTo(const tagTYR_IMAGE& image, const TYR::ITYRRect& rect) {
  return {std::max(rect.Left(), 0), std::max(rect.Top(), 0), std::min(rect.Right(), image.width),
          std::min(rect.Bottom(), image.height)};
}
bool Usable(const tagTYR_IMAGE* image) { return image != nullptr && image->bits != nullptr; }

// The eight pixels from x of a row as one byte (pixels past the row white).
uint8_t ByteAt(const tagTYR_IMAGE& image, const uint8_t* row, int x) {
  const int b = x >> 3;
  const int s = x & 7;
  unsigned v = static_cast<unsigned>(row[b]) << s;
  // For x = 5 the first byte gives its last 3 pixels and the next byte its first 5. The test on b
  // keeps the read inside the row.
  if (s != 0 && b + 1 < image.bytesPerRow) v |= row[b + 1] >> (8 - s);
  return static_cast<uint8_t>(v);
}

// Rows are not cleared here: the callers rely on the zero-filled memory of the manager for their
// white pixels. A width of 33 gives a stride of 8 bytes.
tagTYR_IMAGE* NewImage(IMem* mem, int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  const int stride = (width + 31) / 32 * 4;
  const size_t bytes = sizeof(tagTYR_IMAGE) + static_cast<size_t>(stride) * height;
  auto* block = static_cast<unsigned char*>((mem != nullptr ? mem : IMem::Create())->MemAlloc(mono::BlockSize(bytes)));
  auto* image = new (block) tagTYR_IMAGE();
  image->bits = block + sizeof(tagTYR_IMAGE);
  image->width = width;
  image->height = height;
  image->bytesPerRow = stride;
  return image;
}

// trunc((h - 1 - r) / ((h - 1) / s) + 0.5) in double arithmetic.
int SlantShift(int r, int h, int s) {
  // Also keeps the divisions below defined: s = 0, or a single row, would divide by zero. For h =
  // 5 and s = 2 the rows shift by 2, 2, 1, 1, 0.
  if (s == 0 || h < 2) return 0;
  return static_cast<int>(static_cast<double>(h - 1 - r) / (static_cast<double>(h - 1) / s) + 0.5);
}
}  // namespace

bool TyrGetCircumRect(const tagTYR_IMAGE* image, TYR::ITYRRect* area) {
  if (!Usable(image) || area == nullptr || area->Top() >= area->Bottom()) return false;
  const Clip c = ClipTo(*image, *area);
  if (c.Empty()) return false;
  int top = -1, bottom = -1, left = c.r, right = -1;
  for (int y = c.t; y < c.b; ++y) {
    const uint8_t* row = mono::Row(*image, y);
    const int first = mono::NextChange(row, c.l, c.r, false);
    // Rows without black are passed over, so top stays at the first row with black and bottom ends
    // at the last.
    if (first >= c.r) continue;
    if (top < 0) top = y;
    bottom = y;
    left = std::min(left, first);
    mono::ForEachBlackRun(row, first, c.r, [&](int, int e) { right = std::max(right, e); });
  }
  if (top < 0) return false;
  // The extremes found are inclusive while the rectangle is half-open, hence the + 1: a lone pixel
  // at (3, 4) gives 3, 4, 4, 5.
  area->Set2(left, top, right + 1, bottom + 1);
  return true;
}

int TyrGetRectBits(unsigned char* out, const tagTYR_IMAGE* image, const TYR::ITYRRect* rect) {
  if (rect == nullptr) return 0;
  const int w = std::max(rect->Width(), 0);
  const int rowBytes = (w + 7) / 8;
  // With a null out the call just reports the row size, which lets a caller size its buffer first.
  if (!Usable(image) || out == nullptr) return rowBytes;
  // For w = 11 a row takes 2 bytes and tail is 0xE0, keeping 3 pixels of the last one.
  const uint8_t tail = (w & 7) == 0 ? 0xFF : static_cast<uint8_t>(0xFF << (8 - (w & 7)));
  for (int y = rect->Top(); y < rect->Bottom(); ++y, out += rowBytes) {
    std::memset(out, 0, rowBytes);
    // A row outside the image stays white in the output, and out still advances, so the output
    // rows keep their place.
    if (y < 0 || y >= image->height) continue;
    const uint8_t* row = mono::Row(*image, y);
    for (int i = 0; i < rowBytes; ++i) {
      const int x = rect->Left() + 8 * i;
      uint8_t v = 0;
      // ByteAt needs x >= 0 and serves bytes lying wholly in the image; at the edges each pixel is
      // tested by itself and those outside stay white.
      if (x >= 0 && x + 8 <= image->width) {
        v = ByteAt(*image, row, x);
      } else {
        for (int k = 0; k < 8; ++k) {
          const int px = x + k;
          if (px >= 0 && px < image->width && (row[px >> 3] & (0x80 >> (px & 7)))) v |= 0x80 >> k;
        }
      }
      out[i] = i == rowBytes - 1 ? static_cast<uint8_t>(v & tail) : v;
    }
  }
  return rowBytes;
}

int TyrReduceRectBits(uint16_t* out, const tagTYR_IMAGE* image, const TYR::ITYRRect* rect, int factor) {
  if (rect == nullptr || factor < 1) return 0;
  const int w = std::max(rect->Width(), 0);
  const int cols = (w + factor - 1) / factor;
  const int rowBytes = (cols + 15) / 16 * 2;
  if (!Usable(image) || out == nullptr) return rowBytes;
  auto* bytes = reinterpret_cast<unsigned char*>(out);
  const Clip c = ClipTo(*image, *rect);
  for (int y = c.t; y < c.b; ++y) {
    // Blocks are counted from the rectangle's corner, not the clipped one. With factor 3, a run
    // over columns 4 to 7 of the rectangle blackens output pixels 1 and 2.
    const int j = (y - rect->Top()) / factor;
    mono::ForEachBlackRun(mono::Row(*image, y), std::max(c.l, 0), std::max(c.r, c.l), [&](int s, int e) {
      for (int i = (s - rect->Left()) / factor; i <= (e - rect->Left()) / factor; ++i)
        bytes[static_cast<size_t>(j) * rowBytes + i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
    });
  }
  return rowBytes;
}

tagTYR_IMAGE* TyrPadImageLeft(IMem* mem, const tagTYR_IMAGE* image, int n) {
  n = std::max(n, 0);
  const int w = Usable(image) ? image->width : 0;
  const int h = Usable(image) ? image->height : 0;
  tagTYR_IMAGE* out = NewImage(mem, w + 8 * n, h);
  const int srcBytes = (w + 7) / 8;
  // Source bits past the width are masked off, so stray padding does not show up as black in the
  // wider image.
  const uint8_t tail = (w & 7) == 0 ? 0xFF : static_cast<uint8_t>(0xFF << (8 - (w & 7)));
  for (int y = 0; y < h; ++y) {
    uint8_t* dst = mono::Row(*out, y) + n;
    std::memcpy(dst, mono::Row(*image, y), srcBytes);
    if (srcBytes > 0) dst[srcBytes - 1] &= tail;
  }
  return out;
}

namespace {
// Moves one row by `right` pixels (negative: left), white coming in.
void ShiftRow(tagTYR_IMAGE& image, int y, int right, std::vector<std::pair<int, int>>& runs) {
  if (right == 0) return;
  uint8_t* row = mono::Row(image, y);
  // The runs must be collected before the row is cleared, as they are all that remains of it. The
  // caller's vector is reused from row to row to save allocations.
  runs.clear();
  mono::ForEachBlackRun(row, 0, image.width, [&](int s, int e) { runs.emplace_back(s, e); });
  std::memset(row, 0, image.bytesPerRow);
  for (auto [s, e] : runs)
    for (int x = std::max(s + right, 0); x <= std::min(e + right, image.width - 1); ++x) mono::SetPixel(image, x, y);
}
}  // namespace

void TyrShearImageRows(int slant, tagTYR_IMAGE* image) {
  if (!Usable(image) || slant == 0 || image->height < 2) return;
  std::vector<std::pair<int, int>> runs;
  for (int r = 0; r < image->height; ++r) ShiftRow(*image, r, -SlantShift(r, image->height, slant), runs);
}

tagTYR_IMAGE* TyrCutSlantRect(TYRRect* rect, const tagTYR_IMAGE* image, int slant) {
  const int h = std::max(rect->Height(), 0);
  const int w = std::max(rect->Width(), 0);
  // A single row gets no shift from SlantShift, so the extra width is dropped as well.
  if (h == 1 || slant < 0) slant = 0;
  tagTYR_IMAGE* out = NewImage(rect->GetMemory(), w + slant, h);
  if (!Usable(image)) return out;
  const Clip c = ClipTo(*image, *rect);
  for (int r = 0; r < h; ++r) {
    const int y = rect->Top() + r;
    if (y < c.t || y >= c.b) continue;
    // Joins the slant shift with the move to the rectangle's left edge. For Left = 10, slant = 2
    // and the top row, f = -8, so x = 10 lands on 2; x + f stays within 0 and w + slant - 1.
    const int f = SlantShift(r, h, slant) - rect->Left();
    mono::ForEachBlackRun(mono::Row(*image, y), c.l, std::max(c.r, c.l), [&](int s, int e) {
      for (int x = s; x <= e; ++x) mono::SetPixel(*out, x + f, r);
    });
  }
  return out;
}

int TyrGetLeftBlackX(const tagTYR_IMAGE* image, const TYR::ITYRRect* rect) {
  if (!Usable(image) || rect == nullptr) return -1;
  const int l = std::max(rect->Left(), 0);
  const int r = std::min(rect->Right(), image->width);
  // Starting at r marks that nothing was found; a black pixel always lies below it.
  int best = r;
  for (int y = 0; y < image->height && l < r; ++y) best = std::min(best, mono::NextChange(mono::Row(*image, y), l, r, false));
  return best < r ? best - 1 : -1;
}

int TyrGetRightBlackX(const TYR::ITYRRect* rect, const tagTYR_IMAGE* image) {
  if (!Usable(image) || rect == nullptr) return -1;
  const int l = std::max(rect->Left(), 0);
  const int r = std::min(rect->Right(), image->width);
  int best = -1;
  // Columns up to best cannot improve the result, so each row is searched only to the right of it.
  for (int y = 0; y < image->height && l < r; ++y)
    mono::ForEachBlackRun(mono::Row(*image, y), std::max(l, best + 1), r, [&](int, int e) { best = std::max(best, e); });
  return best;
}

tagTYR_IMAGE* TyrSmearRectHori(IMem* mem, tagTYR_IMAGE* image, const TYR::ITYRRect* rect) {
  if (!Usable(image) || rect == nullptr) return image;
  const Clip c = ClipTo(*image, *rect);
  if (c.Empty()) return image;
  const int first = c.l >> 3;
  const int last = (c.r - 1) >> 3;
  IMem* m = mem != nullptr ? mem : IMem::Create();
  // Allocated before the first row is changed, so a failure here leaves the image as it was.
  auto* work = static_cast<uint8_t*>(m->MemAlloc(static_cast<unsigned>(last - first + 2)));
  const uint8_t leftMask = static_cast<uint8_t>(0xFF >> (c.l & 7));
  const uint8_t inLast = static_cast<uint8_t>(0xFF << (7 - ((c.r - 1) & 7)));
  for (int y = c.t; y < c.b; ++y) {
    uint8_t* row = mono::Row(*image, y);
    std::memcpy(work, row + first, last - first + 1);
    for (int b = first; b <= last; ++b) {
      const uint8_t orig = work[b - first];
      unsigned v = orig | (orig >> 1);
      // The next byte's first pixel is taken only if it lies in the rectangle, which also keeps
      // the index inside work.
      if ((b + 1) * 8 < c.r) v |= work[b + 1 - first] >> 7;
      if (b == first) v &= leftMask;
      // Pixels right of the rectangle are put back from the unsmeared byte; for c.r = 13 inLast is
      // 0xF8.
      if (b == last) v = (v & inLast) | (orig & static_cast<uint8_t>(~inLast));
      row[b] = static_cast<uint8_t>(v);
    }
  }
  TYR2MemFree(work);
  return image;
}

// White pixels are written too, so the target bits are replaced, not ORed. With startBit = 10 and
// shift = 3 the first pixel goes to bit 7, the last of byte 0.
void TyrCopyBitRun(const unsigned char* src, unsigned char* dst, int startBit, int count, int shift) {
  for (int i = 0; i < count; ++i) {
    const int from = startBit + i;
    const int to = from - shift;
    if (to < 0) continue;
    const bool black = (src[from >> 3] & (0x80 >> (from & 7))) != 0;
    const auto mask = static_cast<uint8_t>(0x80 >> (to & 7));
    dst[to >> 3] = static_cast<uint8_t>(black ? (dst[to >> 3] | mask) : (dst[to >> 3] & ~mask));
  }
}

// Zero is handled apart because __builtin_ctz is undefined for it; 8 gives 3.
int LowestSetBit(uint32_t value) { return value == 0 ? 32 : __builtin_ctz(value); }
