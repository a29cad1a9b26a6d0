// Our codecs side by side with libtiff and libjpeg-turbo on the same files,
// in one run: LZW (grey and RGB document pages with predictor 2), JPEG (baseline colour,
// grey, progressive colour) and G4 (A4 at 200 and 300 dpi) decoding, and G4
// encoding; and an RGB PNG loaded through CDIB::Load (the hosted control)
// against zlib inflating its image data alone (the target: at most twice). The peers are called through their own APIs and write into an
// uninitialised buffer of their own; ours make a packed DIB. At exit the program prints
// each pair's processor-time ratio (ours / peer; at most 1.0 means at least
// as fast). Ours and the peer take turns within every iteration.
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <zlib.h>
#include <unistd.h>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "dib_internal.h"
#include "image_files.h"
#include "wj_file.h"
#include "wjimage/cdib.h"

namespace {
class PeerDib : public CDIB {
 public:
  using CDIB::ReadTIFF;
  using CDIB::WriteTIFF;
};

// For each pair, the mean processor time per iteration of ours and of the
// peer in the least disturbed run (the smallest sum); printed at exit.
struct Timings {
  struct Pair {
    double ours, peer;
  };
  std::vector<std::pair<std::string, Pair>> pairs;
  void Record(const std::string& label, double ours, double peer) {
    for (auto& [name, p] : pairs)
      if (name == label) {
        if (ours + peer < p.ours + p.peer) p = Pair{ours, peer};
        return;
      }
    pairs.emplace_back(label, Pair{ours, peer});
  }
  ~Timings() {
    std::printf("\n%-34s %10s %10s %7s\n", "codec (ours / peer)", "ours ms", "peer ms", "ratio");
    for (const auto& [name, p] : pairs)
      std::printf("%-34s %10.3f %10.3f %7.2f\n", name.c_str(), p.ours * 1e3, p.peer * 1e3, p.ours / p.peer);
  }
};
Timings& Table() {
  static Timings t;
  return t;
}

// The thread's processor time in seconds (the codecs are single-threaded).
double ThreadSeconds() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Runs ours and the peer one after the other in every iteration (taking
// turns at going first), so that both see the same machine; counters and
// the exit table give the ratio.
template <typename Ours, typename Peer>
void Paired(benchmark::State& state, const char* label, Ours&& ours, Peer&& peer) {
  double tOurs = 0, tPeer = 0;
  bool oursFirst = true;
  for (auto _ : state) {
    // Turns alternate which one goes first.
    double t0 = ThreadSeconds();
    if (oursFirst) ours(); else peer();
    double t1 = ThreadSeconds();
    if (oursFirst) peer(); else ours();
    double t2 = ThreadSeconds();
    tOurs += oursFirst ? t1 - t0 : t2 - t1;
    tPeer += oursFirst ? t2 - t1 : t1 - t0;
    oursFirst = !oursFirst;
  }
  if (state.iterations() == 0) return;
  double n = static_cast<double>(state.iterations());
  state.counters["ours_ms"] = tOurs / n * 1e3;
  state.counters["peer_ms"] = tPeer / n * 1e3;
  state.counters["ratio"] = tOurs / tPeer;
  Table().Record(label, tOurs / n, tPeer / n);
}

std::string TempPath(const char* name) { return "/tmp/wjimage-peer-" + std::to_string(getpid()) + "-" + name; }

// Files made once and removed at exit.
struct FileSet {
  std::vector<std::string> paths;
  ~FileSet() {
    for (const std::string& p : paths) unlink(p.c_str());
  }
};
FileSet& Files() {
  static FileSet f;
  return f;
}

// A photo-like page: smooth shading, texture and dark text-like strokes.
std::vector<uint8_t> PhotoPage(int w, int h, int channels) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * channels);
  unsigned s = 99;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < channels; ++c) {
        s = s * 1103515245u + 12345u;
        double v = 128 + 60 * std::sin((x + c * 40) * 0.01) * std::cos(y * 0.013) + ((s >> 16) % 9) - 4;
        if ((y % 40) < 12 && (x % 18) < 3) v = 30;
        px[(static_cast<size_t>(y) * w + x) * channels + c] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
      }
  return px;
}

// A document page in grey or colour: white paper, lines of dark text-like
// strokes and a shaded picture in the middle third.
std::vector<uint8_t> DocumentPage(int w, int h, int channels) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * channels, 0xF4);
  unsigned s = 5;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * channels];
      bool picture = y > h / 3 && y < h * 2 / 3 && x > w / 8 && x < w * 7 / 8;
      for (int c = 0; c < channels; ++c) {
        if (picture) {
          s = s * 1103515245u + 12345u;
          p[c] = static_cast<uint8_t>(100 + (x * (c + 1) / 16 + y / 12) % 120 + ((s >> 20) & 3));
        } else if ((y % 48) > 30 && (x % 23) < 9 && ((x / 23 + y / 48) % 7) != 0) {
          p[c] = static_cast<uint8_t>(20 + c * 10);
        }
      }
    }
  return px;
}

// A scanned-looking bilevel page (1 = black, top row first).
std::vector<uint8_t> ScannedPage(int w, int h) {
  size_t stride = (static_cast<size_t>(w) + 7) / 8;
  std::vector<uint8_t> px(stride * h);
  unsigned s = 17;
  auto rnd = [&] { return (s = s * 1103515245u + 12345u) >> 16; };
  int cell = w / 80, glyph = cell * 3 / 4;
  for (int y = h / 20; y + cell * 2 < h - h / 20; y += cell * 3 / 2 + cell / 4)
    for (int x = w / 16; x + cell < w - w / 16; x += cell) {
      if (rnd() % 9 == 0) continue;
      for (int yy = 0; yy < glyph + glyph / 2; ++yy)
        for (int xx = 0; xx < glyph; ++xx)
          if (rnd() % 5 < 2 || xx < 2 || yy > glyph + glyph / 2 - 3)
            px[static_cast<size_t>(y + yy) * stride + ((x + xx) >> 3)] |= static_cast<uint8_t>(0x80 >> ((x + xx) & 7));
    }
  return px;
}

// A TIFF page written by libtiff.
std::string LibtiffFile(const char* name, int w, int h, int channels, int bits, int compression,
                        const std::vector<uint8_t>& px, int rowsPerStrip) {
  std::string path = TempPath(name);
  TIFF* t = TIFFOpen(path.c_str(), "w");
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, channels);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bits);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC,
               channels == 3 ? PHOTOMETRIC_RGB : bits == 1 ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK);
  TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
  if (compression == COMPRESSION_LZW) TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
  size_t stride = (static_cast<size_t>(w) * channels * bits + 7) / 8;
  for (int y = 0; y < h; ++y) TIFFWriteScanline(t, const_cast<uint8_t*>(&px[y * stride]), static_cast<uint32_t>(y), 0);
  TIFFClose(t);
  Files().paths.push_back(path);
  return path;
}

std::string JpegFile(const char* name, int w, int h, bool colour, bool progressive) {
  std::string path = TempPath(name);
  std::vector<uint8_t> px = PhotoPage(w, h, colour ? 3 : 1);
  FILE* out = std::fopen(path.c_str(), "wb");
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, out);
  c.image_width = static_cast<JDIMENSION>(w);
  c.image_height = static_cast<JDIMENSION>(h);
  c.input_components = colour ? 3 : 1;
  c.in_color_space = colour ? JCS_RGB : JCS_GRAYSCALE;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 85, TRUE);
  if (progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  for (int y = 0; y < h; ++y) {
    JSAMPROW r[1] = {&px[static_cast<size_t>(y) * w * c.input_components]};
    jpeg_write_scanlines(&c, r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::fclose(out);
  Files().paths.push_back(path);
  return path;
}

// A4 at 200 dpi for the grey and colour pages.
constexpr int kA4W = 1654, kA4H = 2339;

const std::string& LzwGreyFile() {
  static const std::string p = LibtiffFile("lzw-grey.tif", kA4W, kA4H, 1, 8, COMPRESSION_LZW, DocumentPage(kA4W, kA4H, 1), 16);
  return p;
}
const std::string& LzwRgbFile() {
  static const std::string p = LibtiffFile("lzw-rgb.tif", kA4W, kA4H, 3, 8, COMPRESSION_LZW, DocumentPage(kA4W, kA4H, 3), 8);
  return p;
}
const std::string& G4File(int dpi) {
  static const std::string p200 =
      LibtiffFile("g4-200.tif", 1728, 2339, 1, 1, COMPRESSION_CCITTFAX4, ScannedPage(1728, 2339), 2339);
  static const std::string p300 =
      LibtiffFile("g4-300.tif", 2592, 3508, 1, 1, COMPRESSION_CCITTFAX4, ScannedPage(2592, 3508), 3508);
  return dpi == 200 ? p200 : p300;
}

// Ours: the whole TIFF page read into a DIB. Peer: every strip read
// with libtiff into one buffer.
auto OursTiff(const std::string& path, benchmark::State& state) {
  return [&path, &state] {
    PeerDib dib;
    wjimage::WjFile f;
    f.Open(path, wjimage::WjFile::kRead, nullptr);
    char* img = dib.ReadTIFF(f, 1);
    if (!img) state.SkipWithError("page not read");
    benchmark::DoNotOptimize(img);
    FreeDIB(reinterpret_cast<BITMAPINFOHEADER*>(img));
  };
}

auto LibtiffRead(const std::string& path) {
  return [&path] {
    TIFF* t = TIFFOpen(path.c_str(), "r");
    tmsize_t strip = TIFFStripSize(t);
    uint32_t strips = TIFFNumberOfStrips(t);
    std::unique_ptr<uint8_t[]> buf(new uint8_t[static_cast<size_t>(strip) * strips]);
    for (uint32_t s = 0; s < strips; ++s) TIFFReadEncodedStrip(t, s, buf.get() + static_cast<size_t>(s) * strip, strip);
    benchmark::DoNotOptimize(buf.get());
    TIFFClose(t);
  };
}

void TiffPair(benchmark::State& state, const char* label, const std::string& path) {
  Paired(state, label, OursTiff(path, state), LibtiffRead(path));
}
void BM_LzwGrey(benchmark::State& s) { TiffPair(s, "LZW grey A4 200 dpi, predictor", LzwGreyFile()); }
void BM_LzwRgb(benchmark::State& s) { TiffPair(s, "LZW RGB A4 200 dpi, predictor", LzwRgbFile()); }
void BM_G4Decode200(benchmark::State& s) { TiffPair(s, "G4 decode A4 200 dpi", G4File(200)); }
void BM_G4Decode300(benchmark::State& s) { TiffPair(s, "G4 decode A4 300 dpi", G4File(300)); }
BENCHMARK(BM_LzwGrey)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LzwRgb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_G4Decode200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_G4Decode300)->Unit(benchmark::kMillisecond);

// G4 encoding of the page held as a 1-bit DIB (ours: the TIFF page writer)
// and as rows handed to libtiff (its T.6 strip writer); both write a file.
void G4Encode(benchmark::State& state, const char* label, int dpi) {
  int w = dpi == 200 ? 1728 : 2592, h = dpi == 200 ? 2339 : 3508;
  std::vector<uint8_t> px = ScannedPage(w, h);
  size_t stride = (static_cast<size_t>(w) + 7) / 8;
  std::string oursPath = TempPath("enc-ours.tif"), peerPath = TempPath("enc-peer.tif");
  BITMAPINFOHEADER* img = AllocDIB(1, w, h);
  wjimage::DibColors(img)[0] = RGBQUAD{255, 255, 255, 0};
  for (int y = 0; y < h; ++y) std::memcpy(wjimage::DibRowFromTop(img, y), &px[y * stride], stride);
  PeerDib dib;
  _RESOLUTION r{dpi, dpi, 2};
  dib.SetDIBPointer(img, r);
  Paired(
      state, label,
      [&] {
        wjimage::WjFile f;
        f.Open(oursPath, wjimage::WjFile::kCreate, nullptr);
        dib.WriteTIFF(f);
      },
      [&] {
        TIFF* t = TIFFOpen(peerPath.c_str(), "w");
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, h);
        TIFFWriteEncodedStrip(t, 0, px.data(), static_cast<tmsize_t>(px.size()));
        TIFFClose(t);
      });
  unlink(oursPath.c_str());
  unlink(peerPath.c_str());
}
void BM_G4Encode200(benchmark::State& s) { G4Encode(s, "G4 encode A4 200 dpi", 200); }
void BM_G4Encode300(benchmark::State& s) { G4Encode(s, "G4 encode A4 300 dpi", 300); }
BENCHMARK(BM_G4Encode200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_G4Encode300)->Unit(benchmark::kMillisecond);

// JPEG: ours reads the file into a DIB; libjpeg-turbo reads it into an RGB
// (or grey) buffer, all rows handed over at once.
const std::string& Jpeg(int kind) {
  static const std::string colour = JpegFile("colour.jpg", kA4W, kA4H, true, false);
  static const std::string grey = JpegFile("grey.jpg", kA4W, kA4H, false, false);
  static const std::string progressive = JpegFile("progressive.jpg", kA4W, kA4H, true, true);
  return kind == 0 ? colour : kind == 1 ? grey : progressive;
}

void JpegPair(benchmark::State& state, const char* label, int kind) {
  const std::string& path = Jpeg(kind);
  Paired(
      state, label,
      [&] {
        _RESOLUTION r;
        BITMAPINFOHEADER* img = wjimage::ReadJPEGFile(path.c_str(), &r);
        if (!img) state.SkipWithError("JPEG not read");
        benchmark::DoNotOptimize(img);
        FreeDIB(img);
      },
      [&] {
        FILE* in = std::fopen(path.c_str(), "rb");
        jpeg_decompress_struct d;
        jpeg_error_mgr err;
        d.err = jpeg_std_error(&err);
        jpeg_create_decompress(&d);
        jpeg_stdio_src(&d, in);
        jpeg_read_header(&d, TRUE);
        jpeg_start_decompress(&d);
        size_t stride = static_cast<size_t>(d.output_width) * d.output_components;
        std::unique_ptr<uint8_t[]> buf(new uint8_t[stride * d.output_height]);
        std::vector<JSAMPROW> rows(d.output_height);
        for (JDIMENSION y = 0; y < d.output_height; ++y) rows[y] = buf.get() + y * stride;
        while (d.output_scanline < d.output_height)
          jpeg_read_scanlines(&d, &rows[d.output_scanline], d.output_height - d.output_scanline);
        jpeg_finish_decompress(&d);
        jpeg_destroy_decompress(&d);
        std::fclose(in);
        benchmark::DoNotOptimize(buf.get());
      });
}
void BM_JpegColour(benchmark::State& s) { JpegPair(s, "JPEG baseline colour", 0); }
void BM_JpegGrey(benchmark::State& s) { JpegPair(s, "JPEG grey", 1); }
void BM_JpegProgressive(benchmark::State& s) { JpegPair(s, "JPEG progressive colour", 2); }
BENCHMARK(BM_JpegColour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegGrey)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegProgressive)->Unit(benchmark::kMillisecond);

// PNG: an RGB photo-like page written by libpng at its default level, and
// the image data of its IDAT chunks put together for the peer.
struct PngPage {
  std::string path;
  std::string idat;
  size_t raw = 0;  // bytes the data inflates to
};
const PngPage& Png() {
  static const PngPage page = [] {
    PngPage p;
    p.path = TempPath("page.png");
    const int w = kA4W, h = kA4H;
    std::vector<uint8_t> px = PhotoPage(w, h, 3);
    FILE* out = std::fopen(p.path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, out);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y) png_write_row(png, &px[static_cast<size_t>(y) * w * 3]);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
    Files().paths.push_back(p.path);
    FILE* in = std::fopen(p.path.c_str(), "rb");
    std::string file;
    for (int c; (c = std::fgetc(in)) != EOF;) file += static_cast<char>(c);
    std::fclose(in);
    for (size_t at = 8; at + 12 <= file.size();) {
      const size_t n = static_cast<size_t>(static_cast<uint8_t>(file[at])) << 24 |
                       static_cast<size_t>(static_cast<uint8_t>(file[at + 1])) << 16 |
                       static_cast<size_t>(static_cast<uint8_t>(file[at + 2])) << 8 |
                       static_cast<uint8_t>(file[at + 3]);
      if (file.compare(at + 4, 4, "IDAT") == 0) p.idat += file.substr(at + 8, n);
      at += 12 + n;
    }
    p.raw = static_cast<size_t>(h) * (1 + static_cast<size_t>(w) * 3);
    return p;
  }();
  return page;
}

void BM_PngRgb(benchmark::State& state) {
  const PngPage& page = Png();
  std::unique_ptr<uint8_t[]> raw(new uint8_t[page.raw]);
  Paired(
      state, "PNG RGB through Load / its inflate",
      [&] {
        CDIB dib;
        std::string path = page.path;
        if (dib.Load(path.data(), 1, 0) != 1) state.SkipWithError("PNG not loaded");
        benchmark::DoNotOptimize(dib.GetOrgDIBPtr());
      },
      [&] {
        uLongf size = static_cast<uLongf>(page.raw);
        if (uncompress(raw.get(), &size, reinterpret_cast<const Bytef*>(page.idat.data()),
                       static_cast<uLong>(page.idat.size())) != Z_OK)
          state.SkipWithError("IDAT not inflated");
        benchmark::DoNotOptimize(raw.get());
      });
}
BENCHMARK(BM_PngRgb)->Unit(benchmark::kMillisecond);
}  // namespace
