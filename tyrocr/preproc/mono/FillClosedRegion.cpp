/*
 * Clears a black region run by run, using a stack of spans still to be examined. Do clears the
 * seed's run and pushes the rows below and above it; ScanLine then pops spans, clears the runs it
 * meets and pushes their neighbours until the stack is empty. A cleared pixel doubles as the
 * visited mark, so the fill ends without a separate map.
 */
#include "preproc/mono/FillClosedRegion.h"

#include <algorithm>

#include "preproc/mono/MonoBits.h"
#include "velko/core/IMem.h"

FillClosedRegion::FillClosedRegion(tagTYR_IMAGE* image) : m_pImage(image), m_pStack(nullptr) {
  IMem* mem = GetMemory() != nullptr ? GetMemory() : IMem::Create();
  m_pStack = static_cast<Span*>(mem->MemAlloc(static_cast<unsigned>(kStack * sizeof(Span))));
}

FillClosedRegion::~FillClosedRegion() { TYR2MemFree(m_pStack); }

void FillClosedRegion::Push(int start, int end, int row) {
  if (m_nCount < m_nCapacity) m_pStack[m_nCount++] = {start, end, row};
}

// (x, y) must be black and inside the image, since it is cleared untested.
void FillClosedRegion::ClearRun(int x, int y, int& l, int& r) {
  tagTYR_IMAGE& image = *m_pImage;
  l = x;
  while (l > 0 && mono::GetPixel(image, l - 1, y)) --l;
  r = x;
  while (r + 1 < image.width && mono::GetPixel(image, r + 1, y)) ++r;
  for (int i = l; i <= r; ++i) mono::ClearPixel(image, i, y);
}

tagTYR_IMAGE* FillClosedRegion::Do(int x, int y) {
  tagTYR_IMAGE* image = m_pImage;
  if (image == nullptr || image->bits == nullptr || x < 0 || y < 0 || x >= image->width || y >= image->height ||
      !mono::GetPixel(*image, x, y))
    return image;
  int l = 0, r = 0;
  ClearRun(x, y, l, r);
  if (y + 1 < image->height) Push(l, r + 1, y + 1);
  // The order of the ends encodes the direction, with end lying one past the run, so even a single
  // pixel at 5 differs: 5, 6 moves down and 5, 4 moves up.
  if (y > 0) Push(r, l - 1, y - 1);
  ScanLine();
  return image;
}

void FillClosedRegion::ScanLine() {
  tagTYR_IMAGE& image = *m_pImage;
  while (m_nCount > 0) {
    const Span s = m_pStack[--m_nCount];
    const bool down = s.start < s.end;  // rightward spans move down
    const int a = std::max(down ? s.start : s.end + 1, 0);
    const int b = std::min(down ? s.end - 1 : s.start, image.width - 1);
    const int next = s.row + (down ? 1 : -1);
    const int back = s.row - (down ? 1 : -1);
    for (int x = a; x <= b; ++x) {
      if (!mono::GetPixel(image, x, s.row)) continue;
      int l = 0, r = 0;
      ClearRun(x, s.row, l, r);
      if (next >= 0 && next < image.height) {
        if (down)
          Push(l, r + 1, next);
        else
          Push(r, l - 1, next);
      }
      // A run reaching back beyond the span leads into the row it came from.
      if ((l < a - 1 || r > b + 1) && back >= 0 && back < image.height) {
        if (down)
          Push(r, l - 1, back);
        else
          Push(l, r + 1, back);
      }
      x = r;
    }
  }
}
