// Large JPEG images on a page: a 12000 x 9000 photograph whose sky (its top
// third) takes next to no data and an A2 600-dpi grey scan with a blank
// top margin, each over 100 million pixels, are drawn whole.
#include <gtest/gtest.h>

#include <cstring>

#include "jpeg_test_streams.h"
#include "page_image.h"
#include "pdf_fixture.h"

namespace pagerast_test {
namespace {
using LargeJpeg = ScratchTest;

// A page of one JPEG image of w x h pixels at 300 dpi.
std::string JpegPage(int w, int h, const std::string& data, const char* space) {
  PdfBuilder pdf;
  const std::string pw = std::to_string(w * 72 / 300), ph = std::to_string(h * 72 / 300);
  pdf.Add("<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + pw + " " + ph +
          "] /Contents 4 0 R /Resources << /XObject << /J 6 0 R >> >> >>");
  const std::string content = "q " + pw + " 0 0 " + ph + " 0 0 cm /J Do Q";
  pdf.AddStream("<< /Length " + std::to_string(content.size()) + " >>", content);
  pdf.Add("<< /Producer (large JPEG test) >>");
  pdf.AddStream("<< /Type /XObject /Subtype /Image /Width " + std::to_string(w) + " /Height " + std::to_string(h) +
                    " /ColorSpace " + space + " /BitsPerComponent 8 /Filter /DCTDecode /Length " +
                    std::to_string(data.size()) + " >>",
                data);
  return pdf.Build("/Root 1 0 R /Info 5 0 R");
}

TEST_F(LargeJpeg, PhotographsAndScansOverAHundredMillionPixelsAreDrawn) {
  const struct {
    const char* name;
    int width, height;
    std::string pdf;
  } cases[] = {
      {"sky.pdf", 12000, 9000, JpegPage(12000, 9000, jpegtest::SkyPhotoJpeg(12000, 9000), "/DeviceRGB")},
      {"scan.pdf", 9921, 14031, JpegPage(9921, 14031, jpegtest::GreyTextScanJpeg(9921, 14031), "/DeviceGray")},
  };
  // The page's size and a pixel of its tenth row, middle column (blue,
  // green, red).
  static int width, height;
  static BYTE top[3];
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    width = height = 0;
    ASSERT_EQ(PDFGetDIB(Write(c.name, c.pdf).c_str(), 1,
                        [](int, void* handle, int, int) {
                          auto* dib = static_cast<BITMAPINFOHEADER*>(GlobalLock(handle));
                          width = dib->biWidth, height = std::abs(dib->biHeight);
                          std::memcpy(top, wjimage::DibRowFromTop(dib, 10) + 3 * (width / 2), 3);
                          GlobalUnlock(handle);
                          return 0;
                        }),
              1);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    // The sky's blue at the top, the paper's grey in the margin.
    if (c.width == 12000)
      EXPECT_GT(top[0], top[2]);
    else
      EXPECT_NEAR(top[0], 236, 3);
  }
}
}  // namespace
}  // namespace pagerast_test
