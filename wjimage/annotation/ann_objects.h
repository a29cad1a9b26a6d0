// Annotation objects: vector shapes drawn over an image (lines,
// rectangles, rounded rectangles, ellipses, highlighter boxes, polygons,
// text blocks, bitmap stamps and an embedded-item placeholder). An object
// belongs to the list that holds it (a CDIB's object list deletes its
// objects); coordinates are pixels of the zoomed display image at the zoom
// the object records. Drawing goes through the device context's painter.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "platform/bitmap.h"
#include "wjimage/ann_view.h"
#include "wjimage/cdc.h"
#include "wjimage/wj_types.h"

class CDIB;
class QImage;

// Pen and brush records as the window system keeps them.
struct LOGPEN {
  int32_t lopnStyle;
  POINT lopnWidth;
  COLORREF lopnColor;
};
struct LOGBRUSH {
  uint32_t lbStyle;
  COLORREF lbColor;
  int32_t lbHatch;
};

inline constexpr int PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_NULL = 5, PS_INSIDEFRAME = 6;
inline constexpr uint32_t BS_SOLID = 0, BS_NULL = 1, BS_HATCHED = 2;

// A coordinate scaled by a ratio rounded to single precision, truncated.
// Results are held within +-2^30, so that sums and differences of two
// coordinates (widths, display origins) stay within 32 bits; NaN gives 0.
LONG ScaleBy(LONG v, float ratio);

// Shapes of CAnnDrawRect.
enum AnnShape { kAnnRectangle = 0, kAnnRoundRect = 1, kAnnEllipse = 2, kAnnLine = 3, kAnnHighlighter = 4 };


class CAnnDrawObj {
 public:
  CAnnDrawObj();
  explicit CAnnDrawObj(const CRect& frame);
  virtual ~CAnnDrawObj() = default;
  CAnnDrawObj(const CAnnDrawObj&) = delete;
  CAnnDrawObj& operator=(const CAnnDrawObj&) = delete;

  // The stored class name ("CAnnDrawObj", ...).
  virtual const char* ClassName() const { return "CAnnDrawObj"; }

  virtual int HandleCount() { return 8; }
  virtual CPoint HandlePoint(int handle);
  virtual int HandleCursor(int handle);
  virtual void SetPenColor(COLORREF colour);
  virtual void SetBrushColor(COLORREF colour);
  virtual void RotateFrame(float degrees);
  // client 1: the frame is mapped from document to client coordinates.
  virtual void DrawShape(CDC* dc, int client);
  // Draws the handles (state 1 or 2) as inverted 7 x 7 squares.
  virtual void DrawHandles(CDC* dc, int state, int client);
  virtual void MoveFrame(const CRect& frame, CAnnView* view);
  // selected 0: 1 when the point lies in the frame; 1: the handle under it.
  virtual int HitHandle(CPoint point, CAnnView* view, int selected);
  virtual bool IntersectsRect(const CRect& rect);
  virtual void DragHandle(int handle, CPoint point, CAnnView* view);
  virtual void OpenShape(CAnnView* view) { EditProperties(); }
  virtual void EditProperties();
  virtual CAnnDrawObj* CloneInto(CDIB* dib);
  // Destroys the object: the lists that own objects end them through it.
  virtual void DeleteShape();
  virtual void ScaleToZoom(float zoomX, float zoomY);
  // The print drawing, which only text objects have (the base draws
  // nothing): CDIB::PrintDIB prints text through it and draws the other
  // kinds with DrawShape. The int is not used.
  virtual void PrintShape(CDC* dc, int) {}

  // Replaces the brush by a dithered black-and-white pattern for drawing
  // into a two-colour image; RestoreBrush undoes it.
  virtual void RestoreBrush(CDC* dc);
  virtual void DitherBrush(CDC* dc);
  // Runs draw with the object's coordinates as ScaleToZoom(1, 1) makes
  // them (original image pixels), invalidating nothing, and puts them back
  // afterwards: how an object prints, onto a device context whose painter
  // maps original image pixels onto the page (CDIB::PrintDIB sets that up).
  void AtZoomOne(const std::function<void()>& draw);
  // The frame as drawn: mapped to client coordinates when client is 1.
  CRect FrameOn(int client);
  // Marks the object's area for redrawing through its owner.
  void Invalidate();
  CRect NormalFrame() const;
  // The shared fields of a clone.
  void CopyBaseInto(CAnnDrawObj* copy) const;

  float m_fZoomX = 1.0f, m_fZoomY = 1.0f;
  CRect m_position;
  CDIB* m_pDocument = nullptr;
  CAnnView* m_pView = nullptr;
  int m_nPolyFillMode = 1;
  int m_bPen = 1;
  LOGPEN m_logpen{PS_INSIDEFRAME, {1, 1}, 0};
  int m_bBrush = 1;
  LOGBRUSH m_logbrush{BS_SOLID, 0xFF00FF, 0};
  // The dithered pattern while DitherBrush is in effect.
  std::shared_ptr<QImage> m_dither;
};

class CAnnDrawRect : public CAnnDrawObj {
 public:
  CAnnDrawRect() = default;
  explicit CAnnDrawRect(const CRect& frame) : CAnnDrawObj(frame) {}
  const char* ClassName() const override { return "CAnnDrawRect"; }
  int HandleCount() override;
  CPoint HandlePoint(int handle) override;
  int HandleCursor(int handle) override;
  void DrawShape(CDC* dc, int client) override;
  void DragHandle(int handle, CPoint point, CAnnView* view) override;
  CAnnDrawObj* CloneInto(CDIB* dib) override;
  void EditProperties() override;
  // A line's ends pulled in by half the pen width (wx, wy).
  static void LineEnds(CRect& r, LONG wx, LONG wy);

  int m_nShape = kAnnRectangle;
  POINT m_roundness{16, 16};
};

class CAnnDrawPoly : public CAnnDrawObj {
 public:
  CAnnDrawPoly();
  explicit CAnnDrawPoly(const CRect& frame);
  const char* ClassName() const override { return "CAnnDrawPoly"; }
  int HandleCount() override { return m_nPoints; }
  CPoint HandlePoint(int handle) override;
  int HandleCursor(int) override { return kCursorArrow; }
  void DrawShape(CDC* dc, int client) override;
  void MoveFrame(const CRect& frame, CAnnView* view) override;
  bool IntersectsRect(const CRect& rect) override;
  void DragHandle(int handle, CPoint point, CAnnView* view) override;
  CAnnDrawObj* CloneInto(CDIB* dib) override;
  void ScaleToZoom(float zoomX, float zoomY) override;

  // Adds a point (not when it equals the last); the frame follows the
  // points' bounding box.
  void AddPoint(CPoint point, CAnnView* view);
  // Drops the last point.
  void RemoveLastPoint();
  void RecalcBounds(CAnnView* view);

  int m_nPoints = 0;
  int m_nAllocPoints = 0;  // capacity: grows by 10
  std::vector<POINT> m_points;
};

class CAnnDrawText : public CAnnDrawObj {
 public:
  CAnnDrawText();
  explicit CAnnDrawText(const CRect& frame);
  const char* ClassName() const override { return "CAnnDrawText"; }
  void DrawShape(CDC* dc, int client) override;
  CAnnDrawObj* CloneInto(CDIB* dib) override;
  // Prints the text as it is burnt into the image (at zoom 1).
  void PrintShape(CDC* dc, int) override;
  // Lays the text out in the frame and draws it; burnIn 1 sizes the font
  // for original image pixels, else for the shown image. Only the part of
  // the frame that can reach the device is laid out in pixels.
  virtual void RenderText(CDC* dc, int client, int burnIn);

  std::string m_strText;  // code page 932
  std::string m_strFace;
  int m_nSize = 9, m_nWeight = 400, m_bItalic = 0, m_bUnderline = 0, m_bStrikeOut = 0;
  std::vector<std::string> m_lines;
  int m_nLineIndex = 0;
  std::string m_strExpanded;
  double m_dY = 0.0;
  int m_bDrawn = 0;
  double m_dLine = 15.6;
  int m_nRows = 0, m_nChars = 0, m_nTab = 4, m_nPitch = 0;
};

class CAnnDrawBitmap : public CAnnDrawObj {
 public:
  CAnnDrawBitmap() = default;
  explicit CAnnDrawBitmap(const CRect& frame) : CAnnDrawObj(frame) {}
  ~CAnnDrawBitmap() override;
  const char* ClassName() const override { return "CAnnDrawBitmap"; }
  void DrawShape(CDC* dc, int client) override;
  CAnnDrawObj* CloneInto(CDIB* dib) override;
  // Loads page 1 of an image file as the stamp, sized to the frame;
  // nothing changes when the file does not load.
  bool LoadStamp(const std::string& path);
  // Takes a packed DIB (locked global block) as the stamp.
  void SetStamp(BITMAPINFOHEADER* stamp);

  std::string m_strFile;
  BITMAPINFOHEADER* m_pStamp = nullptr;
};

class CAnnDrawOleObj : public CAnnDrawObj {
 public:
  CAnnDrawOleObj() = default;
  const char* ClassName() const override { return "CAnnDrawOleObj"; }
  // The item is never there: nothing is drawn or printed, and opening it
  // only shows the wait cursor while it looks.
  void DrawShape(CDC*, int) override {}
  void OpenShape(CAnnView* view) override;
  void EditProperties() override {}
  CAnnDrawObj* CloneInto(CDIB* dib) override;

  SIZE m_extent{0, 0};
};
