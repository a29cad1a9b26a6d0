// ITYRImage::Save (by file type) and ITYRImage::GetTotalPage.
#include <cstdio>

#include "velko/core/TYRException.h"
#include "velko/debug/ITYRDebug.h"
#include "velko/image/ITYRImage.h"
#include "velko/imagelib/TYRAtomicFile.h"
#include "velko/imagelib/TYRImageFile.h"
#include "velko/imagelib/TYRTiff.h"
#include "velko/tools/tools.h"

// Writes the object's DIB to disk by file type, and counts the pages of a file already on disk.
// Save hands the TIFF types to TYRTiff and sends BMP and JPEG through a TYRAtomicFile, which is
// committed after the writer has finished. GetTotalPage goes by the first two bytes of the file,
// so the extension plays no part, and only the TIFF marks lead to a real count.
void ITYRImage::Save(const char* path, tagTYRImageFileType type, void* option) {
  if (path == nullptr) TYR_THROW(2, u"");
  const BITMAPINFOHEADER* dib = GetDIB();
  if (dib == nullptr) TYR_THROW(18, u"");
  if (ITYRDebug* log = TYRLoggerAbove(1)) log->FLog1(__FILE__, __LINE__, "\n");
  switch (type) {
    case TYR_IMAGE_TIFF:
    case TYR_IMAGE_TIFF_RAW:
    case TYR_IMAGE_TIFF_RAW2: {
      TYRTiff tiff(GetMemory());
      tiff.SaveFile(path, static_cast<int>(type), dib, BitData());
      return;
    }
    case TYR_IMAGE_BMP:
    case TYR_IMAGE_JPEG: {
      TYRAtomicFile out(path);
      FILE* f = out.Ok() ? out.Stream() : nullptr;
      if (f == nullptr) TYR_THROW(TYRFileFailureCode(1537), u"Failed to open the image file");
      if (type == TYR_IMAGE_BMP) {
        TYRWriteBMP(f, dib, BitData());
      } else {
        // option is read for JPEG alone, as a pointer to an int; without it the quality is 70.
        const int quality = option != nullptr ? *static_cast<const int*>(option) : 70;
        if (!TYRWriteJPG(GetMemory(), f, quality, false, dib, BitData()))
          TYR_THROW(1544, u"Failed to create jpeg file.\n");
      }
      if (!out.Commit()) TYR_THROW(1544, u"Failed to open the image file");
      return;
    }
    default:
      TYR_THROW(2, u"");
  }
}

int ITYRImage::GetTotalPage(const char* path) {
  if (path == nullptr) TYR_THROW(2, u"IEngineImp::LoadImage()");
  void* f = TYRFOpen(path, TYR_FOPEN_READ | TYR_FOPEN_BINARY);
  if (f == nullptr) TYR_THROW(TYRFileFailureCode(1537), u"IEngineImp::LoadImage() - TYRFOpen()");
  unsigned char m[2];
  const size_t n = TYRFRead(m, 1, 2, f);
  // Closed before the length is checked, so the throw for a file shorter than two bytes leaves no
  // handle open.
  TYRFClose(f);
  if (n != 2) TYR_THROW(1538, u"IEngineImp::LoadImage() - TYRFRead()");
  auto is = [&](char a, char b) { return m[0] == static_cast<unsigned char>(a) && m[1] == static_cast<unsigned char>(b); };
  if (is('B', 'M') || is('M', 'B') || is('R', 'B') || is('C', 'F') || is('C', 'R') ||
      (m[0] == 0xFF && m[1] == 0xD8) || (m[0] == 0xD8 && m[1] == 0xFF))
    return 1;
  if (is('I', 'I') || is('M', 'M')) {
    TYRTiff tiff(nullptr);
    return tiff.GetTotalPage(path);
  }
  TYR_THROW(1541, u"IEngineImp::LoadImage() - File type of image file is unknown.");
}
