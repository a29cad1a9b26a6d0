// DetTrapezium: settings and the detection pipeline over one gray page.
#include "preproc/trapezium/DetTrapezium.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "preproc/filter/FilterDib.h"
#include "preproc/filter/IFilterEngine.h"
#include "preproc/trapezium/HoughTrns.h"
#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"

// Looks for a document's outline in a gray page. One work image is median filtered, turned into
// edges in place and fed to the Hough search; the segments are grouped into lines, and the other
// Do overload crosses the outermost ones, checking them against the original gray pixels. When
// that gives fewer than three corners, the search runs again over the same lines with a new
// tolerance. Debug dumps draw on copies, so the input stays unchanged.
const int g_nDefaultParams[13] = {15, 15, 2, 180, 200, 200, 40, 100, 100, 2, 16, 10, 1};

namespace {

struct DibFree {
  void operator()(BITMAPINFOHEADER* p) const { TYR2MemFree(p); }
};
using Dib = std::unique_ptr<BITMAPINFOHEADER, DibFree>;

struct SegmentsFree {
  void operator()(LineSegment* p) const { delete[] p; }
};
using Segments = std::unique_ptr<LineSegment[], SegmentsFree>;

// A line of black pixels in an 8-bit DIB, clipped to it.
void PlotLine(BITMAPINFOHEADER* d, int x0, int y0, int x1, int y1) {
  const int w = d->biWidth;
  const int h = TYRFilterDib::Rows(d);
  const int stride = TYRFilterDib::Stride(d);
  unsigned char* bits = TYRFilterDib::Bits(d, nullptr);
  // One step per pixel of the longer axis leaves no gaps: (0,0) to (10,4) takes 10 steps, and step
  // 5 lands on (5,2). A single point has 0 steps and must skip the division.
  const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
  for (int i = 0; i <= steps; ++i) {
    // Corner coordinates can reach 1048576 either way, so the product needs 64 bits.
    const int x = steps == 0 ? x0 : x0 + static_cast<int>(static_cast<long long>(x1 - x0) * i / steps);
    const int y = steps == 0 ? y0 : y0 + static_cast<int>(static_cast<long long>(y1 - y0) * i / steps);
    if (x >= 0 && y >= 0 && x < w && y < h) bits[static_cast<ptrdiff_t>(y) * stride + x] = 0;
  }
}

// A copy of the gray image with lines drawn in black, as a debug image.
void DumpLines(IMem* mem, const char* name, const BITMAPINFOHEADER* image, const unsigned char* bits,
               const LineSegment* lines, int count) {
  if (!TYRFilterDib::DumpsOn()) return;
  Dib copy(TYRFilterDib::NewLike(mem, image, image->biWidth, image->biHeight, 8));
  const int stride = TYRFilterDib::Stride(image);
  std::copy_n(TYRFilterDib::Bits(image, bits), static_cast<size_t>(stride) * TYRFilterDib::Rows(image),
              TYRFilterDib::Bits(copy.get(), nullptr));
  for (int i = 0; i < count; ++i) PlotLine(copy.get(), lines[i].x1, lines[i].y1, lines[i].x2, lines[i].y2);
  TYRFilterDib::Dump(mem, name, copy.get());
}

}  // namespace

// The pointer is kept, not the values: a caller's array must outlive the detector, and Do reads
// its entries 0 to 11.
DetTrapezium::DetTrapezium(const int* params) : m_params(params != nullptr ? params : g_nDefaultParams) {}

// A value below 1 for either argument switches off the edge check of the corner search.
void DetTrapezium::SetDLineSideBrightness(int sideDistance, int threshold) {
  m_sideDistance = sideDistance;
  m_brightness = threshold;
}

int DetTrapezium::Do(TyrVector& corners, const BITMAPINFOHEADER* image, const unsigned char* bits) {
  if (image == nullptr) TYR_THROW(2, u"DetTrapezium::Do");
  if (image->biWidth <= 5 || std::abs(image->biHeight) <= 5) TYR_THROW(18, u"Target Image is too small.\n");
  TYRFilterDib::Check(image, u"DetTrapezium::Do");
  if (image->biBitCount != 8) TYR_THROW(0x10000, u"DetTrapezium::Do");
  IMem* mem = GetMemory() != nullptr ? GetMemory() : IMem::Create();
  const int* p = m_params;

  Dib edges(TYRFilterDib::NewLike(mem, image, image->biWidth, image->biHeight, 8));
  IFilterEngine::Median(mem, edges.get(), image, 10, nullptr, bits);
  m_clocks[0] = std::clock();
  TYRFilterDib::Dump(mem, "GrayMed", edges.get());
  IFilterEngine::CannyX(mem, edges.get(), edges.get(), p[0], p[1]);
  m_clocks[1] = std::clock();
  TYRFilterDib::Dump(mem, "Canny", edges.get());

  Segments segments(new (mem) LineSegment[2000]);
  const int found = HoughTrns(mem, segments.get(), p[2], p[3], p[4], p[5], p[6], edges.get(), nullptr);
  m_clocks[2] = std::clock();
  TYRFilterDib::Dump(mem, "Haff", edges.get());
  // Nothing below reads the edge image: grouping needs only the page size, and the corner search
  // the gray pixels.
  edges.reset();

  Segments lines(new (mem) LineSegment[static_cast<size_t>(found) + 5]);
  int horizontal = 0;
  int vertical = 0;
  const int grouped = GroupLines(p[7], mem, lines.get(), &horizontal, &vertical, image, segments.get(), found, p[8]);
  m_clocks[3] = std::clock();
  DumpLines(mem, "HaffLine", image, bits, segments.get(), found);
  DumpLines(mem, "HaffGroup", image, bits, lines.get(), grouped);

  int result = 0;
  int tolerance = 20;
  // The search narrows only its own index ranges, so each attempt starts from all the lines.
  for (int attempt = 0; attempt < std::max(p[9], 1); ++attempt) {
    TyrVector found4;
    const int n = Do(found4, tolerance, lines.get(), horizontal, lines.get() + horizontal, vertical, image, bits);
    // Three corners are enough. Working in found4 keeps a failed attempt from touching the
    // caller's corners.
    if (n > 2) {
      corners = found4;
      result = n;
      break;
    }
    if (p[11] == 0) break;
    // With the defaults, 20 grows to 16 * 20 / 10 = 32. The search scales its own copy for pages
    // over 1600 pixels, so this value must stay unscaled.
    tolerance = p[10] * tolerance / p[11];
  }
  if (result > 0 && TYRFilterDib::DumpsOn()) {
    const LineSegment outline[4] = {{corners[0], corners[1], corners[2], corners[3]},
                                    {corners[0], corners[1], corners[4], corners[5]},
                                    {corners[2], corners[3], corners[6], corners[7]},
                                    {corners[4], corners[5], corners[6], corners[7]}};
    // With three corners, only the first two edges have both ends known.
    DumpLines(mem, "HaffDet", image, bits, outline, result == 4 ? 4 : 2);
  }
  m_clocks[4] = std::clock();
  return result;
}
