// Binarisation, error diffusion and the 3 x 3 median on an A4 page at
// 300 dpi (2480 x 3508, 24 bits), side by side with ImageMagick 6.
//
// Ours: the CDIB operations on a page already in memory. ImageMagick: the
// whole convert command (/usr/bin/convert-im6.q16, started and waited for),
// reading the same page from a binary PPM in /tmp and writing to null:, with
// MAGICK_THREAD_LIMIT as the benchmark's argument. BM_Magick_ReadOnly times
// the command with no operation, so the operation's own share is the
// difference. The peer's processor time (user + system of the child) is
// reported as the counter "peer_cpu_ms".
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "dib_internal.h"
#include "wjimage/cdib.h"

extern char** environ;

namespace {
constexpr int kWidth = 2480, kHeight = 3508;
const char kMagick[] = "/usr/bin/convert-im6.q16";

// A scanned-looking page: light paper with grain, lines of dark glyph-like
// strokes, and a grey photograph (a smooth gradient with texture).
BITMAPINFOHEADER* Page() {
  BITMAPINFOHEADER* img = AllocDIB(24, kWidth, kHeight);
  unsigned s = 12345;
  for (int y = 0; y < kHeight; ++y) {
    BYTE* row = wjimage::DibRowFromTop(img, y);
    for (int x = 0; x < kWidth; ++x) {
      s = s * 1103515245u + 12345u;
      int grain = static_cast<int>((s >> 16) % 15) - 7;
      int v = 228 + grain;
      bool photo = x > 300 && x < 2180 && y > 2200 && y < 3200;
      if (photo) {
        v = (x - 300) * 255 / 1880 / 2 + (y - 2200) * 255 / 1000 / 2 + grain * 2;
      } else if (y > 300 && y < 2100 && x > 250 && x < 2230 && (y % 60) > 12 && (y % 60) < 42) {
        // Glyph strokes: vertical and horizontal bars of 3 to 4 pixels.
        int cx = x % 37, cy = y % 60;
        if (cx < 4 || (cy > 25 && cy < 29 && cx < 28) || (cx > 24 && cx < 28)) v = 35 + grain;
      }
      v = v < 0 ? 0 : v > 255 ? 255 : v;
      row[x * 3] = static_cast<BYTE>(v);
      row[x * 3 + 1] = static_cast<BYTE>(v > 10 ? v - 6 : v);
      row[x * 3 + 2] = static_cast<BYTE>(v < 250 ? v + 4 : v);
    }
  }
  return img;
}

// The page as a binary PPM for ImageMagick (written once, removed at exit).
const std::string& PagePath() {
  static std::string path = [] {
    std::string p = "/tmp/wjimage_bench_page_" + std::to_string(getpid()) + ".ppm";
    BITMAPINFOHEADER* img = Page();
    FILE* f = std::fopen(p.c_str(), "wb");
    std::fprintf(f, "P6\n%d %d\n255\n", kWidth, kHeight);
    std::vector<BYTE> rgb(static_cast<size_t>(kWidth) * 3);
    for (int y = 0; y < kHeight; ++y) {
      const BYTE* row = wjimage::DibRowFromTop(img, y);
      for (int x = 0; x < kWidth; ++x) {
        rgb[x * 3] = row[x * 3 + 2];
        rgb[x * 3 + 1] = row[x * 3 + 1];
        rgb[x * 3 + 2] = row[x * 3];
      }
      std::fwrite(rgb.data(), 1, rgb.size(), f);
    }
    std::fclose(f);
    FreeDIB(img);
    std::atexit([] { std::remove(PagePath().c_str()); });
    return p;
  }();
  return path;
}

// Runs convert with the operation's arguments; the child's processor time
// in seconds, or a negative value when it failed.
double RunMagick(const std::vector<std::string>& ops, int threads) {
  std::vector<std::string> args = {kMagick, PagePath()};
  args.insert(args.end(), ops.begin(), ops.end());
  args.push_back("null:");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::string limit = "MAGICK_THREAD_LIMIT=" + std::to_string(threads);
  std::vector<char*> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "MAGICK_THREAD_LIMIT=", 20) != 0) env.push_back(*e);
  env.push_back(limit.data());
  env.push_back(nullptr);
  pid_t pid;
  if (posix_spawn(&pid, kMagick, nullptr, nullptr, argv.data(), env.data()) != 0) return -1;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  auto sec = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
  return sec(usage.ru_utime) + sec(usage.ru_stime);
}

void Magick(benchmark::State& state, const std::vector<std::string>& ops) {
  int threads = static_cast<int>(state.range(0));
  double cpu = 0;
  for (auto _ : state) {
    double c = RunMagick(ops, threads);
    if (c < 0) {
      state.SkipWithError("convert failed");
      return;
    }
    cpu += c;
  }
  state.counters["peer_cpu_ms"] = benchmark::Counter(cpu * 1e3 / static_cast<double>(state.iterations()));
}

// A CDIB holding a fresh page.
struct Held {
  CDIB dib;
  Held() {
    _RESOLUTION res{300, 300, 2};
    dib.SetDIBPointer(Page(), res);
  }
};

void BM_Ours_FixedThreshold(benchmark::State& state) {
  Held page;
  for (auto _ : state) benchmark::DoNotOptimize(page.dib.BinaryDIB(3, 0, 4, 128));
}
void BM_Magick_FixedThreshold(benchmark::State& state) {
  Magick(state, {"-colorspace", "Gray", "-threshold", "50%"});
}

void BM_Ours_MeanThreshold(benchmark::State& state) {
  Held page;
  for (auto _ : state) benchmark::DoNotOptimize(page.dib.BinaryDIB(3, 0, 0, 0));
}

void BM_Ours_FloydSteinberg(benchmark::State& state) {
  Held page;
  for (auto _ : state) benchmark::DoNotOptimize(page.dib.BinaryDIB(3, 2, 12, 0));
}
void BM_Magick_FloydSteinberg(benchmark::State& state) {
  Magick(state, {"-colorspace", "Gray", "-dither", "FloydSteinberg", "-monochrome"});
}

void BM_Ours_Median3(benchmark::State& state) {
  // The median works in place: every run gets a fresh page, made and freed
  // outside the timing.
  for (auto _ : state) {
    state.PauseTiming();
    auto page = std::make_unique<Held>();
    state.ResumeTiming();
    benchmark::DoNotOptimize(page->dib.MedianDIB(3));
    state.PauseTiming();
    page.reset();
    state.ResumeTiming();
  }
}
void BM_Magick_Median3(benchmark::State& state) { Magick(state, {"-statistic", "Median", "3x3"}); }

void BM_Magick_ReadOnly(benchmark::State& state) { Magick(state, {}); }
}  // namespace

BENCHMARK(BM_Ours_FixedThreshold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ours_MeanThreshold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Magick_FixedThreshold)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Ours_FloydSteinberg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Magick_FloydSteinberg)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Ours_Median3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Magick_Median3)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Magick_ReadOnly)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
