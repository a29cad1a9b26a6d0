// The image statics that write a DIB or a 1-bit descriptor as a BMP file.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"
#include "velko/debug/ITYRDebug.h"
#include "velko/image/ITYRImage.h"
#include "velko/image/TYRDib.h"
#include "velko/imagelib/TYRAtomicFile.h"
#include "velko/imagelib/TYRImageFile.h"

namespace {
// Runs write(FILE*) into a temporary file renamed over path at the end; a
// failure logs the path and errno and leaves no file behind.
template <typename Write>
void SaveThroughTemp(const char* path, Write write) {
  TYRAtomicFile out(path);
  FILE* f = out.Ok() ? out.Stream() : nullptr;
  try {
    if (f == nullptr) TYR_THROW(TYRFileFailureCode(1537), u"ITYRImage::Save");
    write(f);
    if (!out.Commit()) TYR_THROW(1544, u"ITYRImage::Save");
  } catch (...) {
    const int err = errno;
    if (ITYRDebug* log = TYRLoggerAbove(1)) log->FLog("%s : errno = %d : %s\n", path, err, std::strerror(err));
    throw;
  }
}
}  // namespace

void ITYRImage::Save(IMem*, void* file, const BITMAPINFOHEADER* dib, const unsigned char* bits) {
  if (dib == nullptr) return;
  TYRWriteBMP(file, dib, bits);
}

void ITYRImage::Save(IMem* mem, const char* path, const BITMAPINFOHEADER* dib, const unsigned char* bits) {
  if (path == nullptr) TYR_THROW(2, u"ITYRImage::Save");
  SaveThroughTemp(path, [&](FILE* f) { Save(mem, f, dib, bits); });
}

void ITYRImage::Save(IMem* mem, void* file, const tagTYR_IMAGE* image, int xppm, int yppm, unsigned bitCount,
                     const unsigned int* palette) {
  if (image == nullptr || image->bits == nullptr) return;
  BITMAPINFOHEADER* h = TYRCreateDIBHeader(mem, image->width, -image->height, static_cast<int>(bitCount), palette);
  h->biXPelsPerMeter = xppm;
  h->biYPelsPerMeter = yppm;
  try {
    // The writer walks DIB rows (padded to 4 bytes); rows of another
    // stride are repacked first, so nothing is read beyond the image.
    const size_t stride = platform::DibRowBytes(image->width, static_cast<int>(bitCount));
    if (image->height > 0 && image->bytesPerRow >= 0 && static_cast<size_t>(image->bytesPerRow) != stride) {
      std::vector<unsigned char> packed(stride * static_cast<size_t>(image->height), 0);
      const size_t copy = std::min<size_t>(stride, static_cast<size_t>(image->bytesPerRow));
      for (int y = 0; y < image->height; ++y)
        std::memcpy(packed.data() + y * stride, image->bits + static_cast<size_t>(y) * image->bytesPerRow, copy);
      TYRWriteBMP(file, h, packed.data());
    } else {
      TYRWriteBMP(file, h, image->bits);
    }
  } catch (...) {
    TYR2MemFree(h);
    throw;
  }
  TYR2MemFree(h);
}

void ITYRImage::Save(IMem* mem, const char* path, const tagTYR_IMAGE* image, int xppm, int yppm, unsigned bitCount,
                     const unsigned int* palette) {
  if (path == nullptr) TYR_THROW(2, u"ITYRImage::Save");
  SaveThroughTemp(path, [&](FILE* f) { Save(mem, f, image, xppm, yppm, bitCount, palette); });
}
