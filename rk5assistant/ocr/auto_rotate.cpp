// COcrCtrl::AutoRotate: the engine judges the orientation of the page and
// gives an upright copy, whose pixels replace the page's own.
#include <cstdlib>
#include <cstring>

#include "device/error_log.h"
#include "ocr/ocr_ctrl.h"
#include "scan/rk5_progress.h"
#include "scan/rk5_scan_context.h"

namespace {

// The engine's answers when it could not judge the orientation.
constexpr int kNoOrientation1 = 256;
constexpr int kNoOrientation2 = 257;

int32_t PaletteEntries(int bits) { return bits == 24 ? 0 : bits == 8 ? 256 : bits == 1 ? 2 : -1; }

// The log text of a failed rotation step: a memory error or another one.
void LogRotateFailure(HMODULE log, int code) {
  if (code == 1) {
    WriteErrorLog(log, "COcrCtrl::AutoRotate() TYRColor_RotateImageAuto() OCRMemoryError. code:%08x", code);
  } else {
    WriteErrorLog(log, "COcrCtrl::AutoRotate() TYRColor_RotateImageAuto() OCRLibralyError. code:%08x", code);
  }
}

}  // namespace

int32_t COcrCtrl::AutoRotate(RK5_SCAN_CONTEXT* context, QD_IM_IMAGE* image, int ownEngine) {
  const HMODULE log = context != nullptr ? context->logModule : nullptr;
  if (image == nullptr) return QDIM_STS_MEMORY_ERR;
  if (ownEngine == 1) {
    const int32_t mapped = QdIm_MappingViewImage(image, 0, 0);
    if (mapped != 0) {
      WriteErrorLog(log, "COcrCtrl::AutoRotate() QdIm_MappingViewImage() error. code:%08x", mapped);
      Rk5_SetError(QDIM_STS_MEMORY_ERR, context);
      return mapped;
    }
    const int32_t started = Init(context);  // reports its own failure
    if (started != 0) {
      QdIm_UnmappingViewImage(image);
      return started;
    }
  }
  auto releaseOwn = [&] {
    if (ownEngine == 1) {
      Terminate(context);
      QdIm_UnmappingViewImage(image);
    }
  };

  int32_t rc = TransImgData2DIB(image, log);
  if (rc != 0) {
    releaseOwn();
    WriteErrorLog(log, "COcrCtrl::AutoRotate() TransImgData2DIB() error. code:%08x", rc);
    Rk5_SetError(OCR_STS_IMAGE, context);
    return OCR_STS_IMAGE;
  }
  const OcrLibrary& ocr = GetOcrLibrary(log);
  if ((rc = CallOcr(ocr.SetBmp, s_engine, reinterpret_cast<BITMAPINFOHEADER*>(image->data), nullptr)) != 0) {
    RestoreImageData(image);  // the page stays as it came
    if (ownEngine == 1) Rk5_SetError(StepStatus(rc, OCR_STS_SETBMP_ROTATE), context);
    releaseOwn();
    WriteErrorLog(log, "COcrCtrl::AutoRotate() TYRSetBmp() error. code:%08x", rc);
    return OCR_STS_SETBMP_ROTATE;
  }

  int angle = 0;
  rc = CallOcr(ocr.RotateAuto, s_engine, &angle, 0);
  if (rc == kNoOrientation1 || rc == kNoOrientation2) {
    RestoreImageData(image);  // the page is saved as scanned, and the log says so
    WriteErrorLog(log, "COcrCtrl::AutoRotate() TYRRotateAuto() no orientation found, page kept as scanned. code:%08x",
                  rc);
  } else if (rc != 0) {
    RestoreImageData(image);
    releaseOwn();
    LogRotateFailure(log, rc);
    Rk5_SetError(StepStatus(rc, OCR_STS_ROTATE_AUTO), context);
    return StepStatus(rc, OCR_STS_ROTATE_FAILED);
  } else {
    BITMAPINFOHEADER* rotated = nullptr;
    rc = CallOcr(ocr.GetRotatedCopy, s_engine, &rotated, static_cast<tagTYRRotateDirection>(angle));
    if (rc != 0) {
      if (rotated != nullptr) CallOcr(ocr.FreeBmp, s_engine, rotated);
      RestoreImageData(image);
      releaseOwn();
      LogRotateFailure(log, rc);
      Rk5_SetError(StepStatus(rc, OCR_STS_ROTATED_COPY), context);
      return StepStatus(rc, OCR_STS_ROTATE_FAILED);
    }
    if (rotated == nullptr) {
      RestoreImageData(image);  // the engine keeps the page as it is
    } else {
      rc = TakeRotatedPixels(context, image, rotated);
      const int freed = CallOcr(ocr.FreeBmp, s_engine, rotated);
      if (freed != 0) WriteErrorLog(log, "COcrCtrl::AutoRotate() TYRFreeBmp() error. code:%08x", freed);
      if (rc != 0) {
        releaseOwn();
        return rc;
      }
    }
  }
  releaseOwn();
  return 0;
}

// The rotated bitmap's pixels become the page's; its depth must be the
// page's (1, 8 or 24 bits), bottom-up and uncompressed.
int32_t COcrCtrl::TakeRotatedPixels(RK5_SCAN_CONTEXT* context, QD_IM_IMAGE* image, const BITMAPINFOHEADER* rotated) {
  const HMODULE log = context != nullptr ? context->logModule : nullptr;
  const int bits = rotated->biBitCount;
  const int32_t entries = PaletteEntries(bits);
  const int32_t width = rotated->biWidth;
  const int32_t height = rotated->biHeight;
  const int32_t pixelBytes = entries < 0 ? 0 : QdIm_ImageBytes(width, height, bits);
  if (entries < 0 || bits != image->bits || rotated->biCompression != BI_RGB || pixelBytes <= 0 ||
      rotated->biSize < sizeof(BITMAPINFOHEADER)) {
    RestoreImageData(image);
    WriteErrorLog(log, "COcrCtrl::AutoRotate() ImageInfo failed.");
    Rk5_SetError(OCR_STS_IMAGE, context);
    return OCR_STS_IMAGE;
  }
  const int32_t oldWidth = image->width, oldHeight = image->height;
  const auto* pixels = reinterpret_cast<const uint8_t*>(rotated) + rotated->biSize + entries * 4;
  const int64_t need = static_cast<int64_t>(sizeof(BITMAPINFOHEADER)) + entries * 4 + pixelBytes;
  if (image->bufferSize < need || image->mappedSize < pixelBytes) {
    int32_t mapped = QdIm_ReAllocImageFM(image, width, bits, height, static_cast<int32_t>(need));
    if (mapped == 0) mapped = QdIm_MappingViewImage(image, 0, 0);
    if (mapped != 0) {
      WriteErrorLog(log, "COcrCtrl::AutoRotate() QdIm_MappingViewImage() error. code:%08x", mapped);
      Rk5_SetError(QDIM_STS_MEMORY_ERR, context);
      return mapped;
    }
  }
  std::memcpy(image->data, pixels, static_cast<size_t>(pixelBytes));
  // A quarter turn exchanges the page's sides and with them its resolutions.
  if (width != oldWidth || height != oldHeight) {
    const float x = image->xResolution;
    image->xResolution = image->yResolution;
    image->yResolution = x;
  }
  image->width = width;
  image->height = height;
  return 0;
}
