// The device context of the image library's drawing members: a stand-in
// for the window system's, drawing packed DIBs through a Qt painter onto
// whatever it paints (a widget, an offscreen image, a PDF writer). The
// painter belongs to the caller and must outlive the object.
#pragma once
#include "platform/bitmap.h"
#include "platform/export.h"
#include "wjimage/wj_types.h"

class QPainter;
class QImage;

// Device capability indexes, mapping and stretch modes of the drawing calls.
inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;
inline constexpr int MM_TEXT = 1;
inline constexpr int COLORONCOLOR = 3;
inline constexpr UINT DIB_RGB_COLORS = 0;
inline constexpr DWORD SRCCOPY = 0x00CC0020;

struct CPoint : POINT {
  CPoint() : POINT{0, 0} {}
  CPoint(LONG px, LONG py) : POINT{px, py} {}
};

// A device-dependent bitmap: the toolkit's own image stands in for it.
using HBITMAP = const QImage*;

class DLL_EXPORT CDC {
 public:
  // width, height: the drawable size in device pixels; dpiX, dpiY: device
  // pixels per inch; printing: the device is a printer.
  CDC(QPainter* painter, int width, int height, int dpiX, int dpiY, bool printing = false);
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;

  int GetDeviceCaps(int index) const;
  // Mapping modes are recorded only: the library draws in device pixels.
  int SetMapMode(int mode);
  int GetMapMode() const { return m_nMapMode; }
  // COLORONCOLOR (and any other mode) stretches by pixel sampling.
  int SetStretchBltMode(int mode);
  bool IsPrinting() const { return m_bPrinting; }
  // Palettes are realised by the toolkit: these record the selection only.
  HPALETTE SelectPalette(HPALETTE palette, BOOL background);
  UINT RealizePalette();

  // Draws a w x h part of a packed DIB 1:1 at (xDest, yDest); (xSrc, ySrc)
  // is the part's lower-left corner counted from the image's lower-left
  // corner, as for bottom-up rows. Only whole images (startScan 0, lines
  // the image height) are drawn. Returns the lines drawn, 0 on failure.
  int SetDIBitsToDevice(int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc, UINT startScan, UINT lines,
                        const void* bits, const BITMAPINFO* info, UINT usage);
  // Stretches a part of a packed DIB (source corner as above) into the
  // destination rectangle; negative sizes mirror. Returns the source lines.
  int StretchDIBits(int xDest, int yDest, int wDest, int hDest, int xSrc, int ySrc, int wSrc, int hSrc,
                    const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);
  // Draws the dotted frame of a focus rectangle (inverting the pixels it covers).
  void DrawFocusRect(const RECT* rect);

  QPainter* Painter() const { return m_pPainter; }

 private:
  QPainter* m_pPainter;
  int m_nWidth, m_nHeight, m_nDpiX, m_nDpiY;
  bool m_bPrinting;
  int m_nMapMode = MM_TEXT;
  int m_nStretchMode = COLORONCOLOR;
  HPALETTE m_hPalette = nullptr;
};

// Conversions between packed DIBs and the toolkit's images.
// DDBToDIB: a new 24-bit packed DIB (movable global block, unlocked handle
// owned by the caller) of a bitmap; null for a null or empty bitmap or when
// memory is short.
EXTERN_C DLL_EXPORT HGLOBAL DDBToDIB(HBITMAP bitmap);
