// Geometry of annotation objects: handles, hit tests, moving, scaling,
// turning with the image and cloning.
#include <QPainter>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include "ann_objects.h"
#include "ann_property_pages.h"
#include "dib_internal.h"
#include "platform/codepage.h"
#include "wjimage/cdib.h"

// Keeps annotation frames, polygon points and stamps consistent while objects are dragged, zoomed,
// turned, hit-tested and cloned. Coordinates are stored at the object's own zoom, and ScaleToZoom
// multiplies them by new zoom over old through ScaleBy, which drops fractions, turns NaN into 0
// and clamps to 2^30 either way. A drag finds its handle with HitHandle, then DragHandle builds a
// new frame and passes it to MoveFrame, which invalidates the old and the new place through the
// document. Rectangles, lines and polygons override the handle methods where their handles are not
// the eight of a frame. Frames may be stored with their sides reversed, so code that needs order
// normalises them first.
LONG ScaleBy(LONG v, float ratio) {
  constexpr float kLimit = 1073741824.0f;
  float f = static_cast<float>(v) * ratio;
  if (f != f) return 0;
  return static_cast<LONG>(std::clamp(f, -kLimit, kLimit));
}

namespace {
CRect Normalised(const CRect& r) {
  return CRect(std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
               std::max(r.top, r.bottom));
}
// A copy of a packed DIB in a block of its own, or null.
BITMAPINFOHEADER* CopyStamp(const BITMAPINFOHEADER* source) {
  if (!source) return nullptr;
  size_t bytes = wjimage::DibTotalSize(source);
  BITMAPINFOHEADER* copy =
      AllocDIB(source->biBitCount, static_cast<int>(source->biWidth), static_cast<int>(std::labs(source->biHeight)));
  // The copy below writes all of the source's bytes, so a block of any other size is refused
  // rather than overrun or left partly filled.
  if (!copy || wjimage::DibTotalSize(copy) != bytes) {
    FreeDIB(copy);
    return nullptr;
  }
  // The source header replaces the one AllocDIB made, so a negative height (rows stored top-down)
  // survives although the allocation took its absolute value.
  std::memcpy(copy, source, bytes);
  return copy;
}
}  // namespace

CAnnDrawObj::CAnnDrawObj() = default;
CAnnDrawObj::CAnnDrawObj(const CRect& frame) : m_position(frame) {}

CRect CAnnDrawObj::NormalFrame() const { return Normalised(m_position); }

void CAnnDrawObj::Invalidate() {
  if (m_pDocument) m_pDocument->InvalObj(this);
}

// Handles run from 1 at the stored left and top, along the top edge, down the right side and back
// round to 8 in the middle of the left. They follow the stored sides, so in a reversed frame
// handle 1 is not the upper left corner on screen. DragHandle and HandleCursor rely on the same
// numbering.
CPoint CAnnDrawObj::HandlePoint(int handle) {
  const CRect& r = m_position;
  LONG m = r.left + (r.right - r.left) / 2, n = r.top + (r.bottom - r.top) / 2;
  switch (handle) {
    case 1: return CPoint(r.left, r.top);
    case 2: return CPoint(m, r.top);
    case 3: return CPoint(r.right, r.top);
    case 4: return CPoint(r.right, n);
    case 5: return CPoint(r.right, r.bottom);
    case 6: return CPoint(m, r.bottom);
    case 7: return CPoint(r.left, r.bottom);
    case 8: return CPoint(r.left, n);
    default: return CPoint(r.left, r.top);
  }
}

int CAnnDrawObj::HandleCursor(int handle) {
  switch (handle) {
    case 1:
    case 5: return kCursorSizeNWSE;
    case 2:
    case 6: return kCursorSizeNS;
    case 3:
    case 7: return kCursorSizeNESW;
    case 4:
    case 8: return kCursorSizeWE;
    default: return kCursorArrow;
  }
}

void CAnnDrawObj::SetPenColor(COLORREF colour) {
  m_logpen.lopnColor = colour;
  Invalidate();
}

void CAnnDrawObj::SetBrushColor(COLORREF colour) {
  m_logbrush.lbColor = colour;
  Invalidate();
}

// The turn is worked out at zoom 1, in the coordinates of the image size, and the old zoom is put
// back afterwards. W and H must still be the size before the turn. With W = 100 and H = 50, a turn
// of 90 takes the frame (10, 5, 30, 20) to (30, 10, 45, 30). Angles other than those listed leave
// the frame in place, apart from normalising and rounding.
void CAnnDrawObj::RotateFrame(float degrees) {
  if (!m_pDocument) return;
  float zx = m_fZoomX, zy = m_fZoomY;
  ScaleToZoom(1.0f, 1.0f);
  CSize size = m_pDocument->GetDIBSize();
  LONG W = size.cx, H = size.cy;
  const CRect r = m_position;
  int a = static_cast<int>(degrees);
  if (a == 90) m_position = CRect(H - r.bottom, r.left, H - r.top, r.right);
  // A half turn moves the frame across as well as down.
  else if (a == 180) m_position = CRect(W - r.right, H - r.bottom, W - r.left, H - r.top);
  else if (a == 270 || a == -90) m_position = CRect(r.top, W - r.right, r.bottom + 1, W - r.left);
  m_position = Normalised(m_position);
  ScaleToZoom(zx, zy);
}

void CAnnDrawObj::DrawHandles(CDC* dc, int state, int client) {
  if ((state != 1 && state != 2) || !dc || !dc->Painter()) return;
  QPainter* p = dc->Painter();
  p->save();
  // Inverting the pixels means that drawing the same handles a second time takes them off again;
  // the fill colour has no effect in this mode.
  p->setCompositionMode(QPainter::RasterOp_NotDestination);
  for (int h = 1; h <= HandleCount(); ++h) {
    CPoint pt = HandlePoint(h);
    if (client == 1 && m_pDocument) m_pDocument->DocToClient(pt);
    p->fillRect(QRect(pt.x - 3, pt.y - 3, 7, 7), Qt::black);
  }
  p->restore();
}

// Invalidating on both sides of the assignment reports the place left as well as the one taken. An
// unchanged frame causes no repaint.
void CAnnDrawObj::MoveFrame(const CRect& frame, CAnnView*) {
  const CRect& r = m_position;
  if (frame.left == r.left && frame.top == r.top && frame.right == r.right && frame.bottom == r.bottom) return;
  Invalidate();
  m_position = frame;
  Invalidate();
}

// For an object not selected the answer is 1 anywhere inside the frame and 0 outside. For a
// selected one it is the number of the handle hit, the lowest where handles overlap, or 0.
int CAnnDrawObj::HitHandle(CPoint point, CAnnView*, int selected) {
  if (!selected) {
    const CRect& r = m_position;
    return point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom ? 1 : 0;
  }
  for (int h = 1; h <= HandleCount(); ++h) {
    CPoint pt = HandlePoint(h);
    CRect box(pt.x - 3, pt.y - 3, pt.x + 3, pt.y + 3);
    // The box is sized in client pixels and then taken back to document coordinates, where the
    // point is given, so the target keeps its size on screen however the image is zoomed.
    if (m_pDocument) {
      // The box is 6 x 6 client pixels around the handle.
      m_pDocument->DocToClient(pt);
      box = CRect(pt.x - 3, pt.y - 3, pt.x + 3, pt.y + 3);
      m_pDocument->ClientToDoc(box);
    }
    if (point.x >= box.left && point.x < box.right && point.y >= box.top && point.y < box.bottom) return h;
  }
  return 0;
}

bool CAnnDrawObj::IntersectsRect(const CRect& rect) {
  // Overlap of the normalised frames; a frame of no width or height (a
  // straight line) counts as one pixel across, so that it can be hit.
  CRect a = NormalFrame(), b = Normalised(rect);
  if (a.right == a.left) ++a.right;
  if (a.bottom == a.top) ++a.bottom;
  if (b.right == b.left) ++b.right;
  if (b.bottom == b.top) ++b.bottom;
  // Right and bottom are excluded: a frame ending at 10 does not meet one that starts at 10.
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// A handle moves just the sides it lies on. The result is not normalised: pulling handle 4 past
// the left side leaves right smaller than left, so the handle keeps its number for the rest of the
// drag.
void CAnnDrawObj::DragHandle(int handle, CPoint point, CAnnView* view) {
  CRect r = m_position;
  switch (handle) {
    case 1: r.left = point.x, r.top = point.y; break;
    case 2: r.top = point.y; break;
    case 3: r.right = point.x, r.top = point.y; break;
    case 4: r.right = point.x; break;
    case 5: r.right = point.x, r.bottom = point.y; break;
    case 6: r.bottom = point.y; break;
    case 7: r.left = point.x, r.bottom = point.y; break;
    case 8: r.left = point.x; break;
    default: return;
  }
  MoveFrame(r, view);
}

void CAnnDrawObj::EditProperties() {
  // OK on the sheet applies and invalidates; without a widget application
  // there is no sheet.
  EditAnnProperties(this);
}

// Runs a drawing with the coordinates brought to zoom 1, then puts the saved values back. Scaling
// back instead would lose fractions: 7 at zoom 2 becomes 3, and then 6. With a zoom of 0 there is
// no ratio, and the drawing runs on the coordinates as stored.
void CAnnDrawObj::AtZoomOne(const std::function<void()>& draw) {
  const CRect frame = m_position;
  const float zx = m_fZoomX, zy = m_fZoomY;
  auto* poly = dynamic_cast<CAnnDrawPoly*>(this);
  std::vector<POINT> points;
  if (zx != 0.0f && zy != 0.0f) {
    float rx = 1.0f / zx, ry = 1.0f / zy;
    m_position = CRect(ScaleBy(frame.left, rx), ScaleBy(frame.top, ry), ScaleBy(frame.right, rx),
                       ScaleBy(frame.bottom, ry));
    if (poly) {
      points = poly->m_points;
      for (int i = 0; i < poly->m_nPoints; ++i) {
        POINT& p = poly->m_points[static_cast<size_t>(i)];
        p = POINT{ScaleBy(p.x, rx), ScaleBy(p.y, ry)};
      }
    }
    m_fZoomX = m_fZoomY = 1.0f;
  }
  draw();
  m_position = frame;
  m_fZoomX = zx, m_fZoomY = zy;
  // The points were saved only if they were scaled; an empty copy means the polygon still has its
  // own.
  if (poly && !points.empty()) poly->m_points = std::move(points);
}

// The object must have come from new, and it is not taken off any list here, so no pointer to it
// may be used afterwards.
void CAnnDrawObj::DeleteShape() { delete this; }

void CAnnDrawText::PrintShape(CDC* dc, int) {
  // Client 0 leaves the frame in document coordinates, and burn-in 1 makes RenderText size the
  // font from the resolution alone, without the ratio of shown to original height.
  AtZoomOne([&] { RenderText(dc, 0, 1); });
}

// The document pointer is not copied, so this step does not tie a clone to its source's document.
void CAnnDrawObj::CopyBaseInto(CAnnDrawObj* copy) const {
  copy->m_position = m_position;
  copy->m_fZoomX = m_fZoomX;
  copy->m_fZoomY = m_fZoomY;
  copy->m_bPen = m_bPen;
  copy->m_logpen = m_logpen;
  copy->m_bBrush = m_bBrush;
  copy->m_logbrush = m_logbrush;
}

CAnnDrawObj* CAnnDrawObj::CloneInto(CDIB* dib) {
  auto* copy = new CAnnDrawObj(m_position);
  CopyBaseInto(copy);
  // With a null dib the clone is entered nowhere and belongs to the caller.
  if (dib) dib->AddObject(copy);
  return copy;
}

void CAnnDrawObj::ScaleToZoom(float zoomX, float zoomY) {
  // A zoom of 0 means none has been set: the first call just records the zoom and takes the
  // coordinates as being at it already.
  if (m_fZoomX == 0.0f || m_fZoomY == 0.0f) {
    m_fZoomX = zoomX, m_fZoomY = zoomY;
    return;
  }
  Invalidate();
  // The ratio needs the old zoom, so the new one is stored last. Going from zoom 1 to 2 takes a
  // left of 10 to 20.
  float rx = zoomX / m_fZoomX, ry = zoomY / m_fZoomY;
  m_position = CRect(ScaleBy(m_position.left, rx), ScaleBy(m_position.top, ry), ScaleBy(m_position.right, rx),
                     ScaleBy(m_position.bottom, ry));
  Invalidate();
  m_fZoomX = zoomX, m_fZoomY = zoomY;
}

// ---- rectangle kinds ----

int CAnnDrawRect::HandleCount() {
  if (m_nShape == kAnnLine) return 2;
  return m_nShape == kAnnRoundRect ? 9 : 8;
}

CPoint CAnnDrawRect::HandlePoint(int handle) {
  // A line's second handle is its far end, which the frame numbers as 5; HandleCursor and
  // DragHandle make the same change.
  if (m_nShape == kAnnLine && handle == 2) handle = 5;
  if (m_nShape == kAnnRoundRect && handle == 9) {
    const CRect& r = m_position;
    // The ninth handle lies half the roundness in from the right and bottom: with right at 100 and
    // a roundness of 20 it is at 90.
    return CPoint(std::max(r.left, r.right) - m_roundness.x / 2, std::max(r.top, r.bottom) - m_roundness.y / 2);
  }
  return CAnnDrawObj::HandlePoint(handle);
}

int CAnnDrawRect::HandleCursor(int handle) {
  if (m_nShape == kAnnLine && handle == 2) handle = 5;
  if (m_nShape == kAnnRoundRect && handle == 9) return kCursorSizeAll;
  return CAnnDrawObj::HandleCursor(handle);
}

void CAnnDrawRect::DragHandle(int handle, CPoint point, CAnnView* view) {
  if (m_nShape == kAnnLine && handle == 2) handle = 5;
  if (m_nShape == kAnnRoundRect && handle == 9) {
    CRect r = NormalFrame();
    // The handle is held between the middle of the frame and one short of its far side, and the
    // roundness is twice its distance from that side. In a frame from 0 to 100, a drag to 90 gives
    // 20, one to 30 is held at 50 and gives 100, and one to 150 is held at 99 and gives 2.
    LONG gx = point.x > r.right - 1 ? r.right - 1 : std::max(r.left + (r.right - r.left) / 2, point.x);
    LONG gy = point.y > r.bottom - 1 ? r.bottom - 1 : std::max(r.top + (r.bottom - r.top) / 2, point.y);
    Invalidate();
    m_roundness = POINT{2 * (r.right - gx), 2 * (r.bottom - gy)};
    Invalidate();
    return;
  }
  CAnnDrawObj::DragHandle(handle, point, view);
}

CAnnDrawObj* CAnnDrawRect::CloneInto(CDIB* dib) {
  auto* copy = new CAnnDrawRect(m_position);
  CopyBaseInto(copy);
  copy->m_nShape = m_nShape;
  copy->m_roundness = m_roundness;
  if (dib) dib->AddObject(copy);
  return copy;
}

void CAnnDrawRect::EditProperties() { CAnnDrawObj::EditProperties(); }

// ---- polygons ----

CAnnDrawPoly::CAnnDrawPoly() {
  // Mode 1 is drawn with the odd-even rule, which is also the rule IntersectsRect tests by.
  m_nPolyFillMode = 1;
  m_bBrush = 0;
}
CAnnDrawPoly::CAnnDrawPoly(const CRect& frame) : CAnnDrawObj(frame) {
  m_nPolyFillMode = 1;
  m_bBrush = 0;
}

// A polygon's handles are its points, counted from 1; numbers outside them fall back to the
// handles of the frame.
CPoint CAnnDrawPoly::HandlePoint(int handle) {
  if (handle < 1 || handle > m_nPoints) return CAnnDrawObj::HandlePoint(handle);
  const POINT& p = m_points[static_cast<size_t>(handle - 1)];
  return CPoint(p.x, p.y);
}

// Fits the frame to the points in use. Right and bottom are the largest coordinates themselves,
// not one beyond: points (2, 3) and (8, 5) give (2, 3, 8, 5).
void CAnnDrawPoly::RecalcBounds(CAnnView* view) {
  if (m_nPoints == 0) return;
  CRect box(m_points[0].x, m_points[0].y, m_points[0].x, m_points[0].y);
  for (int i = 1; i < m_nPoints; ++i) {
    const POINT& p = m_points[static_cast<size_t>(i)];
    box = CRect(std::min(box.left, p.x), std::min(box.top, p.y), std::max(box.right, p.x), std::max(box.bottom, p.y));
  }
  const CRect& r = m_position;
  if (box.left == r.left && box.top == r.top && box.right == r.right && box.bottom == r.bottom) {
    // A point may have moved inside an unchanged frame, and the base MoveFrame would return
    // without a repaint.
    Invalidate();
    return;
  }
  // The base version is named outright because the polygon's own MoveFrame would shift the points
  // as well.
  CAnnDrawObj::MoveFrame(box, view);
}

void CAnnDrawPoly::AddPoint(CPoint point, CAnnView* view) {
  // A point equal to the last one is dropped, so repeated input adds no side of zero length.
  if (m_nPoints > 0) {
    const POINT& last = m_points[static_cast<size_t>(m_nPoints - 1)];
    if (last.x == point.x && last.y == point.y) return;
  }
  if (m_nPoints >= 0xFFFF) return;  // the stored count is 16 bits
  // Room grows by ten points at a time, from 10 to 20 for instance, and stops at 65535. Entries of
  // m_points from m_nPoints on are spare, so loops must run to m_nPoints and not to the vector's
  // size.
  if (m_nPoints >= m_nAllocPoints) m_nAllocPoints = std::min(m_nPoints + 10, 0xFFFF);
  if (m_points.size() <= static_cast<size_t>(m_nPoints)) m_points.resize(static_cast<size_t>(m_nAllocPoints), POINT{0, 0});
  m_points[static_cast<size_t>(m_nPoints++)] = POINT{point.x, point.y};
  RecalcBounds(view);
}

void CAnnDrawPoly::RemoveLastPoint() {
  // The slot stays in the vector and the next AddPoint overwrites it.
  if (m_nPoints > 0) --m_nPoints;
}

void CAnnDrawPoly::MoveFrame(const CRect& frame, CAnnView* view) {
  Invalidate();
  // The shift has to be taken before m_position changes. Only the movement of left and top counts;
  // a new width or height does not stretch the points.
  LONG dx = frame.left - m_position.left, dy = frame.top - m_position.top;
  for (int i = 0; i < m_nPoints; ++i) {
    m_points[static_cast<size_t>(i)].x += dx;
    m_points[static_cast<size_t>(i)].y += dy;
  }
  m_position = frame;
  Invalidate();
  (void)view;
}

namespace {
// Even-odd test of a point (doubled coordinates, so that pixel centres are
// whole numbers) against a polygon of doubled coordinates.
bool InsideEvenOdd(const std::vector<POINT>& pts, int n, int64_t px, int64_t py) {
  // Each edge crossed to the right of the point flips the answer. Doubled corners are even and the
  // doubled pixel centre is odd, so the point is never level with a corner and horizontal edges
  // drop out.
  bool inside = false;
  for (int i = 0, j = n - 1; i < n; j = i++) {
    int64_t xi = 2 * int64_t{pts[static_cast<size_t>(i)].x}, yi = 2 * int64_t{pts[static_cast<size_t>(i)].y};
    int64_t xj = 2 * int64_t{pts[static_cast<size_t>(j)].x}, yj = 2 * int64_t{pts[static_cast<size_t>(j)].y};
    if ((yi > py) != (yj > py)) {
      // x of the edge at py, compared without division.
      int64_t lhs = (px - xi) * (yj - yi), rhs = (xj - xi) * (py - yi);
      // Multiplying by a negative height reverses the comparison, hence the two cases. For pixel
      // (1, 2) and an edge from (4, 0) to (4, 10), lhs is (3 - 8) * 20 = -100 and rhs is 0, so the
      // edge lies to the right and counts.
      if (yj - yi > 0 ? lhs < rhs : lhs > rhs) inside = !inside;
    }
  }
  return inside;
}
}  // namespace

bool CAnnDrawPoly::IntersectsRect(const CRect& rect) {
  // The rectangle meets the polygon's region (alternate rule) when the
  // centre of one of its pixels lies inside it.
  if (m_nPoints < 3) return CAnnDrawObj::IntersectsRect(rect);
  CRect n = Normalised(rect), box = NormalFrame();
  // A rectangle of no width or height is widened to one pixel, so a single point can hit the
  // polygon. The overlap is then cut to the frame to bound the search.
  LONG left = std::max(n.left, box.left), right = std::min(std::max(n.right, n.left + 1), box.right);
  LONG top = std::max(n.top, box.top), bottom = std::min(std::max(n.bottom, n.top + 1), box.bottom);
  if (left >= right || top >= bottom) return false;
  // A corner inside the overlap settles it at once, and catches tips too thin to hold a pixel
  // centre.
  for (int i = 0; i < m_nPoints; ++i) {
    const POINT& p = m_points[static_cast<size_t>(i)];
    if (p.x >= left && p.x < right && p.y >= top && p.y < bottom) return true;
  }
  // Large overlaps are sampled on a grid of at most 64 x 64 centres.
  int64_t stepX = std::max<int64_t>(1, (int64_t{right} - left) / 64), stepY = std::max<int64_t>(1, (int64_t{bottom} - top) / 64);
  for (int64_t y = top; y < bottom; y += stepY)
    for (int64_t x = left; x < right; x += stepX)
      if (InsideEvenOdd(m_points, m_nPoints, 2 * x + 1, 2 * y + 1)) return true;
  return false;
}

void CAnnDrawPoly::DragHandle(int handle, CPoint point, CAnnView* view) {
  if (handle < 1 || handle > m_nPoints) return;
  // This covers the frame as it was; RecalcBounds invalidates again once the point has moved.
  Invalidate();
  m_points[static_cast<size_t>(handle - 1)] = POINT{point.x, point.y};
  RecalcBounds(view);
}

CAnnDrawObj* CAnnDrawPoly::CloneInto(CDIB* dib) {
  auto* copy = new CAnnDrawPoly(m_position);
  CopyBaseInto(copy);
  copy->m_nAllocPoints = m_nAllocPoints;
  copy->m_nPoints = m_nPoints;
  copy->m_points = m_points;
  if (dib) dib->AddObject(copy);
  return copy;
}

// The points are scaled before the base call, which overwrites the stored zoom; afterwards the
// ratio would come out as 1.
void CAnnDrawPoly::ScaleToZoom(float zoomX, float zoomY) {
  if (m_fZoomX != 0.0f && m_fZoomY != 0.0f) {
    float rx = zoomX / m_fZoomX, ry = zoomY / m_fZoomY;
    for (int i = 0; i < m_nPoints; ++i) {
      POINT& p = m_points[static_cast<size_t>(i)];
      p = POINT{ScaleBy(p.x, rx), ScaleBy(p.y, ry)};
    }
  }
  CAnnDrawObj::ScaleToZoom(zoomX, zoomY);
}

// ---- text, stamps and placeholders ----

CAnnDrawText::CAnnDrawText() : m_strFace(platform::Utf8ToCp932("ＭＳ 明朝")) { m_bBrush = 0; }
CAnnDrawText::CAnnDrawText(const CRect& frame) : CAnnDrawObj(frame), m_strFace(platform::Utf8ToCp932("ＭＳ 明朝")) {
  m_bBrush = 0;
  // A first estimate at 9 units for each row and column: a frame of 180 x 90 gives 20 characters
  // and 10 rows. RenderText sets both to 0 before it lays the text out.
  m_nRows = std::abs(frame.Height()) / 9;
  m_nChars = std::abs(frame.Width()) / 9;
}

CAnnDrawObj* CAnnDrawText::CloneInto(CDIB* dib) {
  auto* copy = new CAnnDrawText(m_position);
  CopyBaseInto(copy);
  copy->m_strText = m_strText;
  if (dib) dib->AddObject(copy);
  return copy;
}

CAnnDrawBitmap::~CAnnDrawBitmap() { FreeDIB(m_pStamp); }

// Takes ownership of the block. The old stamp is freed first, so the one already held must not be
// passed in again.
void CAnnDrawBitmap::SetStamp(BITMAPINFOHEADER* stamp) {
  FreeDIB(m_pStamp);
  m_pStamp = stamp;
}

bool CAnnDrawBitmap::LoadStamp(const std::string& path) {
  m_strFile = path;
  CDIB image;
  // On failure the old stamp stays, though m_strFile already names the new path.
  if (image.Load(const_cast<char*>(path.c_str()), 1, 0) != 1) return false;
  CRect r = m_position;
  CSize size(r.right - r.left, r.bottom - r.top);
  // The image is fitted to a frame that has a positive width and height; otherwise the stamp keeps
  // the image's own size.
  if (size.cx > 0 && size.cy > 0) image.SetZoom(size);
  BITMAPINFOHEADER* source = image.GetZoomDIBAddress() ? image.GetZoomDIBAddress() : image.GetOrgDIBPtr();
  // The image object ends with this function, so the stamp needs a block of its own.
  BITMAPINFOHEADER* copy = CopyStamp(source);
  if (!copy) return false;
  SetStamp(copy);
  Invalidate();
  return true;
}

CAnnDrawObj* CAnnDrawBitmap::CloneInto(CDIB* dib) {
  auto* copy = new CAnnDrawBitmap(m_position);
  CopyBaseInto(copy);
  copy->m_strFile = m_strFile;
  // Each object frees its stamp when destroyed, so a clone must not share the pointer. If the copy
  // fails, the clone is dropped before the dib sees it and the caller gets null.
  if (m_pStamp && !(copy->m_pStamp = CopyStamp(m_pStamp))) {
    delete copy;
    return nullptr;
  }
  if (dib) dib->AddObject(copy);
  return copy;
}

void CAnnDrawOleObj::OpenShape(CAnnView* view) {
  // The object's own view stands in when none is given; with neither, nothing happens.
  if (!view) view = m_pView;
  if (!view) return;
  view->SetCursor(kCursorWait);
  view->SetCursor(kCursorArrow);
}

CAnnDrawObj* CAnnDrawOleObj::CloneInto(CDIB* dib) {
  auto* copy = new CAnnDrawOleObj();
  // No frame goes to the constructor here, so this call also supplies the position.
  CopyBaseInto(copy);
  copy->m_extent = m_extent;
  if (dib) dib->AddObject(copy);
  return copy;
}
