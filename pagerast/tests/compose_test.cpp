// The page compositor: canvas size and resolution, placement, flips, image
// masks in the fill colour and the page's rotation.
#include <gtest/gtest.h>

#include <map>

#include <cstring>

#include "dib_ops.h"
#include "pagerast/pagerast.h"
#include "page_image.h"
#include "tree_doc.h"

namespace pagerast_test {
namespace {

// One page under a root that holds the MediaBox; images are named
// XObjects (stream texts), the page dictionary gets extra entries.
std::string OnePage(const std::string& mediaBox, const std::string& content,
                    const std::map<std::string, std::string>& images, const std::string& pageExtra = "") {
  PdfBuilder pdf;
  pdf.Add("<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox " + mediaBox + " >>");
  pdf.Add("");  // the page, below
  pdf.AddStream("<< /Length " + std::to_string(content.size()) + " >>", content);
  pdf.Add("<< /Producer (compose test) >>");
  std::string xobjects;
  for (const auto& [name, stream] : images) xobjects += "/" + name + " " + std::to_string(pdf.Add(stream)) + " 0 R ";
  pdf.Set(3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /XObject << " + xobjects + ">> >> " +
                 pageExtra + " >>");
  return pdf.Build("/Root 1 0 R /Info 5 0 R");
}

std::string BitImage(int w, int h, const std::string& rows, const std::string& extra = "/ColorSpace /DeviceGray /BitsPerComponent 1") {
  return "<< /Type /XObject /Subtype /Image /Width " + std::to_string(w) + " /Height " + std::to_string(h) + " " +
         extra + " /Length " + std::to_string(rows.size()) + " >>\nstream\n" + rows + "\nendstream";
}

class ComposeTest : public ScratchTest {
 protected:
  PageImage Page(const std::string& bytes, int page = 1) {
    const std::string path = Write("page.pdf", bytes);
    return PageImage::Get(path, page);
  }
};

TEST_F(ComposeTest, ScannedJpegPageKeepsPixelsAndResolution) {
  const std::string jpeg = dir + "/scan.jpg";
  ASSERT_TRUE(WriteTestJpeg(jpeg, 2550, 3300));
  const std::string data = ReadFile(jpeg);
  const PageImage page = Page(OnePage("[0 0 612 792]", "q 612 0 0 792 0 0 cm /Im0 Do Q",
                                      {{"Im0", BitImage(2550, 3300, data, "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode")}}));
  ASSERT_TRUE(page.ok);
  EXPECT_EQ(page.width, 2550);
  EXPECT_EQ(page.height, 3300);
  EXPECT_EQ(page.xres, 300);
  EXPECT_EQ(page.yres, 300);
  EXPECT_TRUE(page.SamePixels(PageImage::FromFile(jpeg)));
}

TEST_F(ComposeTest, A4BoxCopiesTheWholeImage) {
  const std::string jpeg = dir + "/a4.jpg";
  ASSERT_TRUE(WriteTestJpeg(jpeg, 2480, 3508));
  const PageImage page = Page(OnePage("[0 0 595 842]", "595 0 0 842 0 0 cm /Im0 Do",
                                      {{"Im0", BitImage(2480, 3508, ReadFile(jpeg), "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode")}}));
  ASSERT_TRUE(page.ok);
  EXPECT_EQ(page.width, 2480);
  EXPECT_EQ(page.height, 3508);
  EXPECT_EQ(page.xres, 300);
  EXPECT_EQ(page.yres, 299);
  // The box maps onto the whole canvas, whatever its whole-number
  // resolution: the last column is the image's too.
  EXPECT_TRUE(page.SamePixels(PageImage::FromFile(jpeg)));
}

TEST_F(ComposeTest, FlipRotationAndPixels) {
  // Rows: top 0x0F (left half black), bottom 0xF0.
  const std::string rows("\x0F\xF0", 2);
  const PageImage flipped = Page(OnePage("[0 0 8 2]", "q 8 0 0 -2 0 2 cm /Im0 Do Q", {{"Im0", BitImage(8, 2, rows)}}));
  ASSERT_TRUE(flipped.ok);
  EXPECT_EQ(flipped.Pixel(0, 0), 0xFFFFFFu);  // the bottom row is now on top
  EXPECT_EQ(flipped.Pixel(7, 0), 0u);

  // A box twice as tall as the image: 36 by 18 dots per inch, then turned.
  const PageImage turned = Page(OnePage("[0 0 16 8]", "q 16 0 0 8 0 0 cm /Im0 Do Q", {{"Im0", BitImage(8, 2, rows)}},
                                        "/Rotate 90"));
  ASSERT_TRUE(turned.ok);
  EXPECT_EQ(turned.width, 2);
  EXPECT_EQ(turned.height, 8);
  EXPECT_EQ(turned.xres, 18);
  EXPECT_EQ(turned.yres, 36);
  // A quarter turn clockwise: the old bottom-left pixel is the new top-left.
  EXPECT_EQ(turned.Pixel(0, 0), 0xFFFFFFu);
  EXPECT_EQ(turned.Pixel(1, 0), 0u);
  EXPECT_EQ(turned.Pixel(0, 7), 0u);

  // The same rows Flate-coded.
  const PageImage inflated = Page(OnePage("[0 0 8 2]", "q 8 0 0 2 0 0 cm /Im0 Do Q",
                                          {{"Im0", BitImage(8, 2, Deflate(rows), "/ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /FlateDecode")}}));
  ASSERT_TRUE(inflated.ok);
  EXPECT_EQ(inflated.Pixel(0, 0), 0u);
  EXPECT_EQ(inflated.Pixel(7, 0), 0xFFFFFFu);
  EXPECT_EQ(inflated.Pixel(0, 1), 0xFFFFFFu);

  const PageImage unturned = Page(OnePage("[0 0 8 4]", "q 8 0 0 4 0 0 cm /Im0 Do Q",
                                          {{"Im0", BitImage(8, 2, rows)}}, "/Rotate -90"));
  ASSERT_TRUE(unturned.ok);
  EXPECT_EQ(unturned.width, 8);
}

TEST_F(ComposeTest, ImageMaskPaintsInTheFillColour) {
  const std::string white("\xFF\xFF", 2), mask("\x0F\xFF", 2);  // 0 marks: the top row's left half
  const PageImage page = Page(OnePage("[0 0 8 2]",
                                      "0 1 0 rg q 8 0 0 2 0 0 cm /Im0 Do Q\n0 0 1 rg\nq 8 0 0 2 0 0 cm /Mk Do Q",
                                      {{"Im0", BitImage(8, 2, white)}, {"Mk", BitImage(8, 2, mask, "/ImageMask true")}}));
  ASSERT_TRUE(page.ok);
  EXPECT_EQ(page.width, 16);  // a mask on the page doubles the canvas
  EXPECT_EQ(page.height, 4);
  EXPECT_EQ(page.xres, 144);
  EXPECT_EQ(page.Pixel(0, 0), 0xFF0000u);  // blue (0xBBGGRR)
  EXPECT_EQ(page.Pixel(7, 1), 0xFF0000u);
  EXPECT_EQ(page.Pixel(8, 0), 0xFFFFFFu);  // the ordinary image ignored the green
  EXPECT_EQ(page.Pixel(0, 2), 0xFFFFFFu);
}

TEST_F(ComposeTest, PagesWithoutPlaceableImagesFail) {
  const std::string gray = Deflate("abcd");
  EXPECT_FALSE(Page(OnePage("[0 0 2 2]", "q 2 0 0 2 0 0 cm /Im0 Do Q",
                            {{"Im0", BitImage(2, 2, gray, "/ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode")}}))
                   .ok);
  EXPECT_FALSE(Page(OnePage("[0 0 0 0]", "q 8 0 0 2 0 0 cm /Im0 Do Q", {{"Im0", BitImage(8, 2, "ab")}})).ok);
  EXPECT_FALSE(Page(OnePage("[0 0 8 2]", "q 8 0 0 2 0 0 cm /Missing Do Q", {{"Im0", BitImage(8, 2, "ab")}})).ok);
  // Placements far outside the canvas are clipped, not written out of bounds.
  const PageImage outside = Page(OnePage("[0 0 8 2]", "8 0 0 2 0 0 cm /Im0 Do 8 0 0 2 -50 -90 cm /Im0 Do 1e9 0 0 1e9 7 1 cm /Im0 Do",
                                         {{"Im0", BitImage(8, 2, "ab")}}));
  EXPECT_TRUE(outside.ok);
}

// The compositor's fast palette expansion gives the image library's
// conversion byte for byte: one and eight bits, widths around a byte, both
// row orders, a full palette or one of a single colour (the rest black).
TEST(ExpandPaletteTest, SameAsTheLibraryConversion) {
  for (const int bits : {1, 8}) {
    for (const int width : {1, 7, 8, 9, 33}) {
      for (const bool topDown : {false, true}) {
        for (const unsigned colours : {0u, 1u}) {
          BITMAPINFOHEADER* image = AllocDIB(bits, width, 5);
          ASSERT_NE(image, nullptr);
          if (topDown) image->biHeight = -image->biHeight;
          image->biClrUsed = colours;
          for (int i = 0; i < (1 << bits); ++i)
            wjimage::DibColors(image)[i] = RGBQUAD{BYTE(i * 3 + 10), BYTE(i * 5 + 20), BYTE(255 - i), 0};
          const uint32_t row = wjimage::RowBytes(bits, width);
          for (uint32_t i = 0; i < row * 5; ++i) wjimage::DibBits(image)[i] = static_cast<BYTE>(i * 37 + 11);
          BITMAPINFOHEADER* fast = ExpandPaletteDIB24(image);
          BITMAPINFOHEADER* general = ConvertDIBTo24(image);
          ASSERT_NE(fast, nullptr);
          ASSERT_NE(general, nullptr);
          const size_t bytes = 40 + size_t{wjimage::RowBytes(24, width)} * 5;
          EXPECT_EQ(std::memcmp(fast, general, bytes), 0) << bits << " " << width << " " << topDown << " " << colours;
          FreeDIB(fast);
          FreeDIB(general);
          FreeDIB(image);
        }
      }
    }
  }
}

}  // namespace
}  // namespace pagerast_test
