// The drawing surface that figures replay into: a device context with the
// GDI path and pen/brush operations the figure operators use. An HDC is a
// pointer to one; its owner creates and deletes it. The library has three:
// the enhanced metafile recorder behind CZqDocRegionFigure::Save, the
// measuring context behind CZqDocRegionFigure::GetRect, and callers' own.
#pragma once
#include <cstdint>
#include "zqdocument/afx.h"

// A pen or brush of one device context; 0 is no object.
using HGDIOBJ = uintptr_t;

inline constexpr int PS_SOLID = 0;
inline constexpr int PS_DASH = 1;
inline constexpr int PS_DOT = 2;
inline constexpr int PS_DASHDOT = 3;
inline constexpr int PS_DASHDOTDOT = 4;

class ZQDOC_API CZqDocDC {
 public:
  virtual ~CZqDocDC();
  virtual BOOL BeginPath() = 0;
  virtual BOOL EndPath() = 0;
  virtual BOOL MoveToEx(int x, int y, POINT* previous) = 0;
  virtual BOOL LineTo(int x, int y) = 0;
  virtual BOOL PolyBezierTo(const POINT* points, DWORD count) = 0;
  // The elliptic arc in the bounds, counter-clockwise from the start
  // radial to the end radial; the current position is not used or moved.
  virtual BOOL Arc(int left, int top, int right, int bottom, int startX, int startY, int endX, int endY) = 0;
  virtual BOOL CloseFigure() = 0;
  virtual HGDIOBJ CreatePen(int style, int width, COLORREF color) = 0;
  virtual HGDIOBJ CreateSolidBrush(COLORREF color) = 0;
  // Selects a pen or brush; returns the one it replaces (0 on failure).
  virtual HGDIOBJ SelectObject(HGDIOBJ object) = 0;
  virtual BOOL DeleteObject(HGDIOBJ object) = 0;
  virtual BOOL StrokePath() = 0;
  virtual BOOL FillPath() = 0;
};
using HDC = CZqDocDC*;

// The screen that stands in for the display device as reference: its size
// in pixels and millimetres, its resolution and its default font.
namespace zqdoc {
inline constexpr int kScreenWidth = 1920;
inline constexpr int kScreenHeight = 1080;
inline constexpr int kScreenDpi = 96;
// The logical font selected into a new screen context.
void GetScreenDefaultFont(LOGFONTA* font);
}  // namespace zqdoc
