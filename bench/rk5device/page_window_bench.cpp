// A 600-dpi A4 colour page (4961 x 7016, 24 bits, about 100 MB) written and
// read back through 16 MB windows of its mapped file, as the scan engine
// serves it, beside the same page held in the heap. Each run reports the
// process's peak resident memory during the run ("peak_rss_MB"), measured
// from a reset of the peak, and the page's size ("page_MB").
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "device/qd_im_convert.h"
#include "device/qd_im_image.h"

namespace {

constexpr int32_t kWindow = 16 << 20;
const int32_t kWidth = MmToPixel(210, 600);
const int32_t kHeight = MmToPixel(297, 600);

// Resets the peak resident size of the process to its current size.
void ResetPeakRss() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

// The peak resident size in MB (VmHWM).
double PeakRssMb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

// Writes a pattern into bytes [offset, offset + size) of the page.
void FillBytes(uint8_t* p, size_t size, size_t offset) {
  for (size_t i = 0; i < size; ++i) p[i] = static_cast<uint8_t>((offset + i) * 7 ^ ((offset + i) >> 11));
}

uint64_t SumBytes(const uint8_t* p, size_t size) {
  uint64_t sum = 0;
  for (size_t i = 0; i < size; ++i) sum += p[i];
  return sum;
}

void BM_A4Colour600dpiThroughWindows(benchmark::State& state) {
  ResetPeakRss();
  double base = PeakRssMb();
  int32_t pageBytes = QdIm_ImageBytes(kWidth, kHeight, 24);
  uint64_t sum = 0;
  for (auto _ : state) {
    QD_IM_IMAGE* image = QdIm_NewImage();
    if (QdIm_AllocImageFM(image, kWidth, kHeight, 24, 600, 600, 0) != 0) {
      state.SkipWithError("allocation failed");
      QdIm_DeleteImage(image);
      break;
    }
    for (int pass = 0; pass < 2; ++pass) {
      for (int32_t offset = 0; offset < pageBytes; offset += kWindow) {
        int32_t size = pageBytes - offset < kWindow ? pageBytes - offset : kWindow;
        if (QdIm_MappingViewImage(image, size, offset) != 0) {
          state.SkipWithError("view failed");
          break;
        }
        if (pass == 0) {
          FillBytes(image->data, static_cast<size_t>(size), static_cast<size_t>(offset));
        } else {
          sum += SumBytes(image->data, static_cast<size_t>(size));
        }
        QdIm_UnmappingViewImage(image);
      }
    }
    QdIm_DeleteImage(image);
  }
  benchmark::DoNotOptimize(sum);
  state.counters["page_MB"] = pageBytes / 1048576.0;
  state.counters["peak_rss_MB"] = PeakRssMb();
  state.counters["rss_growth_MB"] = PeakRssMb() - base;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * pageBytes * 2);
}
BENCHMARK(BM_A4Colour600dpiThroughWindows)->Unit(benchmark::kMillisecond);

// The same page in one heap buffer, for comparison.
void BM_A4Colour600dpiInHeap(benchmark::State& state) {
  ResetPeakRss();
  double base = PeakRssMb();
  int32_t pageBytes = QdIm_ImageBytes(kWidth, kHeight, 24);
  uint64_t sum = 0;
  for (auto _ : state) {
    std::vector<uint8_t> page(static_cast<size_t>(pageBytes));
    FillBytes(page.data(), page.size(), 0);
    sum += SumBytes(page.data(), page.size());
  }
  benchmark::DoNotOptimize(sum);
  state.counters["page_MB"] = pageBytes / 1048576.0;
  state.counters["peak_rss_MB"] = PeakRssMb();
  state.counters["rss_growth_MB"] = PeakRssMb() - base;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * pageBytes * 2);
}
BENCHMARK(BM_A4Colour600dpiInHeap)->Unit(benchmark::kMillisecond);

}  // namespace
