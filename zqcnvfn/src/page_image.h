// CPageImage: the driver's page image object for one page step. It owns an
// image object with the page being prepared, the page's resolution, the
// JPEG quality of the files written through it and the bit depth of the
// last page the preparation took. Made on entry to a page step and gone
// before it returns. The image object stays inside page_image.cpp: the
// image library's and the document model's MFC stand-ins cannot meet in
// one file.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/bitmap.h"
#include "velko/geometry/ITYRRect.h"  // _TYR_RECT
#include "zq/apl_regn.h"
#include "zq/tyr_mono_image.h"

class CDIB;
struct _RESOLUTION;

namespace zqcnv {

// The JPEG file type of the image library's Save.
inline constexpr int kJpegFileType = 5;
// Result of a preparation whose engine pre-processing threw.
inline constexpr int kPrepareEngineFailure = 0x7FFFFFFF;

class CPageImage {
 public:
  CPageImage();
  ~CPageImage();
  CPageImage(const CPageImage&) = delete;
  CPageImage& operator=(const CPageImage&) = delete;

  void SetResolution(int x, int y);
  // Below 2 becomes 2, above 255 becomes 255 (the image library writes
  // more than 100 as 75).
  void SetQuality(int quality);
  int Quality() const { return quality_; }
  void SetBitCount(int bits) { bitCount_ = bits; }
  int BitCount() const { return bitCount_; }

  // The locked copy of the current image (the caller frees it with
  // FreeLockedDIB), null without one.
  BITMAPINFOHEADER* LockedDIB();
  static void FreeLockedDIB(BITMAPINFOHEADER* dib);
  BITMAPINFOHEADER* SourceDIB();
  void Clear();

  // Writes a copy of the page reduced to width x height with the given
  // resolution: 1 when the file was written, else 0.
  int SaveReduced(BITMAPINFOHEADER* page, const char* path, int fileType, int xRes, int yRes, int unit, int width,
                  int height);

  // Prepares the page for the PDF writer in the job's PDF mode (0 to 3)
  // and writes the page JPEG unless the page is bi-level, which stays in
  // the object. Modes 2 and 3 put the engine's masks in *masks. 0, 1 when
  // the image cannot be taken or written, kPrepareEngineFailure.
  int PreparePdfPage(const BITMAPINFOHEADER* page, _APL_REGN* regions, const char* jpegPath, int mode,
                     _TYR_MONO_IMAGE_DATA** masks);

  // Office pages (resolution set first). The page's pixels under the
  // rectangle (right and bottom exclusive) as a PNG of half the size,
  // rounded up: 0, or 1 when the rectangle is not on the page or the file
  // cannot be written.
  int SavePicture(const BITMAPINFOHEADER* page, int left, int top, int right, int bottom, const char* path);
  // The page with the engine's background over each area, halved, as a
  // JPEG of quality 63: 0 or 1.
  int MakeOfficeBackground(const BITMAPINFOHEADER* page, const std::vector<_TYR_RECT>& areas, const char* path);
  // The page halved (24 bits for a bi-level page) as a JPEG of the
  // object's quality: 0 or 1.
  int SaveHalfPage(const BITMAPINFOHEADER* page, const char* path);

 private:
  int FillBackgrounds(_APL_REGN* regions, const _RESOLUTION& res);
  int HighCompress(_APL_REGN* regions, _TYR_MONO_IMAGE_DATA** masks, const _RESOLUTION& res);

  std::unique_ptr<CDIB> object_;
  CDIB& image_;
  int16_t xDpi_ = 0, yDpi_ = 0;
  int16_t quality_ = 75;
  int32_t bitCount_ = 0;
};

}  // namespace zqcnv
