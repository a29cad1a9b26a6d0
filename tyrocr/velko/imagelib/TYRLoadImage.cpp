// TYRLoadImage: page n of an image file of any kind the engine reads.
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"
#include "velko/debug/ITYRDebug.h"
#include "velko/image/TYRDib.h"
#include "velko/imagelib/TYRImageFile.h"
#include "velko/imagelib/TYRPdfPage.h"
#include "velko/imagelib/TYRTiff.h"
#include "velko/tools/tools.h"

namespace {
// The open file, closed on every path.
struct OpenFile {
  void* f;
  explicit OpenFile(void* file) : f(file) {}
  ~OpenFile() { Close(); }
  // Clearing the handle lets the destructor run after an early Close() without closing the file
  // twice.
  void Close() {
    if (f != nullptr) TYRFClose(f);
    f = nullptr;
  }
};
}  // namespace

void TYRRefusePageSide() { TYR_THROW(1546, u"TYRLoadImage() - the page is larger than the engine reads"); }

// Reads errno, so it must be called straight after the failed call, before anything else can
// change it; ENOMEM turns the caller's code into 1.
int TYRFileFailureCode(int code) { return errno == ENOMEM ? 1 : code; }

// The first two bytes, not the file name, choose the reader. Only TIFF and PDF use the page
// number, and only BMP can fill the caller's buffer; the result is then that buffer and not a new
// block.
BITMAPINFOHEADER* TYRLoadImage(IMem* mem, const char* path, int page, int* pageCount, BITMAPINFOHEADER* buffer,
                               size_t bufferBytes, int maxSide) {
  if (path == nullptr) TYR_THROW(2, u"IEngineImp::LoadImage()");
  if (mem == nullptr) mem = IMem::Create();
  if (ITYRDebug* log = TYRLoggerAbove(1)) log->FLog("TYRLoadImage(f = %s::%d):\n", path, page);
  OpenFile file(TYRFOpen(path, TYR_FOPEN_READ | TYR_FOPEN_BINARY));
  if (file.f == nullptr) TYR_THROW(TYRFileFailureCode(1537), u"TYRLoadImage() - TYRFOpen()");
  unsigned char m[2];
  if (TYRFRead(m, 1, 2, file.f) != 2) TYR_THROW(1538, u"TYRLoadImage() - TYRFRead()");
  // The readers expect the magic too: TYRLoadBMP measures the file from the current position and
  // reads its header there.
  TYRFSeek(file.f, 0, SEEK_SET);
  if (pageCount != nullptr) *pageCount = 1;
  BITMAPINFOHEADER* dib = nullptr;
  auto is = [&](char a, char b) { return m[0] == static_cast<unsigned char>(a) && m[1] == static_cast<unsigned char>(b); };
  if (is('B', 'M') || is('M', 'B')) {
    // The bytes are joined low byte first, so "MB" (0x4D, 0x42) gives 0x424D, the value TYRLoadBMP
    // takes as big-endian.
    dib = TYRLoadBMP(mem, file.f, static_cast<unsigned short>(m[0] | (m[1] << 8)), buffer, bufferBytes, maxSide);
    if (dib == nullptr) TYR_THROW(1538, u"TYRLoadImage() - TYRLoadBMP()");
  } else if (is('R', 'B') || is('C', 'R') || is('C', 'F')) {
    dib = TYRLoadRaw(mem, file.f);
    if (dib == nullptr) TYR_THROW(1538, u"TYRLoadImage() - LoadRaw()");
  } else if (is('I', 'I') || is('M', 'M')) {
    file.Close();
    TYRTiff tiff(mem);
    tagTYR_IMGEXTRA extra;
    extra.xResolution = 157;
    extra.yResolution = 157;
    extra.resolutionUnit = 3;
    extra.pageCount = 0;
    // The field has 16 bits: without the range test page 65536 would be cut to 0 and pass for the
    // first page.
    extra.page = static_cast<int16_t>(page < 0 || page > 0x7FFF ? -1 : page);
    tiff.LoadFile(path, &extra, &dib, nullptr);
    if (dib == nullptr) TYR_THROW(1, u"TYRLoadImage() - ITYRImage::ToDIB()");
    if (pageCount != nullptr) *pageCount = extra.pageCount;
  } else if (is('%', 'P')) {
    file.Close();
    // No null test is needed here, as TYRLoadPdfPage throws on failure.
    dib = TYRLoadPdfPage(mem, path, page, pageCount);
  } else if ((m[0] == 0xFF && m[1] == 0xD8) || (m[0] == 0xD8 && m[1] == 0xFF)) {
    dib = TYRLoadJPG(mem, file.f, maxSide);
    if (dib == nullptr) TYR_THROW(1538, u"TYRLoadImage() - TYRLoadJPG()");
  } else {
    TYR_THROW(1541, u"TYRLoadImage() - File type of image file is unknown.");
  }
  // The other kinds are measured once read.
  if (maxSide > 0 && (dib->biWidth > maxSide || std::llabs(int64_t{dib->biHeight}) > maxSide)) {
    // A block supplied by the caller stays the caller's to free.
    if (dib != buffer) TYR2MemFree(dib);
    TYRRefusePageSide();
  }
  // Every reader leaves an implausible resolution as 0 (unknown).
  dib->biXPelsPerMeter = TYRPlausiblePpm(dib->biXPelsPerMeter);
  dib->biYPelsPerMeter = TYRPlausiblePpm(dib->biYPelsPerMeter);
  // One missing axis takes the other's value, so 0 by 7874 becomes 7874 by 7874; 15748 is used
  // only when both are missing.
  if (dib->biXPelsPerMeter == 0) {
    dib->biXPelsPerMeter = dib->biYPelsPerMeter != 0 ? dib->biYPelsPerMeter : 15748;
    if (dib->biYPelsPerMeter == 0) dib->biYPelsPerMeter = 15748;
  } else if (dib->biYPelsPerMeter == 0) {
    dib->biYPelsPerMeter = dib->biXPelsPerMeter;
  }
  return dib;
}
