// The stand-in imaging control: files read whole (their length is what
// bounds every size the decoders accept), decoded by libpng or giflib,
// and PNG written by the library's own writer, beside the target first.
#include "stand_in_control.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>
#include "control_decoders.h"
#include "dib_internal.h"
#include "image_files.h"
#include "wj_file.h"

namespace wjimage {
namespace {
// The bytes of a file, or false with the control's code.
bool ReadWhole(const char* path, std::vector<uint8_t>& bytes, int* code) {
  WjFile file;
  int cause = 0;
  if (!path || !file.Open(path, WjFile::kRead, &cause)) {
    *code = kCtlCannotOpen;
    return false;
  }
  try {
    uint64_t length = file.GetLength();
    // A file beyond what a size_t holds is not read at all.
    if (length > (static_cast<uint64_t>(1) << 40)) {
      *code = kCtlBadSize;
      return false;
    }
    bytes.resize(static_cast<size_t>(length));
    if (file.Read(bytes.data(), bytes.size()) != bytes.size()) {
      *code = kCtlReadFailed;
      return false;
    }
  } catch (const FileError&) {
    *code = kCtlReadFailed;
    return false;
  } catch (const std::bad_alloc&) {
    *code = kCtlNoMemory;
    return false;
  }
  return true;
}

BITMAPINFOHEADER* CopyImage(const BITMAPINFOHEADER* image) {
  size_t size = DibTotalSize(image);
  auto* copy = static_cast<BITMAPINFOHEADER*>(std::malloc(size));
  if (!copy) return nullptr;
  std::memcpy(copy, image, size);
  return copy;
}
}  // namespace

StandInControl::~StandInControl() { Release(); }

void StandInControl::Release() {
  std::free(image_);
  image_ = nullptr;
}

BITMAPINFOHEADER* StandInControl::Decode(const char* path, int page, int* code) {
  std::vector<uint8_t> bytes;
  if (!ReadWhole(path, bytes, code)) return nullptr;
  bool png = IsPNGData(bytes.data(), bytes.size()), gif = IsGIFData(bytes.data(), bytes.size());
  bool tiff = IsTIFFData(bytes.data(), bytes.size());
  if (!png && !gif && !tiff) {
    *code = kCtlBadFormat;
    return nullptr;
  }
  _RESOLUTION res{0, 0, 1};
  BITMAPINFOHEADER* img = nullptr;
  if (tiff) {
    format_ = kControlTiff;
    compression_ = "TIFF";
    img = DecodeTIFF(bytes.data(), bytes.size(), page, &pages_, &res, code);
  } else {
    format_ = png ? kControlPng : kControlGif;
    compression_ = png ? "Deflate" : "LZW";
    pages_ = 1;
    if (page < 1 || (png && page > pages_)) {
      *code = kCtlBadParameter;
      return nullptr;
    }
    // The images of a GIF file (an animation's frames) are its pages.
    img = png ? DecodePNG(bytes.data(), bytes.size(), &res, code)
              : DecodeGIF(bytes.data(), bytes.size(), page, &pages_, &res, code);
  }
  if (!img) return nullptr;
  res_ = res;
  bits_ = img->biBitCount;
  width_ = static_cast<int>(img->biWidth);
  height_ = static_cast<int>(std::labs(img->biHeight));
  return img;
}

int StandInControl::LoadPage(const char* path, int page) {
  int code = kCtlOk;
  BITMAPINFOHEADER* img = Decode(path, page, &code);
  if (!img) return code;
  // The decoders' blocks come from global memory; the control keeps a
  // plain copy.
  BITMAPINFOHEADER* held = CopyImage(img);
  FreeDIB(img);
  if (!held) return kCtlNoMemory;
  Release();
  image_ = held;
  return kCtlOk;
}

int StandInControl::ReadInfo(const char* path, int page) {
  int code = kCtlOk;
  // The information comes from a decoded page (the first when the page is
  // past the end, which still answers with the page count).
  BITMAPINFOHEADER* img = Decode(path, page, &code);
  if (!img && code == kCtlBadParameter) img = Decode(path, 1, &code);
  if (!img) return code;
  FreeDIB(img);
  return kCtlOk;
}

BITMAPINFOHEADER* StandInControl::HandOut() const { return image_ ? CopyImage(image_) : nullptr; }

int StandInControl::TakeImage(const BITMAPINFOHEADER* image) {
  Release();
  if (!image) return kCtlOk;
  if (image->biSize < 40) return kCtlBadParameter;
  image_ = CopyImage(image);
  return image_ ? kCtlOk : kCtlNoMemory;
}

int StandInControl::SavePage(const char* path, int format) {
  if (format != kControlPng && format != kControlGif) return kCtlNoSaveFormat;
  if (!image_) return kCtlBadParameter;
  // Written beside the target and renamed over it at the end, so that a
  // failure keeps what was there.
  std::string temp = std::string(path) + ".part";
  int code = format == kControlGif                ? EncodeGIF(image_, temp.c_str())
             : WritePNGFile(temp.c_str(), image_) ? kCtlOk
                                                  : kCtlWriteFailed;
  if (code != kCtlOk) {
    std::remove(temp.c_str());
    return code;
  }
  if (std::rename(temp.c_str(), path) != 0) {
    std::remove(temp.c_str());
    return kCtlWriteFailed;
  }
  return kCtlOk;
}
}  // namespace wjimage
