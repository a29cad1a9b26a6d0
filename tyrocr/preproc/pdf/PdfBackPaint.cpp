// The repaint driver (masks U, M and T of each region) and the tile fill of
// dark text.
#include <algorithm>
#include <cstring>
#include <vector>

#include "preproc/mono/MonoOps.h"
#include "preproc/pdf/PdfBackPaint.h"
#include "preproc/pdf/PdfComponents.h"
#include "preproc/pdf/PdfPagePixels.h"
#include "velko/image/TYRDib.h"

namespace TYRPdf {

namespace {

struct Mask {
  std::vector<uint8_t> bits;
  tagTYR_IMAGE image;
  Mask(int width, int height, int bytesPerRow)
      : bits(static_cast<size_t>(bytesPerRow) * static_cast<size_t>(height + 16), 0) {
    image.bits = bits.data();
    image.width = width;
    image.height = height;
    image.bytesPerRow = bytesPerRow;
  }
  Mask(const Mask&) = delete;
  Mask& operator=(const Mask&) = delete;
  void Set(int u, int v) { bits[static_cast<size_t>(v) * image.bytesPerRow + (u >> 3)] |= uint8_t(0x80 >> (u & 7)); }
  bool At(int u, int v) const { return BlackAt(image, u, v); }
};

bool GrayRamp(const BITMAPINFOHEADER* page) {
  if (GetDIBColorEntries(page) != 256) return false;
  const RGBQUAD* table = GetDIBPalettePtr(page);
  for (int i = 0; i < 256; ++i)
    if (table[i].rgbRed != i || table[i].rgbGreen != i || table[i].rgbBlue != i) return false;
  return true;
}

// Dark text: each 8 x 8 tile of U that holds text takes the mean background
// value of the mask bytes that hold text. A tile is one whole mask byte
// wide: the pixels of the last byte past the region's width count as
// background when they lie in the page.
void TileFill(const PagePixels& page, const Mask& U, int x, int y) {
  const int w = U.image.width;
  const int h = U.image.height;
  const int columns = U.image.bytesPerRow * 8;
  // Text lies inside the region's width only, as in M.
  auto text = [&](int u, int v) { return u < w && U.At(u, v); };
  for (int ty = 0; ty < h; ty += 8)
    for (int tx = 0; tx < w; tx += 8) {
      long long sum = 0;
      int n = 0;
      bool any = false;
      const int yEnd = std::min(ty + 8, h);
      const int xEnd = std::min(tx + 8, columns);
      for (int v = ty; v < yEnd; ++v) {
        bool byteHasText = false;
        for (int u = tx; u < xEnd; ++u) byteHasText |= text(u, v);
        if (!byteHasText) continue;
        any = true;
        for (int u = tx; u < xEnd; ++u) {
          if (text(u, v) || !page.Inside(x + u, y + v)) continue;
          const Colour c = page.Get(x + u, y + v);
          sum += page.Colour24() ? (c.r * 19595 + c.g * 38470 + c.b * 7471) >> 16 : c.r;
          ++n;
        }
      }
      if (!any) continue;
      const int value = n > 0 ? static_cast<int>(sum / n) : 128;
      for (int v = ty; v < yEnd; ++v)
        for (int u = tx; u < xEnd; ++u)
          if (text(u, v) && page.Inside(x + u, y + v)) page.Set(x + u, y + v, {value, value, value});
    }
}

}  // namespace

void RepaintBackground(IMem* mem, BITMAPINFOHEADER* pageDib, const std::vector<RegionNode>& nodes,
                       const _TYR_MONO_IMAGE_DATA* records) {
  const PagePixels page(pageDib);
  const bool eightBit = pageDib->biBitCount == 8;
  const bool tiles = !eightBit || GrayRamp(pageDib);
  int index = 0;
  for (const RegionNode& node : nodes) {
    if (!node.HasMasks()) continue;
    const _TYR_MONO_IMAGE_DATA& record = records[index++];
    if (record.entryCount <= 0) continue;
    const _TYR_MONO_IMAGE_ENTRY& first = record.entries[0];
    const int w = static_cast<int>(first.width);
    const int h = static_cast<int>(first.rows);
    const int stride = static_cast<int>(first.stride);
    const int x = first.x;
    const int y = first.y;
    Mask U(w, h, stride);
    for (int e = 0; e < record.entryCount && e < TYR_MONO_MAX_ENTRIES; ++e) {
      const _TYR_MONO_IMAGE_ENTRY& entry = record.entries[e];
      if (entry.bits == nullptr) continue;
      const size_t bytes = static_cast<size_t>(std::min<uint32_t>(entry.stride, static_cast<uint32_t>(stride))) ;
      for (int v = 0; v < h && v < static_cast<int>(entry.rows); ++v)
        for (size_t b = 0; b < bytes; ++b)
          U.bits[static_cast<size_t>(v) * stride + b] |= entry.bits[static_cast<size_t>(v) * entry.stride + b];
    }
    Mask M(w + 16, h + 6, stride + 2);
    for (int v = 0; v < h; ++v)
      for (int u = 0; u < w; ++u)
        if (U.At(u, v)) M.Set(u + 8, v + 3);
    // T: M thickened by one pixel in every direction.
    Mask T(M.image.width, M.image.height, M.image.bytesPerRow);
    T.bits = M.bits;
    T.image.bits = T.bits.data();
    TYR2ImageExpansion(&T.image, nullptr, 1);
    const unsigned char nearEdge =
        (x <= 7 || y <= 2 || page.Width() < x + w + 8 || page.Height() < y + h + 3) ? 1 : 0;
    const short reversed = node.Reversed() ? 128 : 0;
    if (eightBit)
      QHNBackPaint8(mem, pageDib, &T.image, &M.image, 0, 0, w + 15, h + 5, x - 8, y - 3, nearEdge, reversed);
    else
      QHNBackPaint(mem, pageDib, &T.image, &M.image, 0, 0, w + 15, h + 5, x - 8, y - 3, nearEdge, reversed);
    if (!node.Reversed() && tiles) TileFill(page, U, x, y);
  }
}

}  // namespace TYRPdf
