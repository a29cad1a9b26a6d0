// The imaging control a CDIB hosts for the formats its own readers and
// writers do not handle: our own stand-in over the Debian image libraries.
// It answers the calls the library makes on the control (load a page,
// read a page's file information, hand out or take an image, save) with
// the control's 16-bit codes, 0 meaning success. It reads PNG, GIF (each image
// of the file a page) and the TIFF files the library's own reader refuses, and
// writes PNG and GIF (palette images); anything else it refuses.
#pragma once
#include <string>
#include "platform/bitmap.h"
#include "wjimage/wj_types.h"

namespace wjimage {
// Control format numbers of the files the stand-in knows.
inline constexpr int kControlTiff = 3;
inline constexpr int kControlGif = 10;
inline constexpr int kControlPng = 75;

class StandInControl {
 public:
  StandInControl() = default;
  ~StandInControl();
  StandInControl(const StandInControl&) = delete;
  StandInControl& operator=(const StandInControl&) = delete;

  // Loads page (1-based) of a file as the control's image.
  int LoadPage(const char* path, int page);
  // Reads the file information of a page (a page past the end still
  // gives the file's page count).
  int ReadInfo(const char* path, int page);
  // The control's image handed out (a copy the caller frees), or null.
  BITMAPINFOHEADER* HandOut() const;
  // Takes a copy of image as the control's image (null detaches).
  int TakeImage(const BITMAPINFOHEADER* image);
  // Releases the control's image.
  void Release();
  // Saves the control's image in a control format.
  int SavePage(const char* path, int format);

  // Information of the last ReadInfo or LoadPage.
  int InfoBits() const { return bits_; }
  int InfoWidth() const { return width_; }
  int InfoHeight() const { return height_; }
  int InfoPages() const { return pages_; }
  int InfoFormat() const { return format_; }
  const std::string& InfoCompression() const { return compression_; }
  _RESOLUTION Resolution() const { return res_; }

 private:
  // Reads and decodes a whole file; code set on failure.
  BITMAPINFOHEADER* Decode(const char* path, int page, int* code);
  BITMAPINFOHEADER* image_ = nullptr;
  _RESOLUTION res_{0, 0, 1};
  int bits_ = 0, width_ = 0, height_ = 0, pages_ = 0, format_ = 0;
  std::string compression_;
};
}  // namespace wjimage
