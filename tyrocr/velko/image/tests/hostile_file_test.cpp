// Hostile image files: implausible resolutions read as unknown, JPEG pages
// too large for the engine refused before the library allocates for them,
// pages larger than their coded data could fill refused from their
// headers, JPEG scans bounded by passes over the frame.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>

#include <jpeglib.h>

#include "image_fixture.h"
#include "jpeg_test_streams.h"
#include "velko/imagelib/TYRImageFile.h"
#include "velko/imagelib/TYRTiff.h"

namespace {
using HostileFiles = ImageFileTest;

void Put16(std::vector<unsigned char>& f, size_t at, uint16_t v) { std::memcpy(&f[at], &v, 2); }
void Put32(std::vector<unsigned char>& f, size_t at, uint32_t v) { std::memcpy(&f[at], &v, 4); }

// A gray TIFF (little-endian, 1 x 1 and uncompressed unless told) whose
// XResolution and YResolution are given as a tag type (5 RATIONAL:
// value/1, 11 FLOAT: the float's bits) and a raw value, in inches; one
// byte of strip data.
std::vector<unsigned char> HandTiff(uint16_t type, uint32_t value, uint16_t width = 1, uint16_t length = 1,
                                    uint16_t compression = 1, uint16_t bits = 8) {
  const uint16_t entries = 12;
  const uint32_t data = 8 + 2 + 12 * entries + 4;  // the two rationals, then the pixel
  std::vector<unsigned char> f(data + 17, 0);
  f[0] = 'I', f[1] = 'I';
  Put16(f, 2, 42);
  Put32(f, 4, 8);
  Put16(f, 8, entries);
  size_t at = 10;
  auto entry = [&](uint16_t tag, uint16_t kind, uint32_t v) {
    Put16(f, at, tag), Put16(f, at + 2, kind), Put32(f, at + 4, 1), Put32(f, at + 8, v);
    at += 12;
  };
  entry(256, 3, width), entry(257, 3, length), entry(258, 3, bits), entry(259, 3, compression), entry(262, 3, 1);
  entry(273, 4, data + 16), entry(277, 3, 1), entry(278, 4, length), entry(279, 4, 1);
  for (uint16_t tag : {282, 283}) {
    const uint32_t slot = data + (tag - 282) * 8;
    if (type == 5) {
      Put32(f, slot, value), Put32(f, slot + 4, 1);
      entry(tag, 5, slot);
    } else {
      entry(tag, type, value);
    }
  }
  entry(296, 3, 2);
  f[data + 16] = 0x80;
  return f;
}

uint32_t FloatBits(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  return bits;
}

// Runs `work` in a child process; the child's peak resident size in MB and
// the code of the TYRException it raised (0 for none, -1 for any other
// end).
std::pair<long, int> PeakAndCode(const std::function<int()>& work) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) _exit(work() & 0xFF);
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return {-1, -1};
  return {usage.ru_maxrss / 1024, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// A 16 x 16 baseline JPEG at `small`, and the same file at `wide` with its
// frame saying 64502 x 10001.
bool WriteSmallAndWideJpeg(IMem* mem, const std::string& small, const std::string& wide) {
  DibGuard src(MakePatternDib(mem, 16, 16, 24, false));
  FILE* out = std::fopen(small.c_str(), "wb");
  if (out == nullptr) return false;
  const bool written = TYRWriteJPG(mem, out, 75, false, src.p);
  std::fclose(out);
  auto jpeg = ReadAll(small);
  const size_t sof = std::string(jpeg.begin(), jpeg.end()).find("\xFF\xC0");
  if (!written || sof == std::string::npos || sof + 9 > jpeg.size()) return false;
  jpeg[sof + 5] = 10001 >> 8, jpeg[sof + 6] = 10001 & 0xFF;
  jpeg[sof + 7] = 64502 >> 8, jpeg[sof + 8] = 64502 & 0xFF;
  WriteAll(wide, jpeg);
  return true;
}
}  // namespace

// A BMP whose pixels-per-metre fields are negative or absurd reads as a
// page of unknown resolution (the 400-dpi default, or the other axis).
TEST_F(HostileFiles, BmpResolutionsOutsideThePlausibleRangeAreUnknown) {
  const struct {
    int32_t x, y;
    int32_t readX, readY;
  } cases[] = {
      {-1, -1, 15748, 15748},
      {1 << 30, 1 << 30, 15748, 15748},
      {std::numeric_limits<int32_t>::min(), 11811, 11811, 11811},
      {11811, std::numeric_limits<int32_t>::max(), 11811, 11811},
      {kTYRMaxPpm, kTYRMaxPpm + 1, kTYRMaxPpm, kTYRMaxPpm},
  };
  for (const auto& c : cases) {
    auto f = HandBmp(8, 2, 24, BI_RGB, 0, {}, std::vector<unsigned char>(2 * 24, 0x7F));
    Put32(f, 38, static_cast<uint32_t>(c.x));
    Put32(f, 42, static_cast<uint32_t>(c.y));
    WriteAll(Path("r.bmp"), f);
    DibGuard d(TYRLoadImage(mem, Path("r.bmp").c_str(), 0, nullptr));
    EXPECT_EQ(d.p->biXPelsPerMeter, c.readX) << c.x << " " << c.y;
    EXPECT_EQ(d.p->biYPelsPerMeter, c.readY) << c.x << " " << c.y;
  }
}

// TIFF resolutions that no float-to-integer conversion can hold (a rational
// of 4294967295/1, FLOAT tags of 1e30 or infinity) or that are not numbers
// are unknown or refused, never converted.
TEST_F(HostileFiles, TiffResolutionsOutsideThePlausibleRangeAreUnknown) {
  const struct {
    const char* name;
    uint16_t type;
    uint32_t value;
  } cases[] = {
      {"rational-max", 5, 0xFFFFFFFFu},
      {"float-1e30", 11, FloatBits(1e30f)},
      {"float-inf", 11, FloatBits(std::numeric_limits<float>::infinity())},
      {"float-nan", 11, FloatBits(std::numeric_limits<float>::quiet_NaN())},
      {"float-negative", 11, FloatBits(-300.0f)},
  };
  for (const auto& c : cases) {
    WriteAll(Path("r.tif"), HandTiff(c.type, c.value));
    BITMAPINFOHEADER* dib = nullptr;
    const int code = RaisedCode([&] { dib = TYRLoadImage(mem, Path("r.tif").c_str(), 0, nullptr); });
    DibGuard guard(dib);
    if (code != 0) {
      EXPECT_EQ(code, 1547) << c.name;  // the tag did not survive the library's checks
      continue;
    }
    EXPECT_EQ(dib->biXPelsPerMeter, 15748) << c.name;
    EXPECT_EQ(dib->biYPelsPerMeter, 15748) << c.name;
    // The raw value handed back with the page stays in range too.
    TYRTiff tiff(mem);
    tagTYR_IMGEXTRA extra;
    BITMAPINFOHEADER* again = nullptr;
    tiff.LoadFile(Path("r.tif").c_str(), &extra, &again, nullptr);
    DibGuard second(again);
    EXPECT_EQ(extra.xResolution, 0) << c.name;
  }
  // A sane rational still reads.
  WriteAll(Path("ok.tif"), HandTiff(5, 300));
  DibGuard ok(TYRLoadImage(mem, Path("ok.tif").c_str(), 0, nullptr));
  EXPECT_EQ(ok.p->biXPelsPerMeter, 11811);
}

// A page that the file's bytes cannot hold at its compression's best ratio
// is refused before the page and strip blocks (hundreds of MB for these
// 200-byte files) are allocated.
TEST_F(HostileFiles, TiffPagesLargerThanTheFileCanHoldAreRefused) {
  const struct {
    const char* name;
    uint16_t width, length, compression, bits;
    int code;
  } cases[] = {
      {"none", 60000, 1, 1, 8, 1538},
      {"group4", 62975, 48899, 4, 1, 1538},
      {"lzw", 65535, 65535, 5, 8, 1538},
      {"group4-holdable", 62975, 3, 4, 1, 0},  // one byte of V0 codes: three white rows
  };
  for (const auto& c : cases) {
    WriteAll(Path("big.tif"), HandTiff(5, 300, c.width, c.length, c.compression, c.bits));
    BITMAPINFOHEADER* dib = nullptr;
    auto [peakMb, code] = PeakAndCode([&] {
      const int thrown = RaisedCode([&] { dib = TYRLoadImage(mem, Path("big.tif").c_str(), 0, nullptr); });
      TYR2MemFree(dib);
      return thrown;
    });
    EXPECT_EQ(code, c.code & 0xFF) << c.name;
    EXPECT_LT(peakMb, 100) << c.name;
  }
}

// A small progressive JPEG that declares a huge page: refused straight
// after the header (before the library sets aside the page's coefficients),
// and a page under the engine's size limit whose coefficients would pass the
// library's memory cap fails cleanly; both stay far below 300 MB.
TEST_F(HostileFiles, JpegPagesAreBoundedBeforeTheLibraryAllocates) {
  DibGuard src(MakePatternDib(mem, 16, 16, 24, false));
  FILE* out = std::fopen(Path("p.jpg").c_str(), "wb");
  ASSERT_NE(out, nullptr);
  ASSERT_TRUE(TYRWriteJPG(mem, out, 75, true, src.p));
  std::fclose(out);
  const auto good = ReadAll(Path("p.jpg"));
  size_t sof = 0;
  for (size_t i = 0; i + 9 < good.size() && sof == 0; ++i)
    if (good[i] == 0xFF && good[i + 1] == 0xC2) sof = i;
  ASSERT_NE(sof, 0u);

  const struct {
    uint16_t w, h;
    int code;
  } cases[] = {
      {65500, 65500, 1},     // 12 GB of pixels: over the size limit
      {24579, 63233, 1},     // 4.6 GB, whose row bytes times rows wrap in 32 bits
      {16000, 16000, 1538},  // 768 MB of pixels, but 768 MB of coefficients
      {16, 16, 0},
  };
  for (const auto& c : cases) {
    auto f = good;
    f[sof + 5] = c.h >> 8, f[sof + 6] = c.h & 0xFF;
    f[sof + 7] = c.w >> 8, f[sof + 8] = c.w & 0xFF;
    const std::string path = Path(std::to_string(c.w) + ".jpg");
    WriteAll(path, f);
    auto [peakMb, code] = PeakAndCode([&] {
      BITMAPINFOHEADER* dib = nullptr;
      const int thrown = RaisedCode([&] { dib = TYRLoadImage(mem, path.c_str(), 0, nullptr); });
      TYR2MemFree(dib);
      return thrown;
    });
    RecordProperty("peak_mb_" + std::to_string(c.w), static_cast<int>(peakMb));
    EXPECT_EQ(code, c.code & 0xFF) << c.w;
    EXPECT_GT(peakMb, 0) << c.w;
    EXPECT_LT(peakMb, 300) << c.w;
  }
}

// Pages longer than the caller can use (a small baseline JPEG declaring
// 64502 x 10001, an RLE8 BMP of 20000 x 20000 in a kilobyte) are refused
// from their headers with 1546, before anything is decoded; a page within
// the bound still loads.
TEST_F(HostileFiles, PagesLongerThanTheCallersSideAreRefusedFromTheHeader) {
  ASSERT_TRUE(WriteSmallAndWideJpeg(mem, Path("b.jpg"), Path("wide.jpg")));
  WriteAll(Path("rle.bmp"), HandBmp(20000, 20000, 8, BI_RLE8, 0, std::vector<unsigned char>(1024, 0), {0, 1}));
  WriteAll(Path("small.bmp"), HandBmp(8, 2, 24, BI_RGB, 0, {}, std::vector<unsigned char>(2 * 24, 0x7F)));
  const struct {
    const char* name;
    int code;
  } cases[] = {{"wide.jpg", 1546}, {"rle.bmp", 1546}, {"b.jpg", 0}, {"small.bmp", 0}};
  for (const auto& c : cases) {
    auto [peakMb, code] = PeakAndCode([&] {
      BITMAPINFOHEADER* dib = nullptr;
      const int thrown = RaisedCode([&] { dib = TYRLoadImage(mem, Path(c.name).c_str(), 0, nullptr, nullptr, 0, 10208); });
      TYR2MemFree(dib);
      return thrown;
    });
    EXPECT_EQ(code, c.code & 0xFF) << c.name;
    EXPECT_LT(peakMb, 100) << c.name;
  }
}

// A JPEG whose frame declares more 8 x 8 blocks than its coded data could
// hold at a bit each (a small Huffman file declaring 64502 x 10001, an
// arithmetic-coded white page of a few dozen bytes), and an RLE8 BMP larger
// than its runs could cover (20000 x 20000 in a kilobyte) are refused with
// 1538 even without a side bound, before a page is allocated; a file whose
// data fills its page still loads.
TEST_F(HostileFiles, PagesTheirDataCannotFillAreRefusedWithoutASideBound) {
  ASSERT_TRUE(WriteSmallAndWideJpeg(mem, Path("b.jpg"), Path("wide.jpg")));
  {
    // A white grey page of 4096 x 4096, arithmetic-coded.
    jpeg_compress_struct c;
    jpeg_error_mgr e;
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    FILE* f = std::fopen(Path("arith.jpg").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    jpeg_stdio_dest(&c, f);
    c.image_width = c.image_height = 4096;
    c.input_components = 1;
    c.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&c);
    c.arith_code = TRUE;
    jpeg_start_compress(&c, TRUE);
    std::vector<unsigned char> row(4096, 255);
    JSAMPROW p = row.data();
    while (c.next_scanline < c.image_height) jpeg_write_scanlines(&c, &p, 1);
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(f);
  }
  ASSERT_LT(ReadAll(Path("arith.jpg")).size(), 4096u);
  WriteAll(Path("rle.bmp"), HandBmp(20000, 20000, 8, BI_RLE8, 0, std::vector<unsigned char>(1024, 0), {0, 1}));
  // 2000 x 100 in full runs of 255 (and one of 215) a row: 17 bytes a row.
  std::vector<unsigned char> runs;
  for (int y = 0; y < 100; ++y) {
    for (int k = 0; k < 7; ++k) runs.insert(runs.end(), {255, 9});
    runs.insert(runs.end(), {215, 9, 0, 0});
  }
  runs.insert(runs.end(), {0, 1});
  WriteAll(Path("runs.bmp"), HandBmp(2000, 100, 8, BI_RLE8, 0, std::vector<unsigned char>(1024, 0), runs));
  const struct {
    const char* name;
    int code;
  } cases[] = {{"wide.jpg", 1538}, {"arith.jpg", 1538}, {"rle.bmp", 1538}, {"b.jpg", 0}, {"runs.bmp", 0}};
  for (const auto& c : cases) {
    auto [peakMb, code] = PeakAndCode([&] {
      BITMAPINFOHEADER* dib = nullptr;
      const int thrown = RaisedCode([&] { dib = TYRLoadImage(mem, Path(c.name).c_str(), 0, nullptr); });
      const bool painted = dib == nullptr || dib->biBitCount != 8 || GetDIBBitsPtr(dib)[1999] == 9;
      TYR2MemFree(dib);
      return thrown != 0 ? thrown : painted ? 0 : 99;
    });
    EXPECT_EQ(code, c.code & 0xFF) << c.name;
    EXPECT_LT(peakMb, 100) << c.name;
  }
}

// The work of a JPEG page is bounded by its coded data: a progressive page
// whose first AC scan is repeated 200 times (a few bytes each that visit
// every block again) is refused once its scans would pass the frame's
// blocks 64 times, and with 58 repeats (64 passes) once they pass what
// their bytes pay for; a small page declaring 64502 x 10001 whose data
// would hold its blocks only with the 1.3 MB of zeros after its end
// counted, or with 1.26 MB after a restart marker that libjpeg skips (a
// 1.9 GB page before), and valid all-zero data of a 144-million-pixel page
// (a page so large needs dense data) are refused before a page is
// allocated; the page with its own scans, or with a few repeats, and an
// ordinary page of all-zero data load.
TEST_F(HostileFiles, JpegScansAndBytesAfterTheEndAreBoundedByTheData) {
  const std::string progressive = jpegtest::WhiteJpeg(2048, 2048, 1, jpegtest::Coding::kProgressive);
  auto bytes = [](const std::string& s) { return std::vector<unsigned char>(s.begin(), s.end()); };
  WriteAll(Path("progressive.jpg"), bytes(progressive));
  WriteAll(Path("few.jpg"), bytes(jpegtest::RepeatFirstAcScan(progressive, 20)));
  WriteAll(Path("passes.jpg"), bytes(jpegtest::RepeatFirstAcScan(progressive, 58)));
  WriteAll(Path("repeated.jpg"), bytes(jpegtest::RepeatFirstAcScan(progressive, 200)));
  WriteAll(Path("restart.jpg"), bytes(jpegtest::SkippedAfterRestart(64502, 10001, 1265000)));
  WriteAll(Path("zeros.jpg"), bytes(jpegtest::ZeroDataJpeg(12000, 12000)));
  WriteAll(Path("blank.jpg"), bytes(jpegtest::ZeroDataJpeg(2048, 2048)));
  ASSERT_TRUE(WriteSmallAndWideJpeg(mem, Path("b.jpg"), Path("wide.jpg")));
  auto padded = ReadAll(Path("wide.jpg"));
  padded.resize(padded.size() + 1300000, 0);
  WriteAll(Path("padded.jpg"), padded);
  const struct {
    const char* name;
    int code;
  } cases[] = {{"repeated.jpg", 1538}, {"passes.jpg", 1538}, {"padded.jpg", 1538}, {"restart.jpg", 1538},
               {"zeros.jpg", 1538},    {"progressive.jpg", 0}, {"few.jpg", 0},     {"blank.jpg", 0}};
  for (const auto& c : cases) {
    auto [peakMb, code] = PeakAndCode([&] {
      BITMAPINFOHEADER* dib = nullptr;
      const int thrown = RaisedCode([&] { dib = TYRLoadImage(mem, Path(c.name).c_str(), 0, nullptr); });
      // White pages, and the mid-grey one of all-zero data.
      const unsigned char pixel = dib ? GetDIBBitsPtr(dib)[3 * 1000] : 0;
      const bool drawn = dib == nullptr || (dib->biWidth == 2048 && (pixel > 250 || pixel == 128));
      TYR2MemFree(dib);
      return thrown != 0 ? thrown : drawn ? 0 : 99;
    });
    EXPECT_EQ(code, c.code & 0xFF) << c.name;
    EXPECT_LT(peakMb, 100) << c.name;
  }
}
