// IEngineImp: the page image. Setting it from a caller's DIB (checked
// against the size class) or from a file page, saving the colour or the
// binarised page, speck removal, skewed and turned copies and in-place
// turns, the binariser and its gray weights, and loading file pages for
// callers.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/EngineFaults.h"
#include "engine/IEngineImp.h"
#include "jchar/table/TYRTableRecords.h"
#include "velko/cand/TYRCandInf.h"
#include "velko/cand/TYRFreeCandInf.h"
#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"
#include "velko/debug/ITYRDebug.h"
#include "velko/image/ITYRImage.h"
#include "velko/imagelib/TYRAtomicFile.h"
#include "velko/imagelib/TYRImageFile.h"
#include "velko/imagelib/TYRTiff.h"
#include "velko/param/TYRParam.h"
#include "velko/text/ITYRUnicode.h"

namespace {
constexpr const char16_t* kNotInited = u"image is not inited(TYREngine::Recognize)";
// Shared by the two image saves, Despeckle and the binariser and weight setters, so the text names
// Recognize whichever of them raised it.
constexpr const char16_t* kNotSet = u"image is not Seted(TYREngine::Recognize)";

// Quarter turns reduced to 0..3.
tagTYRRotateDirection Quarter(int dir) { return static_cast<tagTYRRotateDirection>(((dir % 4) + 4) % 4); }

// The binarised page as a TIFF page at the page's resolution.
void SaveBinaryTiff(IMem* mem, ITYRImage10* image, const char* path, tagTYRImageFileType type) {
  const BITMAPINFOHEADER* dib = image->GetDIB();
  TYRTiff(mem).SaveFile(path, type, image->GetBinaryImage(), dib->biXPelsPerMeter, dib->biYPelsPerMeter);
}

void WriteJpeg(IMem* mem, const char* path, const BITMAPINFOHEADER* dib, const unsigned char* bits) {
  // A file that cannot be opened gets its code from TYRFileFailureCode, with 1537 handed to it; a
  // failure after that point is reported as 1544.
  TYRAtomicFile out(path);
  FILE* f = out.Ok() ? out.Stream() : nullptr;
  if (f == nullptr) TYR_THROW(TYRFileFailureCode(1537), u"Failed to open the image file");
  // Commit is reached only when the encoder succeeded, so a half-written picture is not committed.
  if (!TYRWriteJPG(mem, f, 70, false, dib, bits) || !out.Commit()) TYR_THROW(1544, u"Failed to create jpeg file.\n");
}
}  // namespace

ITYRImage10* IEngineImp::CheckImage(const char16_t* notInited, const char16_t* notSet) const {
  // The object is tested before its DIB because GetDIB is called on it. The two codes let a caller
  // tell an engine without an image object (9) from one without a page (18).
  if (m_pImage == nullptr) TYR_THROW(9, notInited);
  if (m_pImage->GetDIB() == nullptr) TYR_THROW(18, notSet);
  return m_pImage;
}

void IEngineImp::PathToUtf8(const char16_t* path, char* out, int size) {
  if (path == nullptr) TYR_THROW(2, u"image file name must be specified.\n");
  // The first call has no output buffer and only measures. A length equal to size is refused too:
  // with kPathBytes, 4095 is the longest accepted and 4096 raises code 2. A negative result, a
  // failed conversion, is refused the same way.
  const int needed = ITYRUnicode::utf8(nullptr, path, 0);
  if (needed < 0 || needed >= size) TYR_THROW(2, u"image file name is too long.\n");
  ITYRUnicode::utf8(out, path, size);
}

bool IEngineImp::ChecksPageSide() const {
  const TYRParam* param = g_pParamInstance;
  return param == nullptr || param->GetParamInt("CheckOriginalImageSize") != 0;
}

// The path is taken as UTF-8 already. With the side check off, 0 is handed over in place of the
// size limit.
BITMAPINFOHEADER* IEngineImp::LoadImage0(const char* path, int page, int* pageCount, BITMAPINFOHEADER* header) {
  // A page the engine would refuse is refused from the file's header.
  return TYRLoadImage(GetMemory(), path, page, pageCount, header, 0, ChecksPageSide() ? m_nImageSize : 0);
}

BITMAPINFOHEADER* IEngineImp::LoadImageA(const char16_t* path, int page, int* pageCount) {
  char name[kPathBytes];
  PathToUtf8(path, name, sizeof name);
  // Goes through the virtual LoadImage0, so an engine that overrides it also changes this call and
  // SetBmp from a file.
  return LoadImage0(name, page, pageCount, nullptr);
}

void IEngineImp::SetBmp(const char16_t* path, int page) {
  FreeLoadedImage();
  // m_pLoaded must be set before the call below: the other SetBmp compares its DIB with this
  // pointer and keeps the block when they are the same.
  m_pLoaded = LoadImageA(path, page, nullptr);
  SetBmp(m_pLoaded, nullptr);
}

void IEngineImp::SetBmp(const BITMAPINFOHEADER* dib, const unsigned char* bits) {
  engine::SwallowingFaults([&] {
    // A DIB from elsewhere, or null, ends the use of the page loaded from a file. When the path
    // overload calls, both pointers are equal and the page stays.
    if (m_pLoaded != nullptr && m_pLoaded != dib) FreeLoadedImage();
    if (dib != nullptr) {
      // biSizeImage must be filled in, even for uncompressed DIBs, where the format itself would
      // allow 0. The height may be negative, as in a top-down DIB, so its sign is not tested.
      if (dib->biWidth <= 0 || dib->biSizeImage == 0) TYR_THROW(2, u"IEngineImp::SetBmp");
      if (ChecksPageSide()) {
        // Widened to 64 bits before the absolute value, since the lowest 32-bit height has no
        // positive 32-bit counterpart. A page of 5000 by -7000 has side 7000; a side equal to the
        // limit is accepted.
        const int64_t side = std::max<int64_t>(dib->biWidth, std::llabs(static_cast<int64_t>(dib->biHeight)));
        if (side > m_nImageSize) TYR_THROW(1546, u"IEngineImp::SetBmp");
      }
    }
    if (m_pImage == nullptr) TYR_THROW(9, u"image is not inited(IEngineImp::SetBmp)");
    m_pImage->SetDIB(dib, bits, false);
    // Read after SetDIB so that the resolution is the new page's. SetDPI does nothing in this
    // class and is there for engines that override it.
    SetDPI(m_pImage->DPI());
    // A null DIB passes the checks above and reaches the image object, but leaves the result file
    // as it is.
    if (dib != nullptr) ChangeResultFile(m_pImage->Width(), m_pImage->Height());
  });
}

void IEngineImp::SaveImage(const char16_t* path, tagTYRImageFileType type) {
  // Tested first, so a null path gives code 2 even when there is no image.
  if (path == nullptr) TYR_THROW(2, u"IEngineImp::SaveImage");
  ITYRImage10* image = CheckImage(kNotInited, kNotSet);
  char name[kPathBytes];
  PathToUtf8(path, name, sizeof name);
  const BITMAPINFOHEADER* dib = image->GetDIB();
  switch (type) {
    // These two types store the binarised page; TYR_IMAGE_TIFF_RAW2, BMP and JPEG below store the
    // page as it was set.
    case TYR_IMAGE_TIFF:
    case TYR_IMAGE_TIFF_RAW:
      SaveBinaryTiff(GetMemory(), image, name, type);
      break;
    case TYR_IMAGE_TIFF_RAW2: {
      TYRTiff tiff(GetMemory());
      tiff.SaveFile(name, type, dib, image->BitData());
      break;
    }
    case TYR_IMAGE_BMP:
      image->SaveBMP(name);
      break;
    case TYR_IMAGE_JPEG:
      WriteJpeg(GetMemory(), name, dib, image->BitData());
      break;
    default:
      TYR_THROW(2, u"IEngineImp::SaveImage");
  }
}

void IEngineImp::SaveImage(const char16_t* path, tagTYRImageFileType type, const BITMAPINFOHEADER* dib,
                           const unsigned char* bits) {
  // The picture comes wholly from the arguments, so this overload needs no image object and
  // CheckImage is not called. For the same reason the three TIFF types are alike here: the given
  // DIB is written without binarising.
  if (path == nullptr || dib == nullptr) TYR_THROW(2, u"IEngineImp::SaveImage");
  char name[kPathBytes];
  PathToUtf8(path, name, sizeof name);
  switch (type) {
    case TYR_IMAGE_TIFF:
    case TYR_IMAGE_TIFF_RAW:
    case TYR_IMAGE_TIFF_RAW2: {
      TYRTiff tiff(GetMemory());
      tiff.SaveFile(name, type, dib, bits);
      break;
    }
    case TYR_IMAGE_BMP:
      ITYRImage::Save(GetMemory(), name, dib, bits);
      break;
    case TYR_IMAGE_JPEG:
      WriteJpeg(GetMemory(), name, dib, bits);
      break;
    default:
      TYR_THROW(2, u"IEngineImp::SaveImage");
  }
}

void IEngineImp::SaveBinary(const char16_t* path, tagTYRImageFileType type) {
  if (path == nullptr) TYR_THROW(2, u"IEngineImp::SaveBinary");
  engine::ReportingFaults([&] {
    ITYRImage10* image = CheckImage(kNotInited, kNotSet);
    char name[kPathBytes];
    PathToUtf8(path, name, sizeof name);
    switch (type) {
      case TYR_IMAGE_TIFF:
      case TYR_IMAGE_TIFF_RAW:
      case TYR_IMAGE_TIFF_RAW2:
        SaveBinaryTiff(GetMemory(), image, name, type);
        break;
      case TYR_IMAGE_BMP:
        image->SaveBinary(name);
        break;
      // JPEG ends here with code 2, as there is no JPEG form of the binarised page.
      default:
        TYR_THROW(2, u"IEngineImp::SaveBinary");
    }
  });
}

void IEngineImp::Despeckle(int size, TYR::ITYRRect* rect) {
  // Checked outside the fault wrapper, so codes 9 and 18 go straight to the caller; the skew and
  // turn operations below do the same.
  ITYRImage10* image = CheckImage(kNotInited, kNotSet);
  engine::SwallowingFaults([&] { image->ClearNoise(size, rect); });
}

BITMAPINFOHEADER* IEngineImp::GetSkewedCopy(double radians) {
  ITYRImage10* image = CheckImage(u"image is not inited(TYREngine::GetSkewedCopy)",
                                  u"image is not Seted(TYREngine::GetSkewedCopy)");
  return engine::ReportingFaults([&] { return image->Skew(radians, false); });
}

void IEngineImp::SkewManual(double radians) {
  ITYRImage10* image =
      CheckImage(u"image is not inited(TYREngine::SkewManual)", u"image is not Seted(TYREngine::SkewManual)");
  // Comes after the check, so an angle of 0 still reports a missing image.
  if (radians == 0) return;
  engine::SwallowingFaults([&] { image->Skew0(radians, false); });
}

BITMAPINFOHEADER* IEngineImp::GetRotatedCopy(tagTYRRotateDirection dir) {
  ITYRImage10* image = CheckImage(u"image is not inited(TYREngine::GetRotatedCopy)",
                                  u"image is not Seted(TYREngine::GetRotatedCopy)");
  return engine::ReportingFaults([&] { return image->Rotate(Quarter(dir)); });
}

void IEngineImp::RotateManual(tagTYRRotateDirection dir) {
  // Any count of quarter turns is accepted: 5 becomes 1, -1 becomes 3, and 4 becomes 0, which
  // returns below without touching the page.
  const tagTYRRotateDirection quarter = Quarter(dir);
  ITYRImage10* image =
      CheckImage(u"image is not inited(TYREngine::RotateManual)", u"image is not Seted(TYREngine::RotateManual)");
  if (quarter == TYR_ROTATE_NONE) return;
  engine::SwallowingFaults([&] {
    image->Rotate0(quarter);
    // The DIB and its bits are fetched again after the turn, so the log shows the turned page.
    if (ITYRDebugEx* log = engine::ImageLogger()) log->Save2(GetMemory(), "Rotate", image->GetDIB(), image->BitData());
  });
}

IVelkoCreator* IEngineImp::SeBinarizer(IVelkoCreator* creator) {
  // Only the image object is required, not a page, so the binariser can be chosen before SetBmp.
  if (m_pImage == nullptr) TYR_THROW(9, kNotInited);
  return m_pImage->SetVelkoCreator(creator);
}

void IEngineImp::SetRGBWeight(int r, int g, int b) {
  if (m_pImage == nullptr) TYR_THROW(9, kNotInited);
  // Three zeros together ask for the default weights; a single zero is kept, so 0, 1, 0 is passed
  // on unchanged.
  if (r == 0 && g == 0 && b == 0) {
    r = ITYRImage::DEFAULT_RGB_WEIGHT_R;
    g = ITYRImage::DEFAULT_RGB_WEIGHT_G;
    b = ITYRImage::DEFAULT_RGB_WEIGHT_B;
  }
  m_pImage->SetRGBWeight(r, g, b);
}

TYR::tagITYRCandInf* IEngineImp::ReadPageCopy(const TYR::tagTYR_IMAGE*& reading, const char16_t* where,
                                              const std::function<TYR::tagITYRCandInf*(TYR::tagTYR_IMAGE&)>& read) {
  // m_pImage is used without a test: the caller must have made sure of it, for instance with
  // CheckImage.
  TYR::tagTYR_IMAGE* copy = m_pImage->GetCurrentCopy();
  if (copy == nullptr) throw TYRException(1, where, __FILE__, __LINE__);
  struct Release {
    const TYR::tagTYR_IMAGE*& reading;
    TYR::tagTYR_IMAGE* copy;
    // Runs after read has returned or thrown. The shared pointer is cleared before the copy is
    // freed, so it does not name a freed block, and the returned list must not point into the
    // copy.
    ~Release() {
      reading = nullptr;
      ITYRImage::FreeCopy(copy);
    }
  } release{reading, copy};
  return read(*copy);
}

_TYRCandInf* IEngineImp::PlaceCellRecords(TYR_Cell* cell, const TYR::ITYRRect& rect, _TYRCandInf* records,
                                          int gradient) {
  try {
    // The head may change here, so the new one is kept for the alignment, the clean-up and the
    // caller. If this call throws, records still holds the old head.
    records = SetAttribute(records, rect, true, cell->direction == 0, gradient);
    _TyrVAlign vertical{};
    // DetAlign returns the horizontal alignment and gives the vertical one through its argument;
    // they go to engine bytes 0 and 1.
    cell->engine[0] = static_cast<uint8_t>(DetAlign(rect, records, &vertical));
    cell->engine[1] = static_cast<uint8_t>(vertical);
  } catch (...) {
    // The list is taken over on entry, so after an exception the caller must not free or use it
    // again.
    TYR2FreeCandInf(records);
    throw;
  }
  return records;
}
