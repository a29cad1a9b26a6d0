// Rewriting every page of a TIFF file at another resolution. The pages are
// added to the destination in place; a call that fails takes them all out
// again, so that the destination (the source itself included) is as it was.
#include <sys/stat.h>
#include "file_update.h"
#include "wjimage/cdib.h"
#include "dib_internal.h"
#include "last_error.h"

using namespace wjimage;

int CDIB::TIFFChangeResolution(char* src, _RESOLUTION res, char* dest) {
  struct stat st;
  if (!src || ::stat(src, &st) != 0) {
    ErrorMessage(1002);
    return 0;
  }
  FreeSrcDIB(0);
  FreeSrcDIB(1);
  FreeSrcDIB(2);
  m_sizeShowDIB = CSize(1, 1);
  int pages = static_cast<int>(GetTotalPage(src));
  if (pages < 1) return 1;
  _RESOLUTION target = res;
  NormalizeResolution(target);
  AppendedFile out;
  unsigned long code = 0;
  if (!out.Open(dest, &code)) {
    ErrorMessage(code);
    return 0;
  }
  for (int i = 1; i <= pages; ++i) {
    int messages = m_bErrorMessage;
    m_bErrorMessage = 0;
    SetLastError(0);
    int loaded = LoadDIBObject(src, i);
    m_bErrorMessage = messages;
    if (!loaded) {
      // No hosted control exists to try instead: the reader's error stands.
      if (LastError() != kErrDecode && LastError()) ErrorMessage(LastError());
      return 0;
    }
    // A page without a resolution keeps its size.
    double fx = m_Resolution.x > 0 ? static_cast<double>(target.x) / m_Resolution.x : 1.0;
    double fy = m_Resolution.y > 0 ? static_cast<double>(target.y) / m_Resolution.y : 1.0;
    // Sizes outside 1..65535 are refused by the zoom (never cast out of range).
    auto side = [](double v) { return v < 1.0 ? 0 : v > 65535.0 ? 65536 : static_cast<int>(v); };
    CRect rect(0, 0, side(fx * m_sizeDIB.cx), side(fy * m_sizeDIB.cy));
    if (rect.right < 1 || rect.bottom < 1 || rect.right > 0xFFFF || rect.bottom > 0xFFFF) {
      ErrorMessage(kErrFormat);
      return 0;
    }
    if (!FitWidth(m_pOrgDIB, m_Resolution, rect)) return 0;
    // A page already at the asked size is written as it is.
    if (m_nShowFlag == 1) {
      FreeDIB(m_pZoomDIB);
      m_pZoomDIB = reinterpret_cast<BITMAPINFOHEADER*>(CopyDIB(m_pOrgDIB));
      if (!m_pZoomDIB) return 0;
    }
    if (!m_pZoomDIB) return 0;
    SetDIBResolution(target);
    int previous = m_nSrcDIB;
    m_nSrcDIB = 1;
    m_nOrgBitCount = static_cast<int>(BitCount(m_pZoomDIB));
    SetLastError(0);
    int stored = WriteTIFF(out.File());
    SetSrcDIB(previous);
    if (!stored) {
      if (LastError()) ErrorMessage(LastError());
      return 0;
    }
  }
  out.Keep();
  return 1;
}
