// The measuring device context behind a figure's derived rectangle.
#include "measure_dc.h"

namespace zqdoc {

BOOL PathMeasureDC::BeginPath() {
  path_.BeginPath();
  return TRUE;
}

BOOL PathMeasureDC::EndPath() {
  // Fails without a path open, as after CollectOpenPath has already ended it.
  if (!path_.open()) return FALSE;
  path_.EndPath();
  return TRUE;
}

BOOL PathMeasureDC::MoveToEx(int x, int y, POINT* previous) {
  // The old position must be taken before MoveTo replaces it.
  if (previous) *previous = path_.current();
  path_.MoveTo(x, y);
  return TRUE;
}

BOOL PathMeasureDC::LineTo(int x, int y) {
  path_.LineTo(x, y);
  return TRUE;
}

BOOL PathMeasureDC::PolyBezierTo(const POINT* points, DWORD count) {
  path_.PolyBezierTo(points, count);
  return TRUE;
}

BOOL PathMeasureDC::Arc(int left, int top, int right, int bottom, int startX, int startY, int endX, int endY) {
  path_.Arc(left, top, right, bottom, startX, startY, endX, endY);
  return TRUE;
}

BOOL PathMeasureDC::CloseFigure() {
  path_.CloseFigure();
  return TRUE;
}

// Ends the path before asking for its region. An empty region leaves collected_ false, so Finish
// can still collect a later path that is left open.
void PathMeasureDC::CollectOpenPath() {
  if (!path_.open()) return;
  path_.EndPath();
  Bounds region = path_.RegionBounds();
  if (!region.empty) {
    box_.Add(region);
    collected_ = true;
  }
}

void PathMeasureDC::Finish() {
  if (!collected_) CollectOpenPath();
}

}  // namespace zqdoc
