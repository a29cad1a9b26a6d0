// A 500-page TIFF file built one page per call, as the rasteriser's TIFF
// output (StoreDIBObject), a class F fax (StoreTiffFFile) and a resolution
// change of every page (TIFFChangeResolution) build theirs: CPU time and
// the bytes handed to the system's writes ("written", from /proc/self/io).
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <fstream>
#include <string>
#include "wjimage/cdib.h"
#include "dib_internal.h"

namespace {
constexpr int kPages = 500, kWidth = 1728, kHeight = 1100;

// Bytes this process has handed to write calls so far.
double BytesWritten() {
  std::ifstream io("/proc/self/io");
  std::string key;
  double value = 0;
  while (io >> key >> value)
    if (key == "wchar:") return value;
  return 0;
}

// A fax page with a few lines of text-like ink.
BITMAPINFOHEADER* FaxPage(unsigned seed) {
  BITMAPINFOHEADER* img = AllocDIB(1, kWidth, kHeight);
  wjimage::DibColors(img)[0] = RGBQUAD{255, 255, 255, 0};
  auto rnd = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  for (int y = 100; y + 30 < kHeight - 100; y += 72)
    for (int x = 100; x + 20 < kWidth - 100; x += 22) {
      if (rnd() % 5 == 0) continue;
      for (int yy = 0; yy < 24; ++yy) {
        BYTE* row = wjimage::DibRowFromTop(img, y + yy);
        for (int xx = 0; xx < 16; ++xx)
          if (rnd() % 5 < 2 || xx < 2 || yy > 21) row[(x + xx) >> 3] |= static_cast<BYTE>(0x80 >> ((x + xx) & 7));
      }
    }
  return img;
}

std::string BenchPath(const char* name) { return "/tmp/wjimage-bench-" + std::to_string(getpid()) + name; }

enum class Store { kTiff, kClassF };

// Appends kPages pages to a new file, one call each.
void BuildFile(const std::string& path, Store kind) {
  unlink(path.c_str());
  CDIB dib;
  dib.EnableErrorMessage(0);
  _RESOLUTION r{200, 200, 2};
  dib.SetDIBPointer(FaxPage(7), r);
  std::string p = path;
  for (int i = 0; i < kPages; ++i) {
    int ok = kind == Store::kTiff ? dib.StoreDIBObject(p.data()) : dib.StoreTiffFFile(p.data());
    if (!ok) std::abort();
  }
}

void RunStores(benchmark::State& state, Store kind) {
  const std::string path = BenchPath(kind == Store::kTiff ? "-pages.tif" : "-fax.tif");
  double written = 0;
  for (auto _ : state) {
    const double before = BytesWritten();
    BuildFile(path, kind);
    written += BytesWritten() - before;
  }
  state.counters["written"] = benchmark::Counter(written, benchmark::Counter::kAvgIterations);
  unlink(path.c_str());
}

void BM_StoreDIBObject500Pages(benchmark::State& state) { RunStores(state, Store::kTiff); }
BENCHMARK(BM_StoreDIBObject500Pages)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_StoreTiffFFile500Pages(benchmark::State& state) { RunStores(state, Store::kClassF); }
BENCHMARK(BM_StoreTiffFFile500Pages)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_TIFFChangeResolution500Pages(benchmark::State& state) {
  std::string src = BenchPath("-src.tif"), dest = BenchPath("-dest.tif");
  BuildFile(src, Store::kTiff);
  double written = 0;
  for (auto _ : state) {
    unlink(dest.c_str());
    CDIB dib;
    dib.EnableErrorMessage(0);
    const double before = BytesWritten();
    if (!dib.TIFFChangeResolution(src.data(), _RESOLUTION{100, 100, 2}, dest.data())) std::abort();
    written += BytesWritten() - before;
  }
  state.counters["written"] = benchmark::Counter(written, benchmark::Counter::kAvgIterations);
  unlink(src.c_str());
  unlink(dest.c_str());
}
BENCHMARK(BM_TIFFChangeResolution500Pages)->Unit(benchmark::kMillisecond)->Iterations(1);
}  // namespace
