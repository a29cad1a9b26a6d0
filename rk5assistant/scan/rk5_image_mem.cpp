// The page images of a run: their number, size and buffers, and the engine
// fields of the parameter block that follow from the paper and resolution.
#include <cmath>

#include "device/error_log.h"
#include "scan/rk5_scan_context.h"

namespace {

// Sizes and allocates the image buffers of a run and fills the parameter fields that depend on
// them. Rk5_InitImageMem creates the page image objects, derives width and height, then the clip
// rectangles from those, and last gives the page images and the work image buffers of one common
// size. It stops at the first failure and leaves what it made for Rk5_FreeImageMem, which must see
// the same nDuplex and nTransferMode to walk the same slots.
int32_t Px(double mm, double dpi) { return static_cast<int32_t>(std::lround(mm / 25.4 * dpi)); }

// Duplex doubles the count and so does transfer mode 1, so a duplex run in mode 1 has 2 * 2 = 4
// images.
int PageImageCount(const RK5_SCAN_PARAM* param) {
  return (param->nDuplex == 1 ? 2 : 1) * (param->nTransferMode == 1 ? 2 : 1);
}

// Reads nImageWidth and nImageHeight, so both must be set before the call. The back rectangle is
// left untouched unless nDuplex is 1.
void MakeClipRectangles(RK5_SCAN_PARAM* p) {
  const double dpi = p->fResolution;
  const bool both = p->nDuplex == 1;
  if (p->bSlantAdjust == 1) {
    p->nFrontClipSx = Px(p->dFrontSx, dpi), p->nFrontClipSy = Px(p->dFrontSy, dpi);
    p->nFrontClipEx = Px(p->dFrontEx, dpi), p->nFrontClipEy = Px(p->dFrontEy, dpi);
    if (both) {
      p->nBackClipSx = Px(p->dBackSx, dpi), p->nBackClipSy = Px(p->dBackSy, dpi);
      p->nBackClipEx = Px(p->dBackEx, dpi), p->nBackClipEy = Px(p->dBackEy, dpi);
    }
  } else {
    // The cut-out centred on the image; the sheet starts 6.0 mm down in
    // the front's lines and 25.7 mm down in the back's.
    const double half = p->dPaperWidth / 2;
    // At 300 dpi the width is 3744 and the centre 1872; on a 210 mm sheet a front start of 0 mm is
    // -105 mm from the middle, or -1240 pixels, which gives column 632.
    const int32_t centre = static_cast<int32_t>(0.5 + 0.5 * (p->nImageWidth - 1));
    p->nFrontClipSx = centre + Px(p->dFrontSx - half, dpi), p->nFrontClipSy = Px(p->dFrontSy + 6.0, dpi);
    p->nFrontClipEx = centre + Px(p->dFrontEx - half, dpi), p->nFrontClipEy = Px(p->dFrontEy + 6.0, dpi);
    if (both) {
      p->nBackClipSx = centre + Px(p->dBackSx - half, dpi), p->nBackClipSy = Px(p->dBackSy + 25.7, dpi);
      p->nBackClipEx = centre + Px(p->dBackEx - half, dpi), p->nBackClipEy = Px(p->dBackEy + 25.7, dpi);
    }
  }
  // The last valid index is the size less one, so an edge at or past the image's end moves to its
  // last column or line.
  auto holdX = [&](int32_t& v) { v = v > p->nImageWidth - 1 ? p->nImageWidth - 1 : v; };
  auto holdY = [&](int32_t& v) { v = v > p->nImageHeight - 1 ? p->nImageHeight - 1 : v; };
  holdX(p->nFrontClipSx), holdX(p->nFrontClipEx), holdY(p->nFrontClipSy), holdY(p->nFrontClipEy);
  if (both) holdX(p->nBackClipSx), holdX(p->nBackClipEx), holdY(p->nBackClipSy), holdY(p->nBackClipEy);
}

}  // namespace

// Returns 1 on success and 0 on failure, unlike the status codes it checks, where 0 is success.
// Slots behind a failed one are not written, so the caller must have set them and the work image
// to null before Rk5_FreeImageMem looks at them.
int32_t Rk5_InitImageMem(RK5_SCAN_CONTEXT* context, RK5_SCAN_PARAM* param, QD_IM_IMAGE** pageImages,
                         QD_IM_IMAGE** workImage) {
  if (!context || !param || !pageImages || !workImage) return 0;
  const int count = PageImageCount(param);
  for (int i = 0; i < count; ++i) {
    pageImages[i] = QdIm_NewImage();
    if (!pageImages[i]) {
      WriteErrorLog(context->logModule, "Rk5InitImageMem - QdIm_NewImage:status=0x%08x", RK5_STS_NO_MEMORY);
      Rk5_SetError(RK5_STS_NO_MEMORY, context);
      return 0;
    }
  }
  const double dpi = param->fResolution;
  const int r = static_cast<int>(param->fResolution);
  // The width is 7488 divided by the whole factor below 600 dpi, rounded up: 200 dpi gives k = 3
  // and 2496 pixels. A resolution outside 1 to 600 uses k = 1.
  const int k = r > 0 && r <= 600 ? 600 / r : 1;
  param->nImageWidth = (7488 + k - 1) / k;
  if (param->bAutoSize == 1 || param->bMaxLength == 1)
    param->nImageHeight = static_cast<int32_t>(std::lround(5.8149605971052605 * dpi));  // 147.7 mm
  else
    param->nImageHeight = Px(param->dPaperHeight + 6.0 + 25.7 + 25.0, dpi);
  MakeClipRectangles(param);
  param->dBlankSkipRatio = param->nBlankSkipValue < 0 ? 0.25 : 0.25 * param->nBlankSkipValue;
  static const int32_t kDensity[] = {235, 210, 185, 165, 150, 135, 120};
  static const double kRatio[] = {1, 5, 15, 30, 40, 60, 70};
  // Settings 1 to 7 pick a table entry, so 1 gives 235 and 7 gives 120; any other value keeps the
  // threshold already in the block.
  if (param->nColorDensity >= 1 && param->nColorDensity <= 7)
    param->nColorDensityThreshold = kDensity[param->nColorDensity - 1];
  if (param->nColorRatio >= 1 && param->nColorRatio <= 7) param->dColorRatioPercent = kRatio[param->nColorRatio - 1];
  if (param->nColorMode == 0) param->nBitCount = 8;

  const int32_t w = param->nImageWidth, h = param->nImageHeight, bits = param->nBitCount;
  int64_t bufferSize = int64_t(QdIm_RowBytes(w, bits)) * h;
  // For these rotations the buffer must also hold the image with width and height exchanged, whose
  // padded rows may need more bytes, so the larger size is taken.
  if (param->nRotation == 1 || param->nRotation == 3 || param->nRotation == 4) {
    const int64_t turned = int64_t(QdIm_RowBytes(h, bits)) * w;
    if (turned > bufferSize) bufferSize = turned;
  }
  if (bufferSize <= 0 || bufferSize > INT32_MAX) bufferSize = 0;  // refused by the allocation
  for (int i = 0; i < count; ++i) {
    const int32_t status = bufferSize ? QdIm_AllocImageFM(pageImages[i], w, h, bits, param->fResolution,
                                                          param->fResolution, static_cast<int32_t>(bufferSize))
                                      : QDIM_STS_PARAM_ERR;
    if (status != 0) {
      WriteErrorLog(context->logModule, "Rk5_InitImageMem - QdIm_AllocImage:status=0x%08x", status);
      Rk5_SetError(status, context);
      return 0;
    }
  }
  *workImage = QdIm_NewImage();
  if (!*workImage) {
    WriteErrorLog(context->logModule, "Rk5InitImageMem - QdIm_NewImage:status=0x%08x", RK5_STS_NO_MEMORY);
    Rk5_SetError(RK5_STS_NO_MEMORY, context);
    return 0;
  }
  // bufferSize cannot be 0 here, because the loop above would already have returned.
  const int32_t status = QdIm_AllocImageFM(*workImage, w, h, bits, param->fResolution, param->fResolution,
                                           static_cast<int32_t>(bufferSize));
  if (status != 0) {
    WriteErrorLog(context->logModule, "Rk5_InitImageMem - QdIm_AllocImage:status=0x%08x", status);
    Rk5_SetError(status, context);
    return 0;
  }
  return 1;
}

int32_t Rk5_FreeImageMem(const RK5_SCAN_PARAM* param, QD_IM_IMAGE** pageImages, QD_IM_IMAGE** workImage) {
  if (!param || !pageImages || !workImage) return 0;
  for (int i = 0; i < PageImageCount(param); ++i) {
    if (pageImages[i]) QdIm_DeleteImage(pageImages[i]);
    pageImages[i] = nullptr;
  }
  if (*workImage) QdIm_DeleteImage(*workImage);
  *workImage = nullptr;
  return 1;
}
