// The annotation tools: the mouse gestures that create, select, move,
// resize and edit annotation objects. Nine tools live in one registry for
// the process, and one tool state is shared by every image object; both
// are used on the user-interface thread only.
#pragma once
#include "ann_objects.h"

// Mouse-message key flags.
inline constexpr unsigned MK_LBUTTON = 1, MK_SHIFT = 4, MK_CONTROL = 8;

enum AnnSelectMode { kSelectNone = 0, kSelectNet = 1, kSelectMove = 2, kSelectSize = 3 };

struct AnnToolState {
  int shape = 0;  // the current shape: its tool receives the mouse
  int selectMode = kSelectNone;
  int dragHandle = 0;
  CPoint down, last;  // client coordinates
  unsigned downFlags = 0;
  CPoint lastDoc;  // document coordinates of the last move
  bool captured = false;
};
AnnToolState& AnnTools();

class CAnnDrawTool {
 public:
  explicit CAnnDrawTool(int shape) : m_nShape(shape) {}
  virtual ~CAnnDrawTool() = default;
  virtual void ButtonDown(CAnnView* view, unsigned flags, CPoint point, CDIB* dib);
  virtual void ButtonDoubleClick(CAnnView*, unsigned, CPoint, CDIB*) {}
  virtual void ButtonUp(CAnnView* view, unsigned flags, CPoint point, CDIB* dib);
  virtual void PointerMove(CAnnView* view, unsigned flags, CPoint point, CDIB* dib);
  virtual void CancelTool();
  int m_nShape;
};

class CAnnSelectTool : public CAnnDrawTool {
 public:
  CAnnSelectTool() : CAnnDrawTool(0) {}
  void ButtonDown(CAnnView* view, unsigned flags, CPoint point, CDIB* dib) override;
  void ButtonDoubleClick(CAnnView* view, unsigned flags, CPoint point, CDIB* dib) override;
  void ButtonUp(CAnnView* view, unsigned flags, CPoint point, CDIB* dib) override;
  void PointerMove(CAnnView* view, unsigned flags, CPoint point, CDIB* dib) override;
};

// Line, rectangle, rounded rectangle, ellipse and highlighter; the text and
// bitmap tools share its gesture.
class CAnnRectTool : public CAnnDrawTool {
 public:
  CAnnRectTool(int shape, int rectShape) : CAnnDrawTool(shape), m_nRectShape(rectShape) {}
  void ButtonDown(CAnnView* view, unsigned flags, CPoint point, CDIB* dib) override;
  void ButtonUp(CAnnView* view, unsigned flags, CPoint point, CDIB* dib) override;
  void PointerMove(CAnnView* view, unsigned flags, CPoint point, CDIB* dib) override;

 protected:
  // The new object of a press (with the image object's defaults).
  virtual CAnnDrawObj* Make(const CRect& frame, CDIB* dib);
  // A click without drag: the new object goes and the press selects.
  bool UndoClick(CAnnView* view, unsigned flags, CPoint point, CDIB* dib);
  // The end of a text or stamp gesture: the object made by the drag when
  // the automatic annotation property asks for its dialog, else null.
  CAnnDrawObj* FinishDrag(CAnnView* view, unsigned flags, CPoint point, CDIB* dib);
  int m_nRectShape;
};

class CAnnPolyTool : public CAnnDrawTool {
 public:
  CAnnPolyTool() : CAnnDrawTool(5) {}
  void ButtonDown(CAnnView* view, unsigned flags, CPoint point, CDIB* dib) override;
  void ButtonDoubleClick(CAnnView* view, unsigned flags, CPoint point, CDIB* dib) override;
  void ButtonUp(CAnnView*, unsigned, CPoint, CDIB*) override {}
  void PointerMove(CAnnView* view, unsigned flags, CPoint point, CDIB* dib) override;
  void CancelTool() override;
  CAnnDrawPoly* m_pDrawObj = nullptr;
};

class CAnnTextTool : public CAnnRectTool {
 public:
  CAnnTextTool() : CAnnRectTool(6, 0) {}
  void ButtonUp(CAnnView* view, unsigned flags, CPoint point, CDIB* dib) override;

 protected:
  CAnnDrawObj* Make(const CRect& frame, CDIB* dib) override;
};

class CAnnBitmapTool : public CAnnRectTool {
 public:
  CAnnBitmapTool() : CAnnRectTool(7, 0) {}
  void ButtonUp(CAnnView* view, unsigned flags, CPoint point, CDIB* dib) override;

 protected:
  CAnnDrawObj* Make(const CRect& frame, CDIB* dib) override;
};

// The tool of the current shape, or null.
CAnnDrawTool* FindTool();
CAnnDrawTool* FindTool(int shape);
// The image object's defaults applied to a new object.
void ApplyAnnDefaults(CAnnDrawObj* object, CDIB* dib);
