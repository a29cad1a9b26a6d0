// The hosted imaging control's other formats: every format code the control
// writes round-trips a page (ImageMagick's own decoding of the file shows
// the page's pixels, and loading it back gives what ImageMagick decodes),
// the file information names the code, the codes it does not write are
// refused without touching the target, and a file of each format that
// declares a huge size in a few bytes is refused without a large
// allocation.
#include <chrono>
#include <cmath>
#include <cstring>
#include "control_format_table.h"
#include "file_fixture.h"
#include "memory_watch.h"
#include "processing_fixture.h"

using namespace wjtest;

namespace {
class Codes : public CDIB {
 public:
  using CDIB::FormatConvToWjI;
  using CDIB::GetLeadFormat;
};

class OtherFormats : public FileFixture {
 protected:
  // ImageMagick's decoding of a file as raw RGB, transparent parts on white.
  std::string Reference(const std::string& file) {
    EXPECT_EQ(Run({"convert", file, "-background", "white", "-alpha", "remove", "-alpha", "off", "-depth", "8",
                   "rgb:" + Path("ref.rgb")}),
              0)
        << file;
    return Slurp(Path("ref.rgb"));
  }
  // An image as raw RGB (palette images through their colours).
  static std::string Rgb(BITMAPINFOHEADER* img) {
    std::string out;
    if (!img) return out;
    RGBQUAD* pal = wjimage::DibColors(img);
    for (long y = 0; y < std::labs(img->biHeight); ++y) {
      const BYTE* row = wjimage::DibRowFromTop(img, y);
      for (long x = 0; x < img->biWidth; ++x) {
        RGBQUAD c = img->biBitCount == 24 ? RGBQUAD{row[3 * x], row[3 * x + 1], row[3 * x + 2], 0} : pal[Pixel(img, x, y)];
        out += {static_cast<char>(c.rgbRed), static_cast<char>(c.rgbGreen), static_cast<char>(c.rgbBlue)};
      }
    }
    return out;
  }
  static double MeanDifference(const std::string& a, const std::string& b) {
    if (a.size() != b.size() || a.empty()) return 1e9;
    double sum = 0;
    for (size_t k = 0; k < a.size(); ++k) sum += std::abs(static_cast<uint8_t>(a[k]) - static_cast<uint8_t>(b[k]));
    return sum / static_cast<double>(a.size());
  }
};

// A colour page of smooth bands and sharp rings (palette pages are made
// of random indices instead).
BITMAPINFOHEADER* Picture(int w, int h) {
  BITMAPINFOHEADER* img = AllocDIB(24, w, h);
  for (int y = 0; y < h; ++y) {
    BYTE* row = wjimage::DibRowFromTop(img, y);
    for (int x = 0; x < w; ++x) {
      bool ring = static_cast<int>(std::hypot(x - w / 2, y - h / 2)) / 6 % 3 == 0;
      row[3 * x] = static_cast<BYTE>(ring ? 30 : x * 4);
      row[3 * x + 1] = static_cast<BYTE>(ring ? 200 : y * 6);
      row[3 * x + 2] = static_cast<BYTE>((x + y) * 3);
    }
  }
  return img;
}

std::string Be16(unsigned v) { return {static_cast<char>(v >> 8), static_cast<char>(v)}; }
std::string Le16(unsigned v) { return {static_cast<char>(v), static_cast<char>(v >> 8)}; }
std::string Be32(uint32_t v) { return Be16(v >> 16) + Be16(v & 0xFFFF); }
std::string Le32(uint32_t v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }
}  // namespace

// Each code the control writes, with the page depth it holds; lossy kinds
// (JPEG compression, CMYK inks) are compared with the page loosely.
TEST_F(OtherFormats, EveryWrittenCodeRoundTrips) {
  struct Row {
    int code;
    const char* ext;
    int bits;
    bool lossy;
  } rows[] = {
      {7, "tga", 24, false},  {8, "gif", 8, false},   {9, "jpg", 24, true},   {10, "jp2", 24, false},
      {11, "tif", 24, true},  {12, "tif", 24, false}, {13, "tif", 8, false},  {15, "tif", 24, false},
      {16, "tif", 4, false},  {17, "tif", 24, true},  {18, "tif", 24, true},  {19, "tif", 24, false},
      {20, "tif", 24, true},  {21, "tif", 24, false}, {22, "tif", 8, false},  {23, "tif", 24, true},
      {24, "tif", 24, true},  {25, "bmp", 24, false}, {26, "bmp", 8, false},  {27, "bmp", 24, false},
      {29, "ico", 24, false}, {30, "cur", 24, false}, {35, "tif", 24, false}, {36, "tif", 8, false},
      {37, "tif", 24, false}, {38, "tif", 24, false}, {41, "psd", 24, false}, {43, "ras", 24, false},
      {45, "sgi", 24, false}, {46, "tif", 1, false},  {49, "ppm", 24, false}, {50, "tif", 1, false},
      {51, "tif", 1, false},  {52, "tif", 1, false},  {53, "jbg", 1, false},  {65, "cal", 1, false},
      {67, "xbm", 1, false},  {68, "wbmp", 1, false},
  };
  Codes codes;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.code);
    const std::string file = Path("page-" + std::to_string(row.code) + "." + row.ext);
    CDIB dib;
    Hold(dib, row.bits == 24 ? Picture(61, 37) : MakeImage(row.bits, 61, 37, false, static_cast<unsigned>(row.code)));
    const std::string page = Rgb(dib.GetOrgDIBPtr());
    dib.SetJPEGQuality(95);  // the lossy coders' quality through the control
    ASSERT_EQ(dib.Save(C(file), row.code, 0, 0), 1) << dib.GetErrorInformation();
    const std::string theirs = Reference(file + "[0]");
    if (row.lossy)
      EXPECT_LT(MeanDifference(theirs, page), 3.0);
    else
      EXPECT_TRUE(theirs == page);
    // The control's decoding is ImageMagick's; the library's own readers
    // (TIFF, BMP, JPEG) take their files first and differ at most by
    // JPEG's rounding.
    CDIB control;
    ASSERT_EQ(control.Load(C(file), 1, 1), 1) << control.GetErrorInformation();
    EXPECT_TRUE(Rgb(control.GetOrgDIBPtr()) == theirs);
    CDIB back;
    ASSERT_EQ(back.Load(C(file), 1, 0), 1) << back.GetErrorInformation();
    if (row.lossy)
      EXPECT_LT(MeanDifference(Rgb(back.GetOrgDIBPtr()), theirs), 1.0);
    else
      EXPECT_TRUE(Rgb(back.GetOrgDIBPtr()) == theirs);
    ASSERT_EQ(back.GetFileInfo(C(file), 1), 0);
    EXPECT_EQ(back.GetInfoFormat(), codes.FormatConvToWjI(codes.GetLeadFormat(row.code)));
    EXPECT_EQ(back.GetTotalPage(C(file)), 1u);
  }
}

// Codes whose format the control cannot write: refused with 20016, and the
// file that was there stays.
TEST_F(OtherFormats, CodesNotWrittenAreRefusedAndKeepTheFile) {
  Codes codes;
  CDIB dib;
  Hold(dib, MakeImage(24, 20, 10));
  int refused = 0;
  for (int code = 7; code <= 68; ++code) {
    const wjimage::ControlFormat* f = wjimage::FindControlFormat(codes.GetLeadFormat(code));
    if (f && f->writes) continue;
    SCOPED_TRACE(code);
    Spit(Path("keep"), "what was there");
    EXPECT_EQ(dib.Save(C(Path("keep")), code, 0, 0), 0);
    EXPECT_EQ(dib.GetErrorInformation(), 20016u);
    EXPECT_EQ(Slurp(Path("keep")), "what was there");
    ++refused;
  }
  EXPECT_GT(refused, 0);
  // Black-and-white formats take 1-bit pages only; icons 256 pixels a side.
  EXPECT_EQ(dib.Save(C(Path("keep")), 52, 0, 0), 0);
  EXPECT_EQ(dib.GetErrorInformation(), 20027u);
  CDIB big;
  Hold(big, MakeImage(24, 300, 20));
  EXPECT_EQ(big.Save(C(Path("keep")), 29, 0, 0), 0);
  EXPECT_EQ(big.GetErrorInformation(), 20011u);
  EXPECT_EQ(Slurp(Path("keep")), "what was there");
}

// The description-carrying kinds keep the document text and resolution;
// multi-page kinds append pages to the file, and refuse to append to a file
// of another kind.
TEST_F(OtherFormats, DocumentTextResolutionAndAppendedPages) {
  const std::string file = Path("doc.tif");
  for (int page = 1; page <= 2; ++page) {
    CDIB dib;
    Hold(dib, MakeImage(24, 30 + page, 20, false, static_cast<unsigned>(page)));
    std::string text = "page " + std::to_string(page);
    unsigned long len = static_cast<unsigned long>(text.size() + 1);
    dib.SetDocument(text.data(), len);
    _RESOLUTION res{300, 200, 2};
    dib.SetDIBResolution(res);
    ASSERT_EQ(dib.Save(C(file), 13, 0, 0), 1) << dib.GetErrorInformation();  // Deflate
  }
  CDIB back;
  ASSERT_EQ(back.GetTotalPage(C(file)), 2u);
  ASSERT_EQ(back.Load(C(file), 2, 0), 1) << back.GetErrorInformation();
  EXPECT_EQ(back.GetDIBSize().cx, 32);
  unsigned long len = 0;
  const char* doc = back.GetDocument(len);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(std::string(doc), "page 2");
  EXPECT_EQ(len, 7u);
  EXPECT_EQ(back.GetDIBResolution().x, 300);
  EXPECT_EQ(back.GetDIBResolution().y, 200);
  // Not a TIFF file: nothing is appended and the file stays.
  Spit(Path("other.tif"), "what was there");
  EXPECT_EQ(back.Save(C(Path("other.tif")), 13, 0, 0), 0);
  EXPECT_EQ(back.GetErrorInformation(), 20009u);
  EXPECT_EQ(Slurp(Path("other.tif")), "what was there");
  // GetFileFormat names the control's formats by library code.
  EXPECT_EQ(back.GetFileFormat(C(file)), 3);  // the own reader's TIFF number
  CDIB tga;
  Hold(tga, MakeImage(24, 5, 5));
  ASSERT_EQ(tga.Save(C(Path("x.tga")), 7, 0, 0), 1);
  EXPECT_EQ(tga.GetFileFormat(C(Path("x.tga"))), 7);
}

// A file of each format read through the control whose header declares a
// huge page in a few bytes: refused before any large allocation.
TEST_F(OtherFormats, HugeDeclaredSizesAreRefused) {
  const uint32_t n = 60000;
  std::string pad(64, '\0');
  std::string bmpInfo = Le32(40) + Le32(n) + Le32(n) + Le16(1) + Le16(24) + Le32(0) + Le32(0) + Le32(0) + Le32(0) +
                        Le32(0) + Le32(0);
  auto cals = [](const std::string& line) { return line + std::string(128 - line.size(), ' '); };
  struct Hostile {
    const char* name;
    std::string bytes;
  } files[] = {
      {"huge.tga", std::string("\0\0\2\0\0\0\0\0\0\0\0\0", 12) + Le16(n) + Le16(n) + "\x18\x20" + pad},
      {"huge.jp2", std::string("\xFF\x4F\xFF\x51\x00\x29\x00\x00", 8) + Be32(n) + Be32(n) + Be32(0) + Be32(0) +
                       Be32(n) + Be32(n) + Be32(0) + Be32(0) + std::string("\x00\x01\x07\x01\x01", 5) + pad},
      {"huge.bmp", "BM" + Le32(100) + Le32(0) + Le32(54) + bmpInfo + pad},
      {"rle.bmp", "BM" + Le32(100) + Le32(0) + Le32(54) + Le32(40) + Le32(n) + Le32(n) + Le16(1) + Le16(8) + Le32(1) +
                      Le32(0) + Le32(0) + Le32(0) + Le32(0) + Le32(0) + pad},
      {"os2.bmp", "BM" + Le32(100) + Le32(0) + Le32(26) + Le32(12) + Le16(n) + Le16(n) + Le16(1) + Le16(24) + pad},
      {"huge.ico", std::string("\0\0\1\0\1\0", 6) + std::string("\0\0\0\0\1\0\x18\0", 8) + Le32(40) + Le32(22) +
                       bmpInfo + pad},
      {"huge.psd", "8BPS" + Be16(1) + std::string(6, '\0') + Be16(3) + Be32(n) + Be32(n) + Be16(8) + Be16(3) +
                       Be32(0) + Be32(0) + Be32(0) + Be16(0) + pad},
      {"huge.ras", std::string("\x59\xA6\x6A\x95", 4) + Be32(n) + Be32(n) + Be32(24) + Be32(0) + Be32(1) + Be32(0) +
                       Be32(0) + pad},
      {"huge.sgi", std::string("\x01\xDA\x00\x01", 4) + Be16(3) + Be16(n) + Be16(n) + Be16(3) + Be32(0) + Be32(255) +
                       std::string(492, '\0') + pad},
      {"huge.ppm", "P6\n60000 60000\n255\n" + pad},
      {"huge.jbg", std::string("\0\0\1\0", 4) + Be32(n) + Be32(n) + Be32(128) + std::string("\0\0\0\0", 4) + pad},
      {"huge.cal", cals("srcdocid: NONE") + cals("rtype: 1") + cals("rorient: 000,270") +
                       cals("rpelcnt: 060000,060000") + cals("rdensty: 0300") + std::string(128 * 11, ' ') + pad},
      {"huge.xbm", "#define h_width 60000\n#define h_height 60000\nstatic char h_bits[] = {0x00};\n"},
      {"huge.wbmp", std::string("\0\0\x83\xD4\x60\x83\xD4\x60", 8) + pad},
      {"huge.xwd", Be32(100) + Be32(7) + Be32(2) + Be32(24) + Be32(n) + Be32(n) + Be32(0) + Be32(1) + Be32(32) +
                       Be32(1) + Be32(32) + Be32(32) + Be32(n * 4) + Be32(4) + Be32(0xFF0000) + Be32(0xFF00) +
                       Be32(0xFF) + Be32(8) + Be32(0) + Be32(0) + Be32(n) + Be32(n) + Be32(0) + Be32(0) + Be32(0) +
                       pad},
      {"huge.tif", "II" + Le16(42) + Le32(8) + Le16(5) + Le16(256) + Le16(4) + Le32(1) + Le32(n) + Le16(257) +
                       Le16(4) + Le32(1) + Le32(n) + Le16(259) + Le16(3) + Le32(1) + Le32(8) + Le16(273) + Le16(4) +
                       Le32(1) + Le32(8) + Le16(279) + Le16(4) + Le32(1) + Le32(16) + Le32(0) + pad},
  };
  for (const Hostile& h : files) {
    SCOPED_TRACE(h.name);
    Spit(Path(h.name), h.bytes);
    CDIB dib;
    auto start = std::chrono::steady_clock::now();
    MemoryWatch watch;
    EXPECT_EQ(dib.Load(C(Path(h.name)), 1, 0), 0);
    unsigned long code = dib.GetErrorInformation();
    EXPECT_NE(code, 0u);
    EXPECT_LT(watch.Largest(), size_t{4} << 20);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s: refused with %lu in %lld ms, largest block %zu bytes\n", h.name, code, static_cast<long long>(ms),
                watch.Largest());
  }
}
