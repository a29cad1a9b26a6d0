/*
 * Stores and loads files of the BMP, JPEG, PNG, PCX, DCX and RZV formats and checks both the bytes
 * on disk and the pixels that come back. Inputs are written by the library itself, built byte by
 * byte in the test, or made by ImageMagick, which also serves as a second decoder. Each test works
 * in its fixture's own folder, so the convert and identify tools must be on the path but no sample
 * files are needed. A typical test gives an image to one CDIB, stores it, and loads it with
 * another, so nothing kept in memory can stand in for the file.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <fstream>
#include "fax_codec.h"
#include "file_fixture.h"
#include "image_files.h"
#include "last_error.h"

using namespace wjtest;

namespace {
class FileFormats : public FileFixture {
 protected:
  // Grey values of an image file as ImageMagick decodes it (top row first).
  std::vector<uint8_t> MagickGrey(const std::string& path, int w, int h) {
    // The raw output has no header, one byte per pixel. The exit status is not looked at: a failed
    // conversion shows in the size check that follows.
    Run({"convert", path, "-depth", "8", "gray:" + Path("magick.raw")});
    std::string raw = Slurp(Path("magick.raw"));
    EXPECT_EQ(raw.size(), static_cast<size_t>(w * h));
    return std::vector<uint8_t>(raw.begin(), raw.end());
  }
  static uint32_t LE32(const std::string& s, size_t o) {
    uint32_t v;
    // Copies the bytes in the machine's own order, so the result is the file's little-endian value
    // on a little-endian host. The offset need not be aligned.
    std::memcpy(&v, s.data() + o, 4);
    return v;
  }
};

// Same pixels by colour (palette looked up), any depth.
void ExpectSameColours(BITMAPINFOHEADER* a, BITMAPINFOHEADER* b) {
  ASSERT_EQ(a->biWidth, b->biWidth);
  ASSERT_EQ(std::abs(a->biHeight), std::abs(b->biHeight));
  // ConvertDIBTo24 can hand back its argument instead of a new image, which is why the results are
  // freed only when they differ from it.
  BITMAPINFOHEADER* ra = ConvertDIBTo24(a);
  BITMAPINFOHEADER* rb = ConvertDIBTo24(b);
  for (int y = 0; y < std::abs(a->biHeight); ++y)
    for (int x = 0; x < a->biWidth; ++x) ASSERT_EQ(Pixel(ra, x, y), Pixel(rb, x, y)) << x << "," << y;
  if (ra != a) FreeDIB(ra);
  if (rb != b) FreeDIB(rb);
}
}  // namespace

TEST_F(FileFormats, BmpResolutionAndMonochromePalette) {
  CDIB dib;
  _RESOLUTION r{96, 96, 2};
  BITMAPINFOHEADER* mono = MakeImage(1, 13, 5);
  // A 1-bit image with colour table black, white.
  wjimage::DibColors(mono)[0] = RGBQUAD{0, 0, 0, 0};
  wjimage::DibColors(mono)[1] = RGBQUAD{255, 255, 255, 0};
  // The CDIB takes over mono, so a second image with the same pixels is kept for comparison.
  DibPtr ref(MakeImage(1, 13, 5));
  dib.SetDIBPointer(mono, r);
  ASSERT_EQ(dib.StoreBMPFile(C(Path("m.bmp"))), 1);
  std::string bytes = Slurp(Path("m.bmp"));
  // 96 dots per inch are 96 / 0.0254 = 3779.5 dots per metre, rounded up to 3780. The field lies
  // 24 bytes into the info header, which follows the 14-byte file header.
  EXPECT_EQ(LE32(bytes, 14 + 24), 3780u);  // biXPelsPerMeter
  CDIB load;
  ASSERT_EQ(load.LoadDIBObject(C(Path("m.bmp")), 1), 1);
  EXPECT_EQ(load.GetDIBResolution().x, 96);
  EXPECT_EQ(load.GetDIBResolution().unit, 2);
  BITMAPINFOHEADER* got = load.GetOrgDIBPtr();
  EXPECT_EQ(wjimage::DibColors(got)[0].rgbRed, 255);  // white first now
  // Loading swapped the two colours and inverted the bits with them, so each index is the opposite
  // of the stored one while the picture looks the same.
  for (int x = 0; x < 13; ++x) EXPECT_EQ(Pixel(got, x, 0), 1 - Pixel(ref.get(), x, 0));
  ASSERT_EQ(load.StoreBMPFile(C(Path("m2.bmp"))), 1);
  // Byte 54 is 14 + 40, the blue byte of the first colour entry.
  EXPECT_EQ(static_cast<uint8_t>(Slurp(Path("m2.bmp"))[54]), 255);  // entry 0 saved white
  // A negative height is refused.
  bytes[22] = static_cast<char>(0xFB);
  // Bytes 22 to 25 are biHeight, low byte first: FB FF FF FF is -5, the top-down form of the same
  // image.
  bytes[23] = bytes[24] = bytes[25] = static_cast<char>(0xFF);
  Spit(Path("neg.bmp"), bytes);
  EXPECT_EQ(load.LoadDIBObject(C(Path("neg.bmp")), 1), 0);
  EXPECT_EQ(load.GetErrorInformation(), 2007u);
}

TEST_F(FileFormats, DeepBmpsLoadAsTwentyFourBits) {
  // 16 bits with 5-6-5 bit fields (masks after the header), made here.
  std::string b16(14 + 40 + 12 + 4, '\0');
  std::memcpy(&b16[0], "BM", 2);
  BITMAPINFOHEADER h16{40, 2, 1, 1, 16, BI_BITFIELDS, 4, 0, 0, 0, 0};
  // Only the two signature bytes of the file header are set, so the pixel offset at byte 10 is 0;
  // the pixels are expected directly behind the masks, at 54 + 12 = 66.
  std::memcpy(&b16[14], &h16, 40);
  const uint32_t masks[3] = {0xF800, 0x07E0, 0x001F};
  std::memcpy(&b16[54], masks, 12);
  const uint16_t px16[2] = {0xF800, 0x001F};
  std::memcpy(&b16[66], px16, 4);
  Spit(Path("d16.bmp"), b16);
  CDIB load;
  ASSERT_EQ(load.LoadDIBObject(C(Path("d16.bmp")), 1), 1) << load.GetErrorInformation();
  EXPECT_EQ(load.GetOrgDIBPtr()->biBitCount, 24);
  // A 5-bit value is shifted up without filling the low bits: full red 31 becomes 31 * 8 = 0xF8,
  // not 0xFF. The blue of the next pixel does the same.
  EXPECT_EQ(Pixel(load.GetOrgDIBPtr(), 0, 0), 0xF80000u);
  EXPECT_EQ(Pixel(load.GetOrgDIBPtr(), 1, 0), 0x0000F8u);
  // 32 bits, made here: blue, green, red and a fourth byte per pixel.
  std::string bmp(14 + 40 + 3 * 2 * 4, '\0');
  uint32_t size = static_cast<uint32_t>(bmp.size()), off = 54;
  std::memcpy(&bmp[0], "BM", 2);
  std::memcpy(&bmp[2], &size, 4);
  std::memcpy(&bmp[10], &off, 4);
  // 2835 dots per metre are 72 dots per inch, which is what the loader is asked for at the end.
  // Rows of 32-bit pixels need no padding, so 3 * 2 * 4 = 24 bytes.
  BITMAPINFOHEADER h{40, 3, 2, 1, 32, BI_RGB, 24, 2835, 2835, 0, 0};
  std::memcpy(&bmp[14], &h, 40);
  for (int k = 0; k < 6; ++k) {
    uint8_t px[4] = {uint8_t(k), uint8_t(10 * k), uint8_t(200 + k), 0x80};
    std::memcpy(&bmp[54 + k * 4], px, 4);
  }
  Spit(Path("d32.bmp"), bmp);
  ASSERT_EQ(load.LoadDIBObject(C(Path("d32.bmp")), 1), 1) << load.GetErrorInformation();
  EXPECT_EQ(load.GetOrgDIBPtr()->biBitCount, 24);
  // Row 1 from the top is the first row in the file, so this is k = 1: blue 1, green 10 (0x0A),
  // red 201 (0xC9). The fourth byte, 0x80, is dropped.
  EXPECT_EQ(Pixel(load.GetOrgDIBPtr(), 1, 1), 0xC90A01u);  // bottom row first in the file
  EXPECT_EQ(load.GetDIBResolution().x, 72);
}

TEST_F(FileFormats, RunLengthBmpsReadPixelExact) {
  // RLE8 written by ImageMagick.
  ASSERT_EQ(Run({"convert", "-size", "37x19", "gradient:black-white", "-colors", "200", "-type", "palette",
                 "-compress", "RLE", "bmp3:" + Path("r8.bmp")}), 0);
  std::string r8 = Slurp(Path("r8.bmp"));
  // Byte 30 is biCompression. Without this check the test would also pass on an uncompressed file
  // and show nothing about run lengths.
  ASSERT_EQ(LE32(r8, 30), 1u);  // BI_RLE8
  std::vector<uint8_t> want = MagickGrey(Path("r8.bmp"), 37, 19);
  CDIB load;
  ASSERT_EQ(load.LoadDIBObject(C(Path("r8.bmp")), 1), 1) << load.GetErrorInformation();
  BITMAPINFOHEADER* img = load.GetOrgDIBPtr();
  EXPECT_EQ(img->biCompression, BI_RGB);
  for (int y = 0; y < 19; ++y)
    for (int x = 0; x < 37; ++x) ASSERT_EQ(wjimage::DibColors(img)[Pixel(img, x, y)].rgbRed, want[y * 37 + x]);

  // RLE4 (ImageMagick reads but does not write it): runs, an absolute run,
  // a delta and end of bitmap on a 7 x 3 image with 16 greys.
  std::string bmp;
  // Each byte holds two pixels, high nibble first, and a run alternates between them: 5, 0x90
  // gives 9 0 9 0 9. The two pixels passed over by the delta are not coded at all and must read as
  // index 0.
  const uint8_t rle[] = {
      4, 0x12,          // 1 2 1 2
      0, 3, 0x34, 0x50, // absolute 3 4 5 (3 nibbles, padded to 2 bytes)
      0, 0,             // end of line (row 0, bottom)
      7, 0xEE,          // row 1: seven 14s
      0, 0,             //
      0, 2, 2, 0,       // delta: two to the right
      5, 0x90,          // row 2: _ _ 9 0 9 0 9
      0, 1};
  uint32_t palette = 16 * 4, head = 14 + 40 + palette;
  bmp.resize(head);
  uint32_t size = head + sizeof rle;
  std::memcpy(&bmp[0], "BM", 2);
  std::memcpy(&bmp[2], &size, 4);
  std::memcpy(&bmp[10], &head, 4);
  BITMAPINFOHEADER h{40, 7, 3, 1, 4, BI_RLE4, sizeof rle, 0, 0, 16, 0};
  std::memcpy(&bmp[14], &h, 40);
  for (int i = 0; i < 16; ++i) {
    // Steps of 17 spread 16 indices over 0 to 255, so each index has its own grey and the
    // comparison with ImageMagick tells any two apart.
    uint8_t g = static_cast<uint8_t>(i * 17);
    uint8_t e[4] = {g, g, g, 0};
    std::memcpy(&bmp[54 + i * 4], e, 4);
  }
  bmp.append(reinterpret_cast<const char*>(rle), sizeof rle);
  Spit(Path("r4.bmp"), bmp);
  std::vector<uint8_t> magick = MagickGrey(Path("r4.bmp"), 7, 3);
  ASSERT_EQ(load.LoadDIBObject(C(Path("r4.bmp")), 1), 1) << load.GetErrorInformation();
  img = load.GetOrgDIBPtr();
  // Listed top row first, the reverse of the codes above, which start with the bottom row.
  const int expect[3][7] = {{0, 0, 9, 0, 9, 0, 9}, {14, 14, 14, 14, 14, 14, 14}, {1, 2, 1, 2, 3, 4, 5}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 7; ++x) {
      EXPECT_EQ(Pixel(img, x, y), static_cast<uint32_t>(expect[y][x])) << x << "," << y;
      EXPECT_EQ(wjimage::DibColors(img)[Pixel(img, x, y)].rgbRed, magick[y * 7 + x]) << x << "," << y;
    }
}

TEST_F(FileFormats, JpegDensityDepthAndColourSpaces) {
  CDIB dib;
  _RESOLUTION r{118, 118, 3};
  dib.SetDIBPointer(MakeImage(24, 16, 8), r);  // 118 dpcm becomes 300 dpi on adoption
  // Adoption has already converted the resolution to inches, so the centimetre values are put back
  // to make the store deal with unit 3.
  dib.m_Resolution = _RESOLUTION{118, 118, 3};
  ASSERT_EQ(dib.StoreJPEGFile(C(Path("c.jpg")), 90), 1);
  CDIB load;
  ASSERT_EQ(load.LoadDIBObject(C(Path("c.jpg")), 1), 1);
  EXPECT_EQ(load.GetDIBResolution().x, 300);  // (118 * 127 + 25) / 50
  EXPECT_EQ(load.GetOrgDIBPtr()->biBitCount, 24);
  // Grey JPEG: 8 bits with the grey ramp.
  ASSERT_EQ(Run({"convert", "-size", "8x8", "gradient:", "-colorspace", "Gray", Path("g.jpg")}), 0);
  ASSERT_EQ(load.LoadDIBObject(C(Path("g.jpg")), 1), 1);
  EXPECT_EQ(load.GetOrgDIBPtr()->biBitCount, 8);
  // Entry 200 holding grey 200 shows that sample values serve directly as indices.
  EXPECT_EQ(wjimage::DibColors(load.GetOrgDIBPtr())[200].rgbGreen, 200);
  // CMYK is refused.
  ASSERT_EQ(Run({"convert", "-size", "8x8", "xc:red", "-colorspace", "CMYK", Path("k.jpg")}), 0);
  EXPECT_EQ(load.LoadDIBObject(C(Path("k.jpg")), 1), 0);
  // 1-bit images are not written as JPEG; 8-bit palette images are, in colour.
  dib.SetDIBPointer(MakeImage(1, 8, 8), r);
  // The refusal is tied to depth 1 and reported as 2004; the 8-bit image further down is accepted.
  EXPECT_EQ(dib.StoreJPEGFile(C(Path("m.jpg")), 75), 0);
  EXPECT_EQ(dib.GetErrorInformation(), 2004u);
  // The pixels are left zeroed, so the whole image is entry 0. RGBQUAD lists blue first, which
  // makes {0, 0, 255, 0} red.
  BITMAPINFOHEADER* pal = AllocDIB(8, 8, 8);
  wjimage::DibColors(pal)[0] = RGBQUAD{0, 0, 255, 0};  // red
  dib.SetDIBPointer(pal, r);
  ASSERT_EQ(dib.StoreJPEGFile(C(Path("p.jpg")), 95), 1);
  ASSERT_EQ(load.LoadDIBObject(C(Path("p.jpg")), 1), 1);
  EXPECT_EQ(load.GetOrgDIBPtr()->biBitCount, 24);
  // JPEG is lossy, so red has to be close to 255 rather than equal to it.
  EXPECT_GT(Pixel(load.GetOrgDIBPtr(), 4, 4) >> 16, 0xF0u);
}

TEST_F(FileFormats, PngKeepsPaletteDepth) {
  for (int bits : {1, 4, 8, 24}) {
    CDIB dib;
    _RESOLUTION r{200, 200, 2};
    BITMAPINFOHEADER* img = MakeImage(bits, 11, 6);
    if (bits == 4) {
      img->biClrUsed = 12;  // every index below 12
      // Both nibbles of every byte are folded below 12, since a PNG may not use an index beyond
      // its palette: 0xDE becomes 0x12.
      for (DWORD k = 0; k < img->biSizeImage; ++k) {
        BYTE& b = wjimage::DibBits(img)[k];
        b = static_cast<BYTE>((((b >> 4) % 12) << 4) | ((b & 0x0F) % 12));
      }
    }
    dib.SetDIBPointer(img, r);
    std::string path = Path("p", bits, ".png");
    ASSERT_EQ(dib.StorePNGFile(C(path)), 1);
    std::string png = Slurp(path);
    ASSERT_GT(png.size(), 33u);
    // The signature takes 8 bytes, the chunk's length and name 8, width and height 4 each, so the
    // bit depth is byte 24 and the colour type byte 25.
    EXPECT_EQ(png[24], bits == 24 ? 8 : bits);  // IHDR bit depth
    EXPECT_EQ(png[25], bits == 24 ? 2 : 3);     // colour type
    if (bits == 4) {
      size_t plte = png.find("PLTE");
      ASSERT_NE(plte, std::string::npos);
      // A chunk's length stands in the 4 bytes before its name, high byte first. Twelve used
      // colours of 3 bytes give 36; a table padded to 16 colours would give 48.
      uint32_t len = (uint8_t(png[plte - 4]) << 24) | (uint8_t(png[plte - 3]) << 16) | (uint8_t(png[plte - 2]) << 8) |
                     uint8_t(png[plte - 1]);
      EXPECT_EQ(len, 12u * 3);
      std::string info = RunText({"identify", "-verbose", path});
      EXPECT_NE(info.find("png:IHDR.bit_depth: 4"), std::string::npos) << info;
      EXPECT_NE(info.find("png:IHDR.color_type: 3"), std::string::npos);
    }
    // ImageMagick sees the same colours.
    Run({"convert", path, "-depth", "8", "rgb:" + Path("png.raw")});
    std::string raw = Slurp(Path("png.raw"));
    ASSERT_EQ(raw.size(), 11u * 6 * 3);
    BITMAPINFOHEADER* rgb = ConvertDIBTo24(dib.GetOrgDIBPtr());
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 11; ++x) {
        // A pixel value has red in its upper byte and the raw file has red first, so exchanged
        // channels would show here.
        uint32_t v = Pixel(rgb, x, y);
        ASSERT_EQ(uint8_t(raw[(y * 11 + x) * 3]), (v >> 16) & 0xFF);
        ASSERT_EQ(uint8_t(raw[(y * 11 + x) * 3 + 2]), v & 0xFF);
      }
    if (rgb != dib.GetOrgDIBPtr()) FreeDIB(rgb);
  }
}

TEST_F(FileFormats, PcxAndDcxRoundTrip) {
  for (int bits : {1, 4, 8, 24}) {
    CDIB dib;
    _RESOLUTION r{200, 200, 3};
    dib.SetDIBPointer(MakeImage(bits, 29, 7, false, 3), r);
    // SetDIBPointer converts the centimetre unit, so it is set again for the store to see it.
    dib.m_Resolution = _RESOLUTION{200, 200, 3};
    DibPtr ref(MakeImage(bits, 29, 7, false, 3));
    std::string path = Path("i", bits, ".pcx");
    ASSERT_EQ(dib.StorePCXFile(C(path)), 1);
    std::string pcx = Slurp(path);
    // Four-bit images are split into 4 planes of 1 bit and 24-bit images into 3 planes of 8 bits;
    // the others use one plane.
    EXPECT_EQ(uint8_t(pcx[65]), bits == 4 ? 4 : bits == 24 ? 3 : 1);  // planes
    EXPECT_EQ(uint8_t(pcx[12]) | (uint8_t(pcx[13]) << 8), 508);       // 200 dpcm
    if (bits == 8) {
      // The 256-colour palette closes the file: a marker byte 12 and 256 * 3 bytes, 769 in all.
      EXPECT_EQ(pcx[pcx.size() - 769], 12);
    }
    CDIB load;
    ASSERT_EQ(load.LoadDIBObject(C(path), 1), 1) << bits;
    ExpectSameColours(load.GetOrgDIBPtr(), ref.get());
    if (bits == 1) {
      EXPECT_EQ(wjimage::DibColors(load.GetOrgDIBPtr())[0].rgbRed, 0);  // PCX: 0 is black
    }
    // Two DCX pages of each depth.
    std::string dcx = Path("d", bits, ".dcx");
    ASSERT_EQ(dib.StoreDCXFile(C(dcx)), 1);
    // Storing to the same name again appends a page instead of replacing the file.
    ASSERT_EQ(dib.StoreDCXFile(C(dcx)), 1);
    std::string d = Slurp(dcx);
    EXPECT_EQ(LE32(d, 0), 0x3ADE68B1u);
    // The table is the 4-byte signature and 1024 offsets of 4 bytes: 4 + 4096 = 4100. It keeps its
    // full size however few pages are listed.
    EXPECT_EQ(LE32(d, 4), 4100u);  // the first page follows the table
    // The second page begins where the first ends, which also shows that a page takes exactly the
    // bytes of the separate PCX file. The zero after it ends the list.
    EXPECT_EQ(LE32(d, 8), 4100u + pcx.size());
    EXPECT_EQ(LE32(d, 12), 0u);
    EXPECT_EQ(load.GetTotalPage(C(dcx)), 2u);
    ASSERT_EQ(load.LoadDIBObject(C(dcx), 2), 1);
    ExpectSameColours(load.GetOrgDIBPtr(), ref.get());
    // 200 dots per centimetre come back as 200 * 2.54 = 508 dots per inch.
    EXPECT_EQ(load.GetDIBResolution().x, 508);
  }
  // Resolution unit 0 (pages from PDF files) writes 0 dpi instead of failing.
  CDIB dib;
  _RESOLUTION r{150, 150, 2};
  dib.SetDIBPointer(MakeImage(8, 4, 4), r);
  dib.m_Resolution.unit = 0;
  ASSERT_EQ(dib.StorePCXFile(C(Path("u0.pcx"))), 1);
}

TEST_F(FileFormats, RzvPagesWithTheirResolution) {
  Bitmap page = ScannedPage(120, 40);
  DibPtr img(BitmapDib(page));
  std::vector<BYTE> t6;
  // EncodeMMRImage starts at the top row, and rows of a bottom-up DIB lie at falling addresses,
  // hence the negative stride.
  wjimage::EncodeMMRImage(wjimage::DibRowFromTop(img.get(), 0), t6, 120,
                          -static_cast<ptrdiff_t>(wjimage::RowBytes(1, 120)), 40);
  std::vector<BYTE> raw;
  for (int y = 0; y < 40; ++y) {
    const BYTE* row = wjimage::DibRowFromTop(img.get(), y);
    // 120 pixels are 15 bytes, while the DIB row is padded to 16; the raw page stores its rows
    // without the padding.
    raw.insert(raw.end(), row, row + 15);
  }
  // Builds the 62 bytes in front of each page. Bytes that are not set stay 0, and numbers are
  // copied in the machine's little-endian order.
  auto header = [](const char* coding, size_t len, uint16_t pages, uint16_t fill, uint16_t h, uint16_t v) {
    std::string s(62, '\0');
    std::memcpy(&s[0], coding, 2);
    uint32_t l = static_cast<uint32_t>(len), w = 120, rows = 40;
    std::memcpy(&s[2], &l, 4);
    std::memcpy(&s[6], &w, 4);
    std::memcpy(&s[10], &rows, 4);
    std::memcpy(&s[14], &pages, 2);
    std::memcpy(&s[18], &fill, 2);
    std::memcpy(&s[20], &h, 2);
    std::memcpy(&s[22], &v, 2);
    return s;
  };
  // Pages follow one another, each with its own header, so page 3 is reached by the data lengths
  // of the two before it. Only the first header carries the page count; the others have 0 there.
  std::string file = header("MZ", t6.size(), 3, 0, 200, 100) + std::string(t6.begin(), t6.end()) +
                     header("RZ", raw.size(), 0, 1, 400, 400) + std::string(raw.begin(), raw.end()) +
                     header("MZ", t6.size(), 0, 0, 0, 300) + std::string(t6.begin(), t6.end());
  Spit(Path("scan.rzv"), file);
  Spit(Path("scan.bin"), file);
  CDIB load;
  EXPECT_EQ(load.GetTotalPage(C(Path("scan.rzv"))), 3u);
  // Page 3 has a horizontal resolution of 0. Both directions then read as 200, and its vertical
  // 300 is not used.
  struct Case {
    int page, x, y;
  } cases[] = {{1, 200, 100}, {2, 400, 400}, {3, 200, 200}};
  for (const Case& c : cases) {
    ASSERT_EQ(load.LoadDIBObject(C(Path("scan.rzv")), c.page), 1) << c.page << " " << load.GetErrorInformation();
    EXPECT_EQ(DibBilevel(load.GetOrgDIBPtr()).black, page.black) << c.page;
    EXPECT_EQ(load.GetDIBResolution().x, c.x) << c.page;
    EXPECT_EQ(load.GetDIBResolution().y, c.y) << c.page;
  }
  // Without its name the file is for the hosted control, which cannot read it.
  EXPECT_EQ(load.LoadDIBObject(C(Path("scan.bin")), 1), 0);
  EXPECT_EQ(load.GetErrorInformation(), 20009u);
  // A page beyond the count of the first header.
  wjimage::WjFile f;
  ASSERT_TRUE(f.Open(Path("scan.rzv"), wjimage::WjFile::kRead, nullptr));
  // The file holds three pages, so page 4 is the first one out of range.
  EXPECT_EQ(wjimage::ReadRZVPage(&f, 4, nullptr), nullptr);
  EXPECT_EQ(wjimage::LastError(), 2007u);
  // Data shorter than the header says.
  Spit(Path("short.rzv"), file.substr(0, 62 + t6.size() / 2));
  EXPECT_EQ(load.LoadDIBObject(C(Path("short.rzv")), 1), 0);
}

TEST_F(FileFormats, PcxRunsStopAtTheirPlaneLineAndFullDcxTables) {
  // 8 x 2, 8 bits: a run of 5 starting at byte 6 of row 0 fills the line
  // (bytes 6, 7) and its rest is dropped; row 1 follows as coded.
  std::string pcx(128, '\0');
  pcx[0] = 0x0A;
  pcx[1] = 5;
  pcx[2] = 1;
  pcx[3] = 8;
  pcx[8] = 7;  // Xmax
  pcx[10] = 1;  // Ymax
  pcx[65] = 1;
  pcx[66] = 8;  // bytes per line
  // A byte with its two top bits set is a run whose length is in the low six: 0xC5, 9 means five
  // 9s and 0xC8, 7 eight 7s. Two 9s fill row 0. If the other three carried over, row 1 would begin
  // with them.
  const char data[] = {1, 2, 3, 4, 5, 6, static_cast<char>(0xC5), 9, static_cast<char>(0xC8), 7};
  pcx.append(data, sizeof data);
  std::string vga(769, '\0');
  vga[0] = 12;
  for (int i = 0; i < 256; ++i) vga[1 + i * 3] = static_cast<char>(i);
  Spit(Path("run.pcx"), pcx + vga);
  CDIB load;
  ASSERT_EQ(load.LoadDIBObject(C(Path("run.pcx")), 1), 1) << load.GetErrorInformation();
  const uint32_t want[2][8] = {{1, 2, 3, 4, 5, 6, 9, 9}, {7, 7, 7, 7, 7, 7, 7, 7}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(Pixel(load.GetOrgDIBPtr(), x, y), want[y][x]) << x << "," << y;

  // A DCX table that already lists 1023 pages takes no more.
  std::string table(4100, '\0');
  const uint32_t magic = 0x3ADE68B1;
  std::memcpy(&table[0], &magic, 4);
  // Any non-zero offset marks an entry as used. Entries 1 to 1023 fill the table up to byte 4095,
  // and the last one, at 4096, stays 0 as the end mark.
  for (uint32_t i = 1; i <= 1023; ++i) std::memcpy(&table[4 * i], &magic, 4);
  Spit(Path("full.dcx"), table);
  CDIB dib;
  _RESOLUTION r{200, 200, 2};
  dib.SetDIBPointer(MakeImage(8, 4, 4), r);
  dib.GetErrorInformation();
  EXPECT_EQ(dib.StoreDCXFile(C(Path("full.dcx"))), 0);
  EXPECT_EQ(dib.GetErrorInformation(), 0u);  // no code of its own
  // The refusal comes before anything is written: the file still has the same bytes and length.
  EXPECT_EQ(Slurp(Path("full.dcx")), table);
}

TEST_F(FileFormats, PcxOfShortPalettesReloadsTheirColours) {
  // A 4-bit image of two colours and an 8-bit image of five: the reader takes
  // the colours of these depths from the header and the VGA palette.
  struct Case {
    int bits;
    unsigned colours;
  } cases[] = {{4, 2}, {8, 5}, {8, 16}};
  for (const Case& c : cases) {
    BITMAPINFOHEADER* img = AllocDIB(c.bits, 13, 5);
    // The table is shorter than the depth allows, so a store may read only this many entries
    // although the file format has room for 16 or 256.
    img->biClrUsed = c.colours;
    for (unsigned i = 0; i < c.colours; ++i)
      wjimage::DibColors(img)[i] = RGBQUAD{BYTE(40 * i + 3), BYTE(200 - 30 * i), BYTE(17 * i + 90), 0};
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 13; ++x) {
        // Indices stay below the colour count, so every pixel has a defined colour to compare
        // after reloading.
        BYTE v = static_cast<BYTE>((x + 3 * y) % c.colours);
        BYTE* row = wjimage::DibRowFromTop(img, y);
        if (c.bits == 8)
          row[x] = v;
        else
          row[x >> 1] |= static_cast<BYTE>((x & 1) ? v : v << 4);
      }
    CDIB dib;
    _RESOLUTION r{200, 200, 2};
    dib.SetDIBPointer(img, r);
    // Both 8-bit cases use the name short8.pcx, so the second store replaces the file of the
    // first.
    std::string path = Path("short", c.bits, ".pcx");
    ASSERT_EQ(dib.StorePCXFile(C(path)), 1);
    CDIB load;
    ASSERT_EQ(load.LoadDIBObject(C(path), 1), 1) << c.bits << " " << load.GetErrorInformation();
    // Colours are compared rather than indices or table lengths, because the loaded image may
    // carry a longer table.
    ExpectSameColours(load.GetOrgDIBPtr(), dib.GetOrgDIBPtr());
  }
}

TEST_F(FileFormats, RunLengthBmpsOfOtherDepthsOrSizesAreRefused) {
  // Run-length codes that do not fit the image they would be expanded into.
  struct Case {
    long width;
    WORD bits;
    DWORD compression;
  } cases[] = {{64, 1, BI_RLE8}, {64, 24, BI_RLE8}, {64, 8, BI_RLE4}, {70000, 8, BI_RLE8}, {70000, 4, BI_RLE4}};
  // In 8-bit terms each of the first two codes writes 64 bytes, but a 1-bit row of 64 pixels is
  // only 8 bytes long. The cases of width 70000 pair the right code with the right depth and are
  // refused for their size alone.
  const uint8_t rle[] = {64, 0xAA, 0, 0, 64, 0x55, 0, 0, 255, 0x11, 0, 1};
  for (const Case& c : cases) {
    // The colour table must have its full length for the depth, as biClrUsed is 0 in these
    // headers; 24-bit images have none.
    unsigned colours = c.bits <= 8 ? 1u << c.bits : 0;
    uint32_t head = 14 + 40 + colours * 4, size = head + sizeof rle;
    std::string bmp(head, '\0');
    std::memcpy(&bmp[0], "BM", 2);
    std::memcpy(&bmp[2], &size, 4);
    std::memcpy(&bmp[10], &head, 4);
    BITMAPINFOHEADER h{40, static_cast<LONG>(c.width), 2, 1, c.bits, c.compression, sizeof rle, 0, 0, 0, 0};
    std::memcpy(&bmp[14], &h, 40);
    bmp.append(reinterpret_cast<const char*>(rle), sizeof rle);
    Spit(Path("bad.bmp"), bmp);
    CDIB load;
    EXPECT_EQ(load.LoadDIBObject(C(Path("bad.bmp")), 1), 0) << c.width << " " << c.bits;
    EXPECT_EQ(load.GetErrorInformation(), 2001u) << c.width << " " << c.bits;
  }
  // A 1-bit image of no rows with a one-entry colour table whose entry is
  // black: nothing is written past its 44 bytes.
  std::string bmp(14 + 44, '\0');
  std::memcpy(&bmp[0], "BM", 2);
  BITMAPINFOHEADER h{40, 8, 0, 1, 1, BI_RGB, 0, 0, 0, 1, 0};
  std::memcpy(&bmp[14], &h, 40);
  Spit(Path("one.bmp"), bmp);
  CDIB load;
  // The result is left unchecked, since loading and refusing are both acceptable here. 44 is the
  // 40-byte header and one colour entry, so exchanging two colours would reach beyond the block.
  load.LoadDIBObject(C(Path("one.bmp")), 1);
}

TEST_F(FileFormats, AFailedStoreLeavesNoPartialFile) {
  // Files a store creates anew are removed when their writing fails, which
  // each reports as the disk full (the limit fails writes as one does).
  struct Case {
    int code;
    unsigned long error;
  } cases[] = {{2, 1013}, {3, 1013}, {5, 1013}, {42, 1013}};
  for (const Case& c : cases) {
    CDIB dib;
    _RESOLUTION r{200, 200, 2};
    // 300 x 300 pixels of 24 bits are 270000 bytes before coding, well above the limit of 4096 set
    // below.
    dib.SetDIBPointer(MakeImage(24, 300, 300, false, 5), r);
    dib.GetErrorInformation();
    std::string path = Path("full", c.code, ".img");
    int ok;
    {
      // The block ends the limit before the checks, so the second store at the end of the loop can
      // write the whole file.
      FileSizeLimit limit(4096);
      ok = dib.StoreFile(C(path), c.code);
    }
    EXPECT_EQ(ok, 0) << c.code;
    EXPECT_EQ(dib.GetErrorInformation(), c.error) << c.code;
    // Opening for reading fails only if the file is gone; an empty or shortened one would still
    // open.
    EXPECT_FALSE(std::ifstream(path).good()) << c.code;
    ASSERT_EQ(dib.StoreFile(C(path), c.code), 1) << c.code;  // without the limit
  }
}

TEST_F(FileFormats, PcxHeaderFieldsOfEachDepth) {
  struct Case {
    int bits;
    int bitsPerPlane, planes;
    bool headerPalette, vgaPalette;
  } cases[] = {{1, 1, 1, false, false}, {4, 1, 4, true, false}, {8, 8, 1, false, true}, {24, 8, 3, false, false}};
  for (const Case& c : cases) {
    CDIB dib;
    // The two directions differ so that exchanged resolution fields would be noticed.
    _RESOLUTION r{300, 150, 2};
    dib.SetDIBPointer(MakeImage(c.bits, 37, 5), r);
    std::string path = Path("h", c.bits, ".pcx");
    ASSERT_EQ(dib.StorePCXFile(C(path)), 1);
    std::string pcx = Slurp(path);
    // The cast to uint8_t comes first because char may be signed: 0xFF would otherwise widen to
    // 0xFFFFFFFF and spoil the 16-bit values.
    auto u8 = [&](size_t o) { return static_cast<unsigned>(static_cast<uint8_t>(pcx[o])); };
    auto u16 = [&](size_t o) { return u8(o) | (u8(o + 1) << 8); };
    EXPECT_EQ(u8(0), 0x0Au);
    EXPECT_EQ(u8(1), 5u);
    EXPECT_EQ(u8(2), 1u);
    EXPECT_EQ(u8(3), static_cast<unsigned>(c.bitsPerPlane)) << c.bits;
    EXPECT_EQ(u16(4) | u16(6), 0u);
    // Xmax and Ymax are the last coordinates, not sizes: 37 - 1 and 5 - 1, with Xmin and Ymin both
    // 0.
    EXPECT_EQ(u16(8), 36u);   // Xmax
    EXPECT_EQ(u16(10), 4u);   // Ymax
    EXPECT_EQ(u16(12), 300u);
    EXPECT_EQ(u16(14), 150u);
    EXPECT_EQ(u8(65), static_cast<unsigned>(c.planes)) << c.bits;
    // Plane lines are rounded up to an even number of bytes: 37 pixels of 1 bit give 52 / 16 * 2 =
    // 6, and of 8 bits 311 / 16 * 2 = 38.
    EXPECT_EQ(u16(66), (c.bitsPerPlane * 37u + 15) / 16 * 2) << c.bits;  // bytes per plane line
    EXPECT_EQ(u16(68), 1u);
    EXPECT_EQ(pcx.substr(70, 58), std::string(58, '\0'));
    // The header has room for 16 colours of 3 bytes, from byte 16 to 63; of the four depths only 4
    // bits uses it.
    bool palette = pcx.substr(16, 48) != std::string(48, '\0');
    EXPECT_EQ(palette, c.headerPalette) << c.bits;
    // The size is tested first so that the marker is looked for only where a 769-byte palette
    // could fit behind the 128-byte header.
    bool vga = pcx.size() > 128 + 769 && u8(pcx.size() - 769) == 12;
    EXPECT_EQ(vga, c.vgaPalette) << c.bits;
  }
}
