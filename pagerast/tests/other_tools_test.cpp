// Image-only PDF files made by other programs (img2pdf with JPEG, tiff2pdf
// with JPEG, CCITT G4, Flate and uncompressed one-bit images, ocrmypdf)
// deliver their pages with the source pixels and resolution, through the
// flat functions and through the image library's loader.
#include <gtest/gtest.h>

#include "page_image.h"
#include "pdf_fixture.h"

#include <tiffio.h>
#include <unistd.h>

namespace pagerast_test {
namespace {

class OtherToolsTest : public ScratchTest {
 protected:
  static bool Have(const char* tool) { return Run(std::string("command -v ") + tool) == 0; }
  // A bilevel TIFF (compression as given) of a pattern at 200 dpi.
  std::string MakeBilevelTiff(const std::string& name, const std::string& compression) {
    const std::string path = dir + "/" + name;
    const int r = Run("convert -size 600x400 pattern:checkerboard -fill black -draw 'circle 300,200 300,60' "
                      "-type bilevel -depth 1 -density 200 -units PixelsPerInch -compress " + compression + " '" + path + "'");
    return r == 0 ? path : std::string();
  }
  // A JPEG-compressed TIFF (YCbCr or grey, one strip, tables in the
  // JPEGTables tag) of a picture at 200 dpi.
  std::string MakeJpegTiff(const std::string& name, bool colour) {
    const std::string plain = dir + "/plain.tif", path = dir + "/" + name;
    const std::string picture = colour ? "gradient:red-blue -type TrueColor -fill yellow"
                                       : "gradient:white-gray30 -colorspace gray -fill black";
    const int r = Run("convert -size 600x400 " + picture + " -depth 8 -pointsize 40 -annotate +50+200 "
                      "'tiff2pdf -j' -alpha off -density 200 -units PixelsPerInch -compress none '" + plain + "' && "
                      "tiffcp -c jpeg:90 -r 400 '" + plain + "' '" + path + "'");
    return r == 0 ? path : std::string();
  }
  // The pixels libjpeg gives for a JPEG TIFF's one strip, read by libtiff.
  static PageImage DecodeJpegTiff(const std::string& path) {
    PageImage image;
    TIFF* t = TIFFOpen(path.c_str(), "r");
    if (!t) return image;
    uint32_t w = 0, h = 0;
    uint16_t samples = 1, photometric = 0;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric);
    if (photometric == PHOTOMETRIC_YCBCR) TIFFSetField(t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    std::vector<unsigned char> strip(static_cast<size_t>(w) * h * samples);
    const bool read = TIFFNumberOfStrips(t) == 1 && TIFFReadEncodedStrip(t, 0, strip.data(), strip.size()) > 0;
    TIFFClose(t);
    if (!read) return image;
    image.width = static_cast<int>(w);
    image.height = static_cast<int>(h);
    image.pixels.resize(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < image.pixels.size(); ++i) {
      const unsigned char* s = &strip[i * samples];
      const uint32_t r = s[0], g = samples == 3 ? s[1] : s[0], b = samples == 3 ? s[2] : s[0];
      image.pixels[i] = b << 16 | g << 8 | r;
    }
    image.ok = true;
    return image;
  }
};

TEST_F(OtherToolsTest, Img2pdfJpegPages) {
  if (!Have("img2pdf")) GTEST_SKIP() << "img2pdf is not installed";
  const std::string jpeg = dir + "/photo.jpg";
  ASSERT_TRUE(WriteTestJpeg(jpeg, 600, 400));
  const std::string pdf = dir + "/photo.pdf", turned = dir + "/turned.pdf";
  ASSERT_EQ(Run("img2pdf --imgsize 300dpi -o '" + pdf + "' '" + jpeg + "' '" + jpeg + "'"), 0);
  ASSERT_EQ(Run("img2pdf --imgsize 300dpi --rotation 90 -o '" + turned + "' '" + jpeg + "'"), 0);
  const PageImage source = PageImage::FromFile(jpeg);
  ASSERT_TRUE(source.ok);

  EXPECT_EQ(GetTotalPage(pdf.c_str()), 2);
  const PageImage page = PageImage::Get(pdf, 2);
  ASSERT_TRUE(page.ok);
  EXPECT_EQ(page.xres, 300);
  EXPECT_EQ(page.yres, 300);
  EXPECT_TRUE(page.SamePixels(source));

  // The same page through the image library's own loader.
  const PageImage loaded = PageImage::FromFile(pdf, 2);
  ASSERT_TRUE(loaded.ok);
  EXPECT_TRUE(loaded.SamePixels(source));
  EXPECT_EQ(loaded.xres, 300);

  const PageImage rotated = PageImage::Get(turned, 1);
  ASSERT_TRUE(rotated.ok);
  EXPECT_EQ(rotated.width, 400);
  EXPECT_EQ(rotated.height, 600);
  EXPECT_EQ(rotated.Pixel(399, 0), source.Pixel(0, 0));  // a quarter turn clockwise
  EXPECT_EQ(rotated.Pixel(0, 599), source.Pixel(599, 399));
}

TEST_F(OtherToolsTest, Tiff2pdfJpegPages) {
  if (!Have("tiff2pdf") || !Have("tiffcp") || !Have("convert")) GTEST_SKIP() << "tiff2pdf, tiffcp or convert is missing";
  // tiff2pdf -j passes the JPEG data through: the TIFF's tables as a stream
  // of their own, then the strip's stream (SOI tables SOI frame ...), in
  // a calibrated colour space ([/CalRGB ...] or [/CalGray ...]) where the
  // TIFF gives a white point. It adds an end marker it does not count, so
  // every offset after an image is two bytes further short: on page 12 the
  // offsets point into the objects before.
  constexpr int kPages = 12;
  for (const bool colour : {true, false}) {
    const std::string tiff = MakeJpegTiff("jpeg.tif", colour);
    ASSERT_FALSE(tiff.empty()) << colour;
    const std::string pages = dir + "/pages.tif", pdf = dir + "/jpeg.pdf";
    std::string copies;
    for (int i = 0; i < kPages; ++i) copies += " '" + tiff + "'";
    unlink(pages.c_str());
    unlink(pdf.c_str());
    ASSERT_EQ(Run("tiffcp -c jpeg:90 -r 400" + copies + " '" + pages + "' && tiff2pdf -j -o '" + pdf + "' '" + pages + "'"), 0) << colour;
    const PageImage source = DecodeJpegTiff(pages);  // tiffcp codes the pages anew
    ASSERT_TRUE(source.ok) << colour;
    EXPECT_EQ(GetTotalPage(pdf.c_str()), kPages);
    for (const int number : {1, kPages}) {
      const PageImage page = PageImage::Get(pdf, number);
      ASSERT_TRUE(page.ok) << colour << number;
      EXPECT_EQ(page.xres, 200) << colour << number;
      EXPECT_EQ(page.yres, 200) << colour << number;
      EXPECT_TRUE(page.SamePixels(source)) << colour << number;
    }
  }
}

TEST_F(OtherToolsTest, BilevelPagesOfTiff2pdfAndImg2pdf) {
  if (!Have("tiff2pdf") || !Have("img2pdf") || !Have("convert")) GTEST_SKIP() << "tiff2pdf, img2pdf or convert is missing";
  // tiff2pdf passes group 4 data through and codes other bilevel pages as
  // group 4 with BlackIs1; img2pdf gives its fax parameters as an array, and
  // passes a one-bit PNG picture's data through as Flate with /Predictor 15.
  const struct {
    const char* tool;
    const char* compression;
  } cases[] = {{"tiff2pdf", "Group4"}, {"tiff2pdf", "None"}, {"img2pdf", "Group4"},
               {"img2pdf", "None"},    {"img2pdf", "PNG"}};
  for (const auto& c : cases) {
    const bool png = std::string(c.compression) == "PNG";
    const std::string tiff = MakeBilevelTiff("page.tif", png ? "None" : c.compression);
    ASSERT_FALSE(tiff.empty()) << c.compression;
    const std::string input = png ? dir + "/page.png" : tiff;
    if (png) {
      ASSERT_EQ(Run("convert '" + tiff + "' -type bilevel -depth 1 '" + input + "'"), 0);
    }
    const std::string pdf = dir + "/page.pdf";
    unlink(pdf.c_str());
    ASSERT_EQ(Run(std::string(c.tool) + " -o '" + pdf + "' '" + input + "'"), 0) << c.tool << c.compression;
    const PageImage source = PageImage::FromFile(tiff);
    ASSERT_TRUE(source.ok);
    const PageImage page = PageImage::Get(pdf, 1);
    ASSERT_TRUE(page.ok) << c.tool << c.compression;
    EXPECT_EQ(page.xres, 200) << c.tool << c.compression;
    EXPECT_EQ(page.yres, 200) << c.tool << c.compression;
    EXPECT_TRUE(page.SamePixels(source)) << c.tool << c.compression;
  }
}

TEST_F(OtherToolsTest, OcrmypdfOutput) {
  if (!Have("ocrmypdf") || !Have("img2pdf") || !Have("qpdf")) GTEST_SKIP() << "ocrmypdf, img2pdf or qpdf is not installed";
  const std::string jpeg = dir + "/text.jpg", pdf = dir + "/in.pdf", ocr = dir + "/ocr.pdf", classic = dir + "/classic.pdf";
  ASSERT_EQ(Run("convert -size 1200x400 xc:white -fill black -pointsize 72 -annotate +100+200 'Pagerast 53' "
                "-density 300 -units PixelsPerInch -quality 95 '" + jpeg + "'"), 0);
  ASSERT_EQ(Run("img2pdf -o '" + pdf + "' '" + jpeg + "'"), 0);
  ASSERT_EQ(Run("ocrmypdf --output-type pdf --optimize 0 '" + pdf + "' '" + ocr + "'"), 0);
  // Its output may keep objects in object streams, which this reader does
  // not read; written out with classic tables, the page comes through.
  ASSERT_EQ(Run("qpdf --object-streams=disable '" + ocr + "' '" + classic + "'"), 0);
  const PageImage source = PageImage::FromFile(jpeg);
  ASSERT_TRUE(source.ok);
  const PageImage page = PageImage::Get(classic, 1);
  ASSERT_TRUE(page.ok);
  EXPECT_EQ(page.xres, 300);
  EXPECT_TRUE(page.SamePixels(source));
  const std::string asIs = ReadFile(ocr);
  if (asIs.find("/XRef") != std::string::npos) {
    EXPECT_EQ(GetTotalPage(ocr.c_str()), 0);  // refused cleanly
  } else {
    EXPECT_TRUE(PageImage::Get(ocr, 1).SamePixels(source));
  }
}

}  // namespace
}  // namespace pagerast_test
