// An A4 page at 200 dpi (1728 x 2292, bilevel, scanned-looking) coded as
// T.6: our encoder, our decoder (whole TIFF page read) and libtiff's
// decoder on the same file.
#include <benchmark/benchmark.h>
#include <tiffio.h>
#include <unistd.h>
#include <cstring>
#include <string>
#include <vector>
#include "fax_codec.h"
#include "wj_file.h"
#include "wjimage/cdib.h"
#include "dib_internal.h"

namespace {
// Draws one synthetic page from a fixed seed, then times coding it in memory and reading it back
// from disk. The encoder benchmark draws its own copy of the page, while both decoder benchmarks
// read one file that PagePath writes on first use. Each decoding pass opens that file anew, so the
// cost of opening it counts in both decoders' times.
constexpr int kWidth = 1728, kHeight = 2292;

// The using-declarations make both methods callable from the free functions here, whatever access
// CDIB gives them.
class BenchDib : public CDIB {
 public:
  using CDIB::ReadTIFF;
  using CDIB::WriteTIFF;
};

BITMAPINFOHEADER* ScannedA4() {
  BITMAPINFOHEADER* img = AllocDIB(1, kWidth, kHeight);
  wjimage::DibColors(img)[0] = RGBQUAD{255, 255, 255, 0};
  unsigned s = 17;
  auto rnd = [&] { return (s = s * 1103515245u + 12345u) >> 16; };
  for (int y = 100; y + 30 < kHeight - 100; y += 36)
    for (int x = 100; x + 20 < kWidth - 100; x += 22) {
      if (rnd() % 9 == 0) continue;
      for (int yy = 0; yy < 24; ++yy) {
        BYTE* row = wjimage::DibRowFromTop(img, y + yy);
        // The two left columns and two bottom rows of a glyph are solid, the rest about two fifths
        // ink. At x + xx = 100 the pixel is in byte 12 under mask 0x08, as the leftmost pixel is
        // the high bit.
        for (int xx = 0; xx < 16; ++xx)
          if (rnd() % 5 < 2 || xx < 2 || yy > 21) row[(x + xx) >> 3] |= static_cast<BYTE>(0x80 >> ((x + xx) & 7));
      }
    }
  return img;
}

// The page's file, removed when the program ends.
struct PageFile {
  std::string path;
  ~PageFile() { unlink(path.c_str()); }
};

const std::string& PagePath() {
  static const PageFile file{[] {
    std::string p = "/tmp/wjimage-bench-" + std::to_string(getpid()) + ".tif";
    BenchDib dib;
    _RESOLUTION r{200, 200, 2};
    dib.SetDIBPointer(ScannedA4(), r);
    wjimage::WjFile f;
    f.Open(p, wjimage::WjFile::kCreate, nullptr);
    dib.WriteTIFF(f);
    return p;
  }()};
  return file.path;
}

void BM_EncodeT6A4(benchmark::State& state) {
  BITMAPINFOHEADER* img = ScannedA4();
  // The rows lie bottom-up, so stepping down the page from the top row means going back in memory:
  // 1728 pixels take 216 bytes, giving a stride of -216.
  ptrdiff_t stride = -static_cast<ptrdiff_t>(wjimage::RowBytes(1, kWidth));
  std::vector<BYTE> out;
  for (auto _ : state) {
    out.clear();
    wjimage::EncodeMMRImage(wjimage::DibRowFromTop(img, 0), out, kWidth, stride, kHeight);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(out.size());
  FreeDIB(img);
}
BENCHMARK(BM_EncodeT6A4)->Unit(benchmark::kMillisecond);

void BM_DecodeT6A4_Ours(benchmark::State& state) {
  // Fetched ahead of the loop so that drawing and writing the page stay out of the timing.
  const std::string& path = PagePath();
  for (auto _ : state) {
    BenchDib dib;
    wjimage::WjFile f;
    f.Open(path, wjimage::WjFile::kRead, nullptr);
    char* img = dib.ReadTIFF(f, 1);
    benchmark::DoNotOptimize(img);
    FreeDIB(reinterpret_cast<BITMAPINFOHEADER*>(img));
  }
}
BENCHMARK(BM_DecodeT6A4_Ours)->Unit(benchmark::kMillisecond);

void BM_DecodeT6A4_Libtiff(benchmark::State& state) {
  const std::string& path = PagePath();
  std::vector<uint8_t> buf;
  for (auto _ : state) {
    TIFF* t = TIFFOpen(path.c_str(), "r");
    buf.resize(TIFFStripSize(t));
    // Only strip 0 is read, which is the full page as long as the file holds it in one strip.
    TIFFReadEncodedStrip(t, 0, buf.data(), static_cast<tmsize_t>(buf.size()));
    benchmark::DoNotOptimize(buf.data());
    TIFFClose(t);
  }
}
BENCHMARK(BM_DecodeT6A4_Libtiff)->Unit(benchmark::kMillisecond);
}  // namespace
