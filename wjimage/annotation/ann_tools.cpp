// The annotation tools' handling of button presses, double clicks,
// releases and pointer movement.
#include "ann_tools.h"
#include <algorithm>
#include <memory>
#include <vector>
#include "wjimage/ann_view.h"
#include "wjimage/cdib.h"

namespace {
// Turns mouse events into edits of a CDIB's annotations: selecting, moving, resizing and creating
// objects. FindTool picks the tool for the shape number in the shared AnnToolState, which also
// carries the capture flag, drag mode and last points from press to release. The creating tools
// add a tiny object on the press, select it and set kSelectSize, so that the select tool's
// PointerMove can stretch it. In that state down and last are client coordinates but lastDoc is in
// document coordinates, so they must not be mixed. Setting shape to 0 goes back to the select
// tool.
std::vector<std::unique_ptr<CAnnDrawTool>> MakeRegistry() {
  std::vector<std::unique_ptr<CAnnDrawTool>> tools;
  tools.push_back(std::make_unique<CAnnSelectTool>());
  tools.push_back(std::make_unique<CAnnRectTool>(1, kAnnLine));
  tools.push_back(std::make_unique<CAnnRectTool>(2, kAnnRectangle));
  tools.push_back(std::make_unique<CAnnRectTool>(3, kAnnRoundRect));
  tools.push_back(std::make_unique<CAnnRectTool>(4, kAnnEllipse));
  tools.push_back(std::make_unique<CAnnPolyTool>());
  tools.push_back(std::make_unique<CAnnTextTool>());
  tools.push_back(std::make_unique<CAnnBitmapTool>());
  tools.push_back(std::make_unique<CAnnRectTool>(8, kAnnHighlighter));
  return tools;
}
// The tools are built on first use and then kept, so what a tool remembers itself, such as the
// polygon in progress, lasts from one event to the next.
std::vector<std::unique_ptr<CAnnDrawTool>>& Registry() {
  static std::vector<std::unique_ptr<CAnnDrawTool>> tools = MakeRegistry();
  return tools;
}

// Relies on the registry holding a CAnnSelectTool under number 0; the result is used without a
// null check.
CAnnSelectTool& SelectTool() { return *static_cast<CAnnSelectTool*>(FindTool(0)); }

void SetCursor(CAnnView* view, int cursor) {
  if (view) view->SetCursor(cursor);
}

// Orders the corners, so a band may be pulled in either direction: (30,10) and (5,40) give left 5,
// top 10, right 30, bottom 40.
CRect BandOf(CPoint a, CPoint b) {
  return CRect(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
}

// The shown image's size: the display copy's, or the image's without one.
CSize Shown(CDIB* dib) {
  CSize s = dib->GetShowDIBSize();
  return s.cx > 0 && s.cy > 0 ? s : dib->GetDIBSize();
}

bool Same(CPoint a, CPoint b) { return a.x == b.x && a.y == b.y; }
}  // namespace

AnnToolState& AnnTools() {
  static AnnToolState state;
  return state;
}

// Matches the tool's own number, not its place in the registry. An unknown number gives null.
CAnnDrawTool* FindTool(int shape) {
  for (auto& t : Registry())
    if (t->m_nShape == shape) return t.get();
  return nullptr;
}
CAnnDrawTool* FindTool() { return FindTool(AnnTools().shape); }

void ApplyAnnDefaults(CAnnDrawObj* o, CDIB* dib) {
  o->m_logpen.lopnColor = dib->m_crDefFore;
  o->m_logbrush.lbColor = dib->m_crDefBack;
  o->m_logpen.lopnWidth = POINT{dib->m_nDefLineWidth, dib->m_nDefLineWidth};
  o->m_logpen.lopnStyle = dib->m_nDefLineStyle;
  o->m_bBrush = dib->m_nDefFill[0];
  o->m_nPolyFillMode = dib->m_nDefFill[3];
  float zx = dib->GetXZoom(), zy = dib->GetYZoom();
  // A zoom of zero or less is not taken over; the object then keeps the zoom it was constructed
  // with.
  if (zx > 0 && zy > 0) o->m_fZoomX = zx, o->m_fZoomY = zy;
}

// ---- base ----

void CAnnDrawTool::ButtonDown(CAnnView* view, unsigned flags, CPoint point, CDIB*) {
  AnnToolState& s = AnnTools();
  if (view) view->SetCapture();
  s.captured = true;
  // Keeps the press point in client coordinates, so that the release can tell a click from a drag.
  s.down = s.last = point;
  s.downFlags = flags;
}

void CAnnDrawTool::ButtonUp(CAnnView* view, unsigned, CPoint point, CDIB*) {
  AnnToolState& s = AnnTools();
  if (view) view->ReleaseCapture();
  s.captured = false;
  // A release exactly on the press point counts as a click and switches back to the select tool;
  // after a drag the current tool stays active.
  if (Same(point, s.down)) s.shape = 0;
}

void CAnnDrawTool::PointerMove(CAnnView* view, unsigned, CPoint point, CDIB*) {
  AnnTools().last = point;
  SetCursor(view, kCursorArrow);
}

void CAnnDrawTool::CancelTool() { AnnTools().shape = 0; }

// ---- selection ----

void CAnnSelectTool::ButtonDown(CAnnView* view, unsigned flags, CPoint point, CDIB* dib) {
  AnnToolState& s = AnnTools();
  CPoint local = point;
  dib->ClientToDoc(local);
  s.selectMode = kSelectNone;
  // Handles are tested just for a single selected object. They come before the object test, so
  // that a press on a handle resizes instead of starting a move.
  if (dib->m_Selection.size() == 1) {
    int handle = dib->m_Selection.front()->HitHandle(local, view, 1);
    if (handle) {
      s.selectMode = kSelectSize;
      s.dragHandle = handle;
    }
  }
  if (s.selectMode == kSelectNone) {
    if (CAnnDrawObj* hit = dib->ObjectAt(local)) {
      s.selectMode = kSelectMove;
      // An object that is already selected leaves the selection as it is, so that a group can be
      // dragged by one of its members.
      if (!dib->IsSelected(hit)) dib->Select(hit, (flags & MK_SHIFT) ? 1 : 0);
      if (flags & MK_CONTROL) dib->CloneSelection();
    } else {
      if (!(flags & MK_SHIFT)) dib->DrawAnnSelectCancel();
      s.selectMode = kSelectNet;
      // The band starts empty at the press point. It is drawn here because the first pointer move
      // draws this same rectangle again before the new one.
      RECT band{point.x, point.y, point.x, point.y};
      if (view) view->DrawFocusRect(band);
    }
  }
  s.lastDoc = local;
  CAnnDrawTool::ButtonDown(view, flags, point, dib);
}

void CAnnSelectTool::ButtonDoubleClick(CAnnView* view, unsigned flags, CPoint point, CDIB* dib) {
  if (flags & MK_SHIFT) {
    CPoint local = point;
    dib->ClientToDoc(local);
    CAnnDrawObj* hit = dib->ObjectAt(local);
    if (hit && dib->IsSelected(hit)) dib->Deselect(hit);
  } else if (dib->m_Selection.size() == 1 && dib->IsAutoAnnProperty()) {
    dib->m_Selection.front()->OpenShape(view);
  }
}

void CAnnSelectTool::ButtonUp(CAnnView* view, unsigned flags, CPoint point, CDIB* dib) {
  AnnToolState& s = AnnTools();
  if (s.captured) {
    if (s.selectMode == kSelectNet) {
      // Uses the last pointer position rather than the release point, because that is the band now
      // on the screen and drawing it again pairs with its last drawing.
      CRect band = BandOf(s.down, s.last);
      if (view) view->DrawFocusRect(band);
      dib->SelectWithinRect(band, 1);
    } else if (s.selectMode != kSelectNone) {
      dib->UpdateAnnSelection();
    }
  }
  CAnnDrawTool::ButtonUp(view, flags, point, dib);
}

void CAnnSelectTool::PointerMove(CAnnView* view, unsigned flags, CPoint point, CDIB* dib) {
  AnnToolState& s = AnnTools();
  if (!s.captured) {
    // Another tool is active and has already set its own cursor, so it is left alone.
    if (s.shape != 0) return;
    if (dib->m_Selection.size() == 1) {
      CPoint local = point;
      dib->ClientToDoc(local);
      CAnnDrawObj* o = dib->m_Selection.front();
      if (int handle = o->HitHandle(local, view, 1)) {
        SetCursor(view, o->HandleCursor(handle));
        return;
      }
    }
    CAnnDrawTool::PointerMove(view, flags, point, dib);
    return;
  }
  if (s.selectMode == kSelectNet) {
    if (view) {
      // The old band is drawn again before the new one. This must happen before the base method
      // below stores the new point in last, which still describes the old band here.
      view->DrawFocusRect(BandOf(s.down, s.last));
      view->DrawFocusRect(BandOf(s.down, point));
    }
    CAnnDrawTool::PointerMove(view, flags, point, dib);
    return;
  }
  if (s.selectMode != kSelectMove && s.selectMode != kSelectSize) return;
  CPoint local = point;
  dib->ClientToDoc(local);
  // The step since the previous move in document coordinates: from (10,10) to (14,9) gives dx 4
  // and dy -1.
  LONG dx = local.x - s.lastDoc.x, dy = local.y - s.lastDoc.y;
  CSize shown = Shown(dib);
  for (CAnnDrawObj* o : dib->m_Selection) {
    if (s.selectMode == kSelectMove) {
      CRect r = o->m_position;
      r = CRect(r.left + dx, r.top + dy, r.right + dx, r.bottom + dy);
      // An object stops at the edges of the shown image.
      if (std::min(r.left, r.right) < 0 || std::min(r.top, r.bottom) < 0 || std::max(r.left, r.right) > shown.cx ||
          std::max(r.top, r.bottom) > shown.cy)
        return;
      o->MoveFrame(r, view);
    } else {
      o->DragHandle(s.dragHandle, local, view);
    }
    // The coordinates now belong to the image's current zoom, so the object has to record it.
    if (dib->GetXZoom() > 0 && dib->GetYZoom() > 0) o->m_fZoomX = dib->GetXZoom(), o->m_fZoomY = dib->GetYZoom();
  }
  s.lastDoc = local;
  s.last = point;
  // With a creating tool active, shape is not 0 and the cursor that tool set stays.
  if (s.shape == 0)
    SetCursor(view, s.selectMode == kSelectSize && !dib->m_Selection.empty()
                        ? dib->m_Selection.front()->HandleCursor(s.dragHandle)
                        : kCursorArrow);
}

// ---- rectangle kinds, text and stamps ----

CAnnDrawObj* CAnnRectTool::Make(const CRect& frame, CDIB* dib) {
  auto* o = new CAnnDrawRect(frame);
  o->m_nShape = m_nRectShape;
  o->m_roundness = POINT{16, 16};
  ApplyAnnDefaults(o, dib);
  return o;
}

void CAnnRectTool::ButtonDown(CAnnView* view, unsigned flags, CPoint point, CDIB* dib) {
  CAnnDrawTool::ButtonDown(view, flags, point, dib);
  CPoint local = point;
  dib->ClientToDoc(local);
  // The frame starts with no size at the press point; the pointer moves stretch it.
  CAnnDrawObj* o = Make(CRect(local.x, local.y, local.x, local.y), dib);
  // From here the image's list owns the object.
  dib->AddObject(o);
  dib->Select(o, 0);
  AnnToolState& s = AnnTools();
  // Makes the select tool's PointerMove treat the movement that follows as dragging handle 1 of
  // the new object.
  s.selectMode = kSelectSize;
  s.dragHandle = 1;
  s.lastDoc = local;
}

// Handles a press and release without movement: the new object is dropped and the press is
// replayed on the select tool, so the click selects what lies beneath. It takes the last selected
// object to be the one ButtonDown made. True means the object is gone.
bool CAnnRectTool::UndoClick(CAnnView* view, unsigned flags, CPoint point, CDIB* dib) {
  if (!Same(point, AnnTools().down) || dib->m_Selection.empty()) return false;
  CAnnDrawObj* o = dib->m_Selection.back();
  // Taken out of the list before it is destroyed, so that the list keeps no pointer to a dead
  // object.
  dib->RemoveObject(o);
  o->DeleteShape();
  SelectTool().ButtonDown(view, flags, point, dib);
  return true;
}

void CAnnRectTool::ButtonUp(CAnnView* view, unsigned flags, CPoint point, CDIB* dib) {
  // Whether or not the object was dropped, the select tool's ButtonUp must follow to release the
  // capture and end the drag.
  UndoClick(view, flags, point, dib);
  SelectTool().ButtonUp(view, flags, point, dib);
}

void CAnnRectTool::PointerMove(CAnnView* view, unsigned flags, CPoint point, CDIB* dib) {
  SetCursor(view, kCursorCross);
  SelectTool().PointerMove(view, flags, point, dib);
}

CAnnDrawObj* CAnnTextTool::Make(const CRect& frame, CDIB* dib) {
  auto* o = new CAnnDrawText(frame);
  ApplyAnnDefaults(o, dib);
  o->m_strFace = dib->m_strDefFont;
  o->m_nSize = dib->m_nDefFontSize;
  o->m_nWeight = dib->m_nDefFontWeight;
  o->m_bItalic = dib->m_nDefFontStyle[0];
  o->m_bUnderline = dib->m_nDefFontStyle[1];
  o->m_bStrikeOut = dib->m_nDefFontStyle[2];
  return o;
}

// Ends the drag and returns the new object if the caller should now ask for its contents. Null
// means either that it was a mere click or that automatic properties are off; in the second case
// the object stays in the image.
CAnnDrawObj* CAnnRectTool::FinishDrag(CAnnView* view, unsigned flags, CPoint point, CDIB* dib) {
  if (UndoClick(view, flags, point, dib)) {
    SelectTool().ButtonUp(view, flags, point, dib);
    return nullptr;
  }
  // Read before the select tool's ButtonUp, which updates the selection.
  CAnnDrawObj* made = dib->m_Selection.empty() ? nullptr : dib->m_Selection.back();
  SelectTool().ButtonUp(view, flags, point, dib);
  return dib->IsAutoAnnProperty() ? made : nullptr;
}

void CAnnTextTool::ButtonUp(CAnnView* view, unsigned flags, CPoint point, CDIB* dib) {
  CAnnDrawObj* made = FinishDrag(view, flags, point, dib);
  if (!made) return;
  std::string text;
  // Without a view, or when the prompt is cancelled, the new text object is removed again rather
  // than left empty.
  if (!view || !view->AskText(text)) {
    dib->RemoveObject(made);
    made->DeleteShape();
    return;
  }
  if (dib->m_Selection.size() == 1)
    if (auto* t = dynamic_cast<CAnnDrawText*>(dib->m_Selection.front())) {
      t->m_strText = text;
      t->Invalidate();
    }
}

// Sets the pen, colours and zoom as ApplyAnnDefaults does, but leaves the brush switch and polygon
// fill mode at their constructed values.
CAnnDrawObj* CAnnBitmapTool::Make(const CRect& frame, CDIB* dib) {
  auto* o = new CAnnDrawBitmap(frame);
  o->m_logpen.lopnColor = dib->m_crDefFore;
  o->m_logbrush.lbColor = dib->m_crDefBack;
  o->m_logpen.lopnWidth = POINT{dib->m_nDefLineWidth, dib->m_nDefLineWidth};
  o->m_logpen.lopnStyle = dib->m_nDefLineStyle;
  float zx = dib->GetXZoom(), zy = dib->GetYZoom();
  if (zx > 0 && zy > 0) o->m_fZoomX = zx, o->m_fZoomY = zy;
  return o;
}

void CAnnBitmapTool::ButtonUp(CAnnView* view, unsigned flags, CPoint point, CDIB* dib) {
  CAnnDrawObj* made = FinishDrag(view, flags, point, dib);
  if (!made) return;
  std::string path;
  if (!view || !view->ChooseStampFile(path)) {
    dib->RemoveObject(made);
    made->DeleteShape();
    return;
  }
  // The cast relies on FinishDrag returning the object that this tool's own Make built on the
  // press.
  static_cast<CAnnDrawBitmap*>(made)->LoadStamp(path);
}

// ---- polygons ----

void CAnnPolyTool::ButtonDown(CAnnView* view, unsigned flags, CPoint point, CDIB* dib) {
  CAnnDrawTool::ButtonDown(view, flags, point, dib);
  AnnToolState& s = AnnTools();
  CPoint p = point;
  dib->ClientToDoc(p);
  // Handles count from 1, so this compares the press with the polygon's first point. The match
  // must be exact in document coordinates.
  if (m_pDrawObj && m_pDrawObj->m_nPoints > 0 && Same(m_pDrawObj->HandlePoint(1), p)) {
    // Back on the first point: the outline is closed.
    if (view) view->ReleaseCapture();
    s.captured = false;
    // Drops the last point, the loose one that followed the pointer, since the first point already
    // closes the outline. If fewer than two points remain, the object is discarded.
    m_pDrawObj->RemoveLastPoint();
    if (m_pDrawObj->m_nPoints > 1) {
      m_pDrawObj->Invalidate();
    } else {
      dib->RemoveObject(m_pDrawObj);
      m_pDrawObj->DeleteShape();
    }
    // The tool just forgets the polygon, which the image's list owns.
    m_pDrawObj = nullptr;
    s.shape = 0;
    return;
  }
  if (!m_pDrawObj) {
    m_pDrawObj = new CAnnDrawPoly(CRect(p.x, p.y, p.x, p.y));
    ApplyAnnDefaults(m_pDrawObj, dib);
    dib->AddObject(m_pDrawObj);
    dib->Select(m_pDrawObj, 0);
    m_pDrawObj->AddPoint(p, view);
  }
  // Adds the loose end that the pointer will drag. It lies one pixel to the right because AddPoint
  // ignores a point equal to the last. A first press at (20,30) thus gives (20,30) and (21,30),
  // and handle 2 is dragged.
  m_pDrawObj->AddPoint(CPoint(p.x + 1, p.y), view);
  s.selectMode = kSelectSize;
  s.dragHandle = m_pDrawObj->m_nPoints;
  s.lastDoc = m_pDrawObj->HandlePoint(m_pDrawObj->m_nPoints);
}

void CAnnPolyTool::PointerMove(CAnnView* view, unsigned flags, CPoint point, CDIB* dib) {
  AnnToolState& s = AnnTools();
  // With no button held, the select tool moves the loose end through dragHandle instead of adding
  // points.
  if (!m_pDrawObj || !(flags & MK_LBUTTON)) {
    SetCursor(view, kCursorCross);
    SelectTool().PointerMove(view, flags, point, dib);
    return;
  }
  // Free-hand drawing while the button is held.
  CPoint p = point;
  dib->ClientToDoc(p);
  m_pDrawObj->AddPoint(p, view);
  // The newest point becomes the loose end, so a later move without the button continues from it.
  s.dragHandle = m_pDrawObj->m_nPoints;
  s.lastDoc = p;
  s.last = point;
  SetCursor(view, kCursorCross);
}

void CAnnPolyTool::ButtonDoubleClick(CAnnView* view, unsigned, CPoint, CDIB*) {
  AnnToolState& s = AnnTools();
  if (view) view->ReleaseCapture();
  s.captured = false;
  // With more than two points, at least two remain after the removal below.
  if (m_pDrawObj && m_pDrawObj->m_nPoints > 2) {
    const POINT& a = m_pDrawObj->m_points[static_cast<size_t>(m_pDrawObj->m_nPoints - 1)];
    const POINT& b = m_pDrawObj->m_points[static_cast<size_t>(m_pDrawObj->m_nPoints - 2)];
    // The last press left a loose end on the previous point or one pixel to its right, such as
    // (51,60) after (50,60). It is dropped; an end further away is kept as a real corner.
    if ((a.x == b.x || a.x == b.x + 1) && a.y == b.y) {
      m_pDrawObj->RemoveLastPoint();
      m_pDrawObj->Invalidate();
    }
  }
  m_pDrawObj = nullptr;
  s.shape = 0;
}

// Forgets a polygon in progress without removing it from the image, so the next press starts a new
// one.
void CAnnPolyTool::CancelTool() {
  AnnTools().shape = 0;
  m_pDrawObj = nullptr;
}
