// The measuring device context of a figure's bounds: it follows the paths
// of a replay and unites the regions of the paths it is told to collect.
// Pens and brushes exist but draw nothing.
#pragma once
#include "path_geometry.h"
#include "zqdocument/gdi.h"

namespace zqdoc {

class PathMeasureDC : public CZqDocDC {
 public:
  BOOL BeginPath() override;
  BOOL EndPath() override;
  BOOL MoveToEx(int x, int y, POINT* previous) override;
  BOOL LineTo(int x, int y) override;
  BOOL PolyBezierTo(const POINT* points, DWORD count) override;
  BOOL Arc(int left, int top, int right, int bottom, int startX, int startY, int endX, int endY) override;
  BOOL CloseFigure() override;
  HGDIOBJ CreatePen(int, int, COLORREF) override { return 1; }
  HGDIOBJ CreateSolidBrush(COLORREF) override { return 1; }
  HGDIOBJ SelectObject(HGDIOBJ) override { return 1; }
  BOOL DeleteObject(HGDIOBJ) override { return TRUE; }
  BOOL StrokePath() override { return TRUE; }
  BOOL FillPath() override { return TRUE; }

  // While a path is open: closes it and unites its region with the others.
  void CollectOpenPath();
  // After the replay: an open path is collected when nothing else was.
  void Finish();
  // The box of the united regions; empty when no region resulted.
  const Bounds& regionBox() const { return box_; }

 private:
  PathGeometry path_;
  Bounds box_;
  bool collected_ = false;
};

}  // namespace zqdoc
