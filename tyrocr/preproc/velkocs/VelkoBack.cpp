// VelkoBack and VelkoBkHb.
#include "preproc/velkocs/VelkoBack.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "preproc/velkocs/BackgroundGrow.h"
#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"
#include "velko/debug/ITYRDebug.h"
#include "velko/image/TYRDib.h"

namespace {
inline bool Bit(const unsigned char* row, int x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }
inline void SetBit(unsigned char* row, int x) { row[x >> 3] |= static_cast<unsigned char>(0x80 >> (x & 7)); }
// The first pixel from x on (below w) whose bit is `value`, or w; whole
// bytes of the other value are passed in one step.
int NextBit(const unsigned char* row, int x, int w, bool value) {
  const unsigned char other = value ? 0x00 : 0xFF;
  while (x < w) {
    if ((x & 7) == 0 && row[x >> 3] == other) {
      x += 8;
      continue;
    }
    if (Bit(row, x) == value) return x;
    ++x;
  }
  return w;
}
// dst |= src (inverted when `invert`) over the pixels [from, to).
void OrRange(unsigned char* dst, const unsigned char* src, int from, int to, bool invert) {
  const unsigned char flip = invert ? 0xFF : 0x00;
  while (from < to) {
    const int byte = from >> 3, first = from & 7, last = std::min(8, first + (to - from));
    const unsigned char keep = static_cast<unsigned char>((0xFF >> first) & (0xFF << (8 - last)));
    dst[byte] |= static_cast<unsigned char>((src[byte] ^ flip) & keep);
    from += last - first;
  }
}
// Inverts a row of `width` pixels; the padding after them stays white.
void InvertRow(unsigned char* row, int width, int stride) {
  for (int i = 0; i < stride; ++i) row[i] = static_cast<unsigned char>(~row[i]);
  const int used = (width + 7) / 8;
  if (width % 8 != 0 && used > 0) row[used - 1] &= static_cast<unsigned char>(0xFF << (8 - width % 8));
  if (used < stride) std::memset(row + used, 0, static_cast<size_t>(stride - used));
}
void Dump(IMem* mem, const char* name, unsigned char* bits, int width, int height, int stride) {
  if (ITYRDebugEx* log = static_cast<ITYRDebugEx*>(TYRLoggerAbove(3))) {
    if (!(log->GetLevel() & 0x20)) return;
    tagTYR_IMAGE im;
    im.bits = bits;
    im.width = width;
    im.height = height;
    im.bytesPerRow = stride;
    log->Save2(mem, name, &im);
  }
}
}  // namespace

VelkoBack::VelkoBack() { m_nBlockSize = 96; }
VelkoBack::~VelkoBack() { FreeBuffer(); }

void VelkoBack::FreeBuffer() {
  if (m_bOwnBuffer) TYR2MemFree(m_channel.bits);
  m_channel = tagTYR_IMAGE();
  m_bOwnBuffer = true;
}

void VelkoBack::SetBlockSize(unsigned size) { m_nBlockSize = (size + 31) & ~31u; }

unsigned char VelkoBack::Convert1Pix(unsigned char red, unsigned char green, unsigned char blue) const {
  return IVelkoCsImp::Convert1Pix(red, green, blue);
}

void VelkoBack::Conv2SingleCh(tagTYR_IMAGE* out, int offset) { ConvertLuminance(out, offset, false); }

void VelkoBack::Terminate(bool all) {
  if (!all) return;
  FreeBuffer();
}

void VelkoBack::SetRect(const TYR::ITYRRect* area) {
  IVelkoCsImp::SetRect(area);
  FreeBuffer();
  m_channel.width = m_work.Width();
  m_channel.height = m_work.Height();
  // A grey page is viewed in place only when the work area lies inside it.
  if (CanViewInPlace()) {
    m_bOwnBuffer = false;
    m_channel.bits = const_cast<unsigned char*>(m_pBits) + static_cast<size_t>(m_work.Top()) * m_nStride + m_work.Left();
    m_channel.bytesPerRow = m_nStride;
    m_nStage = 4;
  } else {
    m_channel.bytesPerRow = m_channel.width;
    m_channel.bits = static_cast<unsigned char*>(GetMemory()->MemAlloc(
        TYRDibBlockSize(static_cast<uint64_t>(m_channel.width) * m_channel.height)));
    m_bOwnBuffer = true;
    LowerStage(3);
  }
  RaiseStage(3);
}

int VelkoBack::BlockBackgroundLevel(int x, unsigned y) {
  // Even and odd columns in histograms of their own, so that runs of one
  // level do not wait on their own counts.
  int ha[256] = {}, hb[256] = {}, h[256];
  const int bs = static_cast<int>(m_nBlockSize);
  for (int r = 0; r < bs; ++r) {
    const unsigned char* p = m_channel.bits + static_cast<size_t>(y + r) * m_channel.bytesPerRow + x;
    int c = 0;
    for (; c + 1 < bs; c += 2) ++ha[p[c]], ++hb[p[c + 1]];
    if (c < bs) ++ha[p[c]];
  }
  for (int k = 0; k < 256; ++k) h[k] = ha[k] + hb[k];
  const int w = m_nWindow;
  int sum = 0;
  for (int k = 1; k <= w; ++k) sum += h[k];
  int best = sum, bestEnd = w - 1;
  for (int c = w + 1; c <= 255; ++c) {
    sum += h[c] - h[c - w];
    if (sum > best) best = sum, bestEnd = c;
  }
  return bestEnd - w / 2;
}

void VelkoBack::MarkBackground(unsigned char* out, int outStride, bool invert) {
  if (m_bOwnBuffer && m_nStage < 4) {
    Conv2SingleCh(&m_channel, 0);
    m_nStage = 4;
  }
  const int w = m_channel.width, h = m_channel.height, bs = static_cast<int>(m_nBlockSize);
  const int rowBytes = w / 8 + (w % 8 != 0);
  std::vector<unsigned char> work(static_cast<size_t>(rowBytes) * h, 0);
  const int tol = 2 * m_nWindow;
  // Seeds: the pixels of each block near its background level, eight at a
  // time through a table of the levels within the tolerance.
  for (int by = 0; by + bs <= h; by += bs)
    for (int bx = 0; bx + bs <= w; bx += bs) {
      const int g = BlockBackgroundLevel(bx, static_cast<unsigned>(by));
      unsigned char near[256];
      for (int v = 0; v < 256; ++v) near[v] = std::abs(v - g) < tol;
      for (int y = by; y < by + bs; ++y) {
        const unsigned char* p = m_channel.bits + static_cast<size_t>(y) * m_channel.bytesPerRow;
        unsigned char* row = &work[static_cast<size_t>(y) * rowBytes];
        int x = bx;
        for (; x < bx + bs && (x & 7) != 0; ++x)
          if (near[p[x]]) SetBit(row, x);
        for (; x + 8 <= bx + bs; x += 8)
          row[x >> 3] = static_cast<unsigned char>(row[x >> 3] | near[p[x]] << 7 | near[p[x + 1]] << 6 |
                                                   near[p[x + 2]] << 5 | near[p[x + 3]] << 4 | near[p[x + 4]] << 3 |
                                                   near[p[x + 5]] << 2 | near[p[x + 6]] << 1 | near[p[x + 7]]);
        for (; x < bx + bs; ++x)
          if (near[p[x]]) SetBit(row, x);
      }
    }
  GrowBackground(work.data(), rowBytes, m_channel.bits, m_channel.bytesPerRow, w, h, tol);
  // Only the rows and bytes the output has (the clipped area) are copied.
  const int rows = m_clip.Height();
  const size_t copy = static_cast<size_t>(std::min(rowBytes, outStride));
  for (int y = 0; y < rows && y < h; ++y) {
    unsigned char* d = out + static_cast<size_t>(y) * outStride;
    std::memcpy(d, &work[static_cast<size_t>(y) * rowBytes], copy);
    if (invert) InvertRow(d, m_clip.Width(), outStride);
  }
  Dump(GetMemory(), "PrcTxt", out, m_clip.Width(), rows, outStride);
}

void VelkoBack::ProcessText(unsigned char* bits, unsigned stride) {
  if (bits == nullptr) return;
  MarkBackground(bits, static_cast<int>(stride), true);
}

void VelkoBkHb::Terminate(bool all) {
  VelkoBack::Terminate(all);
  m_inner.Terminate(all);
}

void VelkoBkHb::ProcessText(unsigned char* out, unsigned stride) {
  if (out == nullptr) return;
  MarkBackground(out, static_cast<int>(stride), false);
  const int w = m_clip.Width(), h = m_clip.Height();
  // The inner binariser reads the outer channel buffer as an 8-bit grey page
  // (the luminance of the same area, already converted; used in place) or,
  // when the outer binariser views the page itself, that page and area.
  struct GreyPage {
    BITMAPINFOHEADER head;
    RGBQUAD ramp[256];
  } grey{};
  if (m_bOwnBuffer) {
    grey.head.biSize = sizeof(BITMAPINFOHEADER);
    grey.head.biWidth = m_channel.width;
    grey.head.biHeight = -m_channel.height;
    grey.head.biPlanes = 1;
    grey.head.biBitCount = 8;
    grey.head.biSizeImage = static_cast<uint32_t>(m_channel.bytesPerRow) * static_cast<uint32_t>(m_channel.height);
    grey.head.biClrUsed = 256;
    for (int i = 0; i < 256; ++i) {
      const auto v = static_cast<unsigned char>(i);
      grey.ramp[i] = RGBQUAD{v, v, v, 0};
    }
  }
  const TYR::ITYRRect area(0, 0, w, h);
  tagTYR_IMAGE t;
  t.width = w;
  t.height = h;
  t.bytesPerRow = static_cast<int32_t>(stride);
  t.bits = static_cast<unsigned char*>(GetMemory()->MemAlloc(TYRDibBlockSize(static_cast<uint64_t>(stride) * h)));
  try {
    if (m_bOwnBuffer) {
      m_inner.SetImage(&grey.head, m_channel.bits);
      m_inner.TextSegmentation(&t, &area);
    } else {
      m_inner.SetImage(m_pDib, m_pBits);
      m_inner.TextSegmentation(&t, &m_clip);
    }
    m_inner.Terminate(true);
  } catch (...) {
    m_inner.Terminate(true);
    TYR2MemFree(t.bits);
    throw;
  }
  for (int y = 0; y + 2 < h; ++y) {
    unsigned char* o = out + static_cast<size_t>(y) * stride;
    const unsigned char* tr = t.bits + static_cast<size_t>(y) * stride;
    for (int e = NextBit(o, 0, w, false); e < w; e = NextBit(o, e, w, false)) {
      const int j = NextBit(o, e, w, true);
      const bool t1 = e >= 1 ? Bit(tr, e - 1) : Bit(tr, e);
      const bool t2 = e >= 2 ? Bit(tr, e - 2) : t1;
      const bool t0 = Bit(tr, e);
      const bool polarity = (t1 != t2 && t1 == t0) ? t2 : t1;
      OrRange(o, tr, e, j, !polarity);  // the pixels of the run where T has the polarity
      e = j;
    }
  }
  for (int y = 0; y < h; ++y) InvertRow(out + static_cast<size_t>(y) * stride, w, static_cast<int>(stride));
  Dump(GetMemory(), "VkoBkH", out, w, h, static_cast<int>(stride));
  TYR2MemFree(t.bits);
}

IVelkoCs* VelkoBackCreator::Create() { return new VelkoBack(); }
IVelkoCs* VelkoBkHbCreator::Create() { return new VelkoBkHb(); }
