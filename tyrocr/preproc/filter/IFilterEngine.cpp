// The separable filter, its creator and the Sobel derivative.
#include "preproc/filter/IFilterEngine.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "preproc/filter/FilterDib.h"
#include "preproc/filter/IFilterImp.h"
#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"

// Being virtual, it lets a filter be deleted through the interface pointer, as SobelX does.
IFilterEngine::~IFilterEngine() = default;

IFilterEngine* IFilterEngine::Create(IMem* mem, const int* kernelX, int lengthX, const int* kernelY, int lengthY) {
  // An odd length gives each kernel a centre tap, which Apply lines up with the output pixel.
  if (lengthX <= 0 || lengthY <= 0 || lengthX % 2 == 0 || lengthY % 2 == 0 || kernelX == nullptr ||
      kernelY == nullptr)
    TYR_THROW(2, u"FilterEngine::FilterEngine()");
  if (mem == nullptr) mem = IMem::Create();
  return new (mem) IFilterImp(kernelX, lengthX, kernelY, lengthY);
}

IFilterImp::IFilterImp(const int* kernelX, int lengthX, const int* kernelY, int lengthY)
    : m_halfX(lengthX / 2), m_halfY(lengthY / 2), m_lengthX(lengthX), m_lengthY(lengthY) {
  int* store = m_small;
  // Two 3-tap kernels, as SobelX uses, fit inside the object and need no allocation.
  if (lengthX + lengthY > 6) {
    IMem* mem = GetMemory() != nullptr ? GetMemory() : IMem::Create();
    store = static_cast<int*>(mem->MemAllocNoInit(static_cast<unsigned>(lengthX + lengthY) * sizeof(int)));
  }
  m_kernelX = store;
  // Both kernels share one store, the vertical one directly behind the horizontal one.
  m_kernelY = store + lengthX;
  // The taps are copied, so the caller's arrays need not outlive the constructor.
  std::memcpy(m_kernelX, kernelX, sizeof(int) * static_cast<size_t>(lengthX));
  std::memcpy(m_kernelY, kernelY, sizeof(int) * static_cast<size_t>(lengthY));
  m_columnStride = (2 * lengthY + 3) / 4 * 4;
}

IFilterImp::~IFilterImp() {
  // Freeing the horizontal pointer releases both kernels; the vertical one points into the same
  // block and must not be freed itself.
  if (m_kernelX != m_small) TYR2MemFree(m_kernelX);
}

void IFilterImp::Apply(int16_t* dst, int dstBytesPerRow, const unsigned char* src, int width, int height,
                       int srcBytesPerRow) {
  if (dst == nullptr || src == nullptr || width <= 0 || height <= 0) TYR_THROW(2, u"FilterEngine::Apply()");
  m_width = width;
  IMem* mem = GetMemory() != nullptr ? GetMemory() : IMem::Create();
  // Ring of horizontal results: the row r of the image sits in slot r mod ky,
  // so the ky rows of one output row (borders repeated) never collide.
  const size_t ringEntries = static_cast<size_t>(width) * static_cast<size_t>(m_lengthY);
  // Keeps the ring's byte size, four times the entries, below 2^31.
  if (ringEntries > 0x1FFFFFFFu) TYR_THROW(1, u"image too large");
  std::unique_ptr<int32_t, void (*)(void*)> ring(
      static_cast<int32_t*>(mem->MemAllocNoInit(static_cast<unsigned>(ringEntries * sizeof(int32_t)))), TYR2MemFree);
  std::unique_ptr<int, void (*)(void*)> rowOfSlot(
      static_cast<int*>(mem->MemAllocNoInit(static_cast<unsigned>(m_lengthY) * sizeof(int))), TYR2MemFree);
  // The block comes uninitialised, and 0 is a valid row, so -1 marks a slot as empty.
  for (int s = 0; s < m_lengthY; ++s) rowOfSlot.get()[s] = -1;

  // Returns the horizontal sums of a row, computing them only if its slot holds another row. With
  // a vertical length of 3, output row 5 uses rows 4, 5, 6 in slots 1, 2, 0; output row 6 then
  // computes only row 7, which replaces row 4 in slot 1.
  auto horizontal = [&](int row) -> const int32_t* {
    const int slot = row % m_lengthY;
    int32_t* out = ring.get() + static_cast<size_t>(slot) * static_cast<size_t>(width);
    if (rowOfSlot.get()[slot] == row) return out;
    rowOfSlot.get()[slot] = row;
    const unsigned char* p = src + static_cast<ptrdiff_t>(row) * srcBytesPerRow;
    for (int x = 0; x < width; ++x) {
      int32_t sum = 0;
      for (int i = 0; i < m_lengthX; ++i) {
        const int at = std::clamp(x - m_halfX + i, 0, width - 1);
        sum += m_kernelX[i] * p[at];
      }
      out[x] = sum;
    }
    return out;
  };

  const int32_t* rows[64];
  std::unique_ptr<const int32_t*[]> bigRows;
  const int32_t** window = rows;
  // The pointer table stays on the stack for vertical kernels of up to 64 taps.
  if (m_lengthY > 64) {
    bigRows.reset(new const int32_t*[static_cast<size_t>(m_lengthY)]);
    window = bigRows.get();
  }
  for (int y = 0; y < height; ++y) {
    // Clamping repeats the outer rows, and a repeated row just yields the same ring pointer again.
    for (int i = 0; i < m_lengthY; ++i) window[i] = horizontal(std::clamp(y - m_halfY + i, 0, height - 1));
    auto* out = reinterpret_cast<int16_t*>(reinterpret_cast<unsigned char*>(dst) +
                                           static_cast<ptrdiff_t>(y) * dstBytesPerRow);
    for (int x = 0; x < width; ++x) {
      uint32_t sum = 0;
      // Unsigned arithmetic makes an oversized sum wrap instead of overflowing a signed type. Only
      // the low 16 bits are stored, so a sum of 70000 comes out as 4464.
      for (int i = 0; i < m_lengthY; ++i)
        sum += static_cast<uint32_t>(m_kernelY[i]) * static_cast<uint32_t>(window[i][x]);
      out[x] = static_cast<int16_t>(static_cast<uint16_t>(sum));
    }
  }
}

// Orders 1 and 0 pair {-1, 0, 1} across with {1, 2, 1} down. As Apply does not flip kernels,
// brightness rising to the right gives a positive result, up to 4 * 255 = 1020 for a step from 0
// to 255.
void IFilterEngine::getSobelKernelsX(int kernelX[3], int kernelY[3], int xOrder, int yOrder) {
  auto fill = [](int* k, int order) {
    if (order == 0) {
      k[0] = 1, k[1] = 2, k[2] = 1;
    } else if (order == 1) {
      k[0] = -1, k[1] = 0, k[2] = 1;
    } else {
      k[0] = 1, k[1] = -2, k[2] = 1;
    }
  };
  fill(kernelX, xOrder);
  fill(kernelY, yOrder);
}

void IFilterEngine::SobelX(IMem* mem, BITMAPINFOHEADER* dst, const BITMAPINFOHEADER* src, int xOrder, int yOrder,
                           int16_t* dstBits, const unsigned char* srcBits) {
  // Null pointers are rejected before any header field is read; the size check that follows relies
  // on that.
  if (dst == nullptr || src == nullptr || dst->biWidth != src->biWidth ||
      TYRFilterDib::Rows(dst) != TYRFilterDib::Rows(src))
    TYR_THROW(2, u"IFilterEngine::SobelX");
  TYRFilterDib::Check(src, u"IFilterEngine::SobelX");
  if (src->biBitCount != 8 || dst->biBitCount != 16) TYR_THROW(2, u"IFilterEngine::SobelX");
  int kx[3];
  int ky[3];
  getSobelKernelsX(kx, ky, xOrder, yOrder);
  std::unique_ptr<IFilterEngine> filter(Create(mem, kx, 3, ky, 3));
  auto* out = dstBits != nullptr ? dstBits : reinterpret_cast<int16_t*>(TYRFilterDib::Bits(dst, nullptr));
  // The output row length comes from dst's header even when dstBits is given, so that buffer needs
  // the same padding: a width of 5 takes 12 bytes a row, not 10.
  filter->Apply(out, TYRFilterDib::Stride(dst), TYRFilterDib::Bits(src, srcBits), src->biWidth,
                TYRFilterDib::Rows(src), TYRFilterDib::Stride(src));
}
