// Layout and join of the two sides of a sheet.
#include "pageproc/qd_im_unite.h"

#include <cstring>
#include <utility>

// Turning the sheet by a quarter swaps the two directions, so neighbouring columns of kDirection
// always differ. Rotation 2 with join type 0 gives direction 0 and order 1: side by side with the
// back on the left. Either output pointer may be null.
void GetUniteLayout(int32_t rotation, int32_t joinType, int32_t* direction, int32_t* order) {
  // rotation 0..3 for join type 0 and 1; other rotations as the first column.
  static const int32_t kDirection[2][4] = {{0, 1, 0, 1}, {1, 0, 1, 0}};
  static const int32_t kOrder[2][4] = {{0, 0, 1, 1}, {0, 1, 1, 0}};
  const int type = joinType == 0 ? 0 : 1;
  const int column = rotation >= 0 && rotation <= 3 ? rotation : 0;
  if (direction != nullptr) *direction = kDirection[type][column];
  if (order != nullptr) *order = kOrder[type][column];
}

namespace {

// Builds the joined page in the work record's view and exchanges the buffers only at the end, so a
// refusal leaves the front as it was. It relies on QdIm_UniteImageFM for equal sizes, equal depths
// and three distinct records. An order other than QDIM_UNITE_BACK_FIRST puts the front first.
int32_t Unite(QD_IM_IMAGE* work, QD_IM_IMAGE* front, QD_IM_IMAGE* back, int32_t direction, int32_t order) {
  const QD_IM_IMAGE* first = order == QDIM_UNITE_BACK_FIRST ? back : front;
  const QD_IM_IMAGE* second = first == front ? back : front;
  const int32_t w = front->width, h = front->height, bytes = front->bits / 8;
  const int32_t inRow = QdIm_RowBytes(w, front->bits);
  const bool sideBySide = direction == 0;
  const int32_t ow = sideBySide ? 2 * w : w, oh = sideBySide ? h : 2 * h;
  const int32_t outRow = QdIm_RowBytes(ow, front->bits);
  // The work record's own width and height are not consulted; its mapped bytes alone decide
  // whether the joined page fits.
  if (QdIm_ImageBytes(ow, oh, front->bits) == 0 || work->mappedSize < QdIm_ImageBytes(ow, oh, front->bits))
    return QDIM_STS_PARAM_ERR;
  if (sideBySide) {
    for (int32_t y = 0; y < h; ++y) {
      uint8_t* out = work->data + static_cast<size_t>(y) * outRow;
      const size_t part = static_cast<size_t>(w - 1) * bytes;
      // Skipping one pixel drops the first page's left edge column, and the second page loses its
      // right one. That makes room for the white strip within 2 * w: with w = 4 at 8 bits, bytes
      // 0..2 are the first page, 3..4 white and 5..7 the second.
      std::memcpy(out, first->data + static_cast<size_t>(y) * inRow + bytes, part);
      std::memset(out + part, 255, 2 * static_cast<size_t>(bytes));
      std::memcpy(out + part + 2 * bytes, second->data + static_cast<size_t>(y) * inRow, part);
      // Clears the row's tail, which would otherwise keep bytes from the work buffer's earlier
      // content.
      std::memset(out + 2 * static_cast<size_t>(w) * bytes, 0, static_cast<size_t>(outRow - 2 * w * bytes));
    }
  } else {
    // Stored rows bottom first: the lower page's rows 1..h-1, two white rows,
    // the upper page's rows 0..h-2.
    const QD_IM_IMAGE* lower = second;
    const QD_IM_IMAGE* upper = first;
    // The output row runs on through all three loops. With h = 3, rows 0..1 come from the lower
    // page, 2..3 are white and 4..5 come from the upper page, which makes 2 * h rows.
    int32_t o = 0;
    for (int32_t y = 1; y < h; ++y, ++o)
      std::memcpy(work->data + static_cast<size_t>(o) * outRow, lower->data + static_cast<size_t>(y) * inRow,
                  static_cast<size_t>(inRow));
    for (int k = 0; k < 2; ++k, ++o) {
      uint8_t* out = work->data + static_cast<size_t>(o) * outRow;
      std::memset(out, 255, static_cast<size_t>(w) * bytes);
      std::memset(out + static_cast<size_t>(w) * bytes, 0, static_cast<size_t>(outRow - w * bytes));
    }
    for (int32_t y = 0; y < h - 1; ++y, ++o)
      std::memcpy(work->data + static_cast<size_t>(o) * outRow, upper->data + static_cast<size_t>(y) * inRow,
                  static_cast<size_t>(inRow));
  }
  std::swap(front->data, work->data);
  std::swap(front->bufferSize, work->bufferSize);
  front->width = ow;
  front->height = oh;
  return QDIM_STS_SUCCESS;
}

}  // namespace

int32_t QdIm_UniteImageFM(QD_IM_IMAGE* work, QD_IM_IMAGE* front, QD_IM_IMAGE* back, int32_t direction,
                          int32_t order) {
  if (work == nullptr || front == nullptr || back == nullptr || front == back || work == front || work == back)
    return QDIM_STS_PARAM_ERR;
  if (direction < 0 || direction > 3) return QDIM_STS_PARAM_ERR;
  if (front->bits != work->bits || back->bits != work->bits || (work->bits != 8 && work->bits != 24))
    return QDIM_STS_BIT_ERR;
  if (front->width != back->width || front->height != back->height) return QDIM_STS_BIT_ERR;
  // Each page gives up one column or row at the join, so a single one would leave nothing of it.
  if (front->width < 2 || front->height < 2) return QDIM_STS_PARAM_ERR;
  // Pages are joined through whole views; the join's views are released on
  // every path, and a failure leaves the front unchanged.
  QdIm_UnmappingViewImage(work);
  QdIm_UnmappingViewImage(front);
  QdIm_UnmappingViewImage(back);
  int32_t status = QdIm_MappingViewImage(front, 0, 0);
  if (status == QDIM_STS_SUCCESS) status = QdIm_MappingViewImage(back, 0, 0);
  if (status == QDIM_STS_SUCCESS) status = QdIm_MappingViewImage(work, 0, 0);
  // Only the two sources are checked against their own dimensions; Unite checks the work view
  // against the joined size.
  if (status == QDIM_STS_SUCCESS && !(QdIm_ViewHoldsImage(front) && QdIm_ViewHoldsImage(back)))
    status = QDIM_STS_PARAM_ERR;
  if (status == QDIM_STS_SUCCESS) status = Unite(work, front, back, direction, order);
  if (status == QDIM_STS_SUCCESS) status = QdIm_FinishFM(front, work);
  QdIm_UnmappingViewImage(work);
  QdIm_UnmappingViewImage(front);
  QdIm_UnmappingViewImage(back);
  return status;
}
