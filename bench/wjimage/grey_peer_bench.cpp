// Error diffusion, rotation by 3 degrees and the 3 x 3 median on a grey
// A4 page at 300 dpi (2480 x 3508, 8 bits with a grey ramp), side by side
// with Leptonica doing the same on the same page in the same process.
//
// Ours: BinaryDIB (luminance, Floyd-Steinberg), RotationLDIB (3, 0) and
// MedianDIB (3) on the page held by a CDIB. Leptonica: pixDitherToBinary,
// pixRotate (area mapping, white brought in) and pixMedianFilter (3, 3).
// The median changes the page in place and gets a fresh one each run, made
// outside the timing; the rotation replaces the page by its turned copy,
// which the next run turns again (the same amount of work).
#include <benchmark/benchmark.h>
#include <cstring>
#include <memory>
#include <vector>
#include "dib_internal.h"
#include "leptonica_peer.h"
#include "wjimage/cdib.h"

namespace {
constexpr int kWidth = 2480, kHeight = 3508;

// The grey levels of a scanned-looking page, top row first: paper with
// grain, lines of glyph-like strokes and a photograph.
const std::vector<BYTE>& Levels() {
  static const std::vector<BYTE> levels = [] {
    std::vector<BYTE> v(static_cast<size_t>(kWidth) * kHeight);
    unsigned s = 12345;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        s = s * 1103515245u + 12345u;
        int grain = static_cast<int>((s >> 16) % 15) - 7;
        int g = 228 + grain;
        if (x > 300 && x < 2180 && y > 2200 && y < 3200) {
          g = (x - 300) * 255 / 1880 / 2 + (y - 2200) * 255 / 1000 / 2 + grain * 2;
        } else if (y > 300 && y < 2100 && x > 250 && x < 2230 && (y % 60) > 12 && (y % 60) < 42) {
          int cx = x % 37, cy = y % 60;
          if (cx < 4 || (cy > 25 && cy < 29 && cx < 28) || (cx > 24 && cx < 28)) g = 35 + grain;
        }
        v[static_cast<size_t>(y) * kWidth + x] = static_cast<BYTE>(g < 0 ? 0 : g > 255 ? 255 : g);
      }
    return v;
  }();
  return levels;
}

struct Held {
  CDIB dib;
  Held() {
    BITMAPINFOHEADER* img = AllocDIB(8, kWidth, kHeight);
    RGBQUAD* pal = wjimage::DibColors(img);
    for (int i = 0; i < 256; ++i) pal[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    for (int y = 0; y < kHeight; ++y)
      std::memcpy(wjimage::DibRowFromTop(img, y), Levels().data() + static_cast<size_t>(y) * kWidth, kWidth);
    _RESOLUTION res{300, 300, 2};
    dib.SetDIBPointer(img, res);
  }
};

struct LeptPage {
  void* pix;
  LeptPage() : pix((LeptQuiet(), LeptGreyPage(Levels().data(), kWidth, kHeight))) {}
  ~LeptPage() { LeptFreePage(pix); }
};

// Times op on a fresh CDIB page each run.
template <typename Op>
void OnFreshPage(benchmark::State& state, Op op) {
  for (auto _ : state) {
    state.PauseTiming();
    auto page = std::make_unique<Held>();
    state.ResumeTiming();
    if (!op(page->dib)) state.SkipWithError("operation failed");
    state.PauseTiming();
    page.reset();
    state.ResumeTiming();
  }
}

template <typename Op>
void OnHeldPage(benchmark::State& state, Op op) {
  Held page;
  for (auto _ : state)
    if (!op(page.dib)) state.SkipWithError("operation failed");
}

template <typename Op>
void OnLeptPage(benchmark::State& state, Op op) {
  LeptPage page;
  for (auto _ : state)
    if (!op(page.pix)) state.SkipWithError("Leptonica failed");
}

void BM_Grey_Ours_FloydSteinberg(benchmark::State& state) {
  OnHeldPage(state, [](CDIB& d) { return d.BinaryDIB(3, 2, 12, 0); });
}
void BM_Grey_Lept_FloydSteinberg(benchmark::State& state) { OnLeptPage(state, LeptFloydSteinberg); }

void BM_Grey_Ours_Rotate3(benchmark::State& state) {
  OnHeldPage(state, [](CDIB& d) { return d.RotationLDIB(3.0f, 0); });
}
void BM_Grey_Lept_Rotate3(benchmark::State& state) {
  OnLeptPage(state, [](void* pix) { return LeptRotate(pix, 3.0f); });
}

void BM_Grey_Ours_Median3(benchmark::State& state) {
  OnFreshPage(state, [](CDIB& d) { return d.MedianDIB(3); });
}
void BM_Grey_Lept_Median3(benchmark::State& state) { OnLeptPage(state, LeptMedian3); }
}  // namespace

BENCHMARK(BM_Grey_Ours_FloydSteinberg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Grey_Lept_FloydSteinberg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Grey_Ours_Rotate3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Grey_Lept_Rotate3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Grey_Ours_Median3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Grey_Lept_Median3)->Unit(benchmark::kMillisecond);
