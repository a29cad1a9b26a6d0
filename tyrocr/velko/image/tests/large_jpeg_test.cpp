// Large JPEG scans and photographs: pages over 100 million pixels whose
// data lies where their pictures are (a sky over the top third of a
// 12000 x 9000 photograph, a blank top margin on an A2 600-dpi grey scan)
// load whole.
#include <vector>

#include "image_fixture.h"
#include "jpeg_test_streams.h"
#include "velko/imagelib/TYRImageFile.h"

namespace {
using LargeJpeg = ImageFileTest;

TEST_F(LargeJpeg, PhotographsAndScansOverAHundredMillionPixelsLoad) {
  const struct {
    const char* name;
    int width, height;
    std::string bytes;
  } cases[] = {
      {"sky.jpg", 12000, 9000, jpegtest::SkyPhotoJpeg(12000, 9000)},
      {"scan.jpg", 9921, 14031, jpegtest::GreyTextScanJpeg(9921, 14031)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteAll(Path(c.name), std::vector<unsigned char>(c.bytes.begin(), c.bytes.end()));
    BITMAPINFOHEADER* dib = nullptr;
    EXPECT_EQ(RaisedCode([&] { dib = TYRLoadImage(mem, Path(c.name).c_str(), 0, nullptr); }), 0);
    DibGuard guard(dib);
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(dib->biWidth, c.width);
    EXPECT_EQ(Rows(dib), c.height);
    // The sky's blue at the top, the paper's grey in the top margin.
    const uint32_t top = PixelAt(dib, c.width / 2, 10);
    if (c.width == 12000)
      EXPECT_GT(top & 0xFF, top >> 16 & 0xFF);
    else
      EXPECT_NEAR(static_cast<int>(top & 0xFF), 236, 3);
  }
}
}  // namespace
