// Portable anymap files and large pages through the hosted imaging
// control: every kind of anymap reads as ImageMagick decodes it, a bitmap
// as a 1-bit page, and the file information gives the depth the file
// holds; sizes the bytes cannot hold are refused before the page is
// allocated; a 4096 x 4097 greymap, an A4 600-dpi bitmap and a 4000 x 4000
// Photoshop page load with their information.
#include <cstring>

#include "file_fixture.h"
#include "memory_watch.h"

using namespace wjtest;

namespace {
class ControlAnymap : public FileFixture {
 protected:
  // ImageMagick's decoding of a page of a file as raw RGB: its 16-bit
  // samples brought to 8 bits as the library does it in memory (rounded).
  std::string MagickRgb(const std::string& file, int page) {
    EXPECT_EQ(Run({"convert", file + "[" + std::to_string(page - 1) + "]", "-depth", "16", "-endian", "MSB",
                   "rgb:" + Path("ref.rgb")}),
              0)
        << file;
    const std::string wide = Slurp(Path("ref.rgb"));
    std::string out;
    for (size_t k = 0; k + 1 < wide.size(); k += 2) {
      const unsigned q = static_cast<unsigned char>(wide[k]) << 8 | static_cast<unsigned char>(wide[k + 1]);
      out += static_cast<char>(((q + 128) - ((q + 128) >> 8)) >> 8);
    }
    return out;
  }
};

std::string Be16(unsigned v) { return {static_cast<char>(v >> 8), static_cast<char>(v)}; }

// Samples of a w x h page: a ramp up to maxval, written as text or raw.
std::string Samples(int w, int h, int channels, unsigned maxval, bool ascii) {
  std::string s;
  for (int k = 0; k < w * h * channels; ++k) {
    const unsigned v = static_cast<unsigned>(k * 37 + k / 5) % (maxval + 1);
    if (ascii)
      s += std::to_string(v) + (k % 7 == 6 ? "\n" : " ");
    else
      s += maxval > 255 ? Be16(v) : std::string(1, static_cast<char>(v));
  }
  return s;
}
}  // namespace

// Bitmaps, greymaps and pixmaps, raw and as text, of several maximum
// values, with comments in their headers, and the second image of a file
// of two: each page shows what ImageMagick shows, a bitmap as a 1-bit page;
// the information gives the page count and the depth the page is held in.
TEST_F(ControlAnymap, EveryKindReadsAsImageMagickDecodesIt) {
  const std::string bits = "\x5A\xC3\x0F\xF0\x81\x7E";  // 13 x 3, two bytes a row
  const struct {
    const char* name;
    std::string bytes;
    int page, pages, depth;
  } cases[] = {
      {"raw.pbm", "P4\n# a comment\n13 3\n" + bits, 1, 1, 1},
      {"text.pbm", "P1\n5 2\n1 0 1 1 0\n00111\n", 1, 1, 1},
      {"raw.pgm", "P5 9 4 255\n" + Samples(9, 4, 1, 255, false), 1, 1, 8},
      {"fifteen.pgm", "P2\n#x\n#y\n9 4\n15\n" + Samples(9, 4, 1, 15, true), 1, 1, 8},
      {"wide.pgm", "P5\n9 4\n65535\n" + Samples(9, 4, 1, 65535, false), 1, 1, 8},
      {"raw.ppm", "P6\n7 3\n255\n" + Samples(7, 3, 3, 255, false), 1, 1, 24},
      {"text.ppm", "P3 7 3 1000\n" + Samples(7, 3, 3, 1000, true), 1, 1, 24},
      {"two.pgm",
       "P5\n3 2\n255\n" + Samples(3, 2, 1, 255, false) + "P5\n4 2\n255\n" + std::string("\x01\x40\x80\xFF", 4) +
           std::string("\xFE\x7F\x3F\x00", 4),
       2, 2, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Spit(Path(c.name), c.bytes);
    CDIB info;
    ASSERT_EQ(info.GetFileInfo(C(Path(c.name)), c.page), 0) << info.GetErrorInformation();
    EXPECT_EQ(info.GetInfoBits(), c.depth);
    EXPECT_EQ(info.GetInfoPage(), c.pages);
    EXPECT_EQ(info.GetInfoFormat(), 49);
    CDIB dib;
    ASSERT_EQ(dib.Load(C(Path(c.name)), c.page, 1), 1) << dib.GetErrorInformation();
    EXPECT_EQ(dib.GetOrgDIBPtr()->biBitCount, c.depth);
    EXPECT_EQ(RgbOf(dib.GetOrgDIBPtr()), MagickRgb(Path(c.name), c.page));
  }
}

// Pages the bytes after the header cannot hold (raw rows cut short, fewer
// text samples than the page needs) are refused with 20011 before the page
// is allocated; a text sample that is no number is damage (20007), and a
// page past the last is 20013 with the file's page count.
TEST_F(ControlAnymap, WhatTheBytesCannotHoldIsRefusedBeforeAllocation) {
  const std::string pad(1000, '\0');
  const struct {
    const char* name;
    std::string bytes;
    int page;
    unsigned long code;
  } cases[] = {
      {"huge.pbm", "P4\n65535 65535\n" + pad, 1, 20011},
      {"short.pgm", "P5\n40000 40000\n255\n" + pad, 1, 20011},
      {"sixteen.ppm", "P6 20000 20000 65535 " + pad, 1, 20011},
      {"text.pgm", "P2 30000 30000 255 " + std::string(4000, '7'), 1, 20011},
      {"text.pbm", "P1 60000 60000 " + std::string(4000, '1'), 1, 20011},
      {"wider.pgm", "P5 70000 1 255 " + pad, 1, 20011},
      {"letters.pgm", "P2 2 2 255 1 2 x 4\n", 1, 20007},
      {"zero.pgm", "P5 2 2 0 " + pad, 1, 20007},
      {"past.pgm", "P5 2 2 255 abcd", 2, 20013},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Spit(Path(c.name), c.bytes);
    CDIB dib;
    MemoryWatch watch;
    EXPECT_EQ(dib.Load(C(Path(c.name)), c.page, 1), 0);
    EXPECT_EQ(dib.GetErrorInformation(), c.code);
    EXPECT_LT(watch.Largest(), size_t{1} << 20);
  }
  // The information of a page past the last is the first page's, with the
  // page count.
  CDIB info;
  EXPECT_EQ(info.GetFileInfo(C(Path("past.pgm")), 2), 0);
  EXPECT_EQ(info.GetInfoPage(), 1);
}

// Pages above the 16.7 million pixels ImageMagick's memory cache took of
// grey and black-and-white pages: a 4096 x 4097 greymap, an A4 bitmap at
// 600 dpi and 4000 x 4000 Photoshop pages of grey and of inks give their
// information and load, the bitmap as a 1-bit page.
TEST_F(ControlAnymap, LargeGreyBiLevelAndPhotoshopPagesLoad) {
  std::string grey = "P5\n4096 4097\n255\n";
  for (int y = 0; y < 4097; ++y)
    for (int x = 0; x < 4096; ++x) grey += static_cast<char>((x + y) & 0xFF);
  Spit(Path("big.pgm"), grey);
  // Every other byte black at the top, white below the middle.
  std::string bitmap = "P4\n4960 7016\n";
  for (int y = 0; y < 7016; ++y) bitmap += std::string(620, y < 3508 ? '\xFF' : '\0');
  Spit(Path("a4.pbm"), bitmap);
  // Photoshop pages of grey and of inks (which the library turns into colour).
  for (const char* kind : {"Gray", "CMYK"})
    ASSERT_EQ(Run({"convert", "-size", "4000x4000", "gradient:white-navy", "-colorspace", kind, "-depth", "8",
                   Path(std::string(kind) + ".psd")}),
              0);
  const struct {
    const char* name;
    int width, height, depth;
  } cases[] = {
      {"big.pgm", 4096, 4097, 8}, {"a4.pbm", 4960, 7016, 1}, {"Gray.psd", 4000, 4000, 8}, {"CMYK.psd", 4000, 4000, 24}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CDIB info;
    ASSERT_EQ(info.GetFileInfo(C(Path(c.name)), 1), 0) << info.GetErrorInformation();
    EXPECT_EQ(info.GetInfoWidth(), c.width);
    EXPECT_EQ(info.GetInfoHeight(), c.height);
    EXPECT_EQ(info.GetInfoBits(), c.depth);
    CDIB dib;
    ASSERT_EQ(dib.Load(C(Path(c.name)), 1, 0), 1) << dib.GetErrorInformation();
    BITMAPINFOHEADER* img = dib.GetOrgDIBPtr();
    EXPECT_EQ(img->biWidth, c.width);
    EXPECT_EQ(std::labs(img->biHeight), c.height);
    EXPECT_EQ(img->biBitCount, c.depth);
  }
  CDIB pgm, pbm;
  ASSERT_EQ(pgm.Load(C(Path("big.pgm")), 1, 0), 1);
  EXPECT_EQ(wjimage::DibRowFromTop(pgm.GetOrgDIBPtr(), 4096)[300], (4096 + 300) & 0xFF);
  ASSERT_EQ(pbm.Load(C(Path("a4.pbm")), 1, 0), 1);
  EXPECT_EQ(Pixel(pbm.GetOrgDIBPtr(), 4959, 0), 1u);
  EXPECT_EQ(Pixel(pbm.GetOrgDIBPtr(), 0, 7015), 0u);
  EXPECT_EQ(wjimage::DibColors(pbm.GetOrgDIBPtr())[1].rgbRed, 0);
}
