// The image thread: takes each group the read thread filled and puts its
// pages into stored order. The page settings (paper analysis, blank-page
// and colour judgement, clipping, rotation, binarisation, duplex merge)
// are applied here by the page processing once it is built; until then a
// page leaves as it was read, turned into stored order.
#include <algorithm>

#include "device/error_log.h"
#include "scan/rk5_scan_context.h"

namespace {

// Reverses the pixel area: the page turns by 180 degrees and each pixel's
// bytes change order (red, green, blue as read become the stored blue,
// green, red). Row padding stays at the end of each row.
void ExecReverse(QD_IM_IMAGE* image) {
  const int32_t rowBytes = QdIm_RowBytes(image->width, image->bits);
  const int32_t pixelBytes = (image->width * image->bits + 7) / 8;
  if (rowBytes <= 0 || image->height <= 0) return;
  uint8_t* first = image->data;
  uint8_t* last = image->data + static_cast<size_t>(image->height - 1) * rowBytes;
  for (; first < last; first += rowBytes, last -= rowBytes) {
    std::swap_ranges(first, first + pixelBytes, last);
    std::reverse(first, first + pixelBytes);
    std::reverse(last, last + pixelBytes);
  }
  if (first == last) std::reverse(first, first + pixelBytes);
}

// Processes one page; false after a failure (reported, event 14 set).
bool ProcessPage(RK5_SCAN_CONTEXT* c, QD_IM_IMAGE* image, int side) {
  const int32_t flag = side == 0 ? RK5_PROGRESS_FRONT : RK5_PROGRESS_BACK;
  Rk5_PostImageProgress(c, RK5_PROGRESS_ITEM + RK5_PROGRESS_START + flag, 0);
  Rk5_PrintProgressLog(c, side == 0 ? "%d枚(表) 画像処理実行" : "%d枚(裏) 画像処理実行", c->image.imageCounter);
  const int32_t status = QdIm_MappingViewImage(image, 0, 0);
  if (status != 0 || !QdIm_ViewHoldsImage(image)) {
    WriteErrorLog(c->logModule, "ImageThread - QdIm_MappingViewImage:0x%08x", status ? status : QDIM_STS_MEMORY_ERR);
    Rk5_SetError(status ? status : QDIM_STS_MEMORY_ERR, c);
    QdIm_UnmappingViewImage(image);
    platform::SetEvent(c->events[RK5_EV_PROCESS_FAILED]);
    return false;
  }
  ExecReverse(image);
  QdIm_UnmappingViewImage(image);
  Rk5_PostImageProgress(c, RK5_PROGRESS_ITEM + RK5_PROGRESS_END + flag, side == 0 ? -1 : 95);
  return true;
}

}  // namespace

void ImageThread(RK5_SCAN_CONTEXT* context) {
  Rk5ImageHandOver& h = context->image;
  while (!h.stop) {
    if (platform::WaitForSingleObject(h.event, 100) != platform::WAIT_OBJECT_0) continue;
    const int sides = h.param && h.param->nDuplex == 1 ? 2 : 1;
    bool failed = false;
    for (int s = 0; s < sides && !failed; ++s) {
      if (context->cancelRequest) break;
      h.blankFlags[s] = 0;
      if (h.images && h.images[s]) failed = !ProcessPage(context, h.images[s], s);
    }
    if (failed) continue;
    Rk5_PostImageProgress(context, 0xA00000, -1);
    platform::SetEvent(context->events[RK5_EV_GROUP_DONE]);
  }
}
