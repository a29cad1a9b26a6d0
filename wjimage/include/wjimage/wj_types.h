// Small value types of the image library's public interface: sizes,
// rectangles, the resolution record and the display palette handle. They
// stand in for the window system's types where the CDIB declaration needs
// them; all are plain values owned by whoever holds them.
#pragma once
#include <cstdint>
#include "platform/wintypes.h"

// Resolution of an image. unit is the TIFF ResolutionUnit value: 1 none,
// 2 dots per inch, 3 dots per centimetre.
struct _RESOLUTION {
  int x;
  int y;
  int unit;
};

struct CSize {
  LONG cx = 0;
  LONG cy = 0;
  CSize() = default;
  CSize(LONG w, LONG h) : cx(w), cy(h) {}
};

struct CRect : RECT {
  CRect() : RECT{0, 0, 0, 0} {}
  CRect(LONG l, LONG t, LONG r, LONG b) : RECT{l, t, r, b} {}
  LONG Width() const { return right - left; }
  LONG Height() const { return bottom - top; }
};

struct PALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
};

// The display palette: 256 entries owned by the object that created it
// (freed with DeleteWjPalette).
struct WjPalette {
  WORD palVersion;
  WORD palNumEntries;
  PALETTEENTRY palPalEntry[256];
};
using HPALETTE = WjPalette*;

// How a text file is laid out as an image (TextOutDIB, TextConvTiff_f).
struct _TEXT_FORMAT {
  char face[260];    // font face (code page 932); empty: the default Mincho face
  int size;          // points; below 1: 12
  int spacing;       // extra space between lines (x 7.8 pixels)
  int linesPerPage;  // above 0: at most this many lines a page
  int charsPerLine;  // above 0: lines broken after this many bytes
  int tabWidth;      // tab stops every tabWidth columns; 0 or less drops tabs
  int fixedPitch;    // 1 (with charsPerLine): even spacing filling the line
};
