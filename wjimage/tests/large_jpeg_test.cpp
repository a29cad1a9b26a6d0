// Large JPEG scans and photographs through the library's own reader: pages
// over 100 million pixels whose data lies where their pictures are (a sky
// over the top third of a 12000 x 9000 photograph, a blank top margin on
// an A2 600-dpi grey scan) load whole, the scan as a grey page.
#include "file_fixture.h"
#include "jpeg_test_streams.h"

using namespace wjtest;

namespace {
using LargeJpeg = FileFixture;

TEST_F(LargeJpeg, PhotographsAndScansOverAHundredMillionPixelsLoad) {
  const struct {
    const char* name;
    int width, height, bits;
    std::string bytes;
  } cases[] = {
      {"sky.jpg", 12000, 9000, 24, jpegtest::SkyPhotoJpeg(12000, 9000)},
      {"scan.jpg", 9921, 14031, 8, jpegtest::GreyTextScanJpeg(9921, 14031)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Spit(Path(c.name), c.bytes);
    CDIB dib;
    ASSERT_EQ(dib.LoadDIBObject(C(Path(c.name)), 1), 1) << dib.GetErrorInformation();
    BITMAPINFOHEADER* img = dib.GetOrgDIBPtr();
    EXPECT_EQ(img->biWidth, c.width);
    EXPECT_EQ(std::labs(img->biHeight), c.height);
    ASSERT_EQ(img->biBitCount, c.bits);
    // The sky's blue at the top, the paper's grey in the top margin.
    const BYTE* top = wjimage::DibRowFromTop(img, 10) + (c.bits / 8) * (c.width / 2);
    if (c.bits == 24)
      EXPECT_GT(top[0], top[2]);
    else
      EXPECT_NEAR(top[0], 236, 3);
  }
}
}  // namespace
