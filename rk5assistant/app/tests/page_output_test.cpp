/*
 * Saves small made-up pages through SavePageImage and reads the temporary files back, by libjpeg
 * for JPEG and by their first bytes for the other image formats. The fixture builds each page
 * unmapped and keeps it until TearDown, while the job's FileFormat and the host's FileCounter
 * decide which file a save writes. The last test checks the tables behind this without saving a
 * page: the output kind, the quality and the temporary name.
 */
#include <gtest/gtest.h>
// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <vector>

#include "app/page_output.h"
#include "app/tests/output_fixture.h"
#include "device/qd_im_image.h"

namespace {

class PageOutput : public OutputRun {
 protected:
  // The pages go first, while the base fixture still stands.
  void TearDown() override {
    for (QD_IM_IMAGE* image : images_) QdIm_DeleteImage(image);
    OutputRun::TearDown();
  }
  // An unmapped page whose pixels all hold the bytes given (stored order:
  // blue, green, red for 24 bits).
  QD_IM_IMAGE* Page(int bits, std::vector<uint8_t> pixel) {
    QD_IM_IMAGE* image = QdIm_NewImage();
    // Listed before the first check, so TearDown deletes the page even when a later step fails.
    images_.push_back(image);
    EXPECT_EQ(QdIm_AllocImageFM(image, 16, 8, bits, 300.0f, 150.0f, 0), 0);
    EXPECT_EQ(QdIm_MappingViewImage(image, 0, 0), 0);
    int32_t row = QdIm_RowBytes(16, bits);
    // Taking i modulo row first restarts the pattern on every row, so padding at a row's end
    // cannot shift the colours. With three bytes, offset 4 of any row gets pixel[1].
    for (int32_t i = 0; i < row * 8; ++i) image->data[i] = pixel[i % row % pixel.size()];
    EXPECT_EQ(QdIm_UnmappingViewImage(image), 0);
    return image;
  }
  // A file that cannot be opened leaves these defaults, and 0 components then fails the caller's
  // checks.
  struct Decoded {
    int components = 0;
    J_COLOR_SPACE space = JCS_UNKNOWN;
    int xDensity = 0, yDensity = 0;
    std::vector<uint8_t> firstPixel;
  };
  static Decoded Decode(const std::string& path) {
    Decoded out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    jpeg_decompress_struct info;
    jpeg_error_mgr err;
    info.err = jpeg_std_error(&err);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, f);
    jpeg_read_header(&info, TRUE);
    out.components = info.num_components;
    // This is the colour space stored in the file. The decoder still hands out a YCbCr file as RGB
    // by default, so firstPixel holds red first.
    out.space = info.jpeg_color_space;
    out.xDensity = info.X_density;
    out.yDensity = info.Y_density;
    jpeg_start_decompress(&info);
    std::vector<uint8_t> row(info.output_width * info.output_components);
    JSAMPROW line = row.data();
    jpeg_read_scanlines(&info, &line, 1);
    out.firstPixel.assign(row.begin(), row.begin() + info.output_components);
    // Only one row was read, and jpeg_finish_decompress treats unread rows as an error, so the
    // decoding is aborted instead.
    jpeg_abort_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(f);
    return out;
  }
  std::vector<QD_IM_IMAGE*> images_;
};

TEST_F(PageOutput, GreyJpegHasOneComponentColourIsRgb) {
  job_->FileFormat = 3;
  job_->Compress = 4;
  QD_IM_IMAGE* colour = Page(24, {0x00, 0x00, 0xFF});  // red, stored blue-green-red
  host_.FileCounter = 0;
  ASSERT_EQ(SavePageImage(0, host_, job_, colour), 0);
  Decoded c = Decode(TempFile(0));
  EXPECT_EQ(c.components, 3);
  EXPECT_EQ(c.space, JCS_YCbCr);
  EXPECT_EQ(c.xDensity, 300);
  EXPECT_EQ(c.yDensity, 150);
  ASSERT_EQ(c.firstPixel.size(), 3u);
  // JPEG is lossy, so the bounds are loose, yet swapped red and blue would still fail both.
  EXPECT_GT(c.firstPixel[0], 200);  // red first
  EXPECT_LT(c.firstPixel[2], 80);
  EXPECT_EQ(colour->viewBase, nullptr);  // unmapped again

  for (int bits : {8, 1}) {
    QD_IM_IMAGE* grey = Page(bits, {0x00});
    // The counter numbers the file: the 8-bit page goes to number 8 and the 1-bit page to number
    // 1, so neither can pass on the other's file.
    host_.FileCounter = bits;
    ASSERT_EQ(SavePageImage(0, host_, job_, grey), 0) << bits;
    Decoded g = Decode(TempFile(bits));
    EXPECT_EQ(g.components, 1) << bits;
    EXPECT_EQ(g.space, JCS_GRAYSCALE) << bits;
  }
  EXPECT_EQ(WriteJpegFile(P("out/x.jpg"), nullptr, 50), -1);
  EXPECT_EQ(WriteJpegFile(P("out/x.jpg"), colour, 50), -1);  // not mapped: no pixels
}

TEST_F(PageOutput, ImageFormatsGoToTheirTemporaryFiles) {
  struct {
    int format;
    const char* name;
    std::string magic;
  } cases[] = {
      {4, "temp0.bmp", "BM"},   {5, "temp0.png", "\x89PNG"}, {6, "temp0.gif", "GIF8"},
      {7, "temp0.tiff", "II*"}, {8, "temp0.tiff", "II*"},
  };
  // Only the folder is kept, because the extension changes with each format below.
  std::string folder = TempFile(0).substr(0, TempFile(0).rfind('/') + 1);
  for (const auto& c : cases) {
    job_->FileFormat = c.format;
    ASSERT_EQ(SavePageImage(0, host_, job_, Page(8, {0x00})), 0) << c.format;
    EXPECT_EQ(Read(folder + c.name).substr(0, c.magic.size()), c.magic) << c.format;
  }
  job_->FileFormat = 0;  // PDF pages are written elsewhere
  EXPECT_EQ(SavePageImage(0, host_, job_, Page(8, {0x00})), -1);
  job_->FileFormat = 5;
  EXPECT_EQ(SavePageImage(0, host_, nullptr, Page(8, {0x00})), 2);
  EXPECT_EQ(SavePageImage(12, host_, job_, Page(8, {0x00})), 2);  // no profile for the slot
  // A writer's status reaches the running job.
  uint32_t reported = 0;
  host_.SetError = [&reported](uint32_t status) { reported = status; };
  QD_IM_IMAGE* odd = Page(8, {0x00});
  // Only the depth field changes; the pixels stay those of 8 bits, and the field is set back below
  // before TearDown deletes the page.
  odd->bits = 4;
  EXPECT_EQ(SavePageImage(0, host_, job_, odd), -1);
  EXPECT_EQ(reported, static_cast<uint32_t>(QDIM_STS_BIT_ERR));
  odd->bits = 8;
}

TEST_F(PageOutput, KindsQualitiesAndTemporaryNames) {
  const int kinds[] = {OUTPUT_PDF, OUTPUT_PDF, OUTPUT_PDF,  OUTPUT_JPEG, OUTPUT_BMP,
                       OUTPUT_PNG, OUTPUT_GIF, OUTPUT_TIFF, OUTPUT_TIFF};
  const int subs[] = {1, 0, 0, 0, 0, 0, 0, 2, 6};
  for (int format = 0; format < 9; ++format) {
    // Starts at a value no format gives, so a sub kind left unset is noticed.
    int sub = -1;
    EXPECT_EQ(GetOutputKind(format, &sub), kinds[format]) << format;
    EXPECT_EQ(sub, subs[format]) << format;
  }
  EXPECT_EQ(GetOutputKind(9, nullptr), -1);
  const int colour[] = {25, 50, 70, 80, 90};
  const int grey[] = {0, 10, 25, 50, 90};
  for (int c = 0; c < 5; ++c) {
    EXPECT_EQ(GetOutputQuality(c, 24), colour[c]);
    EXPECT_EQ(GetOutputQuality(c, 8), grey[c]);
    EXPECT_EQ(GetOutputQuality(c, 1), grey[c]);
  }
  // A level outside 0 to 4, on either side, gets the quality of level 2: 70 for colour, 25 for
  // grey.
  EXPECT_EQ(GetOutputQuality(7, 24), 70);
  EXPECT_EQ(GetOutputQuality(-1, 8), 25);

  std::string path;
  job_->FileFormat = 1;
  ASSERT_EQ(MakeTempFilePath(&path, 12, job_), 0);
  EXPECT_TRUE(path.ends_with("/Tavrel/Lumidesk W RD-K47/temp12.pdf")) << path;
  job_->FileFormat = 9;
  EXPECT_EQ(MakeTempFilePath(&path, 0, job_), -1);
}

}  // namespace
