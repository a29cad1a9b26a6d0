// The page image as a packed bitmap in its own buffer: the header and the
// grey palette go in front of the pixels, and come out again afterwards.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "device/error_log.h"
#include "device/qd_im_file.h"
#include "ocr/ocr_ctrl.h"

namespace {

// Packs a page into a bitmap within its own buffer and unpacks it again. TransImgData2DIB makes
// room, slides the pixels up and writes header and palette into the gap; RestoreImageData slides
// them back. Both compute the gap from the image's bits, so its format must not change in between.
// Palettes take four bytes a colour: 8 bits give 256 * 4 = 1024.
int32_t PaletteBytes(int32_t bits) { return bits == 8 ? 1024 : bits == 4 ? 64 : bits == 1 ? 8 : 0; }

// Maps the whole buffer when the current view does not hold size bytes.
int32_t MapWhole(QD_IM_IMAGE* image, int32_t size) {
  // A view that starts past the buffer's beginning does not count, however large, since the header
  // must go at the front.
  if (image->data != nullptr && image->data == image->viewBase && image->mappedSize >= size) return 0;
  QdIm_UnmappingViewImage(image);
  return QdIm_MappingViewImage(image, 0, 0);
}

}  // namespace

// Adding 0.5 makes the truncating cast round: 240 dpi gives 9448.82, hence 9449 and not 9448.
int32_t DpiToPelsPerMeter(double dpi) { return static_cast<int32_t>(dpi * 39.37007874015748 + 0.5); }

int32_t TransImgData2DIB(QD_IM_IMAGE* image, HMODULE logModule) {
  if (image == nullptr) return QDIM_STS_MEMORY_ERR;
  BITMAPINFO* info = nullptr;
  if (QdIm_CreateDIBInfo(image, &info) != QDIM_STS_SUCCESS || info == nullptr) return QDIM_STS_MEMORY_ERR;
  const int32_t headerSize = static_cast<int32_t>(sizeof(BITMAPINFOHEADER)) + PaletteBytes(image->bits);
  const int32_t imageBytes = QdIm_ImageBytes(image->width, image->height, image->bits);
  // The sum is 64-bit so that it cannot overflow before the limit is tested; an 8-bit page adds 40
  // + 1024 = 1064 bytes.
  const int64_t need = static_cast<int64_t>(headerSize) + imageBytes;
  if (imageBytes <= 0 || need > INT32_MAX) {
    std::free(info);
    return QDIM_STS_MEMORY_ERR;
  }
  int32_t status = 0;
  if (image->bufferSize < need) {
    status = QdIm_ReAllocImageFM(image, image->width, image->bits, image->height, static_cast<int32_t>(need));
    if (status == 0) status = QdIm_MappingViewImage(image, 0, 0);
  } else {
    status = MapWhole(image, static_cast<int32_t>(need));
  }
  if (status != 0) {
    WriteErrorLog(logModule, "CMainDlg::TransImgData2DIB() QdIm_MappingViewImage() error.");
    std::free(info);
    return status;
  }
  if (image->data == nullptr) {
    std::free(info);
    return QDIM_STS_MEMORY_ERR;
  }
  info->bmiHeader.biXPelsPerMeter = DpiToPelsPerMeter(image->xResolution);
  info->bmiHeader.biYPelsPerMeter = DpiToPelsPerMeter(image->yResolution);
  // The ranges overlap, hence memmove, and the pixels must move before the header overwrites their
  // first bytes.
  std::memmove(image->data + headerSize, image->data, static_cast<size_t>(imageBytes));
  std::memcpy(image->data, info, static_cast<size_t>(headerSize));
  std::free(info);
  return 0;
}

int32_t RestoreImageData(QD_IM_IMAGE* image) {
  if (image == nullptr || image->data == nullptr) return QDIM_STS_MEMORY_ERR;
  const int32_t headerSize = static_cast<int32_t>(sizeof(BITMAPINFOHEADER)) + PaletteBytes(image->bits);
  const int32_t imageBytes = QdIm_ImageBytes(image->width, image->height, image->bits);
  // The view is not remapped here, so it must already hold header and pixels.
  if (imageBytes <= 0 || static_cast<int64_t>(headerSize) + imageBytes > image->mappedSize) return QDIM_STS_MEMORY_ERR;
  std::memmove(image->data, image->data + headerSize, static_cast<size_t>(imageBytes));
  return 0;
}
