// The imaging control a CDIB hosts for the formats its own readers and
// writers do not handle: our own stand-in over the Debian image libraries.
// It answers the calls the library makes on the control (load a page,
// read a page's file information, hand out or take an image, comment and
// resolution, save) with the control's 16-bit codes, 0 meaning success.
// Its formats are those of control_format_table.h: PNG (libpng), GIF
// (giflib), the TIFF kinds (libtiff), PCX and DCX (read only, through the
// library's own readers) and the rest through ImageMagick; anything else
// it refuses.
#pragma once
#include <string>
#include "platform/bitmap.h"
#include "wjimage/wj_types.h"

namespace wjimage {
class StandInControl {
 public:
  StandInControl() = default;
  ~StandInControl();
  StandInControl(const StandInControl&) = delete;
  StandInControl& operator=(const StandInControl&) = delete;

  // Loads page (1-based) of a file as the control's image, with its
  // comment and resolution.
  int LoadPage(const char* path, int page);
  // Reads the file information of a page (a page past the end still
  // gives the file's page count); the page just loaded, while its file is
  // unchanged, is not decoded again.
  int ReadInfo(const char* path, int page);
  // The control's image handed out: the block itself (FreeDIB frees it),
  // which the control no longer holds; null when it has none.
  BITMAPINFOHEADER* HandOut();
  // Takes a copy of image as the control's image (null detaches); its
  // resolution comes from the header.
  int TakeImage(const BITMAPINFOHEADER* image);
  // Releases the control's image.
  void Release();
  // Saves the control's image in a control format: qualityFactor 2-255
  // (lower is better) for the lossy coders; multipage appends the page to
  // an existing file of the kind. Written beside the file and renamed over
  // it at the end, so a failure keeps what was there.
  int SavePage(const char* path, int format, int qualityFactor, bool multipage);

  // The control's comment (the file's description or comment text).
  const std::string& Comment() const { return comment_; }
  void SetComment(const std::string& text) { comment_ = text; }
  // Resolution in dots per inch.
  void SetResolution(int x, int y) { res_ = _RESOLUTION{x, y, 2}; }
  _RESOLUTION Resolution() const { return res_; }
  void SetSavePage(int page) { savePage_ = page; }
  int SavePageNumber() const { return savePage_; }

  // Information of the last ReadInfo or LoadPage.
  int InfoBits() const { return bits_; }
  int InfoWidth() const { return width_; }
  int InfoHeight() const { return height_; }
  int InfoPages() const { return pages_; }
  int InfoFormat() const { return format_; }
  const std::string& InfoCompression() const { return compression_; }

 private:
  // Reads and decodes a page of a file; code set on failure.
  BITMAPINFOHEADER* Decode(const char* path, int page, int* code);
  // The information of a file whose header says it all (PNG: one page),
  // read without decoding it; false for other files.
  bool ReadHeaderInfo(const char* path, int* code);
  // The image, a block of global memory as the decoders make it.
  BITMAPINFOHEADER* image_ = nullptr;
  // The file and page the image was loaded from (device, inode, size and
  // modification time tell whether the file is still the same).
  struct Source {
    std::string path;
    int page = 0;
    unsigned long long device = 0, inode = 0, size = 0, seconds = 0, nanoseconds = 0;
  };
  Source loaded_;
  _RESOLUTION res_{0, 0, 1};
  std::string comment_, compression_;
  int bits_ = 0, width_ = 0, height_ = 0, pages_ = 0, format_ = 0, savePage_ = 0;
};
}  // namespace wjimage
