// IFilterEngine::CannyX: Sobel gradients, non-maximum suppression over three
// rows of L1 magnitudes, and hysteresis from the strong edges through a map
// of one byte a pixel (1 no edge, 0 candidate, 2 edge).
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "preproc/filter/FilterDib.h"
#include "preproc/filter/IFilterEngine.h"
#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"

namespace {

// Returns a block to the memory manager when its owner goes out of scope, so a throw halfway
// through leaves none of the work images allocated.
struct Freer {
  void operator()(void* p) const { TYR2MemFree(p); }
};
using Block = std::unique_ptr<void, Freer>;

}  // namespace

void IFilterEngine::CannyX(IMem* mem, BITMAPINFOHEADER* dst, const BITMAPINFOHEADER* src, int threshold1,
                           int threshold2, unsigned char* dstBits, const unsigned char* srcBits) {
  TYRFilterDib::Check(src, u"IFilterEngine::CannyX");
  // The null test on dst has to come first, because the later terms read its fields.
  if (dst == nullptr || src->biBitCount != 8 || dst->biBitCount != 8 || dst->biWidth != src->biWidth ||
      TYRFilterDib::Rows(dst) != TYRFilterDib::Rows(src))
    TYR_THROW(2, u"IFilterEngine::CannyX");
  if (mem == nullptr) mem = IMem::Create();
  const int w = src->biWidth;
  const int h = TYRFilterDib::Rows(src);
  const int stride = TYRFilterDib::Stride(src);

  Block dxDib(TYRFilterDib::NewLike(mem, src, w, src->biHeight, 16));
  Block dyDib(TYRFilterDib::NewLike(mem, src, w, src->biHeight, 16));
  auto* dxHead = static_cast<BITMAPINFOHEADER*>(dxDib.get());
  auto* dyHead = static_cast<BITMAPINFOHEADER*>(dyDib.get());
  // These two calls are the last reads of the source pixels, so the output written at the end may
  // overlay them. Each derivative lies within 4 * 255 = 1020 either way, so it fits int16_t and a
  // magnitude is at most 2040.
  SobelX(mem, dxHead, src, 1, 0, nullptr, srcBits);
  SobelX(mem, dyHead, src, 0, 1, nullptr, srcBits);
  TYRFilterDib::Dump(mem, "CannyX-0", dxHead);
  TYRFilterDib::Dump(mem, "CannyX-1", dyHead);
  const int gradStride = TYRFilterDib::Stride(dxHead);
  const unsigned char* dxBits = TYRFilterDib::Bits(dxHead, nullptr);
  const unsigned char* dyBits = TYRFilterDib::Bits(dyHead, nullptr);
  auto dxRow = [&](int y) { return reinterpret_cast<const int16_t*>(dxBits + static_cast<ptrdiff_t>(y) * gradStride); };
  auto dyRow = [&](int y) { return reinterpret_cast<const int16_t*>(dyBits + static_cast<ptrdiff_t>(y) * gradStride); };

  const int low = std::min(threshold1, threshold2);
  const int high = std::max(threshold1, threshold2);

  // The map has one extra cell on each side of a row and one extra row above and below. Pixel (x,
  // y) sits at row y + 1, column x + 1.
  const size_t mapStride = static_cast<size_t>(w) + 2;
  const size_t mapBytes = mapStride * (static_cast<size_t>(h) + 2);
  if (mapBytes > 0x7FFFFFFFu) TYR_THROW(1, u"image too large");
  Block mapBlock(mem->MemAllocNoInit(static_cast<unsigned>(mapBytes)));
  auto* map = static_cast<unsigned char*>(mapBlock.get());
  // The map comes uninitialised. Its outer rows are set to 1 here and its side cells in the row
  // loop, and that frame is what stops the edge tracing at the image border without any bounds
  // test.
  std::memset(map, 1, mapStride);
  std::memset(map + mapStride * (static_cast<size_t>(h) + 1), 1, mapStride);
  // Three rows of magnitudes with a zero column on either side.
  Block magBlock(mem->MemAlloc(static_cast<unsigned>(3 * mapStride * sizeof(int))));
  // Each pointer skips the left zero column, so index -1 and index w are valid and read as
  // magnitude 0.
  int* magRows[3] = {static_cast<int*>(magBlock.get()) + 1, static_cast<int*>(magBlock.get()) + 1 + mapStride,
                     static_cast<int*>(magBlock.get()) + 1 + 2 * mapStride};

  std::vector<unsigned char*> stack;
  stack.reserve(std::max<size_t>(static_cast<size_t>(w) * static_cast<size_t>(h) / 10, 1024));

  // Pass i computes the magnitudes of row i and then judges row i - 1, which needs the rows on
  // both sides. Pass 0 only fills the middle slot, leaving the zeroed slot 0 as the row above the
  // image; pass h supplies a zero row below it.
  for (int i = 0; i <= h; ++i) {
    int* next = magRows[i > 0 ? 2 : 1];
    if (i < h) {
      const int16_t* gx = dxRow(i);
      const int16_t* gy = dyRow(i);
      for (int j = 0; j < w; ++j) next[j] = std::abs(gx[j]) + std::abs(gy[j]);
    } else {
      std::memset(next - 1, 0, mapStride * sizeof(int));
    }
    if (i == 0) continue;
    const int* prev = magRows[0];
    const int* mag = magRows[1];
    unsigned char* row = map + mapStride * static_cast<size_t>(i) + 1;
    row[-1] = 1;
    row[w] = 1;
    const int16_t* gx = dxRow(i - 1);
    const int16_t* gy = dyRow(i - 1);
    bool pushedLeft = false;
    for (int j = 0; j < w; ++j) {
      const int m = mag[j];
      bool survives = false;
      if (m > low) {
        const int xs = gx[j];
        const int ys = gy[j];
        const long long a = std::abs(xs);
        const long long b = static_cast<long long>(std::abs(ys)) << 15;
        // The gradient direction is sorted without a division: 13573 / 32768 is about tan 22.5
        // degrees and 79109 / 32768 about tan 67.5. For gx = 100, gy = 30, b = 983040 is below
        // 1357300, so the left and right neighbours are compared; for gx = gy = 100, b = 3276800
        // falls between the bounds and a diagonal is used.
        if (b < a * 13573) {
          // The mix of > and >= keeps one pixel of two equal neighbours, here the left one and in
          // the vertical case the upper one.
          survives = m > mag[j - 1] && m >= mag[j + 1];
        } else if (b <= a * 79109) {
          // Derivatives of equal sign point along the diagonal from upper left to lower right,
          // those of opposite sign along the other one.
          const int s = (xs ^ ys) < 0 ? -1 : 1;
          survives = m > prev[j - s] && m > next[j + s];
        } else {
          survives = m > prev[j] && m >= next[j];
        }
      }
      if (!survives) {
        pushedLeft = false;
        row[j] = 1;
        continue;
      }
      // A strong pixel is not pushed if its run already has a seed to the left or if the pixel
      // above is one. It stays a candidate and the tracing below reaches it through that
      // neighbour, which keeps the stack small.
      if (!pushedLeft && m > high && row[j - static_cast<ptrdiff_t>(mapStride)] != 2) {
        row[j] = 2;
        stack.push_back(row + j);
        pushedLeft = true;
      } else {
        row[j] = 0;
      }
    }
    // Rotate: the current row becomes the row above.
    int* oldPrev = magRows[0];
    magRows[0] = magRows[1];
    magRows[1] = magRows[2];
    magRows[2] = oldPrev;
  }

  const ptrdiff_t ms = static_cast<ptrdiff_t>(mapStride);
  const ptrdiff_t around[8] = {-1, 1, -ms - 1, -ms, -ms + 1, ms - 1, ms, ms + 1};
  while (!stack.empty()) {
    unsigned char* cell = stack.back();
    stack.pop_back();
    for (ptrdiff_t d : around) {
      if (cell[d] == 0) {
        // Marking the cell before pushing it means no cell enters the stack twice, so the loop
        // ends.
        cell[d] = 2;
        stack.push_back(cell + d);
      }
    }
  }

  unsigned char* out = TYRFilterDib::Bits(dst, dstBits);
  // Both images have the same width and 8 bits a pixel, so the source's row length holds for dst
  // too.
  const int outStride = stride;
  for (int y = 0; y < h; ++y) {
    const unsigned char* m = map + mapStride * (static_cast<size_t>(y) + 1) + 1;
    unsigned char* o = out + static_cast<ptrdiff_t>(y) * outStride;
    for (int x = 0; x < w; ++x) o[x] = m[x] == 2 ? 255 : 0;
  }
}
