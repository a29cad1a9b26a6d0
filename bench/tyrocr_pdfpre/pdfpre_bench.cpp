// Times the filters and the trapezoid detection on a photographed-looking
// page at the detector's working size (1600 x 1200, 8 bits), and the PDF
// pre-processing of an A4 page at 300 dpi (24 bits) with one text region of
// words in black and red.
#include <cstdlib>
#include <random>

#include <benchmark/benchmark.h>

#include "preproc/filter/FilterDib.h"
#include "preproc/filter/IFilterEngine.h"
#include "preproc/pdf/PdfPreProc.h"
#include "preproc/trapezium/DetTrapezium.h"
#include "velko/core/IMem.h"
#include "velko/core/VelkoInit.h"
#include "velko/image/TYRDib.h"

namespace {

// A light quadrilateral on a dark, noisy table.
BITMAPINFOHEADER* PhotoPage(IMem* mem) {
  // The table is 1600 x 1200 pixels; 11811 pixels per metre is 300 dpi (300 / 0.0254).
  const int w = 1600, h = 1200;
  BITMAPINFOHEADER* d = TYRCreateDIBArea(mem, w, h, 8);
  d->biXPelsPerMeter = d->biYPelsPerMeter = 11811;
  const double qx[4] = {300, 1300, 1400, 240}, qy[4] = {200, 160, 1040, 1000};
  // The fixed seed gives the same noise in every run, so timings of different builds compare the
  // same page.
  std::mt19937 rng(5);
  unsigned char* bits = GetDIBBitsPtr(d);
  const int stride = static_cast<int>(TYRDibLineBytes(d));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      bool neg = false, pos = false;
      for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) % 4;
        // Cross product of edge i to j with the pixel's centre; its sign tells the side of the
        // edge. A pixel inside the convex outline gets one sign from all four edges. Pixel (0, 0)
        // gets -211480 from the first edge and a positive value from the second, so it belongs to
        // the table.
        const double c = (qx[j] - qx[i]) * (y + 0.5 - qy[i]) - (qy[j] - qy[i]) * (x + 0.5 - qx[i]);
        (c < 0 ? neg : pos) |= c != 0;
      }
      // The noise is -5 to 5, so the table spans 35 to 45 and the page 210 to 220, and neither
      // wraps in a byte.
      bits[y * stride + x] = static_cast<unsigned char>((neg && pos ? 40 : 215) + static_cast<int>(rng() % 11) - 5);
    }
  return d;
}

// Ties Velko's start and end to a scope. Each benchmark declares it first, so it is destroyed
// last, after the bitmaps are freed and other locals are gone.
struct Thread {
  Thread() { TYRInitVelko(nullptr, nullptr, 0, 0); }
  ~Thread() { TYRTermVelko(); }
};

void BM_Median10(benchmark::State& state) {
  Thread t;
  IMem* mem = IMem::Create();
  BITMAPINFOHEADER* src = PhotoPage(mem);
  // Allocated once before the loop, so the time covers the filter without the making of its
  // output.
  BITMAPINFOHEADER* dst = TYRFilterDib::NewLike(mem, src, src->biWidth, src->biHeight, 8);
  for (auto _ : state) IFilterEngine::Median(mem, dst, src, 10);
  TYR2MemFree(dst);
  TYR2MemFree(src);
}
BENCHMARK(BM_Median10)->Unit(benchmark::kMillisecond);

void BM_Canny(benchmark::State& state) {
  Thread t;
  IMem* mem = IMem::Create();
  BITMAPINFOHEADER* src = PhotoPage(mem);
  BITMAPINFOHEADER* dst = TYRFilterDib::NewLike(mem, src, src->biWidth, src->biHeight, 8);
  for (auto _ : state) IFilterEngine::CannyX(mem, dst, src, 15, 15);
  TYR2MemFree(dst);
  TYR2MemFree(src);
}
BENCHMARK(BM_Canny)->Unit(benchmark::kMillisecond);

void BM_DetTrapezium(benchmark::State& state) {
  Thread t;
  IMem* mem = IMem::Create();
  BITMAPINFOHEADER* src = PhotoPage(mem);
  DetTrapezium det;
  TyrVector corners;
  for (auto _ : state) benchmark::DoNotOptimize(det.Do(corners, src));
  TYR2MemFree(src);
}
BENCHMARK(BM_DetTrapezium)->Unit(benchmark::kMillisecond);

void BM_PdfPreProcA4(benchmark::State& state) {
  Thread t;
  IMem* mem = IMem::Create();
  const int w = 2480, h = 3508;
  BITMAPINFOHEADER* page = TYRCreateDIBArea(mem, w, h, 24);
  page->biXPelsPerMeter = page->biYPelsPerMeter = 11811;
  const int stride = static_cast<int>(TYRDibLineBytes(page));
  unsigned char* bits = GetDIBBitsPtr(page);
  _APL_REGN region{};
  region.rect = {150, 150, static_cast<int16_t>(w - 300), static_cast<int16_t>(h - 300)};
  region.attr.kind = APL_KIND_TEXT;
  for (auto _ : state) {
    state.PauseTiming();
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // y counts from the top while the rows are stored bottom first, so y = 0 goes to the last
        // row in memory.
        unsigned char* p = bits + static_cast<ptrdiff_t>(h - 1 - y) * stride + 3 * x;
        // 24-pixel letters 16 wide with 8-pixel gaps, 48-pixel lines; every
        // fifth word red.
        const bool ink = y >= 200 && y < h - 200 && x >= 200 && x < w - 200 && (y % 48) < 24 && (x % 24) < 16 &&
                         (x / 24) % 6 != 5;
        // A word is 144 pixels: six 24-pixel cells, the sixth left blank. Columns 576 to 719 are
        // word 4, the first red one.
        const bool red = ((x / 144) % 5) == 4;
        // Bytes are in blue, green, red order, so red ink is 0, 0, 200.
        p[0] = ink ? (red ? 0 : 60) : 250, p[1] = ink ? (red ? 0 : 60) : 250, p[2] = ink ? (red ? 200 : 60) : 250;
      }
    // The page is repainted untimed, so each pass starts from the same pixels. Freeing the records
    // is inside the timed part.
    state.ResumeTiming();
    _TYR_MONO_IMAGE_DATA* records = nullptr;
    TYRPdfPreProc0(mem, page, &region, &records);
    TYRFreeRegionImage0(&region, records);
  }
  TYR2MemFree(page);
}
// The count is fixed because the library would otherwise choose it from the timed part alone,
// ignoring the cost of painting 8.7 million pixels per pass.
BENCHMARK(BM_PdfPreProcA4)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
