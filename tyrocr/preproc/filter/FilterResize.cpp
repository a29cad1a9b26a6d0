// IFilterEngine::Resize: linear resampling in 1/256 steps, first along the
// rows, then (in place) between rows.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "preproc/filter/FilterDib.h"
#include "preproc/filter/IFilterEngine.h"
#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"
#include "velko/image/TYRDib.h"

namespace {

struct Freer {
  void operator()(void* p) const { TYR2MemFree(p); }
};

// One interpolated row: output position i walks the source pair (p, p + 1)
// in steps of 256 / scale; `step` is the distance between samples of one
// channel, `channels` the samples per pixel.
void ResizeRow(unsigned char* out, int outWidth, const unsigned char* in, int inWidth, int channels, int scale) {
  for (int c = 0; c < channels; ++c) {
    int p = 0;
    int f = 0;
    for (int x = 0; x < outWidth; ++x) {
      const int q = p + 1 < inWidth ? p + 1 : inWidth - 1;
      const int a = in[p * channels + c];
      const int b = in[q * channels + c];
      out[x * channels + c] = static_cast<unsigned char>(a + ((b - a) * f + scale / 2) / scale);
      f += 256;
      while (f >= scale) {
        if (p + 1 < inWidth) ++p;
        f -= scale;
      }
    }
  }
}

}  // namespace

BITMAPINFOHEADER* IFilterEngine::Resize(IMem* mem, const BITMAPINFOHEADER* src, double fx, double fy,
                                        const unsigned char* bits) {
  TYRFilterDib::Check(src, u"IFilterEngine::Resize");
  if (mem == nullptr) mem = IMem::Create();
  if (!(fx > 0 && fy > 0) || fx > 256 || fy > 256) TYR_THROW(2, u"IFilterEngine::Resize");
  const int ex = static_cast<int>(fx * 256);
  const int ey = static_cast<int>(fy * 256);
  const int width = src->biWidth;
  const int rows = TYRFilterDib::Rows(src);
  const long long newWidthL = static_cast<long long>(width) * ex / 256;
  const long long newRowsL = static_cast<long long>(rows) * ey / 256;
  if (ex <= 0 || ey <= 0 || newWidthL < 1 || newRowsL < 1 || newWidthL > (1 << 20) || newRowsL > (1 << 20))
    TYR_THROW(2, u"IFilterEngine::Resize");
  const int newWidth = static_cast<int>(newWidthL);
  const int newRows = static_cast<int>(newRowsL);
  const int bitCount = src->biBitCount;
  if (newWidth != width && bitCount != 8 && bitCount != 24)
    TYR_THROW(0x10000, u"The image resized must be 8 or 24bits color.");

  const int sign = src->biHeight < 0 ? -1 : 1;
  BITMAPINFOHEADER* dst =
      TYRFilterDib::NewLike(mem, src, newWidth, sign * newRows, bitCount, std::max(rows, newRows));
  std::unique_ptr<BITMAPINFOHEADER, Freer> owned(dst);
  const unsigned char* in = TYRFilterDib::Bits(src, bits);
  unsigned char* out = TYRFilterDib::Bits(dst, nullptr);
  const int inStride = TYRFilterDib::Stride(src);
  const int outStride = TYRFilterDib::Stride(dst);
  const int channels = bitCount / 8;
  // The rows of the first pass: in place when the height shrinks or stays
  // (an output row never lies below the rows it is made from); a growing
  // image takes them from a work copy, since its output rows would
  // overwrite source rows that later output rows still need.
  std::unique_ptr<unsigned char, Freer> work;
  unsigned char* stage = out;
  if (newRows > rows) {
    work.reset(static_cast<unsigned char*>(
        mem->MemAllocNoInit(TYRDibBlockSize(static_cast<uint64_t>(outStride) * static_cast<uint64_t>(rows)))));
    stage = work.get();
  }
  const int copyBytes = std::min(inStride, outStride);
  for (int y = 0; y < rows; ++y) {
    unsigned char* o = stage + static_cast<ptrdiff_t>(y) * outStride;
    const unsigned char* i = in + static_cast<ptrdiff_t>(y) * inStride;
    if (newWidth == width)
      std::memcpy(o, i, static_cast<size_t>(copyBytes));
    else
      ResizeRow(o, newWidth, i, width, channels, ex);
  }
  if (newRows != rows) {
    int a = 0;
    int f = 0;
    for (int y = 0; y < newRows; ++y) {
      const int b = a + 1 < rows ? a + 1 : rows - 1;
      const unsigned char* ra = stage + static_cast<ptrdiff_t>(a) * outStride;
      const unsigned char* rb = stage + static_cast<ptrdiff_t>(b) * outStride;
      unsigned char* o = out + static_cast<ptrdiff_t>(y) * outStride;
      for (int x = 0; x < outStride; ++x)
        o[x] = static_cast<unsigned char>(ra[x] + ((rb[x] - ra[x]) * f + ey / 2) / ey);
      f += 256;
      while (f >= ey) {
        if (a + 1 < rows) ++a;
        f -= ey;
      }
    }
  }
  return owned.release();
}
