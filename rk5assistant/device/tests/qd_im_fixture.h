// Test helpers for the device image library: records made and mapped in one
// call, pixels set top-down, and removal of every record at the end.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "device/qd_im_image.h"

class QdImFixture : public ::testing::Test {
 protected:
  void TearDown() override {
    for (QD_IM_IMAGE* image : images_) QdIm_DeleteImage(image);
  }
  // A record of the geometry mapped over its whole buffer, pixels cleared.
  QD_IM_IMAGE* Mapped(int32_t width, int32_t height, int32_t bits, float dpi = 200.0f, int32_t bufferSize = 0) {
    QD_IM_IMAGE* image = QdIm_NewImage();
    images_.push_back(image);
    EXPECT_EQ(QdIm_AllocImageFM(image, width, height, bits, dpi, dpi, bufferSize), 0);
    EXPECT_EQ(QdIm_MappingViewImage(image, 0, 0), 0);
    return image;
  }
  static uint8_t* Row(QD_IM_IMAGE* image, int32_t yTop) {
    return image->data + static_cast<size_t>(image->height - 1 - yTop) * QdIm_RowBytes(image->width, image->bits);
  }
  // Every pixel byte of an 8- or 24-bit record set to the value.
  static void Fill(QD_IM_IMAGE* image, uint8_t value) {
    for (int32_t y = 0; y < image->height; ++y)
      std::fill_n(Row(image, y), image->width * (image->bits / 8), value);
  }
  std::vector<QD_IM_IMAGE*> images_;
};
