// Every colour converter type on one A4 colour page at 300 dpi (2480 x 3508,
// 24 bits; argument 0; argument 1 is the same page bottom-up in 32 bits with
// a band of reversed text), side by side with Leptonica's pixOtsuAdaptiveThreshold on the
// same page (luminance first, then Otsu thresholds by tiles). Each engine
// benchmark reports the number of black pixels and a checksum of its 1-bit
// result ("crc"), so that runs before and after a speed change can be
// compared for identical output.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <leptonica/allheaders.h>

#include "colour_page.h"
#include "preproc/velkocs/VelkoBack.h"
#include "preproc/velkocs/VelkoCsKinds.h"
#include "preproc/velkocs/VelkoHSVCR.h"
#include "velko/core/IMem.h"
#include "velko/core/VelkoInit.h"
#include "velko/image/TYRDib.h"

namespace {

// The pages of the program, made once: 0 the A4 colour page (24 bits,
// top-down), 1 the same page bottom-up in 32 bits with a reversed band.
struct Page {
  explicit Page(int kind) {
    TYRInitVelko(nullptr, nullptr, 0, 0);
    dib = kind == 0 ? bench::RenderColourPage(IMem::Create()) : bench::RenderReversedBandPage(IMem::Create());
  }
  BITMAPINFOHEADER* dib;
};
const Page& ThePage(int kind = 0) {
  static Page colour(0);
  if (kind == 0) return colour;
  static Page reversed(1);
  return reversed;
}

struct CsDeleter {
  void operator()(IVelkoCs* cs) const { IVelkoCs::Delete(cs); }
};
using Maker = std::function<IVelkoCs*()>;

// FNV-1a over the rows of the result (padding bits left out).
uint32_t Checksum(const tagTYR_IMAGE& im, long long* black) {
  uint32_t h = 2166136261u;
  *black = 0;
  const int full = im.width / 8, rest = im.width % 8;
  for (int y = 0; y < im.height; ++y) {
    const unsigned char* row = im.bits + static_cast<size_t>(y) * im.bytesPerRow;
    for (int i = 0; i <= full && i < im.bytesPerRow; ++i) {
      unsigned char b = row[i];
      if (i == full) {
        if (rest == 0) break;
        b &= static_cast<unsigned char>(0xFF << (8 - rest));
      }
      *black += __builtin_popcount(b);
      h = (h ^ b) * 16777619u;
    }
  }
  return h;
}

void RunConverter(benchmark::State& state, const Maker& make) {
  const Page& page = ThePage(static_cast<int>(state.range(0)));
  tagTYR_IMAGE out;
  for (auto _ : state) {
    TYR2MemFree(out.bits);  // the previous page's result; the last one is kept
    std::unique_ptr<IVelkoCs, CsDeleter> cs(make());
    cs->SetImage(page.dib, nullptr);
    out = tagTYR_IMAGE();
    cs->TextSegmentation(&out, nullptr);
    benchmark::DoNotOptimize(out.bits);
  }
  long long black = 0;
  if (out.bits != nullptr) {
    state.counters["crc"] = Checksum(out, &black);
    state.counters["black"] = static_cast<double>(black);
    TYR2MemFree(out.bits);
  }
  state.counters["pages/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_VelkoCs0(benchmark::State& s) { RunConverter(s, [] { return new VelkoCs0(); }); }
void BM_VelkoCs2(benchmark::State& s) {
  RunConverter(s, [] {
    auto* cs = new VelkoCs2();
    cs->SetRGBWeight(400, 500, 124);
    return cs;
  });
}
void BM_VelkoHSV(benchmark::State& s) {
  RunConverter(s, [] {
    auto* cs = new VelkoHSV();
    cs->SetCenterRGB(_TYR_DROPCOLOR{40, 40, 80, 0});  // the ink
    return cs;
  });
}
void BM_VelkoHSVCR(benchmark::State& s) { RunConverter(s, [] { return new VelkoHSVCR(); }); }
void BM_VelkoBack(benchmark::State& s) { RunConverter(s, [] { return new VelkoBack(); }); }
void BM_VelkoBkHb(benchmark::State& s) { RunConverter(s, [] { return new VelkoBkHb(); }); }

// The default converter fed in bands of 256 rows (the banded mode).
void BM_VelkoCs0Banded(benchmark::State& state) {
  const Page& page = ThePage();
  const int w = bench::kPageWidth, h = bench::kPageHeight, band = 256;
  const size_t stride = TYRDibLineBytes(page.dib), outStride = (w + 31) / 32 * 4;
  std::vector<unsigned char> out(outStride * (h + band), 0);
  for (auto _ : state) {
    std::fill(out.begin(), out.end(), 0);
    std::unique_ptr<VelkoCs0, CsDeleter> cs(new VelkoCs0());
    cs->SetPartial(true);
    cs->SetImage(page.dib, nullptr);
    const TYR::ITYRRect area(0, 0, w, band);
    cs->SetRect(&area);
    for (int y = 0; y < h; y += band) {
      const int rows = std::min(band, h - y);
      cs->SetImage(GetDIBBitsPtr(page.dib) + static_cast<size_t>(y) * stride, rows);
      tagTYR_IMAGE view;
      view.bits = out.data() + static_cast<size_t>(y) * outStride;
      view.width = w;
      view.height = rows;
      view.bytesPerRow = static_cast<int32_t>(outStride);
      cs->TextSegmentation(&view, nullptr);
    }
    cs->SetImage(nullptr, 0);
    cs->ProcessText(out.data() + static_cast<size_t>(h) * outStride, static_cast<unsigned>(outStride));
    benchmark::DoNotOptimize(out.data());
  }
  tagTYR_IMAGE im;
  im.bits = out.data();
  im.width = w;
  im.height = h;
  im.bytesPerRow = static_cast<int32_t>(outStride);
  long long black = 0;
  state.counters["crc"] = Checksum(im, &black);
  state.counters["black"] = static_cast<double>(black);
  state.counters["pages/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Leptonica: the same page as a 32-bit RGB Pix (made once), then per page
// the luminance and pixOtsuAdaptiveThreshold with tiles of sx x sx pixels.
void BM_LeptonicaOtsuAdaptive(benchmark::State& state) {
  const Page& page = ThePage();
  const int w = bench::kPageWidth, h = bench::kPageHeight, tile = static_cast<int>(state.range(0));
  PIX* rgb = pixCreate(w, h, 32);
  const unsigned char* bits = GetDIBBitsPtr(page.dib);
  const size_t stride = TYRDibLineBytes(page.dib);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const unsigned char* p = bits + y * stride + 3 * x;
      pixSetRGBPixel(rgb, x, y, p[2], p[1], p[0]);
    }
  long long black = 0;
  for (auto _ : state) {
    PIX* grey = pixConvertRGBToLuminance(rgb);
    PIX* bin = nullptr;
    pixOtsuAdaptiveThreshold(grey, tile, tile, 0, 0, 0.1f, nullptr, &bin);
    benchmark::DoNotOptimize(bin);
    state.PauseTiming();
    l_int32 count = 0;
    if (bin != nullptr) pixCountPixels(bin, &count, nullptr);
    black = count;
    pixDestroy(&bin);
    pixDestroy(&grey);
    state.ResumeTiming();
  }
  pixDestroy(&rgb);
  state.counters["black"] = static_cast<double>(black);
  state.counters["pages/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_VelkoCs0)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VelkoCs0Banded)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VelkoCs2)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VelkoHSV)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VelkoHSVCR)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VelkoBack)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VelkoBkHb)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LeptonicaOtsuAdaptive)->Arg(16)->Arg(96)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace
