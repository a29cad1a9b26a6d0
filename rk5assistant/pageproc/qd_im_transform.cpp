// Rotation, clipping, margins, size matching and quarter turns.
#include "pageproc/qd_im_transform.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace {

// Turns, clips, pads and matches pages by writing the whole result into a second record, the work,
// and then exchanging the two buffers. Each basic operation checks both records before it writes,
// works on rows stored bottom-up, and ends in TakeResult, after which the work holds the old
// pixels. The FM variants require both records to be mapped and hand a successful result to
// QdIm_FinishFM. QdIm_MatchImageSizeFM does its own mapping and has to renew it between the two
// pages, since the exchange gives the work another buffer.
bool Holds(const QD_IM_IMAGE* image) { return QdIm_ViewHoldsImage(image); }

// The work record's view can take a result of the geometry.
bool WorkTakes(const QD_IM_IMAGE* work, int32_t width, int32_t height, int32_t bits) {
  int32_t need = QdIm_ImageBytes(width, height, bits);
  // The mapped part counts, not the buffer size; a computed size of zero or less is refused as
  // well.
  return work != nullptr && work->data != nullptr && need > 0 && work->mappedSize >= need;
}

// Stored row 0 is the bottom of the page. The width must be that of the buffer itself, because it
// sets the row length.
uint8_t* StoredRow(uint8_t* data, int32_t width, int32_t bits, int32_t storedRow) {
  return data + static_cast<size_t>(storedRow) * QdIm_RowBytes(width, bits);
}

// The result in the work view becomes the image's data.
void TakeResult(QD_IM_IMAGE* image, QD_IM_IMAGE* work, int32_t width, int32_t height) {
  // No pixels are copied. The work keeps its own width and height, and the mapping fields of both
  // records stay as they are.
  std::swap(image->data, work->data);
  std::swap(image->bufferSize, work->bufferSize);
  image->width = width;
  image->height = height;
}

bool BothMapped(const QD_IM_IMAGE* image, const QD_IM_IMAGE* work) {
  return image != nullptr && work != nullptr && image->viewBase != nullptr && work->viewBase != nullptr;
}

// The colour comes as red, green, blue and is stored as blue, green, red; with one byte only the
// first value is used.
void FillPixel(uint8_t* p, int bytes, const uint8_t colour[3]) {
  if (bytes == 3) {
    p[0] = colour[2];
    p[1] = colour[1];
    p[2] = colour[0];
  } else {
    p[0] = colour[0];
  }
}

}  // namespace

int32_t QdIm_RotateImage(QD_IM_IMAGE* image, QD_IM_IMAGE* work, int32_t mode, int32_t red, int32_t green,
                         int32_t blue, int32_t centreX, int32_t centreY, double angle) {
  // With a single record the result would overwrite pixels still to be read.
  if (image == nullptr || work == nullptr || image == work) return QDIM_STS_PARAM_ERR;
  // Written as a negated range so that a NaN angle fails too.
  if (!(angle >= -180.0 && angle <= 180.0) || mode < 0 || mode > 3) return QDIM_STS_PARAM_ERR;
  if (image->bits != 8 && image->bits != 24) return QDIM_STS_BIT_ERR;
  if (!Holds(image) || !WorkTakes(work, image->width, image->height, image->bits)) return QDIM_STS_PARAM_ERR;
  std::vector<uint8_t> product;
  // A table of i * j / 255 spares the interpolation its multiplications and divisions; mode 0 does
  // without it.
  if (mode != 0) {
    try {
      product.resize(256 * 256);
    } catch (const std::bad_alloc&) {
      return QDIM_STS_MEMORY_ERR;
    }
    for (int j = 0; j < 256; ++j)
      for (int i = 0; i < 256; ++i) product[j * 256 + i] = static_cast<uint8_t>(i * j / 255);
  }
  const int32_t width = image->width, height = image->height, bytes = image->bits / 8;
  const uint8_t colour[3] = {static_cast<uint8_t>(red), static_cast<uint8_t>(green), static_cast<uint8_t>(blue)};
  uint8_t fillBytes[3];
  FillPixel(fillBytes, bytes, colour);
  const double theta = angle * 3.1415926535 / 180.0;
  // Fixed point with 10 fraction bits, truncated: the cosine of 30 degrees becomes 886.
  const int64_t cosine = static_cast<int64_t>(std::cos(theta) * 1024);
  const int64_t sine = static_cast<int64_t>(std::sin(theta) * 1024);
  // The centre lands on the top stored row whatever the height's parity.
  const int64_t topRow = height - 1;
  const int32_t rowBytes = QdIm_RowBytes(width, image->bits);
  // The source byte at stored (x, y), or the colour's byte off the page.
  auto source = [&](int64_t x, int64_t y, int b) -> int {
    // Coordinates off the page read as the fill colour, so the exposed corners need no separate
    // pass.
    if (x < 0 || y < 0 || x >= width || y >= height) return fillBytes[b];
    return image->data[static_cast<size_t>(y) * rowBytes + static_cast<size_t>(x) * bytes + b];
  };
  for (int32_t row = 0; row < height; ++row) {
    uint8_t* out = work->data + static_cast<size_t>(row) * rowBytes;
    // Zero on the top row of the page and negative below it.
    const int64_t d = row - topRow;
    for (int32_t c = 0; c < width; ++c) {
      // Runs from output to source, so each output pixel is written once and no holes appear. The
      // centre lands on the top left output pixel: at angle 0 with centre (100, 50) and height
      // 1000, that pixel reads column 100 of stored row 949, which is row 50 from the top.
      const int64_t sx = static_cast<int64_t>(centreX) * 1024 - d * sine + c * cosine;
      const int64_t sy = static_cast<int64_t>(height - centreY - 1) * 1024 + d * cosine + c * sine;
      // The shift rounds down, so a point just left of the page gets column -1 and the fill
      // colour; a division would give column 0.
      const int64_t x0 = sx >> 10, y0 = sy >> 10;
      uint8_t* p = out + static_cast<size_t>(c) * bytes;
      // The fraction is dropped and one source pixel is taken. Modes 1, 2 and 3 all go on to the
      // same interpolation.
      if (mode == 0) {
        for (int b = 0; b < bytes; ++b) p[b] = static_cast<uint8_t>(source(x0, y0, b));
        continue;
      }
      // The 10-bit fraction becomes a weight from 0 to 255, the range of the table.
      const int fx = static_cast<int>((sx & 1023) / 4), fy = static_cast<int>((sy & 1023) / 4);
      // Inside the page the four neighbours are read straight from their rows.
      const bool inside = x0 >= 0 && y0 >= 0 && x0 + 1 < width && y0 + 1 < height;
      const uint8_t* near = inside ? image->data + static_cast<size_t>(y0) * rowBytes + static_cast<size_t>(x0) * bytes
                                   : nullptr;
      for (int b = 0; b < bytes; ++b) {
        // At the border some neighbours come from source as fill colour, so the page edge blends
        // into it.
        const int b00 = inside ? near[b] : source(x0, y0, b), b10 = inside ? near[bytes + b] : source(x0 + 1, y0, b);
        const int b01 = inside ? near[rowBytes + b] : source(x0, y0 + 1, b);
        const int b11 = inside ? near[rowBytes + bytes + b] : source(x0 + 1, y0 + 1, b);
        // The weights add up to 255. Half way between 200 and 100, fx is 128 and the table gives
        // 99 + 50 = 149; each product is truncated, so a result can fall slightly below the exact
        // value.
        const int upper = std::min(255, product[b00 * 256 + 255 - fx] + product[b10 * 256 + fx]);
        const int lower = std::min(255, product[b01 * 256 + 255 - fx] + product[b11 * 256 + fx]);
        // The two row results are blended by fy in the same way, the lower variable being the next
        // stored row, one higher on the page.
        p[b] = static_cast<uint8_t>(std::min(255, product[upper * 256 + 255 - fy] + product[lower * 256 + fy]));
      }
    }
    // The padding is cleared because the work buffer may still hold bytes of an earlier page.
    std::memset(out + static_cast<size_t>(width) * bytes, 0, static_cast<size_t>(rowBytes - width * bytes));
  }
  TakeResult(image, work, width, height);
  return QDIM_STS_SUCCESS;
}

int32_t QdIm_RotateImageFM(QD_IM_IMAGE* image, QD_IM_IMAGE* work, int32_t mode, int32_t red, int32_t green,
                           int32_t blue, int32_t centreX, int32_t centreY, double angle) {
  if (!BothMapped(image, work)) return QDIM_STS_PARAM_ERR;
  int32_t status = QdIm_RotateImage(image, work, mode, red, green, blue, centreX, centreY, angle);
  // A failed rotation has exchanged nothing, so there is nothing to finish.
  return status != QDIM_STS_SUCCESS ? status : QdIm_FinishFM(image, work);
}

int32_t QdIm_ClipImage(QD_IM_IMAGE* image, QD_IM_IMAGE* work, int32_t left, int32_t top, int32_t right,
                       int32_t bottom) {
  if (image == nullptr || work == nullptr || image == work) return QDIM_STS_PARAM_ERR;
  if (left < 0 || left > right || right >= image->width || top < 0 || top > bottom || bottom >= image->height)
    return QDIM_STS_PARAM_ERR;
  if (image->bits != 8 && image->bits != 24) return QDIM_STS_BIT_ERR;
  // Both edges belong to the rectangle: 0 to 99 makes 100 columns.
  const int32_t width = right - left + 1, height = bottom - top + 1, bytes = image->bits / 8;
  // The work needs room for the clipped size only, not for the source page.
  if (!Holds(image) || !WorkTakes(work, width, height, image->bits)) return QDIM_STS_PARAM_ERR;
  const int32_t outRow = QdIm_RowBytes(width, image->bits);
  // With a height of 1000 and bottom 799, output row 0 comes from stored row 200.
  for (int32_t y = 0; y < height; ++y) {
    // Output stored row y is top-down row bottom - y of the source.
    const uint8_t* in = StoredRow(image->data, image->width, image->bits, image->height - 1 - (bottom - y));
    uint8_t* out = work->data + static_cast<size_t>(y) * outRow;
    std::memcpy(out, in + static_cast<size_t>(left) * bytes, static_cast<size_t>(width) * bytes);
    std::memset(out + static_cast<size_t>(width) * bytes, 0, static_cast<size_t>(outRow - width * bytes));
  }
  TakeResult(image, work, width, height);
  return QDIM_STS_SUCCESS;
}

int32_t QdIm_ClipImageFM(QD_IM_IMAGE* image, QD_IM_IMAGE* work, int32_t left, int32_t top, int32_t right,
                         int32_t bottom) {
  if (!BothMapped(image, work)) return QDIM_STS_PARAM_ERR;
  int32_t status = QdIm_ClipImage(image, work, left, top, right, bottom);
  return status != QDIM_STS_SUCCESS ? status : QdIm_FinishFM(image, work);
}

int32_t QdIm_GenerateMargin(QD_IM_IMAGE* image, QD_IM_IMAGE* work, uint8_t fill, int32_t newWidth,
                            int32_t newHeight, int32_t leftMargin, int32_t topMargin) {
  if (image == nullptr || work == nullptr || image == work) return QDIM_STS_PARAM_ERR;
  if (newWidth <= 0 || newHeight <= 0 || leftMargin < 0 || topMargin < 0) return QDIM_STS_PARAM_ERR;
  // Added in 64 bits, so a huge margin cannot wrap round and pass. Space beyond the page becomes
  // the right and bottom margins.
  if (static_cast<int64_t>(leftMargin) + image->width > newWidth ||
      static_cast<int64_t>(topMargin) + image->height > newHeight)
    return QDIM_STS_PARAM_ERR;
  if (image->bits != 8 && image->bits != 24) return QDIM_STS_BIT_ERR;
  if (!Holds(image) || !WorkTakes(work, newWidth, newHeight, image->bits)) return QDIM_STS_PARAM_ERR;
  const int32_t bytes = image->bits / 8, outRow = QdIm_RowBytes(newWidth, image->bits);
  // One byte value fills every channel, so the margin is grey, and the row padding takes it too.
  std::memset(work->data, fill, static_cast<size_t>(outRow) * newHeight);
  for (int32_t y = 0; y < image->height; ++y) {
    // Top-down row y of the page goes to top-down row topMargin + y.
    const uint8_t* in = StoredRow(image->data, image->width, image->bits, image->height - 1 - y);
    // With a new height of 1200 and a top margin of 100, the first page row goes to stored row
    // 1099.
    uint8_t* out = work->data + static_cast<size_t>(newHeight - 1 - (topMargin + y)) * outRow;
    std::memcpy(out + static_cast<size_t>(leftMargin) * bytes, in, static_cast<size_t>(image->width) * bytes);
  }
  TakeResult(image, work, newWidth, newHeight);
  return QDIM_STS_SUCCESS;
}

int32_t QdIm_GenerateMarginFM(QD_IM_IMAGE* image, QD_IM_IMAGE* work, uint8_t fill, int32_t newWidth,
                              int32_t newHeight, int32_t leftMargin, int32_t topMargin) {
  if (!BothMapped(image, work)) return QDIM_STS_PARAM_ERR;
  int32_t status = QdIm_GenerateMargin(image, work, fill, newWidth, newHeight, leftMargin, topMargin);
  return status != QDIM_STS_SUCCESS ? status : QdIm_FinishFM(image, work);
}

namespace {

// Pads one page to width x height at the margins, mapping it around the work.
int32_t PadPage(QD_IM_IMAGE* page, QD_IM_IMAGE* work, uint8_t fill, int32_t width, int32_t height, int32_t left,
                int32_t top) {
  // A page that already has the size is neither mapped nor copied, and the work keeps its buffer.
  if (page->width == width && page->height == height) return QDIM_STS_SUCCESS;
  int32_t status = QdIm_MappingViewImage(page, 0, 0);
  if (status != QDIM_STS_SUCCESS) return status;
  status = QdIm_GenerateMarginFM(page, work, fill, width, height, left, top);
  // Unmapped after a failure as well, so the page never stays mapped on return from here.
  QdIm_UnmappingViewImage(page);
  return status;
}

}  // namespace

int32_t QdIm_MatchImageSizeFM(QD_IM_IMAGE* front, QD_IM_IMAGE* back, QD_IM_IMAGE* work, uint8_t fill,
                              int32_t topAndBottom, int32_t backFirst) {
  if (front == nullptr || back == nullptr || work == nullptr) return QDIM_STS_PARAM_ERR;
  if (front->bits != back->bits) return QDIM_STS_BIT_ERR;
  const int32_t width = std::max(front->width, back->width), height = std::max(front->height, back->height);
  // A padded page needs the whole work buffer as its view.
  if (QdIm_ImageBytes(width, height, front->bits) > work->bufferSize) return QDIM_STS_PARAM_ERR;
  // An existing view may cover only part of the buffer, so it is replaced by a new one.
  QdIm_UnmappingViewImage(work);
  int32_t status = QdIm_MappingViewImage(work, 0, 0);
  if (status != QDIM_STS_SUCCESS) return status;
  QD_IM_IMAGE* first = backFirst ? back : front;
  QD_IM_IMAGE* pages[2] = {first, first == front ? back : front};
  for (int i = 0; i < 2 && status == QDIM_STS_SUCCESS; ++i) {
    QD_IM_IMAGE* page = pages[i];
    int32_t left, top;
    if (topAndBottom) {
      // Spare width is split, the odd pixel going right: 99 gives 49 and 50. Spare height goes
      // above the first page and below the second, so a first page of 900 rows beside one of 1000
      // gets 100 on top.
      left = (width - page->width) / 2;
      top = i == 0 ? height - page->height : 0;
    } else {
      // The other arrangement splits the spare height and puts the spare width left of the first
      // page and right of the second.
      top = (height - page->height) / 2;
      left = i == 0 ? width - page->width : 0;
    }
    status = PadPage(page, work, fill, width, height, left, top);
    // The work record now holds the page's old buffer; map it whole again.
    QdIm_UnmappingViewImage(work);
    // Needed only before the second page; after that one, or after a failure, the work is left
    // unmapped.
    if (status == QDIM_STS_SUCCESS && i == 0) status = QdIm_MappingViewImage(work, 0, 0);
  }
  return status;
}

void ClampRectToImage(const QD_IM_IMAGE* image, int32_t rect[4]) {
  // Each near edge is clamped first because it is the lower bound of the far one: left 50 and
  // right 20 on a width of 100 become 50 and 50. The image must be at least 1 pixel each way, or
  // the bounds of std::clamp would cross.
  rect[0] = std::clamp(rect[0], 0, image->width - 1);
  rect[2] = std::clamp(rect[2], rect[0], image->width - 1);
  rect[1] = std::clamp(rect[1], 0, image->height - 1);
  rect[3] = std::clamp(rect[3], rect[1], image->height - 1);
}

int32_t QdIm_Rotate90Image(QD_IM_IMAGE* image, QD_IM_IMAGE* work, int32_t code) {
  if (image == nullptr || work == nullptr || image == work || code < 0 || code > 3) return QDIM_STS_PARAM_ERR;
  if (image->bits != 8 && image->bits != 24) return QDIM_STS_BIT_ERR;
  const int32_t w = image->width, h = image->height, bytes = image->bits / 8;
  // Odd codes are quarter turns and exchange width and height, which changes the row length and
  // the size the work must take.
  const int32_t ow = (code % 2) ? h : w, oh = (code % 2) ? w : h;
  if (!Holds(image) || !WorkTakes(work, ow, oh, image->bits)) return QDIM_STS_PARAM_ERR;
  const int32_t inRow = QdIm_RowBytes(w, image->bits), outRow = QdIm_RowBytes(ow, image->bits);
  for (int32_t oy = 0; oy < oh; ++oy) {  // top-down output row
    uint8_t* out = work->data + static_cast<size_t>(oh - 1 - oy) * outRow;
    for (int32_t ox = 0; ox < ow; ++ox) {
      int32_t sx, sy;  // top-down source pixel
      // Gives the source of each output pixel, not its target. On a page 3 wide and 2 high, the
      // top left output pixel comes from (0, 1), the bottom left, for code 1 and from (2, 0), the
      // top right, for code 3. Code 2 mirrors both axes and code 0 is a plain copy.
      switch (code) {
        case 1: sx = oy; sy = h - 1 - ox; break;          // clockwise
        case 2: sx = w - 1 - ox; sy = h - 1 - oy; break;
        case 3: sx = w - 1 - oy; sy = ox; break;          // counter-clockwise
        default: sx = ox; sy = oy; break;
      }
      const uint8_t* in = image->data + static_cast<size_t>(h - 1 - sy) * inRow + static_cast<size_t>(sx) * bytes;
      std::memcpy(out + static_cast<size_t>(ox) * bytes, in, static_cast<size_t>(bytes));
    }
    std::memset(out + static_cast<size_t>(ow) * bytes, 0, static_cast<size_t>(outRow - ow * bytes));
  }
  TakeResult(image, work, ow, oh);
  return QDIM_STS_SUCCESS;
}

int32_t QdIm_Rotate90ImageFM(QD_IM_IMAGE* image, QD_IM_IMAGE* work, int32_t code) {
  if (!BothMapped(image, work)) return QDIM_STS_PARAM_ERR;
  int32_t status = QdIm_Rotate90Image(image, work, code);
  // The image already has its new width and height when QdIm_FinishFM is called.
  return status != QDIM_STS_SUCCESS ? status : QdIm_FinishFM(image, work);
}
