// CPDFXObjectImage: an image XObject turned into a file the image library
// loads: JPEG data copied (tables given apart joined to the image's), CCITT fax data wrapped in a one-page
// TIFF file, one-bit raw samples written as a BMP file.
#pragma once
#include <cstdint>
#include <string>

#include "pdf_stream.h"

// Image kinds: how the data is written.
inline constexpr int kImageRaw = -1;     // BMP, one bit per pixel only
inline constexpr int kImageJpeg = 0;     // copied as one stream
inline constexpr int kImageFaxG4 = 1;    // TIFF compression 4
inline constexpr int kImageFaxG3 = 2;    // TIFF compression 3 (K = 0)
inline constexpr int kImageFaxG32D = 3;  // TIFF compression 3 (K > 0)

// The largest image (in pixels, by its dictionary or its JPEG frame) that
// is handed to the image library. Tests and the fuzzer may lower it.
extern int64_t g_pagerastMaxImagePixels;

class CPDFXObjectImage : public CPDFStream {
 public:
  bool Load(const std::string& body, int64_t dataPosition);
  bool WriteImageFile(const std::string& path);
  bool IsImageMask() const;

  int m_kind = kImageRaw;
  double m_width = 0, m_height = 0;
  int m_colorSpace = 0;  // 0 gray (and masks), 1 RGB
  int32_t m_bitsPerComponent = 1;
  CPDFArray m_decode;
  bool m_blackIs1 = false;  // fax data codes black as 1 (TIFF photometric 1)
  // The largest image (pixels) the writer passes on, and the size of the
  // image file it wrote.
  int64_t m_maxPixels = g_pagerastMaxImagePixels;
  int64_t m_filePixels = 0;
  int m_fileWidth = 0, m_fileHeight = 0;
  // The work the page has left: inflating stops at an eighth of it (each
  // byte inflated costs eight units).
  int64_t m_workLeft = INT64_MAX;
  int m_faxCompression = 3;  // TIFF compression of fax data: 2, 3 or 4
  uint32_t m_t4Options = 0;  // TIFF T4Options: 1 two-dimensional, 4 fill bits before EOLs
  // Decode [1 0 ...]: samples are taken the other way round (white for 0,
  // an image mask marks where samples are 1).
  bool DecodeInverted() const;

 private:
  // The JPEG data as one well-formed stream.
  bool WriteJpeg(const std::string& path);
  bool WriteTiff(const std::string& path);
  bool WriteBmp(const std::string& path);
  bool SizeAllowed(int64_t w, int64_t h);
  // Bytes of decoded data the image can use (inflating stops there).
  uint64_t DataLimit() const;
};

// Width and height of a JPEG's first frame; false when none is found.
bool ReadJpegFrameSize(const std::string& path, int* width, int* height);
