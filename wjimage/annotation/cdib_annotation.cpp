// The annotation members of CDIB: mouse routing to the tools, coordinate
// mapping, selection, z-order, drawing, styles and the properties of
// objects and of the defaults for new ones.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include "ann_draw_scope.h"
#include "ann_objects.h"
#include "ann_tools.h"
#include "last_error.h"
#include "wjimage/ann_view.h"
#include "wjimage/cdib.h"

namespace {
// The view is stored as an untyped pointer, so this cast is valid only for the CAnnView* that
// CreateView puts there. A null stays null, and callers test for it.
CAnnView* ViewOf(void* view) { return static_cast<CAnnView*>(view); }

// A sum of coordinates held within 32 bits.
LONG Held(int64_t v) { return static_cast<LONG>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Compares addresses, so a null or unlisted pointer is simply not found. The scan is linear, and
// IsSelected pays it on each call.
bool Contains(const CAnnObjList& list, const CAnnDrawObj* o) {
  return std::find(list.begin(), list.end(), o) != list.end();
}

// The objects a setter's target names (0 the selection, 1 all); null for
// the defaults.
CAnnObjList* Targets(CDIB* dib, int target) {
  // The caller gets the live list, not a copy, so a setter looping over it must not add or remove
  // members on the way.
  if (target == 0) return &dib->m_Selection;
  if (target == 1) return &dib->m_Objects;
  return nullptr;
}
}  // namespace

// ---- coordinates ----

void CDIB::ClientToDoc(CPoint& point) {
  // m_rcDisplay's corner is the document position shown at the client origin. With left at 100,
  // client x 30 becomes document x 130. The sum is formed in 64 bits and then clamped, so extreme
  // values stick at the limit instead of wrapping.
  point.x = Held(int64_t{point.x} + m_rcDisplay.left);
  point.y = Held(int64_t{point.y} + m_rcDisplay.top);
}
// Shifts the edges without sorting them, so a rectangle dragged upwards or leftwards keeps its
// reversed edges. DocToClient for rectangles does sort them.
void CDIB::ClientToDoc(CRect& rect) {
  rect = CRect(Held(int64_t{rect.left} + m_rcDisplay.left), Held(int64_t{rect.top} + m_rcDisplay.top),
               Held(int64_t{rect.right} + m_rcDisplay.left), Held(int64_t{rect.bottom} + m_rcDisplay.top));
}
void CDIB::DocToClient(CPoint& point) {
  point.x = Held(int64_t{point.x} - m_rcDisplay.left);
  point.y = Held(int64_t{point.y} - m_rcDisplay.top);
}
void CDIB::DocToClient(CRect& rect) {
  CRect r(Held(int64_t{rect.left} - m_rcDisplay.left), Held(int64_t{rect.top} - m_rcDisplay.top),
          Held(int64_t{rect.right} - m_rcDisplay.left), Held(int64_t{rect.bottom} - m_rcDisplay.top));
  // The edges are put in order because the result goes on to InvalidateRect, while a frame may
  // have been drawn from right to left or from bottom to top.
  rect = CRect(std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
               std::max(r.top, r.bottom));
}

// An empty rectangle 10 pixels in from the visible corner, in document coordinates. With the
// display corner at (100, 50) it is (110, 60, 110, 60), so it follows scrolling.
CRect CDIB::GetInitialPosition() {
  CPoint p(10, 10);
  ClientToDoc(p);
  return CRect(p.x, p.y, p.x, p.y);
}

// ---- mouse routing ----

namespace {
// Whether a client point lies on the shown image.
bool OnShownImage(CDIB* dib, CPoint point) {
  // The point was passed by value, so this conversion does not reach the caller, which still hands
  // client coordinates to the tool.
  dib->ClientToDoc(point);
  CSize shown = dib->GetShowDIBSize();
  // Falls back to the image's own size while no usable shown size is set.
  if (shown.cx <= 0 || shown.cy <= 0) shown = dib->GetDIBSize();
  // Both far edges count as inside: with a shown width of 200, document x from 0 to 200 is
  // accepted.
  return point.x >= 0 && point.y >= 0 && point.x <= shown.cx && point.y <= shown.cy;
}
}  // namespace

// A press reaches the current tool only when the view is active and created and the point lies on
// the shown image. The tool comes from the shared state, so it is the same for every image object.
void CDIB::LButtonDown(unsigned flags, CPoint point) {
  CAnnView* view = ViewOf(m_pView);
  if (!view || !view->IsActive() || !m_bViewCreated) return;
  CAnnDrawTool* tool = FindTool();
  if (!tool || !OnShownImage(this, point)) return;
  // With the region style on and nothing selected, a new press discards the previous region. A
  // left and top both at -1 mean that there is none.
  if (m_nRgnStyle && m_Selection.empty() && (m_rcRgnDisplay.left != -1 || m_rcRgnDisplay.top != -1)) {
    CRect r(m_rcRgnDisplay.left, m_rcRgnDisplay.top, m_rcRgnDisplay.right, m_rcRgnDisplay.bottom);
    // The region is kept in document coordinates, as LButtonUp stores it, so it is mapped back to
    // the client area as it is scrolled now.
    DocToClient(r);
    view->InvalidateRect(r, true);
    // Reset only after the old area has been invalidated, since that area is read from this field.
    m_rcRgnDisplay = RECT{-1, -1, -1, -1};
  }
  tool->ButtonDown(view, flags, point, this);
}

void CDIB::LButtonDblClk(unsigned flags, CPoint& point) {
  CAnnView* view = ViewOf(m_pView);
  if (!view || !view->IsActive() || !m_bViewCreated) return;
  if (CAnnDrawTool* tool = FindTool()) tool->ButtonDoubleClick(view, flags, point, this);
}

// Unlike a press, a release does not ask whether the view is active, and the view may be null when
// it is passed on.
void CDIB::LButtonUp(unsigned flags, CPoint point) {
  if (!m_bViewCreated) return;
  CAnnDrawTool* tool = FindTool();
  if (!tool || !OnShownImage(this, point)) return;
  CAnnView* view = ViewOf(m_pView);
  tool->ButtonUp(view, flags, point, this);
  // Tested after the tool has handled the release, so a selection made by this same gesture
  // prevents a region from being set.
  if (m_nRgnStyle && m_Selection.empty()) {
    const AnnToolState& s = AnnTools();
    // The drag's two ends can lie in any order, so they are sorted. A drag from (50, 80) to (20,
    // 30) gives (20, 30, 50, 80).
    CRect band(std::min(s.down.x, s.last.x), std::min(s.down.y, s.last.y), std::max(s.down.x, s.last.x),
               std::max(s.down.y, s.last.y));
    // Two copies are needed: the document one is stored and survives scrolling, the client one is
    // what the view repaints.
    CRect doc = band;
    ClientToDoc(doc);
    m_rcRgnDisplay = RECT{doc.left, doc.top, doc.right, doc.bottom};
    SetRgnDisplay(doc);
    if (view) view->InvalidateRect(band, true);
  }
}

void CDIB::RButtonDown(unsigned, CPoint) {}
void CDIB::RButtonUp(unsigned, CPoint) {}

void CDIB::MouseMove(unsigned flags, CPoint point) {
  CAnnView* view = ViewOf(m_pView);
  if (!view || !view->IsActive() || !m_bViewCreated || !OnShownImage(this, point)) return;
  if (CAnnDrawTool* tool = FindTool()) tool->PointerMove(view, flags, point, this);
}

// ---- objects and the selection ----

void CDIB::Draw(CDC* dc, void*) { DrawAnnObjects(dc, 0); }

// Draws from the head of the list to the tail, so later objects cover earlier ones. ObjectAt
// searches the other way to match.
void CDIB::DrawAnnObjects(CDC* dc, int client) {
  if (!dc) return;
  // Objects past the drawing's work bound, or past a failed allocation,
  // are not shown.
  try {
    wjimage::AnnDrawScope scope(m_Objects, wjimage::AnnDrawScope::DevicePixels(dc));
    for (CAnnDrawObj* o : m_Objects) {
      if (scope.Spent()) break;
      o->DrawShape(dc, client);
      // Handles are an editing aid, so they are left out of printing and of drawing without a
      // view. They are drawn straight after their own object, so a later object can cover them.
      if (m_bViewCreated && !dc->IsPrinting() && IsSelected(o)) o->DrawHandles(dc, 1, client);
    }
  } catch (const std::bad_alloc&) {
    // Objects drawn before the failure stay on the device. The error is recorded instead of being
    // thrown to the caller.
    wjimage::SetLastError(wjimage::kErrNoMemory);
  }
}

// Appends at the tail, which places the object on top. The back pointers are set here, and the
// view is the one current at this moment. Duplicates are not checked for.
void CDIB::AddObject(CAnnDrawObj* object) {
  if (!object) return;
  m_Objects.push_back(object);
  object->m_pDocument = this;
  object->m_pView = ViewOf(m_pView);
}

// Takes the object out of both lists, so that the selection never keeps a pointer to an object the
// document has dropped. The object itself is not deleted here, unlike in ClearAnn.
void CDIB::RemoveObject(CAnnDrawObj* object) {
  m_Objects.remove(object);
  m_Selection.remove(object);
}

void CDIB::RemoveSelection(CAnnDrawObj* object) { m_Selection.remove(object); }

// Takes document coordinates and searches from the tail, so the topmost of several overlapping
// objects wins. The point is widened to a cell of one unit because the hit test works on
// rectangles.
CAnnDrawObj* CDIB::ObjectAt(const CPoint& point) {
  CRect cell(point.x, point.y, point.x + 1, point.y + 1);
  for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
    if ((*it)->IntersectsRect(cell)) return *it;
  return nullptr;
}

// Until this has run, m_bViewCreated keeps mouse messages from the tools and selection handles
// from being drawn.
int CDIB::CreateView(CAnnView* view) {
  m_pView = view;
  m_bViewCreated = 1;
  return 1;
}

// Asks the view to repaint the object's frame plus a margin for what is drawn outside it. The
// margin depends on whether the object is selected now, so callers that deselect must call this
// first.
void CDIB::InvalObj(CAnnDrawObj* object) {
  CAnnView* view = ViewOf(m_pView);
  if (!view || !object) return;
  CRect r = object->m_position;
  DocToClient(r);
  int64_t grow[4] = {1, 1, 1, 1};  // left, top, right, bottom
  // Room for the handles, added to the basic margin of 1. With the display at the origin, a
  // selected frame (10, 10, 50, 40) with a pen of width 6 has a spill of 3 and gives (2, 1, 59,
  // 48).
  if (m_bViewCreated && IsSelected(object)) grow[0] += 4, grow[1] += 5, grow[2] += 5, grow[3] += 4;
  // A pen centred on the frame's edge reaches half its width beyond it.
  int64_t spill = object->m_bPen ? std::clamp<LONG>(object->m_logpen.lopnWidth.x, 0, 1 << 16) / 2 : 0;
  r = CRect(Held(r.left - grow[0] - spill), Held(r.top - grow[1] - spill), Held(r.right + grow[2] + spill),
            Held(r.bottom + grow[3] + spill));
  view->InvalidateRect(r, false);
}

// With add zero the old selection is dropped first, so a null object then just clears it. An
// object already selected is not entered twice.
void CDIB::Select(CAnnDrawObj* object, int add) {
  if (!add) DrawAnnSelectCancel();
  if (object && !IsSelected(object)) {
    m_Selection.push_back(object);
    // Called after the insertion, so that the repainted area includes the new handles.
    InvalObj(object);
  }
}

int CDIB::IsSelected(const CAnnDrawObj* object) { return Contains(m_Selection, object) ? 1 : 0; }

// Takes client coordinates, unlike ObjectAt. Touching the rectangle is enough, and objects already
// selected are skipped, so the selection holds no duplicates.
void CDIB::SelectWithinRect(CRect rect, int add) {
  if (!add) DrawAnnSelectCancel();
  ClientToDoc(rect);
  for (CAnnDrawObj* o : m_Objects)
    if (o->IntersectsRect(rect) && !IsSelected(o)) {
      m_Selection.push_back(o);
      InvalObj(o);
    }
}

void CDIB::Deselect(CAnnDrawObj* object) {
  if (!IsSelected(object)) return;
  // Must come before the removal: once deselected, the object gets the smaller margin and its
  // handles would stay on the screen.
  InvalObj(object);
  m_Selection.remove(object);
}

void CDIB::CloneSelection() {
  // Loops over a copy, because CloneInto is handed this document and the loop must not depend on
  // what happens to m_Selection meanwhile.
  CAnnObjList selected = m_Selection;
  for (CAnnDrawObj* o : selected) o->CloneInto(this);
}

void CDIB::UpdateAnnSelection() {
  for (CAnnDrawObj* o : m_Selection) InvalObj(o);
}

void CDIB::DrawAnnSelectCancel() {
  // Repaints while the objects still count as selected, so the area of the handles is included.
  UpdateAnnSelection();
  m_Selection.clear();
}

// Adds to the present selection instead of replacing it, and returns 1 even when nothing was hit.
int CDIB::DrawAnnSelect(int left, int top, int right, int bottom) {
  SelectWithinRect(CRect(left, top, right, bottom), 1);
  return 1;
}

// Takes client coordinates. Any hit will do here, so the order of the search does not matter.
int CDIB::IsOnAnn(int x, int y) {
  CPoint p(x, y);
  ClientToDoc(p);
  CRect cell(p.x, p.y, p.x + 1, p.y + 1);
  for (CAnnDrawObj* o : m_Objects)
    if (o->IntersectsRect(cell)) return 1;
  return 0;
}

// Reports the topmost object under a client point in the style numbers that SetAnnStyle takes, or
// 0 when there is none.
int CDIB::GetAnnStyle(int x, int y) {
  CPoint p(x, y);
  ClientToDoc(p);
  CAnnDrawObj* o = ObjectAt(p);
  if (auto* r = dynamic_cast<CAnnDrawRect*>(o)) {
    // Indexed by the object's own shape number, which differs from the tool's: object shape 1
    // reports style 13, while SetAnnStyle turns 13 into tool shape 3. A change to either table has
    // to keep the pair in step.
    static const int kStyles[5] = {2, 13, 3, 1, 8};
    return r->m_nShape >= 0 && r->m_nShape < 5 ? kStyles[r->m_nShape] : 0;
  }
  if (dynamic_cast<CAnnDrawText*>(o)) return 10;
  if (dynamic_cast<CAnnDrawBitmap*>(o)) return 12;
  if (dynamic_cast<CAnnDrawPoly*>(o)) return 5;
  return 0;
}

int CDIB::IsSelectedAnn() { return GetAnnSelectedCount(); }
int CDIB::GetAnnSelectedCount() { return static_cast<int>(m_Selection.size()); }
int CDIB::GetAnnCount() { return static_cast<int>(m_Objects.size()); }

// Answers only for a single selected object. A polygon gives its number of points, other shapes
// their handle count, and rounded rectangles and ellipses 0.
int CDIB::GetAnnPointCount() {
  if (m_Selection.size() != 1) return 0;
  if (auto* r = dynamic_cast<CAnnDrawRect*>(m_Selection.front()))
    return r->m_nShape == kAnnRoundRect || r->m_nShape == kAnnEllipse ? 0 : r->HandleCount();
  if (auto* p = dynamic_cast<CAnnDrawPoly*>(m_Selection.front())) return p->m_nPoints;
  return 0;
}

// Uses the first selected object, in document coordinates. With an empty selection the caller's
// rectangle is left as it was.
void CDIB::GetAnnRect(CRect& rect) {
  if (!m_Selection.empty()) rect = m_Selection.front()->NormalFrame();
}

int CDIB::GetAnnText(std::string& text) {
  if (m_Selection.size() != 1) return 0;
  auto* t = dynamic_cast<CAnnDrawText*>(m_Selection.front());
  if (!t) return 0;
  text = t->m_strText;
  return 1;
}

void CDIB::ClearAnn() {
  // The copy is what gets deleted, because m_Selection is emptied before the loop so that it never
  // holds a deleted object.
  CAnnObjList selected = m_Selection;
  // Needs the objects alive and still selected, as it reads their frames and adds room for the
  // handles.
  UpdateAnnSelection();
  m_Selection.clear();
  for (CAnnDrawObj* o : selected) {
    m_Objects.remove(o);
    o->DeleteShape();
  }
}

void CDIB::ClearAllAnn() {
  // The selected objects go first, with their handles repainted. The loop below then meets only
  // unselected ones.
  ClearAnn();
  for (CAnnDrawObj* o : m_Objects) {
    // Reads the object's frame, so it has to precede DeleteShape.
    InvalObj(o);
    o->DeleteShape();
  }
  m_Objects.clear();
  m_Selection.clear();
}

namespace {
// Moves the first selected object by steps places (towards the tail for
// positive steps, to an end for the extremes); nothing when it is not in
// the list.
int Reorder(CDIB* dib, long steps) {
  if (dib->m_Selection.empty()) return 1;
  CAnnDrawObj* o = dib->m_Selection.front();
  auto it = std::find(dib->m_Objects.begin(), dib->m_Objects.end(), o);
  if (it == dib->m_Objects.end()) return 1;
  long at = std::distance(dib->m_Objects.begin(), it);
  long size = static_cast<long>(dib->m_Objects.size());
  // Keeps the target inside the list, so a step past either end stops there and the object stays
  // in place.
  long to = std::clamp(at + steps, 0L, size - 1);
  dib->m_Objects.erase(it);
  auto pos = dib->m_Objects.begin();
  std::advance(pos, to);
  // The position counts places after the removal. Moving B one step in A B C D leaves A C D, and
  // inserting at 2 gives A C B D.
  dib->m_Objects.insert(pos, o);
  dib->InvalObj(o);
  return 1;
}
}  // namespace

int CDIB::MoveAnnForward() { return Reorder(this, 1); }
int CDIB::MoveAnnBack() { return Reorder(this, -1); }
// The step is larger than any practical list, so the clamp turns it into the tail, the topmost
// place, while the sum still fits a 32-bit long.
int CDIB::MoveAnnToFront() { return Reorder(this, 1L << 30); }
int CDIB::MoveAnnToBack() { return Reorder(this, -(1L << 30)); }

// ---- styles and drawing by call ----

void CDIB::SetAnnMode(int mode) { m_nAnnMode = mode; }
void CDIB::SetAnnAutoDrawEnable(int on) { m_bAnnAutoDraw = on; }
void CDIB::SetAnnAutoMenuEnable(int on) { m_bAnnAutoMenu = on; }

void CDIB::SetAnnStyle(int style) {
  // The style is kept per image object as given, but the shape derived from it goes into the
  // shared tool state and changes the tool for every image object. Unlisted styles choose shape 0,
  // the select tool.
  m_nAnnStyle = style;
  int shape = 0;
  switch (style) {
    case 1: shape = 1; break;
    case 2: shape = 2; break;
    case 13: shape = 3; break;
    case 3: shape = 4; break;
    case 5: shape = 5; break;
    case 8: shape = 8; break;
    case 10: shape = 6; break;
    case 12: shape = 7; break;
    default: shape = 0; break;
  }
  AnnTools().shape = shape;
}

namespace {
// Replays a press, a move and a release on the tool, in client coordinates. It goes past
// LButtonDown, so the tests for an active view and for the shown image do not apply. The style
// remains set afterwards.
int DriveTool(CDIB* dib, int style, int x1, int y1, int x2, int y2) {
  dib->SetAnnStyle(style);
  CAnnDrawTool* tool = FindTool();
  CAnnView* view = static_cast<CAnnView*>(dib->GetView());
  tool->ButtonDown(view, 0, CPoint(x1, y1), dib);
  tool->PointerMove(view, 0, CPoint(x2, y2), dib);
  tool->ButtonUp(view, 0, CPoint(x2, y2), dib);
  return 1;
}
}  // namespace

int CDIB::DrawAnnLine(int x1, int y1, int x2, int y2) { return DriveTool(this, 1, x1, y1, x2, y2); }
int CDIB::DrawAnnRect(int x1, int y1, int x2, int y2) { return DriveTool(this, 2, x1, y1, x2, y2); }

// Changes the one selected text object and creates none. Returns 0 unless exactly one object is
// selected and it is a text. The position is in document coordinates, so it is stored without
// conversion.
int CDIB::DrawAnnText(int x, int y, int width, int height, const std::string& text, int) {
  if (m_Selection.size() != 1) return 0;
  auto* t = dynamic_cast<CAnnDrawText*>(m_Selection.front());
  if (!t) return 0;
  t->m_position = CRect(x, y, x + width, y + height);
  t->m_strText = text;
  InvalObj(t);
  return 1;
}

// The counterpart for a single selected stamp, also in document coordinates. The return value does
// not tell whether the file could be loaded.
int CDIB::DrawAnnStamp(int x, int y, int width, int height, const std::string& path) {
  if (m_Selection.size() != 1) return 0;
  auto* b = dynamic_cast<CAnnDrawBitmap*>(m_Selection.front());
  if (!b) return 0;
  b->m_position = CRect(x, y, x + width, y + height);
  b->LoadStamp(path);
  InvalObj(b);
  return 1;
}

// ---- properties ----

int CDIB::SetAnnForeground(int target, COLORREF colour) {
  if (CAnnObjList* list = Targets(this, target)) {
    for (CAnnDrawObj* o : *list) o->SetPenColor(colour);
  } else {
    m_crDefFore = colour;
  }
  return 1;
}

int CDIB::SetAnnBackground(int target, COLORREF colour) {
  if (CAnnObjList* list = Targets(this, target)) {
    for (CAnnDrawObj* o : *list) o->SetBrushColor(colour);
  } else {
    m_crDefBack = colour;
  }
  return 1;
}

int CDIB::SetAnnLineProperty(int target, int width, int style) {
  if (CAnnObjList* list = Targets(this, target)) {
    for (CAnnDrawObj* o : *list) {
      // Both members get the width, though InvalObj and GetAnnLineProperty read only x.
      o->m_logpen.lopnWidth = POINT{width, width};
      o->m_logpen.lopnStyle = style;
      o->Invalidate();
    }
  } else {
    SetDefLine(width, style);
  }
  return 1;
}

int CDIB::SetAnnFillProperty(int target, int brushOn, int brushStyle, int hatch, int fillMode) {
  if (CAnnObjList* list = Targets(this, target)) {
    for (CAnnDrawObj* o : *list) {
      o->m_bBrush = brushOn;
      o->m_logbrush.lbStyle = static_cast<uint32_t>(brushStyle);
      o->m_logbrush.lbHatch = hatch;
      o->m_nPolyFillMode = fillMode;
      o->Invalidate();
    }
  } else {
    SetDefFill(brushOn, hatch, fillMode);
  }
  return 1;
}

// Objects that are not text are passed over, and the result is 1 even if no object changed.
int CDIB::SetAnnFontProperty(int target, const std::string& face, int size, int weight, int italic, int underline,
                             int strikeout) {
  if (CAnnObjList* list = Targets(this, target)) {
    for (CAnnDrawObj* o : *list)
      if (auto* t = dynamic_cast<CAnnDrawText*>(o)) {
        t->m_strFace = face;
        t->m_nSize = size;
        t->m_nWeight = weight;
        t->m_bItalic = italic;
        t->m_bUnderline = underline;
        t->m_bStrikeOut = strikeout;
        t->Invalidate();
      }
  } else {
    SetDefFont(face, size, weight, italic, underline, strikeout);
  }
  return 1;
}

// There is no default stamp, so a target other than 0 or 1 does nothing and still returns 1.
int CDIB::SetAnnStampProperty(int target, const std::string& path) {
  if (CAnnObjList* list = Targets(this, target))
    for (CAnnDrawObj* o : *list)
      if (auto* b = dynamic_cast<CAnnDrawBitmap*>(o)) b->LoadStamp(path);
  return 1;
}

int CDIB::GetAnnForeground(int defaults, COLORREF* colour) {
  // The flag is not the setters' target: 1 means the defaults here but all objects there. The
  // comma expression stores the colour and then returns 1.
  if (defaults) return *colour = m_crDefFore, 1;
  // Several selected objects could differ, so without exactly one the answer is 0 and the output
  // is not written. The getters below keep the same rule.
  if (m_Selection.size() != 1) return 0;
  *colour = m_Selection.front()->m_logpen.lopnColor;
  return 1;
}

int CDIB::GetAnnBackground(int defaults, COLORREF* colour) {
  if (defaults) return *colour = m_crDefBack, 1;
  if (m_Selection.size() != 1) return 0;
  *colour = m_Selection.front()->m_logbrush.lbColor;
  return 1;
}

int CDIB::GetAnnLineProperty(int defaults, int* width, int* style) {
  if (defaults) {
    GetDefLine(*width, *style);
    return 1;
  }
  if (m_Selection.size() != 1) return 0;
  *width = m_Selection.front()->m_logpen.lopnWidth.x;
  *style = m_Selection.front()->m_logpen.lopnStyle;
  return 1;
}

int CDIB::GetAnnFillProperty(int defaults, int* brushOn, int* brushStyle, int* hatch, int* fillMode) {
  if (defaults) {
    GetDefFill(*brushOn, *brushStyle, *hatch, *fillMode);
    return 1;
  }
  if (m_Selection.size() != 1) return 0;
  const CAnnDrawObj* o = m_Selection.front();
  *brushOn = o->m_bBrush, *brushStyle = static_cast<int>(o->m_logbrush.lbStyle), *hatch = o->m_logbrush.lbHatch;
  *fillMode = o->m_nPolyFillMode;
  return 1;
}

int CDIB::GetAnnFontProperty(int defaults, char* face, int* size, int* weight, int* italic, int* underline,
                             int* strikeout) {
  const std::string* name = &m_strDefFont;
  if (defaults) {
    *size = m_nDefFontSize, *weight = m_nDefFontWeight;
    *italic = m_nDefFontStyle[0], *underline = m_nDefFontStyle[1], *strikeout = m_nDefFontStyle[2];
  } else {
    if (m_Selection.size() != 1) return 0;
    auto* t = dynamic_cast<CAnnDrawText*>(m_Selection.front());
    if (!t) return 0;
    name = &t->m_strFace;
    *size = t->m_nSize, *weight = t->m_nWeight;
    *italic = t->m_bItalic, *underline = t->m_bUnderline, *strikeout = t->m_bStrikeOut;
  }
  if (face) std::memcpy(face, name->c_str(), name->size() + 1);
  return 1;
}

int CDIB::GetAnnStampProperty(int defaults, char* path) {
  if (defaults) {
    // The defaults hold no stamp, so an empty path is the answer.
    if (path) path[0] = '\0';
    return 1;
  }
  if (m_Selection.size() != 1) return 0;
  auto* b = dynamic_cast<CAnnDrawBitmap*>(m_Selection.front());
  if (!b) return 0;
  if (path) std::memcpy(path, b->m_strFile.c_str(), b->m_strFile.size() + 1);
  return 1;
}

void CDIB::SetDefColor(COLORREF pen, COLORREF brush) {
  m_crDefFore = pen;
  m_crDefBack = brush;
}
void CDIB::SetDefLine(int width, int style) {
  m_nDefLineWidth = width;
  m_nDefLineStyle = style;
}
void CDIB::SetDefFill(int brushOn, int hatch, int fillMode) {
  m_nDefFill[0] = brushOn;
  m_nDefFill[1] = hatch;
  m_nDefFill[3] = fillMode;
}
void CDIB::SetDefFont(const std::string& face, int size, int weight, int italic, int underline, int strikeout) {
  m_strDefFont = face;
  m_nDefFontSize = size;
  m_nDefFontWeight = weight;
  m_nDefFontStyle[0] = italic;
  m_nDefFontStyle[1] = underline;
  m_nDefFontStyle[2] = strikeout;
}

void CDIB::GetDefColor(COLORREF& pen, COLORREF& brush) {
  pen = m_crDefFore;
  brush = m_crDefBack;
}
void CDIB::GetDefLine(int& width, int& style) {
  width = m_nDefLineWidth;
  style = m_nDefLineStyle;
}
// The array is not in parameter order: hatch is at index 1 and brush style at index 2.
void CDIB::GetDefFill(int& brushOn, int& brushStyle, int& hatch, int& fillMode) {
  brushOn = m_nDefFill[0];
  hatch = m_nDefFill[1];
  brushStyle = m_nDefFill[2];
  fillMode = m_nDefFill[3];
}
void CDIB::GetDefFont(std::string& face, int& size, int& weight, int& italic, int& underline, int& strikeout) {
  face = m_strDefFont;
  size = m_nDefFontSize;
  weight = m_nDefFontWeight;
  italic = m_nDefFontStyle[0];
  underline = m_nDefFontStyle[1];
  strikeout = m_nDefFontStyle[2];
}

int CDIB::HasRgn() { return 1; }
int CDIB::IsPtInRgn(int, int) { return 1; }
void CDIB::OffsetRgn(int, int) {}
void CDIB::AnnContextMenu(int, int) {}
int CDIB::HistogramEqualization() { return 1; }

int CDIB::SetJPEGQuality(int quality) {
  // Values outside 0 to 100 are replaced by 75, not clamped: 101 and -1 both give 75, while 0 and
  // 100 are kept.
  m_nJPEGQuality = quality > 100 || quality < 0 ? 75 : quality;
  return 1;
}
