// Image files: reading every kind, writing BMP, TIFF and JPEG, checked with
// libtiff's tools and ImageMagick where a real consumer exists.
#include <sys/stat.h>
#include <tiffio.h>

#include <cerrno>

#include "image_fixture.h"
#include "linked_files.h"
#include "platform/file_faults.h"
#include "velko/image/ITYRImage.h"
#include "velko/imagelib/TYRImageFile.h"
#include "velko/imagelib/TYRPdfPage.h"
#include "velko/imagelib/TYRTiff.h"

namespace {
using ImageFiles = ImageFileTest;

uint32_t Le32(const std::vector<unsigned char>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24);
}

// A one-row gray TIFF written directly with libtiff (72 dpi).
void WriteGrayTiff(const std::string& path, int bits, int photometric, const std::vector<unsigned char>& row) {
  TIFF* t = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(t, nullptr);
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(row.size() * 8 / bits));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, 1u);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(bits));
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(1));
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, static_cast<uint16_t>(photometric));
  TIFFSetField(t, TIFFTAG_XRESOLUTION, 72.0f);
  TIFFSetField(t, TIFFTAG_YRESOLUTION, 72.0f);
  std::vector<unsigned char> copy = row;
  TIFFWriteScanline(t, copy.data(), 0, 0);
  TIFFClose(t);
}

void SaveBmp(IMem* mem, const std::string& path, const BITMAPINFOHEADER* dib) {
  ITYRImage::Save(mem, path.c_str(), dib, nullptr);
}
}  // namespace

TEST_F(ImageFiles, QuarterTurnsMatchImageMagick) {
  for (int bpp : {1, 8, 24})
    for (bool topDown : {false, true}) {
      DibGuard src(MakePatternDib(mem, 13, 7, bpp, topDown, 3 + bpp));
      SaveBmp(mem, Path("src.bmp"), src.p);
      for (int dir = 1; dir < 4; ++dir) {
        DibGuard out(CDib::Rotate(mem, static_cast<tagTYRRotateDirection>(dir), src.p, GetDIBBitsPtr(src.p), nullptr));
        SaveBmp(mem, Path("ours.bmp"), out.p);
        const std::string cmd = "convert '" + Path("src.bmp") + "' -rotate " + std::to_string(90 * dir) + " '" +
                                Path("im.bmp") + "' && compare -metric AE '" + Path("ours.bmp") + "' '" +
                                Path("im.bmp") + "' null: 2>&1";
        EXPECT_EQ(Shell(cmd), "0") << "bpp " << bpp << " top-down " << topDown << " dir " << dir;
      }
    }
}

TEST_F(ImageFiles, BmpWriterStoresBottomUpAndReadsBack) {
  DibGuard src(MakePatternDib(mem, 5, 3, 24, true));
  SaveBmp(mem, Path("a.bmp"), src.p);
  const auto file = ReadAll(Path("a.bmp"));
  ASSERT_EQ(file.size(), 14u + 40 + 3 * 16);
  EXPECT_EQ(Le32(file, 10), 54u);
  EXPECT_EQ(static_cast<int32_t>(Le32(file, 22)), 3);  // positive height
  // First stored row = the picture's bottom row.
  EXPECT_EQ(file[54] | (file[55] << 8) | (file[56] << 16), PixelAt(src.p, 0, 2));
  int pages = 0;
  DibGuard back(TYRLoadImage(mem, Path("a.bmp").c_str(), 0, &pages));
  EXPECT_EQ(pages, 1);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(PixelAt(back.p, x, y), PixelAt(src.p, x, y));
  EXPECT_EQ(ITYRImage::GetTotalPage(Path("a.bmp").c_str()), 1);
}

TEST_F(ImageFiles, BmpReaderCases) {
  DibGuard src(MakePatternDib(mem, 16, 20, 8, false));
  src.p->biXPelsPerMeter = src.p->biYPelsPerMeter = 0;
  SaveBmp(mem, Path("p.bmp"), src.p);
  const auto good = ReadAll(Path("p.bmp"));

  // Both resolutions 0: 400 dpi.
  DibGuard zero(TYRLoadImage(mem, Path("p.bmp").c_str(), 0, nullptr));
  EXPECT_EQ(zero.p->biXPelsPerMeter, 15748);
  EXPECT_EQ(zero.p->biYPelsPerMeter, 15748);

  // "MB": every header field big-endian, same picture.
  auto big = good;
  big[0] = 'M';
  big[1] = 'B';
  auto swap32 = [&](size_t at) { std::swap(big[at], big[at + 3]), std::swap(big[at + 1], big[at + 2]); };
  for (size_t at : {10, 14, 18, 22, 30, 34, 38, 42, 46, 50}) swap32(at);
  std::swap(big[26], big[27]);
  std::swap(big[28], big[29]);
  WriteAll(Path("mb.bmp"), big);
  DibGuard fromBig(TYRLoadImage(mem, Path("mb.bmp").c_str(), 0, nullptr));
  EXPECT_EQ(GetDIBTotalSize(fromBig.p), GetDIBTotalSize(zero.p));
  EXPECT_EQ(std::memcmp(fromBig.p, zero.p, GetDIBTotalSize(zero.p)), 0);

  // Cut after 10 rows: 10 rows load, a top-down file keeps its sign.
  auto cut = good;
  cut.resize(14 + 40 + 1024 + 10 * 16 + 5);
  WriteAll(Path("cut.bmp"), cut);
  DibGuard cutDib(TYRLoadImage(mem, Path("cut.bmp").c_str(), 0, nullptr));
  EXPECT_EQ(cutDib.p->biHeight, 10);
  const int32_t minus20 = -20;
  std::memcpy(&cut[22], &minus20, 4);
  WriteAll(Path("cuttd.bmp"), cut);
  DibGuard cutTop(TYRLoadImage(mem, Path("cuttd.bmp").c_str(), 0, nullptr));
  EXPECT_EQ(cutTop.p->biHeight, -10);

  // Pixels start at the file header's offset, even with a gap.
  auto gap = good;
  gap.insert(gap.begin() + 14 + 40 + 1024, 6, 0xAB);
  const uint32_t off = 14 + 40 + 1024 + 6;
  std::memcpy(&gap[10], &off, 4);
  WriteAll(Path("gap.bmp"), gap);
  DibGuard gapDib(TYRLoadImage(mem, Path("gap.bmp").c_str(), 0, nullptr));
  EXPECT_EQ(std::memcmp(GetDIBBitsPtr(gapDib.p), GetDIBBitsPtr(src.p), 16 * 20), 0);

  // A caller buffer must hold the file.
  std::vector<unsigned char> small(100);
  EXPECT_EQ(RaisedCode([&] { TYRLoadImage(mem, Path("p.bmp").c_str(), 0, nullptr, reinterpret_cast<BITMAPINFOHEADER*>(small.data()), small.size()); }), 1538);
  alignas(8) static unsigned char roomy[4096];
  BITMAPINFOHEADER* inPlace = TYRLoadImage(mem, Path("p.bmp").c_str(), 0, nullptr, reinterpret_cast<BITMAPINFOHEADER*>(roomy), sizeof roomy);
  EXPECT_EQ(static_cast<void*>(inPlace), static_cast<void*>(roomy));

  // OS/2 header, a table larger than the file, GIF, PNG, PDF count.
  auto os2 = good;
  os2[14] = 12;
  WriteAll(Path("os2.bmp"), os2);
  std::u16string text;
  EXPECT_EQ(RaisedCode([&] { TYRLoadImage(mem, Path("os2.bmp").c_str(), 0, nullptr); }, &text), 1538);
  EXPECT_EQ(text, u"TYRLoadImage() - TYRLoadBMP()");
  auto table = good;
  const uint32_t many = 200;
  std::memcpy(&table[46], &many, 4);
  table.resize(14 + 40 + 700);
  WriteAll(Path("table.bmp"), table);
  EXPECT_EQ(RaisedCode([&] { TYRLoadImage(mem, Path("table.bmp").c_str(), 0, nullptr); }), 1538);
  Shell("convert -size 4x4 xc:red '" + Path("x.gif") + "'");
  Shell("convert -size 4x4 xc:red '" + Path("x.png") + "'");
  for (const char* name : {"x.gif", "x.png"}) {
    EXPECT_EQ(RaisedCode([&] { TYRLoadImage(mem, Path(name).c_str(), 0, nullptr); }), 1541) << name;
    EXPECT_EQ(RaisedCode([&] { ITYRImage::GetTotalPage(Path(name).c_str()); }), 1541) << name;
  }
  EXPECT_EQ(RaisedCode([&] { TYRLoadImage(mem, Path("missing.bmp").c_str(), 0, nullptr); }), 1537);
  EXPECT_EQ(RaisedCode([&] { TYRLoadImage(mem, nullptr, 0, nullptr); }), 2);
}

TEST_F(ImageFiles, LargerHeadersAndBitFields) {
  // ImageMagick writes version 5 headers; 32-bit pages with bit-field masks
  // and 16-bit 5-6-5 pages among them.
  Shell("convert -size 6x3 xc:'#FF8000' -fill '#0000FF' -draw 'point 1,1' 'BMP:" + Path("v5.bmp") + "'");
  Shell("convert -size 6x3 xc:'#FF8000' -fill '#0000FF' -draw 'point 1,1' -alpha on 'BMP:" + Path("v5a.bmp") + "'");
  Shell("convert -size 6x3 xc:'#FF8000' -fill '#0000FF' -draw 'point 1,1' -define bmp:subtype=RGB565 'BMP:" + Path("v5565.bmp") + "'");
  for (const char* name : {"v5.bmp", "v5a.bmp", "v5565.bmp"}) {
    DibGuard d(TYRLoadImage(mem, Path(name).c_str(), 0, nullptr));
    EXPECT_EQ(d.p->biSize, 40u) << name;
    DibGuard rgb(d.p->biBitCount == 24 ? nullptr : TYRConvertDepth24(mem, d.p, nullptr));
    const BITMAPINFOHEADER* c = rgb.p != nullptr ? rgb.p : d.p;
    EXPECT_GE(PixelAt(c, 1, 1) & 0xFF, 0xF8u) << name;       // blue
    EXPECT_GE((PixelAt(c, 0, 0) >> 16) & 0xFF, 0xF8u) << name;  // red
    EXPECT_EQ(PixelAt(c, 0, 0) & 0xFF, 0u) << name;
  }
}

TEST_F(ImageFiles, DamagedBmpHeadersStayInsideTheBlock) {
  // 32-bit bit fields with a colour-table count: the rows follow the masks.
  std::vector<unsigned char> masks = {0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0};
  std::vector<unsigned char> pixels(16 * 8 * 4);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>(i * 7);
  WriteAll(Path("bf32.bmp"), HandBmp(16, 8, 32, BI_BITFIELDS, 100, masks, pixels));
  DibGuard bf(TYRLoadImage(mem, Path("bf32.bmp").c_str(), 0, nullptr));
  ASSERT_NE(bf.p, nullptr);
  EXPECT_EQ(bf.p->biClrUsed, 0u);
  EXPECT_EQ(std::memcmp(GetDIBBitsPtr(bf.p), pixels.data(), pixels.size()), 0);

  // Run-length codes whose depth does not match the coding are refused
  // (RLE8 rows are eight times longer than 1-bit rows).
  std::vector<unsigned char> runs;
  for (int y = 0; y < 4; ++y) runs.insert(runs.end(), {64, 1, 0, 0});
  runs.insert(runs.end(), {0, 1});
  for (auto [bpp, coding] : {std::pair<uint16_t, uint32_t>{1, BI_RLE8}, {24, BI_RLE8}, {1, BI_RLE4}, {8, BI_RLE4}}) {
    WriteAll(Path("rle.bmp"), HandBmp(64, 4, bpp, coding, 0, std::vector<unsigned char>(bpp <= 8 ? 4u << bpp : 0), runs));
    EXPECT_EQ(RaisedCode([&] { TYRLoadImage(mem, Path("rle.bmp").c_str(), 0, nullptr); }), 1538) << bpp << " " << coding;
  }

  // A BMP holds one plane: a 1-bit file declaring three planes would give
  // rows shorter than the image objects walk.
  auto planes = HandBmp(97, 4, 1, BI_RGB, 0, std::vector<unsigned char>(8), std::vector<unsigned char>(4 * 16));
  planes[26] = 3;
  WriteAll(Path("planes.bmp"), planes);
  EXPECT_EQ(RaisedCode([&] { TYRLoadImage(mem, Path("planes.bmp").c_str(), 0, nullptr); }), 1538);
}

TEST_F(ImageFiles, OneBitImageOfATightStrideSavesAsBmp) {
  // 10 x 3 pixels in rows of 2 bytes (the writer's rows are 4 bytes).
  std::vector<unsigned char> rows = {0x80, 0x40, 0x00, 0xC0, 0xFF, 0x00};
  tagTYR_IMAGE image;
  image.bits = rows.data();
  image.width = 10;
  image.height = 3;
  image.bytesPerRow = 2;
  ITYRImage::Save(mem, Path("tight.bmp").c_str(), &image, 11811, 11811, 1, nullptr);
  DibGuard back(TYRLoadImage(mem, Path("tight.bmp").c_str(), 0, nullptr));
  ASSERT_EQ(Rows(back.p), 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 10; ++x)
      EXPECT_EQ(PixelAt(back.p, x, y), (rows[y * 2 + x / 8] >> (7 - x % 8)) & 1u) << x << "," << y;
}

TEST_F(ImageFiles, RleBmpFromImageMagickDecodes) {
  Shell("convert -size 10x6 gradient:black-white -type Palette -compress RLE 'BMP3:" + Path("rle.bmp") + "'");
  Shell("convert '" + Path("rle.bmp") + "' -type TrueColor 'BMP3:" + Path("plain.bmp") + "'");
  DibGuard rle(TYRLoadImage(mem, Path("rle.bmp").c_str(), 0, nullptr));
  DibGuard plain(TYRLoadImage(mem, Path("plain.bmp").c_str(), 0, nullptr));
  ASSERT_EQ(rle.p->biBitCount, 8);
  EXPECT_EQ(rle.p->biCompression, BI_RGB);
  const RGBQUAD* t = GetDIBPalettePtr(rle.p);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 10; ++x) EXPECT_EQ(t[PixelAt(rle.p, x, y)].rgbRed, PixelAt(plain.p, x, y) >> 16);
}

TEST_F(ImageFiles, JpegDensityAndWriting) {
  struct Case {
    const char* units;
    int density;
    int32_t ppm;
  } cases[] = {{"PixelsPerInch", 300, 11811}, {"PixelsPerCentimeter", 118, 11800}, {"Undefined", 72, 15748}};
  for (const auto& c : cases) {
    const std::string p = Path(std::string("d") + c.units + ".jpg");
    Shell("convert -size 8x8 xc:gray -units " + std::string(c.units) + " -density " + std::to_string(c.density) + " '" + p + "'");
    DibGuard d(TYRLoadImage(mem, p.c_str(), 0, nullptr));
    EXPECT_EQ(d.p->biBitCount, 24);
    EXPECT_EQ(d.p->biXPelsPerMeter, c.ppm) << c.units;
  }
  // Writing through the image object: 300 dpi in the density, picture kept.
  DibGuard src(TYRCreateDIBArea(mem, 16, 8, 24));
  src.p->biXPelsPerMeter = src.p->biYPelsPerMeter = 11811;
  for (int x = 0; x < 8; ++x)
    for (int y = 0; y < 8; ++y) SetPixelAt(src.p, x, y, 0xFF0000);  // left half red
  TestDib dib;
  dib.SetDIB(src.p, nullptr, false);
  dib.Save(Path("w.jpg").c_str(), TYR_IMAGE_JPEG, nullptr);
  EXPECT_EQ(Shell("identify -format '%x %U' '" + Path("w.jpg") + "'"), "300 PixelsPerInch");
  DibGuard back(TYRLoadImage(mem, Path("w.jpg").c_str(), 0, nullptr));
  EXPECT_GT((PixelAt(back.p, 2, 2) >> 16) & 0xFF, 200u);  // red on the left
  EXPECT_LT((PixelAt(back.p, 13, 2) >> 16) & 0xFF, 60u);
  // Quality clamps: 0 as 1, 150 as 100.
  for (auto [a, b] : {std::pair{0, 1}, std::pair{150, 100}}) {
    dib.Save(Path("qa.jpg").c_str(), TYR_IMAGE_JPEG, &a);
    dib.Save(Path("qb.jpg").c_str(), TYR_IMAGE_JPEG, &b);
    EXPECT_EQ(ReadAll(Path("qa.jpg")), ReadAll(Path("qb.jpg")));
  }
  // A broken JPEG reports 1538 and leaks nothing.
  auto jpg = ReadAll(Path("w.jpg"));
  jpg.resize(jpg.size() / 3);
  jpg[jpg.size() - 1] = 0xFF;
  WriteAll(Path("bad.jpg"), std::vector<unsigned char>(jpg.begin(), jpg.begin() + 20));
  EXPECT_EQ(RaisedCode([&] { TYRLoadImage(mem, Path("bad.jpg").c_str(), 0, nullptr); }), 1538);
}

TEST_F(ImageFiles, TiffPagesCompressionAndTags) {
  // Two saves of a 1-bit page as type 1: two group 4 pages, photometric 0.
  std::vector<unsigned char> bits(4 * 20, 0);
  for (int y = 5; y < 15; ++y) bits[y * 4 + 1] = 0xFF;
  tagTYR_IMAGE page;
  page.bits = bits.data();
  page.width = 30;
  page.height = 20;
  page.bytesPerRow = 4;
  const std::string tif = Path("two.tif");
  for (int i = 0; i < 2; ++i) {
    TestDib dib;
    dib.SetDIB(&page, 11811);
    dib.Save(tif.c_str(), TYR_IMAGE_TIFF, nullptr);
  }
  const std::string info = Shell("tiffinfo '" + tif + "' 2>&1");
  size_t g4 = 0;
  for (size_t at = info.find("CCITT Group 4"); at != std::string::npos; at = info.find("CCITT Group 4", at + 1)) ++g4;
  EXPECT_EQ(g4, 2u) << info;
  EXPECT_NE(info.find("Resolution: 300, 300 pixels/inch"), std::string::npos) << info;
  EXPECT_NE(info.find("min-is-white"), std::string::npos) << info;
  EXPECT_EQ(ITYRImage::GetTotalPage(tif.c_str()), 2);

  // A third page, then page 1 (0 first) loads as the same picture with 1 = black.
  TYRTiff(mem).SaveFile(tif.c_str(), 6, &page, 11811, 11811);
  int pages = 0;
  DibGuard second(TYRLoadImage(mem, tif.c_str(), 1, &pages));
  EXPECT_EQ(pages, 3);
  EXPECT_EQ(second.p->biXPelsPerMeter, 11811);
  tagTYR_IMAGE back;
  ITYRImage::FromDIB(mem, &back, second.p, nullptr);
  EXPECT_EQ(std::memcmp(back.bits, bits.data(), bits.size()), 0);
  TYR2MemFree(back.bits);
  DibGuard third(TYRLoadImage(mem, tif.c_str(), 2, &pages));  // pages count from 0
  EXPECT_EQ(pages, 3);
  EXPECT_EQ(Rows(third.p), 20);
  std::u16string text;
  EXPECT_EQ(RaisedCode([&] { TYRLoadImage(mem, tif.c_str(), 3, nullptr); }, &text), 1537);
  EXPECT_EQ(text.substr(0, 15), u"TYRTiff::Dir   ");

  // An 8-bit gray page: palette TIFF whose map ends at 65535.
  DibGuard gray(MakePatternDib(mem, 9, 4, 8, true));
  TestDib g;
  g.SetDIB(gray.p, nullptr, false);
  g.Save(Path("gray.tif").c_str(), TYR_IMAGE_TIFF_RAW2, nullptr);
  const std::string dump = Shell("tiffdump '" + Path("gray.tif") + "'");
  EXPECT_NE(dump.find("Photometric (262) SHORT (3) 1<3>"), std::string::npos) << dump;
  EXPECT_NE(dump.find("Colormap (320) SHORT (3) 768<0 257 514"), std::string::npos) << dump;
  const std::string map = Shell("tiffinfo -c '" + Path("gray.tif") + "'");
  EXPECT_NE(map.find(" 255: 65535 65535 65535"), std::string::npos) << map;
  DibGuard grayBack(TYRLoadImage(mem, Path("gray.tif").c_str(), 0, nullptr));
  for (int x = 0; x < 9; ++x) EXPECT_EQ(PixelAt(grayBack.p, x, 3), PixelAt(gray.p, x, 3));

  // 16-bit DIBs go out as 24-bit RGB.
  DibGuard sixteen(TYRCreateDIBArea(mem, 3, 2, 16));
  SetPixelAt(sixteen.p, 0, 0, 0xF800);
  TYRTiff(mem).SaveFile(Path("rgb.tif").c_str(), 6, sixteen.p, nullptr);
  DibGuard rgb(TYRLoadImage(mem, Path("rgb.tif").c_str(), 0, nullptr));
  EXPECT_EQ(rgb.p->biBitCount, 24);
  EXPECT_EQ(PixelAt(rgb.p, 0, 0), 0xF80000u);

  // Unsupported kinds and compressions are refused, never returned blank.
  Shell("convert -size 8x8 xc:gray -density 72 -compress jpeg '" + Path("jpeg.tif") + "'");
  EXPECT_EQ(RaisedCode([&] { TYRLoadImage(mem, Path("jpeg.tif").c_str(), 0, nullptr); }, &text), 1547);
  EXPECT_EQ(text, u"type of compression is not supported.");
  Shell("convert -size 8x8 xc:gray -density 72 -colorspace CMYK '" + Path("cmyk.tif") + "'");
  EXPECT_EQ(RaisedCode([&] { TYRLoadImage(mem, Path("cmyk.tif").c_str(), 0, nullptr); }), 1547);
  WriteGrayTiff(Path("two.tif"), 2, PHOTOMETRIC_MINISBLACK, {0x1B});
  EXPECT_EQ(RaisedCode([&] { TYRLoadImage(mem, Path("two.tif").c_str(), 0, nullptr); }), 1547);
}

TEST_F(ImageFiles, TiffWhiteIsZeroGrayIsNotInverted) {
  WriteGrayTiff(Path("miw.tif"), 8, PHOTOMETRIC_MINISWHITE, {255, 0, 0, 0});  // black dot on white
  ASSERT_NE(Shell("tiffinfo '" + Path("miw.tif") + "'").find("min-is-white"), std::string::npos);
  DibGuard d(TYRLoadImage(mem, Path("miw.tif").c_str(), 0, nullptr));
  EXPECT_EQ(PixelAt(d.p, 0, 0), 0u);    // black stays black on the gray ramp
  EXPECT_EQ(PixelAt(d.p, 1, 0), 255u);  // white stays white
  // A 1-bit black-is-zero page: 0 in the file is black, 1 in the DIB.
  WriteGrayTiff(Path("mib.tif"), 1, PHOTOMETRIC_MINISBLACK, {0x7F});
  DibGuard b(TYRLoadImage(mem, Path("mib.tif").c_str(), 0, nullptr));
  EXPECT_EQ(PixelAt(b.p, 0, 0), 1u);
  EXPECT_EQ(PixelAt(b.p, 1, 0), 0u);
}

TEST_F(ImageFiles, TiffRgbInSeparatePlanesIsRefused) {
  TIFF* t = TIFFOpen(Path("planes.tif").c_str(), "w");
  ASSERT_NE(t, nullptr);
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 4u);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, 2u);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(8));
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(3));
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, static_cast<uint16_t>(PHOTOMETRIC_RGB));
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, static_cast<uint16_t>(PLANARCONFIG_SEPARATE));
  TIFFSetField(t, TIFFTAG_XRESOLUTION, 72.0f);
  TIFFSetField(t, TIFFTAG_YRESOLUTION, 72.0f);
  std::vector<unsigned char> row(4, 0x80);
  for (uint16_t plane = 0; plane < 3; ++plane)
    for (uint32_t y = 0; y < 2; ++y) TIFFWriteScanline(t, row.data(), y, plane);
  TIFFClose(t);
  EXPECT_EQ(RaisedCode([&] { TYRLoadImage(mem, Path("planes.tif").c_str(), 0, nullptr); }), 1547);
}

TEST_F(ImageFiles, FailedWritesLeaveNoFile) {
  DibGuard d(TYRCreateDIBArea(mem, 4, 4, 24));
  TestDib dib;
  dib.SetDIB(d.p, nullptr, false);
  EXPECT_EQ(RaisedCode([&] { dib.Save(Path("no/such/dir.bmp").c_str(), TYR_IMAGE_BMP, nullptr); }), 1537);
  EXPECT_EQ(RaisedCode([&] { dib.Save(Path("x.tif").c_str(), static_cast<tagTYRImageFileType>(3), nullptr); }), 2);
  TestDib empty;
  EXPECT_EQ(RaisedCode([&] { empty.Save(Path("x.bmp").c_str(), TYR_IMAGE_BMP, nullptr); }), 18);
  // A TIFF append onto a file that is not TIFF fails and keeps the file.
  WriteAll(Path("keep.tif"), {'n', 'o', 't', ' ', 't', 'i', 'f', 'f'});
  EXPECT_EQ(RaisedCode([&] { dib.Save(Path("keep.tif").c_str(), TYR_IMAGE_TIFF, nullptr); }), 1537);
  EXPECT_EQ(ReadAll(Path("keep.tif")).size(), 8u);
  EXPECT_EQ(Shell("ls -A '" + dir + "' | grep -c tmp"), "0\n");
}

// A folder sync that fails after the new file took its name (an I/O error)
// fails the save (1544); the whole new file stays.
TEST_F(ImageFiles, AFailedFolderSyncFailsTheSaveAndKeepsTheFile) {
  DibGuard d(TYRCreateDIBArea(mem, 4, 4, 24));
  TestDib dib;
  dib.SetDIB(d.p, nullptr, false);
  WriteAll(Path("synced.bmp"), {'o', 'l', 'd'});
  platform::testing::FailFolderSyncs(EIO);
  EXPECT_EQ(RaisedCode([&] { dib.Save(Path("synced.bmp").c_str(), TYR_IMAGE_BMP, nullptr); }), 1544);
  platform::testing::FailFolderSyncs(0);
  EXPECT_GT(ReadAll(Path("synced.bmp")).size(), 54u);
  EXPECT_EQ(Shell("ls -A '" + dir + "' | grep -c tmp"), "0\n");
}

// A saved image keeps the mode of the file it replaces (never its set-user
// bit) and a new one takes the umask (a private umask keeps it private). A
// name that is a link (or a link to one) stays one: the file it leads to
// takes the image; a loop of links is refused.
TEST_F(ImageFiles, ASaveKeepsTheModeAndTheLinksOfTheFileItReplaces) {
  DibGuard d(TYRCreateDIBArea(mem, 4, 4, 24));
  TestDib dib;
  dib.SetDIB(d.p, nullptr, false);
  const mode_t mask = umask(077);
  const struct {
    const char* name;
    int existing;  // -1 for no file
    unsigned expected;
  } cases[] = {{"new.bmp", -1, 0600}, {"private.bmp", 0640, 0640}, {"set-user.bmp", 04755, 0755}};
  for (const auto& c : cases) {
    if (c.existing >= 0) {
      WriteAll(Path(c.name), {'o', 'l', 'd'});
      ASSERT_EQ(chmod(Path(c.name).c_str(), static_cast<mode_t>(c.existing)), 0);
    }
    EXPECT_EQ(RaisedCode([&] { dib.Save(Path(c.name).c_str(), TYR_IMAGE_BMP, nullptr); }), 0) << c.name;
    EXPECT_EQ(linktest::ModeOf(Path(c.name)), c.expected) << c.name;
  }
  umask(mask);

  const linktest::LinkedFile f = linktest::MakeLinkedFile(dir, "page.bmp", "old", 0600);
  for (const std::string& name : {f.link, f.chain}) {
    WriteAll(f.target, {'o', 'l', 'd'});
    EXPECT_EQ(RaisedCode([&] { dib.Save(name.c_str(), TYR_IMAGE_BMP, nullptr); }), 0) << name;
    EXPECT_GT(ReadAll(f.target).size(), 54u) << name;
  }
  EXPECT_NE(RaisedCode([&] { dib.Save(f.loop.c_str(), TYR_IMAGE_BMP, nullptr); }), 0);
  EXPECT_EQ(linktest::ModeOf(f.target), 0600u);
  EXPECT_EQ(linktest::LinkChanges(f), "");
}

TEST_F(ImageFiles, RasteriserPageBlocksLeaveWithPaddedRows) {
  // A 5 x 3 24-bit page whose size field declares unpadded rows of 15 bytes.
  std::vector<unsigned char> block(40 + 45);
  auto* h = reinterpret_cast<BITMAPINFOHEADER*>(block.data());
  SetBitmapInfo(h, 5, 3, 24, 11811, nullptr);
  h->biSizeImage = 45;
  for (int i = 0; i < 45; ++i) block[40 + i] = static_cast<unsigned char>(i + 1);
  DibGuard page(TYRCopyPageBlock(mem, h, block.size()));
  ASSERT_NE(page.p, nullptr);
  EXPECT_EQ(TYRDibLineBytes(page.p), 16u);
  EXPECT_EQ(page.p->biSizeImage, 48u);
  for (int r = 0; r < 3; ++r) {
    EXPECT_EQ(std::memcmp(GetDIBBitsPtr(page.p) + 16 * r, &block[40 + 15 * r], 15), 0) << r;
    EXPECT_EQ(GetDIBBitsPtr(page.p)[16 * r + 15], 0) << r;  // the padding cleared
  }
  // A block shorter than its header says, several planes or RLE: refused.
  EXPECT_EQ(TYRCopyPageBlock(mem, h, block.size() - 1), nullptr);
  h->biPlanes = 3;
  EXPECT_EQ(TYRCopyPageBlock(mem, h, block.size()), nullptr);
  h->biPlanes = 1;
  h->biBitCount = 8;
  h->biCompression = BI_RLE8;
  h->biClrUsed = 1;
  EXPECT_EQ(TYRCopyPageBlock(mem, h, block.size()), nullptr);
}

TEST_F(ImageFiles, RawKindsAndPdfWithoutRasteriser) {
  // "RB": width 10 -> 2-byte rows; 3 rows; "CF": three planes.
  std::vector<unsigned char> rb = {'R', 'B', 10, 0, 0, 0, 0x80, 0x40, 0, 0, 0xFF, 0xC0};
  WriteAll(Path("a.rb"), rb);
  DibGuard one(TYRLoadImage(mem, Path("a.rb").c_str(), 0, nullptr));
  EXPECT_EQ(one.p->biBitCount, 1);
  EXPECT_EQ(one.p->biHeight, 3);
  EXPECT_EQ(one.p->biXPelsPerMeter, 7874);
  EXPECT_EQ(GetDIBBitsPtr(one.p)[0], 0x80);  // first stored row = DIB row 0
  EXPECT_EQ(GetDIBBitsPtr(one.p)[8], 0xFF);
  std::vector<unsigned char> cf = {'C', 'F', 2, 0, 0, 0, 1, 2, 3, 4, 5, 6};
  WriteAll(Path("a.cf"), cf);
  DibGuard planes(TYRLoadImage(mem, Path("a.cf").c_str(), 0, nullptr));
  EXPECT_EQ(planes.p->biPlanes, 3);
  EXPECT_EQ(planes.p->biHeight, 1);
  EXPECT_EQ(GetDIBBitsPtr(planes.p)[4], 3);  // plane 1 starts on the next padded row
  WriteAll(Path("empty.cr"), {'C', 'R', 0, 0, 0, 0, 1, 2, 3});
  EXPECT_EQ(RaisedCode([&] { TYRLoadImage(mem, Path("empty.cr").c_str(), 0, nullptr); }), 1538);

  WriteAll(Path("a.pdf"), {'%', 'P', 'D', 'F', '-', '1', '.', '4', '\n'});
  EXPECT_EQ(RaisedCode([&] { TYRLoadImage(mem, Path("a.pdf").c_str(), 0, nullptr); }), 65539);
  EXPECT_EQ(RaisedCode([&] { ITYRImage::GetTotalPage(Path("a.pdf").c_str()); }), 1541);
}
