// IEngineImp: the document corners of a photographed page and its
// rectification. The corners are searched on the gray page, reduced so that
// its longer side is about 1600 pixels, and reported at full size in
// top-down page coordinates (C0 top-left, C1 top-right, C2 bottom-right, C3
// bottom-left); the detector itself works in the DIB's row order.
#include <algorithm>
#include <cstdlib>

#include "engine/EngineFaults.h"
#include "engine/IEngineImp.h"
#include "preproc/filter/IFilterEngine.h"
#include "preproc/trapezium/DetTrapezium.h"
#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"
#include "velko/crash/CSEHException.h"
#include "velko/debug/ITYRDebug.h"
#include "velko/image/CDib.h"
#include "velko/image/ITYRImage.h"
#include "velko/image/TYRDib.h"

namespace {
constexpr const char16_t* kNotInited = u"image is not inited(IEngineImp::CalcFontSize)";
constexpr const char16_t* kNotSet = u"image is not Seted(IEngineImp::CalcFontSize)";
constexpr const char16_t* kNoCorners = u"4 point is not Detected(TYREngine::GetTrapezoidCoodinate)";

// Frees a DIB of engine memory at the end of a scope unless released.
struct OwnedDib {
  BITMAPINFOHEADER* p = nullptr;
  ~OwnedDib() { TYR2MemFree(p); }
  BITMAPINFOHEADER* Release() {
    // Gives up ownership: with p null, the destructor no longer holds the DIB the caller now has
    // to free.
    BITMAPINFOHEADER* q = p;
    p = nullptr;
    return q;
  }
};

// Gives the gray image back to the image object at the end of a scope.
struct GrayHold {
  // Must outlive the hold, since the destructor calls back into it.
  ITYRImage10* image;
  const BITMAPINFOHEADER* gray = nullptr;
  ~GrayHold() {
    if (gray != nullptr) image->ReleaseGrayImage(gray);
  }
};
}  // namespace

// The result comes from the engine's memory manager and belongs to the caller, who gives it back
// with MemFree. The hold and the reduced copy live inside the try block, so they are released
// before a handler runs.
tagTYR_TrapeCoord* IEngineImp::DetectTrapezoid() {
  ITYRImage10* image = CheckImage(kNotInited, kNotSet);
  IMem* mem = GetMemory();
  tagTYR_TrapeCoord* result = nullptr;
  try {
    GrayHold hold{image};
    const unsigned char* grayBits = nullptr;
    hold.gray = image->GetGrayImage(&grayBits);
    if (hold.gray == nullptr) TYR_THROW(18, u"Image is not Setted(TYREngine::GetTrapezoidCoodinate)");

    const BITMAPINFOHEADER* searched = hold.gray;
    const unsigned char* searchedBits = grayBits;
    // A top-down DIB has a negative height, hence the absolute value. A 4000 by 3000 page gets
    // scale 0.4 and is searched at 1600 by 1200; up to a longer side of 1777 the scale stays at
    // 0.9 or more and the page is searched unreduced.
    const int longer = std::max<int>(hold.gray->biWidth, std::abs(hold.gray->biHeight));
    double scale = 1600.0 / longer;
    OwnedDib reduced;
    if (scale >= 0.9) {
      scale = 1;
    } else {
      try {
        reduced.p = IFilterEngine::Resize(mem, hold.gray, scale, scale, grayBits);
        searched = reduced.p;
        // The gray bits belong to the full-size image and must not be paired with the reduced
        // header.
        searchedBits = nullptr;
      } catch (const TYR::ITYRException& e) {
        // Error 2 from the reduction is survivable: searched and searchedBits still name the
        // full-size gray image, as they are set only after Resize succeeds. The scale must go back
        // to 1, because the corners are divided by it.
        if (e.No() != 2) throw;
        scale = 1;
      }
    }

    TyrVector p;
    DetTrapezium detector;
    if (m_nTrapeParam[0] >= 0) detector.SetDLineSideBrightness(m_nTrapeParam[0], m_nTrapeParam[1]);
    if (detector.Do(p, searched, searchedBits) < 3) throw TYRWarning(1550, kNoCorners, __FILE__, __LINE__);

    result = static_cast<tagTYR_TrapeCoord*>(mem->MemAlloc(sizeof(tagTYR_TrapeCoord)));
    int32_t* c = &result->x0;
    // The detector's points in the order of C0..C3.
    const bool topDown = searched->biHeight < 0;
    // The detector numbers its points by stored rows, so the order depends on the row direction:
    // C0 is its point 1 in a bottom-up DIB and point 3 in a top-down one. Rectify holds the
    // inverse tables, and both must change together.
    const int order[4] = {topDown ? 3 : 1, topDown ? 2 : 0, topDown ? 0 : 2, topDown ? 1 : 3};
    const int rows = std::abs(searched->biHeight);
    for (int i = 0; i < 4; ++i) {
      const double x = p[2 * order[i]];
      // Bottom-up rows are counted from the page's foot, so y is turned over. With 1200 rows and
      // scale 0.4, the point (100, 1150) becomes (100, 50) and is reported as (250, 125).
      const double y = topDown ? p[2 * order[i] + 1] : rows - p[2 * order[i] + 1];
      c[2 * i] = static_cast<int32_t>(x / scale);
      c[2 * i + 1] = static_cast<int32_t>(y / scale);
    }
    return result;
  } catch (CSEHException& e) {
    // Covers a failure after the allocation, when nobody else knows the block yet.
    MemFree(result);
    e.EventLog(false, __FILE__, __LINE__);
    throw;
  } catch (...) {
    MemFree(result);
    throw;
  }
}

BITMAPINFOHEADER* IEngineImp::Rectify(const BITMAPINFOHEADER* source, const unsigned char* bits,
                                      const tagTYR_TrapeCoord* coord, int width, int height) {
  // Rejects missing corners, a top or bottom edge whose ends share an x, a left or right edge
  // whose ends share a y, and a negative width.
  if (coord == nullptr || coord->x0 == coord->x1 || coord->x3 == coord->x2 || coord->y0 == coord->y3 ||
      coord->y1 == coord->y2 || width < 0)
    TYR_THROW(2, u"IEngineImp::DeTrapezoid");
  const bool topDown = source->biHeight < 0;
  // One zero is enough to drop both sizes and take the source's, including the sign of its height.
  if (width == 0 || height == 0) {
    width = source->biWidth;
    height = source->biHeight;
  } else if (topDown) {
    // A negative height keeps the result top-down like the source.
    height = -std::abs(height);
  }
  if (ITYRDebug* log = TYRLoggerAbove(1)) log->FLog("biHeight:%d\n", height);

  OwnedDib result;
  try {
    result.p = TYRCreateDIBArea(GetMemory(), width, height, source->biBitCount, nullptr);
    TYRCopyDibFormat(result.p, source);

    const int32_t* c = &coord->x0;
    const int rows = std::abs(source->biHeight);
    TyrVector p;
    // The inverse of the order in DetectTrapezoid: bottom-up, C1 goes to point 0 and C0 to point
    // 1, and y is turned over again in the loop.
    const int order[4] = {topDown ? 2 : 1, topDown ? 3 : 0, topDown ? 1 : 2, topDown ? 0 : 3};
    for (int i = 0; i < 4; ++i) {
      p[2 * i] = c[2 * order[i]];
      p[2 * i + 1] = topDown ? c[2 * order[i] + 1] : rows - c[2 * order[i] + 1];
    }
    DetTrapezium detector;
    if (m_nTrapeParam[0] >= 0) detector.SetDLineSideBrightness(m_nTrapeParam[0], m_nTrapeParam[1]);
    detector.TransToRect(result.p, p, source, nullptr, bits);
    if (ITYRDebugEx* log = engine::ImageLogger()) log->Save2(GetMemory(), "Traped", result.p, nullptr);
  } catch (const TYR::ITYRException& e) {
    if (ITYRDebug* log = TYRLoggerAbove(1)) log->FLog("ERROR, %d\n", e.No());
    throw;
  }
  // Ownership passes to the caller only here; an exception before this point lets OwnedDib free
  // the result.
  return result.Release();
}

BITMAPINFOHEADER* IEngineImp::DeTrapezoid(const BITMAPINFOHEADER* dib, const tagTYR_TrapeCoord* coord, int width,
                                          int height, const unsigned char* bits) {
  ITYRImage10* image = CheckImage(kNotInited, kNotSet);
  // A null dib means the engine's own image, and the bits passed in are then replaced too, so
  // header and pixels stay a pair. The image itself is not changed; the caller receives a new DIB.
  if (dib == nullptr) {
    dib = image->GetDIB();
    bits = image->BitData();
  }
  return Rectify(dib, bits, coord, width, height);
}

// Shared frame of the two methods that replace the engine's image. Null corners are detected
// first; only those are freed here, since corners passed in stay the caller's.
void IEngineImp::ReplaceRectified(const tagTYR_TrapeCoord* coord, const char16_t* operation,
                                  const std::function<BITMAPINFOHEADER*(const tagTYR_TrapeCoord*)>& rectify) {
  tagTYR_TrapeCoord* detected = nullptr;
  try {
    if (coord == nullptr) coord = detected = DetectTrapezoid();
    BITMAPINFOHEADER* copy = rectify(coord);
    try {
      m_pImage->SetDIB(copy, nullptr, true);
    } catch (...) {
      // SetDIB may fail after it has taken the copy. Freeing is right only while the image does
      // not hold it, or the image would be left with a dead pointer.
      if (m_pImage->GetDIB() != copy) TYR2MemFree(copy);
      throw;
    }
    MemFree(detected);
  } catch (CSEHException& e) {
    MemFree(detected);
    e.EventLog(false, __FILE__, __LINE__);
    // A CSEHException is logged and goes on as an engine exception carrying the operation's name;
    // other exceptions pass unchanged.
    TYR_THROW(0x7FFFFFFF, operation);
  } catch (...) {
    MemFree(detected);
    throw;
  }
}

void IEngineImp::DeTrapezoid(const tagTYR_TrapeCoord* coord, int width, int height) {
  ITYRImage10* image =
      CheckImage(u"image is not inited(IEngineImp::DeTrapezoid)", u"image is not Seted(IEngineImp::DeTrapezoid)");
  // The lambda runs after any detection, and its result becomes the image in ReplaceRectified.
  ReplaceRectified(coord, u"IEngineImp::DeTrapezoid", [&](const tagTYR_TrapeCoord* corners) {
    if (ITYRDebugEx* log = engine::ImageLogger())
      log->Save2(GetMemory(), "ClrImg", image->GetDIB(), image->BitData());
    return Rectify(image->GetDIB(), image->BitData(), corners, width, height);
  });
}

void IEngineImp::GrayDeTrapezoid(const tagTYR_TrapeCoord* coord, int width, int height) {
  ITYRImage10* image = CheckImage(u"image is not inited(IEngineImp::GrayDeTrapezoid)",
                                  u"image is not Seted(IEngineImp::GrayDeTrapezoid)");
  ReplaceRectified(coord, u"IEngineImp::GrayDeTrapezoid", [&](const tagTYR_TrapeCoord* corners) {
    // The hold ends with the lambda, so the gray image is given back before SetDIB replaces the
    // picture it came from. The page is the gray version afterwards.
    GrayHold hold{image};
    const unsigned char* grayBits = nullptr;
    hold.gray = image->GetGrayImage(&grayBits);
    if (hold.gray == nullptr) TYR_THROW(18, u"image is not Seted(IEngineImp::GrayDeTrapezoid)");
    if (ITYRDebugEx* log = engine::ImageLogger()) log->Save2(GetMemory(), "GryImg", hold.gray, grayBits);
    return Rectify(hold.gray, grayBits, corners, width, height);
  });
}
