// The geometry of GDI paths for the library's own device contexts: the
// current position, the figures of an open path flattened into polygons,
// and their bounds. Bézier segments and elliptic arcs are flattened.
#pragma once
#include <vector>
#include "platform/wintypes.h"

namespace zqdoc {

struct PointD {
  double x;
  double y;
};

// A bounding box; empty until a point is added.
struct Bounds {
  double left = 0, top = 0, right = 0, bottom = 0;
  bool empty = true;
  void Add(PointD p);
  void Add(const Bounds& b);
  void Add(const std::vector<PointD>& points);
};

class PathGeometry {
 public:
  struct Figure {
    std::vector<PointD> points;
    bool closed = false;
  };

  // Starts a path bracket, dropping the figures of an earlier path.
  void BeginPath();
  void EndPath() { open_ = false; }
  bool open() const { return open_; }
  // Each drawing step returns the points it draws (for the bounds of
  // drawing outside a path) and adds them to the open path, if any.
  std::vector<PointD> MoveTo(int x, int y);
  std::vector<PointD> LineTo(int x, int y);
  std::vector<PointD> PolyBezierTo(const POINT* points, DWORD count);
  std::vector<PointD> Arc(int left, int top, int right, int bottom, int startX, int startY, int endX, int endY);
  void CloseFigure();
  POINT current() const { return current_; }
  // The bounds of all figures of the path.
  Bounds PathBounds() const;
  // The bounds of the region a fill of the path covers: figures without
  // area add nothing.
  Bounds RegionBounds() const;

 private:
  Figure& CurrentFigure();
  bool open_ = false;
  bool newFigure_ = true;
  POINT current_{0, 0};
  std::vector<Figure> figures_;
};

}  // namespace zqdoc
