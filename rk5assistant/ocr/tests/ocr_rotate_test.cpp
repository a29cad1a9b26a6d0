// Page images as packed bitmaps in place, and automatic rotation.
#include "fake_ocr.h"

namespace {

// A packed bitmap as the engine hands it out: header, a palette of the
// given entries filled with 0xEE (so that a wrong palette size shows in
// the pixels), then pixel byte i = 200 - i.
std::vector<uint8_t> RotatedBitmap(int width, int height, int bits, int entries) {
  const int32_t pixels = QdIm_ImageBytes(width, height, bits);
  std::vector<uint8_t> out(sizeof(BITMAPINFOHEADER) + entries * 4 + pixels, 0xEE);
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = static_cast<WORD>(bits);
  h.biClrUsed = static_cast<DWORD>(entries);
  std::memcpy(out.data(), &h, sizeof h);
  uint8_t* p = out.data() + sizeof h + entries * 4;
  for (int32_t i = 0; i < pixels; ++i) p[i] = static_cast<uint8_t>(200 - i);
  return out;
}

TEST(OcrResolutionTest, DotsPerInchToPixelsPerMetre) {
  const struct {
    double dpi;
    int32_t ppm;
  } cases[] = {{72, 2835}, {150, 5906}, {200, 7874}, {240, 9449}, {300, 11811}, {400, 15748}, {600, 23622}, {0, 0}};
  for (const auto& c : cases) EXPECT_EQ(DpiToPelsPerMeter(c.dpi), c.ppm) << c.dpi;
}

// Header, grey palette and pixels in the page's own buffer, and back.
TEST_F(OcrTest, PackedBitmapRoundTripInPlace) {
  const struct {
    int bits, entries;
  } cases[] = {{1, 2}, {8, 256}, {24, 0}};
  for (const auto& c : cases) {
    QD_IM_IMAGE* page = Page(37, 5, c.bits, 300, 150);
    const std::vector<uint8_t> before = Pixels(page);
    ASSERT_EQ(QdIm_MappingViewImage(page, 0, 0), 0);
    ASSERT_EQ(TransImgData2DIB(page, context_.logModule), 0);  // grows the buffer as needed
    const auto* h = reinterpret_cast<const BITMAPINFOHEADER*>(page->data);
    EXPECT_EQ(h->biSize, 40u);
    EXPECT_EQ(h->biWidth, 37);
    EXPECT_EQ(h->biHeight, 5);
    EXPECT_EQ(h->biBitCount, c.bits);
    EXPECT_EQ(h->biXPelsPerMeter, 11811);
    EXPECT_EQ(h->biYPelsPerMeter, 5906);
    const auto* palette = reinterpret_cast<const RGBQUAD*>(page->data + 40);
    if (c.entries == 256) EXPECT_EQ(palette[200].rgbGreen, 200);
    if (c.entries == 2) EXPECT_EQ(palette[1].rgbRed, 255);
    const uint8_t* pixels = page->data + 40 + c.entries * 4;
    EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + before.size()), before) << c.bits;
    ASSERT_EQ(RestoreImageData(page), 0);
    QdIm_UnmappingViewImage(page);
    EXPECT_EQ(Pixels(page), before) << c.bits;
  }
}

// Rotation answers that leave the page as it came. Memory that ran short
// (the engine's answer 1, or an allocation failure that the engine let
// out) is told as memory, so that the user learns what to do; the program
// goes on.
TEST_F(OcrTest, RotationResultsThatKeepThePage) {
  const struct {
    int rotateRc, copyRc, rotateThrows;
    int32_t status, reported;
  } cases[] = {
      {256, 0, 0, 0, 0},
      {257, 0, 0, 0, 0},
      {0, 0, 0, 0, 0},  // no rotated copy
      {1, 0, 0, QDIM_STS_MEMORY_ERR, QDIM_STS_MEMORY_ERR},
      {0, 0, 1, QDIM_STS_MEMORY_ERR, QDIM_STS_MEMORY_ERR},
      {0x7000, 0, 0, OCR_STS_ROTATE_FAILED, OCR_STS_ROTATE_AUTO},
      {0, 1, 0, QDIM_STS_MEMORY_ERR, QDIM_STS_MEMORY_ERR},
      {0, 3, 0, OCR_STS_ROTATE_FAILED, OCR_STS_ROTATED_COPY},
  };
  for (const auto& c : cases) {
    fake_ = FakeOcr{};
    reports_.codes.clear();
    fake_.rotateRc = c.rotateRc;
    fake_.rotatedCopyRc = c.copyRc;
    fake_.rotateThrows = c.rotateThrows;
    QD_IM_IMAGE* page = Page(21, 9, 8);
    const std::vector<uint8_t> before = Pixels(page);
    EXPECT_EQ(COcrCtrl::AutoRotate(&context_, page, 1), c.status);
    EXPECT_EQ(page->width, 21);
    EXPECT_EQ(page->height, 9);
    EXPECT_EQ(Pixels(page), before);
    EXPECT_EQ(page->data, nullptr);
    EXPECT_EQ(COcrCtrl::EngineUsers(), 0);  // the page's own engine went again
    EXPECT_EQ(fake_.releaseCalls, 1);
    if (c.reported != 0) EXPECT_EQ(reports_.codes, std::vector<uint32_t>{static_cast<uint32_t>(c.reported)});
    else EXPECT_TRUE(reports_.codes.empty());
  }
  // A page the engine could not orient is kept as scanned and logged.
  EXPECT_NE(
      Log().find("COcrCtrl::AutoRotate() TYRRotateAuto() no orientation found, page kept as scanned. code:00000100"),
      std::string::npos);
  EXPECT_NE(Log().find("COcrCtrl::AutoRotate() TYRColor_RotateImageAuto() OCRMemoryError. code:00000001"),
            std::string::npos);
  EXPECT_NE(Log().find("COcrCtrl::AutoRotate() TYRColor_RotateImageAuto() OCRLibralyError. code:00007000"),
            std::string::npos);
}

// The rotated copy replaces the pixels: its palette is skipped by the size
// its depth gives, the sides and resolutions turn with a quarter turn.
TEST_F(OcrTest, RotatedPageTakesTheUprightPixels) {
  const struct {
    int bits, entries;
  } cases[] = {{8, 256}, {1, 2}, {24, 0}};
  for (const auto& c : cases) {
    fake_ = FakeOcr{};
    fake_.rotated = RotatedBitmap(9, 21, c.bits, c.entries);
    QD_IM_IMAGE* page = Page(21, 9, c.bits, 200, 400);
    ASSERT_EQ(COcrCtrl::AutoRotate(&context_, page, 1), 0);
    EXPECT_EQ(page->width, 9);
    EXPECT_EQ(page->height, 21);
    EXPECT_EQ(page->xResolution, 400);
    EXPECT_EQ(page->yResolution, 200);
    const std::vector<uint8_t> pixels = Pixels(page);
    const uint8_t* expected = fake_.rotated.data() + 40 + c.entries * 4;
    EXPECT_EQ(pixels, std::vector<uint8_t>(expected, expected + pixels.size())) << c.bits;
    EXPECT_EQ(fake_.freeBmpCalls, 1);
    // The upright page goes to the engine again with its grey palette.
    ASSERT_EQ(QdIm_MappingViewImage(page, 0, 0), 0);
    ASSERT_EQ(TransImgData2DIB(page, context_.logModule), 0);
    if (c.bits == 8) EXPECT_EQ(reinterpret_cast<const RGBQUAD*>(page->data + 40)[17].rgbBlue, 17);
    QdIm_UnmappingViewImage(page);
  }
}

TEST_F(OcrTest, RotatedCopyOfAnotherDepthIsRefused) {
  for (int bits : {16, 32, 4}) {
    fake_ = FakeOcr{};
    reports_.codes.clear();
    fake_.rotated = RotatedBitmap(4, 4, bits, 0);
    QD_IM_IMAGE* page = Page(4, 4, 8);
    const std::vector<uint8_t> before = Pixels(page);
    EXPECT_EQ(COcrCtrl::AutoRotate(&context_, page, 1), OCR_STS_IMAGE);
    EXPECT_EQ(Pixels(page), before);
    EXPECT_EQ(fake_.freeBmpCalls, 1);
    EXPECT_EQ(reports_.codes, std::vector<uint32_t>{static_cast<uint32_t>(OCR_STS_IMAGE)});
  }
  EXPECT_NE(Log().find("COcrCtrl::AutoRotate() ImageInfo failed."), std::string::npos);
}

// Inside a PDF page the rotation works on the open engine and the page
// goes to the conversion upright.
TEST_F(OcrTest, RotationInsideAPdfPage) {
  fake_.rotated = RotatedBitmap(9, 21, 8, 256);
  ASSERT_EQ(COcrCtrl::InitSavePDF(&context_, folder_ + "/a.pdf", 80), 0);
  ASSERT_EQ(COcrCtrl::SavePDF(&context_, Page(21, 9, 8), 0, 1, 0), 0);
  EXPECT_EQ(fake_.execHeader.biWidth, 9);
  EXPECT_EQ(fake_.execHeader.biHeight, 21);
  EXPECT_EQ(COcrCtrl::EngineUsers(), 1);
  // A failed rotation fails the page and ends the document; memory that
  // ran short is reported as such (never as the general failure that asks
  // to switch the scanner off and on).
  fake_.rotateRc = 1;
  EXPECT_EQ(COcrCtrl::SavePDF(&context_, Page(21, 9, 8), 0, 1, 1), QDIM_STS_MEMORY_ERR);
  EXPECT_EQ(COcrCtrl::ConvertUsers(), 0);
  EXPECT_EQ(COcrCtrl::EngineUsers(), 0);
  EXPECT_EQ(reports_.codes, std::vector<uint32_t>(2, static_cast<uint32_t>(QDIM_STS_MEMORY_ERR)));
}

}  // namespace
