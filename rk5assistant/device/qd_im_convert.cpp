// Bit-depth conversions, binarisation and the shared colour functions.
#include "device/qd_im_convert.h"

#include <cmath>
#include <cstring>
#include <utility>

// At 300 dpi, 210 mm gives about 2480.3 and so 2480 pixels. The division comes first and all steps
// stay in float; double arithmetic or another order can move a result that lies close to a half.
int32_t MmToPixel(double mm, double dpi) {
  float pixels = static_cast<float>(mm) / 25.4f * static_cast<float>(dpi);
  return RoundHalfAway(pixels);
}

int32_t RoundHalfAway(double value) {
  return value >= 0 ? static_cast<int32_t>(value + 0.5) : static_cast<int32_t>(value - 0.5);
}

namespace {

// The limits are applied before the cast, which is undefined for a double outside the byte range.
uint8_t ToByte(double value) {
  double v = value + 0.5;
  if (v < 0) return 0;
  if (v >= 255) return 255;
  return static_cast<uint8_t>(v);
}

// The grey level of a stored blue, green, red pixel.
uint8_t GreyOf(const uint8_t* bgr) {
  // The weights add up to 1, so no clamping is needed: white gives 255.5, truncated to 255, the
  // one value QdIm_ReductionBit8to1 takes as white.
  return static_cast<uint8_t>(0.114 * bgr[0] + 0.587 * bgr[1] + 0.299 * bgr[2] + 0.5);
}

bool Mapped(const QD_IM_IMAGE* image) { return QdIm_ViewHoldsImage(image); }

}  // namespace

uint8_t CalcY(int red, int green, int blue) { return ToByte(0.299 * red + 0.587 * green + 0.114 * blue); }

// Equal red, green and blue cancel out and leave 128. Pure blue reaches 255.5 before rounding,
// which ToByte limits to 255.
uint8_t CalcCb(int red, int green, int blue) {
  return ToByte(0.5 * blue - 0.1687 * red - 0.3313 * green + 128);
}

uint8_t CalcCr(int red, int green, int blue) {
  return ToByte(0.5 * red - 0.4187 * green - 0.0813 * blue + 128);
}

// Works from the rounded Cb and Cr bytes, not from exact values. Pure red has Cb 85 and Cr 255,
// offsets -43 and 127, and so chroma 134.
uint8_t CalcChroma(int red, int green, int blue) {
  double cb = CalcCb(red, green, blue) - 128.0;
  double cr = CalcCr(red, green, blue) - 128.0;
  return ToByte(std::sqrt(cr * cr + cb * cb));
}

int32_t QdIm_ReductionBit24to8(QD_IM_IMAGE* image) {
  if (image == nullptr) return QDIM_STS_PARAM_ERR;
  if (image->bits != 24) return QDIM_STS_BIT_ERR;
  if (!Mapped(image)) return QDIM_STS_PARAM_ERR;
  int32_t inRow = QdIm_RowBytes(image->width, 24);
  int32_t outRow = QdIm_RowBytes(image->width, 8);
  // Each output row ends before its input row starts to be overwritten, so
  // the conversion can run in place from the first stored row on.
  for (int32_t y = 0; y < image->height; ++y) {
    const uint8_t* in = image->data + static_cast<size_t>(y) * inRow;
    uint8_t* out = image->data + static_cast<size_t>(y) * outRow;
    for (int32_t x = 0; x < image->width; ++x) out[x] = GreyOf(in + 3 * x);
    // Clears the padding, which would otherwise keep old colour bytes. A row of 5 pixels shrinks
    // from 16 to 8 bytes, the last 3 of them padding.
    std::memset(out + image->width, 0, static_cast<size_t>(outRow - image->width));
  }
  // Only the depth changes; the mapping and view keep their larger size, which still holds the
  // image.
  image->bits = 8;
  return QDIM_STS_SUCCESS;
}

// A grey of 254 turns black here, so an image with grey levels should go through QdIm_TransBW
// first, which leaves only 0 and 255.
int32_t QdIm_ReductionBit8to1(QD_IM_IMAGE* image) {
  if (image == nullptr) return QDIM_STS_PARAM_ERR;
  if (image->bits != 8) return QDIM_STS_BIT_ERR;
  if (!Mapped(image)) return QDIM_STS_PARAM_ERR;
  int32_t inRow = QdIm_RowBytes(image->width, 8);
  int32_t outRow = QdIm_RowBytes(image->width, 1);
  for (int32_t y = 0; y < image->height; ++y) {
    const uint8_t* in = image->data + static_cast<size_t>(y) * inRow;
    uint8_t* out = image->data + static_cast<size_t>(y) * outRow;
    // An output byte covers 8 input bytes at or after its own position.
    for (int32_t b = 0; b < outRow; ++b) {
      uint8_t bitsOut = 0;
      for (int i = 0; i < 8; ++i) {
        int32_t x = b * 8 + i;
        // The width test keeps padding out of the result: with 10 pixels, byte 1 takes pixels 8
        // and 9 as 0x80 and 0x40, and its other bits stay 0.
        if (x < image->width && in[x] == 255) bitsOut |= static_cast<uint8_t>(0x80 >> i);
      }
      out[b] = bitsOut;
    }
  }
  image->bits = 1;
  return QDIM_STS_SUCCESS;
}

int32_t QdIm_IncreaseBit8to24(QD_IM_IMAGE* image, QD_IM_IMAGE* work) {
  if (image == nullptr || work == nullptr || image == work) return QDIM_STS_PARAM_ERR;
  if (image->bits != 8) return QDIM_STS_BIT_ERR;
  if (!Mapped(image) || work->data == nullptr) return QDIM_STS_PARAM_ERR;
  int32_t need = QdIm_ImageBytes(image->width, image->height, 24);
  // The work view must hold the whole 24-bit result, whatever geometry the work record itself
  // states; that geometry is neither read nor updated.
  if (need == 0 || work->mappedSize < need) return QDIM_STS_PARAM_ERR;
  int32_t inRow = QdIm_RowBytes(image->width, 8);
  int32_t outRow = QdIm_RowBytes(image->width, 24);
  for (int32_t y = 0; y < image->height; ++y) {
    const uint8_t* in = image->data + static_cast<size_t>(y) * inRow;
    uint8_t* out = work->data + static_cast<size_t>(y) * outRow;
    for (int32_t x = 0; x < image->width; ++x) out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = in[x];
    std::memset(out + 3 * image->width, 0, static_cast<size_t>(outRow - 3 * image->width));
  }
  // From here each record's data points into the other's view, while files, mappings and view
  // bases stay where they were. QdIm_FinishFM expects exactly this crossed state; until it has
  // run, unmapping the work record would take away the image's pixels.
  std::swap(image->data, work->data);
  std::swap(image->bufferSize, work->bufferSize);
  image->bits = 24;
  return QDIM_STS_SUCCESS;
}

int32_t QdIm_IncreaseBit8to24FM(QD_IM_IMAGE* image, QD_IM_IMAGE* work) {
  // Checked before the conversion, so that a record without a view is refused while both are still
  // unchanged.
  if (image == nullptr || work == nullptr || image->viewBase == nullptr || work->viewBase == nullptr)
    return QDIM_STS_PARAM_ERR;
  int32_t status = QdIm_IncreaseBit8to24(image, work);
  if (status != QDIM_STS_SUCCESS) return status;
  return QdIm_FinishFM(image, work);
}

// The threshold itself counts as white: with 128, grey 127 becomes 0 and 128 becomes 255.
// Threshold 0 makes the whole image white.
int32_t QdIm_TransBW(QD_IM_IMAGE* image, int32_t threshold) {
  if (image == nullptr || threshold < 0 || threshold > 255) return QDIM_STS_PARAM_ERR;
  if (image->bits != 8 && image->bits != 24) return QDIM_STS_BIT_ERR;
  if (!Mapped(image)) return QDIM_STS_PARAM_ERR;
  int32_t row = QdIm_RowBytes(image->width, image->bits);
  int bytes = image->bits / 8;
  for (int32_t y = 0; y < image->height; ++y) {
    uint8_t* p = image->data + static_cast<size_t>(y) * row;
    for (int32_t x = 0; x < image->width; ++x, p += bytes) {
      int grey = bytes == 3 ? GreyOf(p) : p[0];
      std::memset(p, grey < threshold ? 0 : 255, static_cast<size_t>(bytes));
    }
  }
  return QDIM_STS_SUCCESS;
}
