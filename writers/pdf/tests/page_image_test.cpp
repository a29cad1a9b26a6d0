// Page images from outside: CMYK JPEGs of the Adobe form, paths that name
// no regular file, and packed DIBs whose headers no image has.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "test_support.h"

using namespace zqtest;

namespace {

// Four flat quadrants of CMYK ink (C, M, Y, K in 0..255).
const uint8_t kInks[4][4] = {{200, 30, 0, 0}, {0, 180, 160, 20}, {20, 0, 220, 60}, {0, 0, 0, 140}};

// A 64 x 64 CMYK JPEG; libjpeg writes the Adobe marker and the samples
// inverted, as Adobe writers store them.
void WriteCmykJpeg(const std::string& path) {
  std::vector<uint8_t> pixels(64 * 64 * 4);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      for (int k = 0; k < 4; ++k) pixels[(y * 64 + x) * 4 + k] = static_cast<uint8_t>(255 - kInks[(y / 32) * 2 + x / 32][k]);
  WriteJpegPixels(path, 64, 64, 4, pixels, 100);
}

// CMYK samples of a JPEG as ImageMagick decodes them.
std::string CmykSamples(TestFolder& dir, const std::string& jpeg) {
  std::string raw = dir.File("samples.cmyk");
  ToolResult r = RunTool({"convert", jpeg, "-depth", "8", "cmyk:" + raw});
  EXPECT_EQ(r.status, 0) << r.output;
  return ReadFile(raw);
}

// A one-page PDF of 64 x 64 points showing 64 x 64 plain CMYK samples.
std::string CmykImagePdf(const std::string& samples) {
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 64 64] /Contents 4 0 R /Resources << /XObject << /Im1 5 0 R >> >> >>",
      "<< /Length 30 >>\nstream\nq 64 0 0 64 0 0 cm /Im1 Do Q\nendstream",
      "<< /Type /XObject /Subtype /Image /Width 64 /Height 64 /ColorSpace /DeviceCMYK /BitsPerComponent 8 /Length " +
          std::to_string(samples.size()) + " >>\nstream\n" + samples + "\nendstream"};
  std::string pdf = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t o : offsets) {
    char line[32];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

int OnePage(TestFolder& dir, const char* jpeg, const BITMAPINFOHEADER* dib = nullptr) {
  _APL_REGN region = MakeRegion(APL_KIND_PICTURE, 72);
  EXPECT_EQ(TyrSavePdfInit(40, dir.File("p.pdf").c_str(), 0, nullptr), 0);
  int rc = TyrSavePdfFile4(40, dib, jpeg, &region, 1, 64, 64, 1, nullptr);
  _PROPERTYINFO p = EmptyProperties();
  int term = TyrSavePdfTerminate(40, &p);
  if (rc == 0) {
    EXPECT_EQ(term, 0);
  }
  return rc;
}

}  // namespace

TEST(PageImages, AdobeCmykJpegRendersWithItsOwnInks) {
  TestFolder dir;
  std::string jpeg = dir.File("cmyk.jpg");
  WriteCmykJpeg(jpeg);
  ASSERT_EQ(OnePage(dir, jpeg.c_str()), 0);
  std::string pdf = ReadFile(dir.File("p.pdf"));
  EXPECT_NE(pdf.find("/ColorSpace /DeviceCMYK\r\n/Decode [1 0 1 0 1 0 1 0]\r\n"), std::string::npos);
  EXPECT_TRUE(QpdfCheck(dir.File("p.pdf")));
  // The page against the JPEG as ImageMagick decodes it (plain CMYK
  // samples, placed in a PDF of their own), both rendered by pdftoppm: the
  // same colours at each quadrant's centre.
  std::string samples = CmykSamples(dir, jpeg);
  ASSERT_EQ(samples.size(), 64u * 64u * 4u);
  for (int q = 0; q < 4; ++q)
    for (int k = 0; k < 4; ++k)
      EXPECT_NEAR(static_cast<uint8_t>(samples[((16 + 32 * (q / 2)) * 64 + 16 + 32 * (q % 2)) * 4 + k]), kInks[q][k], 3);
  WriteFile(dir.File("reference.pdf"), CmykImagePdf(samples));
  ASSERT_EQ(RunTool({"pdftoppm", "-r", "72", dir.File("p.pdf"), dir.File("page")}).status, 0);
  ASSERT_EQ(RunTool({"pdftoppm", "-r", "72", dir.File("reference.pdf"), dir.File("ref")}).status, 0);
  int w, h, ch, rw, rh, rch;
  auto page = ReadPnm(dir.File("page-1.ppm"), &w, &h, &ch);
  auto ref = ReadPnm(dir.File("ref-1.ppm"), &rw, &rh, &rch);
  ASSERT_EQ(page.size(), 64u * 64u * 3u);
  ASSERT_EQ(ref.size(), page.size());
  for (int q = 0; q < 4; ++q) {
    size_t at = ((16 + 32 * (q / 2)) * 64 + 16 + 32 * (q % 2)) * 3;
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(page[at + k], ref[at + k], 4) << "quadrant " << q << " channel " << k;
  }
  // A CMYK JPEG without the marker keeps its samples as they are.
  std::string plain = ReadFile(jpeg);
  size_t app14 = plain.find("\xFF\xEE");
  ASSERT_NE(app14, std::string::npos);
  plain[app14 + 4] = 'X';  // "Xdobe": no longer the Adobe form
  WriteFile(dir.File("plain.jpg"), plain);
  ASSERT_EQ(OnePage(dir, dir.File("plain.jpg").c_str()), 0);
  EXPECT_EQ(ReadFile(dir.File("p.pdf")).find("/Decode"), std::string::npos);
}

TEST(PageImages, PathsThatNameNoRegularFileReturnAtOnce) {
  TestFolder dir;
  std::string fifo = dir.File("pipe.jpg");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string folder = dir.File("folder.jpg");
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  struct Case {
    const char* name;
    std::string path;
  } cases[] = {{"fifo", fifo}, {"folder", folder}, {"device", "/dev/zero.jpg"}};
  // /dev/zero itself has no JPEG extension; a link with one points at it.
  ASSERT_EQ(symlink("/dev/zero", dir.File("zero.jpg").c_str()), 0);
  cases[2].path = dir.File("zero.jpg");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(OnePage(dir, c.path.c_str()), 121);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_FALSE(Exists(dir.File("p.pdf")));
  }
}

TEST(PageImages, DibHeadersOutsideSaneBoundsAre103) {
  TestFolder dir;
  auto good = MakeDib(64, 64, 24, [](int, int) { return 0x00FF8000u; });
  ASSERT_EQ(OnePage(dir, nullptr, reinterpret_cast<BITMAPINFOHEADER*>(good.data())), 0);
  ::unlink(dir.File("p.pdf").c_str());
  struct Case {
    const char* name;
    void (*change)(BITMAPINFOHEADER&);
    int expected;
  } cases[] = {
      {"header size 12", [](BITMAPINFOHEADER& h) { h.biSize = 12; }, 103},
      {"header size 4096", [](BITMAPINFOHEADER& h) { h.biSize = 4096; }, 103},
      {"width 0", [](BITMAPINFOHEADER& h) { h.biWidth = 0; }, 103},
      {"width 70000", [](BITMAPINFOHEADER& h) { h.biWidth = 70000; }, 103},
      {"negative width", [](BITMAPINFOHEADER& h) { h.biWidth = -64; }, 103},
      {"height 70000", [](BITMAPINFOHEADER& h) { h.biHeight = 70000; }, 103},
      {"height -70000", [](BITMAPINFOHEADER& h) { h.biHeight = -70000; }, 103},
      {"lowest height", [](BITMAPINFOHEADER& h) { h.biHeight = INT32_MIN; }, 103},
      {"two planes", [](BITMAPINFOHEADER& h) { h.biPlanes = 2; }, 103},
      {"7 bits", [](BITMAPINFOHEADER& h) { h.biBitCount = 7; }, 103},
      {"compression 99", [](BITMAPINFOHEADER& h) { h.biCompression = 99; }, 103},
      {"300 colours", [](BITMAPINFOHEADER& h) { h.biClrUsed = 300; }, 103},
      {"huge colour count", [](BITMAPINFOHEADER& h) { h.biClrUsed = 0x40000000; }, 103},
      // Sound headers of images the writer does not read.
      {"32 bits", [](BITMAPINFOHEADER& h) { h.biBitCount = 32; }, 1001},
      {"bit fields", [](BITMAPINFOHEADER& h) { h.biCompression = 3; }, 1001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto dib = good;
    c.change(*reinterpret_cast<BITMAPINFOHEADER*>(dib.data()));
    EXPECT_EQ(OnePage(dir, nullptr, reinterpret_cast<BITMAPINFOHEADER*>(dib.data())), c.expected);
    EXPECT_FALSE(Exists(dir.File("p.pdf")));
  }
  // A 4-bit DIB may name fewer than 16 colours but not more.
  auto four = MakeDib(8, 8, 8, [](int x, int) { return static_cast<uint32_t>(x); });
  auto& h = *reinterpret_cast<BITMAPINFOHEADER*>(four.data());
  h.biBitCount = 4;
  h.biClrUsed = 17;
  EXPECT_EQ(OnePage(dir, nullptr, &h), 103);
}
