// Figure regions: building the operator list, replaying it into a device
// context, the metafile, the derived rectangle and the figure sub-record.
#include "zqdocument/figure.h"

#include <cmath>

#include "emf_recorder.h"
#include "measure_dc.h"
#include "model_stream.h"

// Stores a figure as an ordered list of operators and derives its picture from that list. The path
// and style methods only append; Replay later turns the operators into device calls, for Draw on a
// given device, for Save on a metafile recorder and for GetRect on a measuring device. Order
// matters, because a style operator affects only the strokes or fills after it. WriteSubInfo and
// Read carry the same list to and from the model file.
IMPLEMENT_DYNAMIC(CZqDocRegionFigure, CZqDocRegion)

CZqDocRegionFigure::CZqDocRegionFigure() : CZqDocRegion(Figure) {}
CZqDocRegionFigure::CZqDocRegionFigure(double x1, double y1, double x2, double y2)
    : CZqDocRegion(Figure, x1, y1, x2, y2) {}
CZqDocRegionFigure::~CZqDocRegionFigure() = default;

void CZqDocRegionFigure::AddOperator(CZqDocFigOperator* op) { m_operators.Add(op); }
int CZqDocRegionFigure::GetOperatorCount() { return m_operators.GetSize(); }
CZqDocFigOperator* CZqDocRegionFigure::GetOperator(int index) { return m_operators.GetAt(index); }

void CZqDocRegionFigure::BeginPath() { AddOperator(new CZqDocBeginPath); }
void CZqDocRegionFigure::EndPath() { AddOperator(new CZqDocEndPath); }
void CZqDocRegionFigure::MoveTo(POINT p) {
  AddOperator(new CZqDocMoveTo(p));
  m_current = p;
}
void CZqDocRegionFigure::MoveTo(int x, int y) { MoveTo(POINT{x, y}); }
void CZqDocRegionFigure::LineTo(POINT p) {
  AddOperator(new CZqDocLineTo(p));
  m_current = p;
}
void CZqDocRegionFigure::LineTo(int x, int y) { LineTo(POINT{x, y}); }
void CZqDocRegionFigure::BezierTo(const POINT* points, int count) {
  AddOperator(new CZqDocBezierTo(points, count));
  // The same test as in the operator's constructor: an empty curve still adds an operator but
  // leaves the position alone.
  if (points && count > 0) m_current = points[count - 1];
}
// Leaves m_current alone, as GDI's Arc neither uses nor moves the current position.
void CZqDocRegionFigure::Arc(RECT bounds, POINT start, POINT end) { AddOperator(new CZqDocArc(bounds, start, end)); }
void CZqDocRegionFigure::CloseFigure() { AddOperator(new CZqDocCloseFigure); }
void CZqDocRegionFigure::SetLineType(CZqDocSetLineType::LineType type) { AddOperator(new CZqDocSetLineType(type)); }
void CZqDocRegionFigure::SetLineWidth(int width) { AddOperator(new CZqDocSetLineWidth(width)); }
void CZqDocRegionFigure::SetLineColor(COLORREF color) { AddOperator(new CZqDocSetLineColor(color)); }
void CZqDocRegionFigure::SetFillColor(COLORREF color) { AddOperator(new CZqDocSetFillColor(color)); }
void CZqDocRegionFigure::Stroke() { AddOperator(new CZqDocStroke); }
void CZqDocRegionFigure::Fill(int mode) { AddOperator(new CZqDocFill(mode)); }
POINT CZqDocRegionFigure::GetCurrentPosition() { return m_current; }

namespace {
// Maps a line type to a GDI pen style; a code outside the five listed, which Read can bring in
// from a file, keeps the style in force.
int PenStyle(CZqDocSetLineType::LineType type, int current) {
  switch (type) {
    case CZqDocSetLineType::Solid: return PS_SOLID;
    case CZqDocSetLineType::Dash: return PS_DASH;
    case CZqDocSetLineType::DashDot: return PS_DASHDOT;
    case CZqDocSetLineType::DashDotDot: return PS_DASHDOTDOT;
    case CZqDocSetLineType::Dot: return PS_DOT;
  }
  return current;
}
}  // namespace

void CZqDocRegionFigure::Replay(HDC dc, zqdoc::PathMeasureDC* measure) {
  // The style is local to one replay, so each starts again with a solid black pen of width 1 and a
  // black brush, whatever an earlier replay ended with.
  int penStyle = PS_SOLID, penWidth = 1;
  COLORREF penColor = 0, brushColor = 0;
  for (CZqDocFigOperator* op : m_operators) {
    switch (op->GetOperatorType()) {
      case CZqDocFigOperator::OpBeginPath:
        dc->BeginPath();
        break;
      case CZqDocFigOperator::OpEndPath:
        // When measuring, the path is collected at this point and EndPath is not called on the
        // device.
        if (measure) {
          measure->CollectOpenPath();
        } else {
          dc->EndPath();
        }
        break;
      case CZqDocFigOperator::OpMoveTo: {
        CPoint p = static_cast<CZqDocMoveTo*>(op)->GetPosition();
        dc->MoveToEx(p.x, p.y, nullptr);
        break;
      }
      case CZqDocFigOperator::OpLineTo: {
        CPoint p = static_cast<CZqDocLineTo*>(op)->GetPosition();
        dc->LineTo(p.x, p.y);
        break;
      }
      case CZqDocFigOperator::OpBezierTo: {
        auto* bezier = static_cast<CZqDocBezierTo*>(op);
        // One call a segment, each going on from the point where the last ended: 9 points make
        // three calls. Points beyond the last whole segment are not drawn.
        for (int i = 0; i < bezier->GetCount(); ++i) {
          POINT three[3];
          bezier->GetAt(i, three);
          dc->PolyBezierTo(three, 3);
        }
        break;
      }
      case CZqDocFigOperator::OpArc: {
        auto* arc = static_cast<CZqDocArc*>(op);
        CRect r = arc->GetRect();
        CPoint s = arc->GetStart(), e = arc->GetEnd();
        dc->Arc(r.left, r.top, r.right, r.bottom, s.x, s.y, e.x, e.y);
        break;
      }
      case CZqDocFigOperator::OpCloseFigure:
        dc->CloseFigure();
        break;
      case CZqDocFigOperator::OpSetLineType:
        // Only noted here; the pen is made at the stroke, so a type, width or colour set after the
        // path but before Stroke still applies to it.
        penStyle = PenStyle(static_cast<CZqDocSetLineType*>(op)->GetLineType(), penStyle);
        break;
      case CZqDocFigOperator::OpSetLineWidth:
        penWidth = static_cast<CZqDocSetLineWidth*>(op)->GetLineWidth();
        break;
      case CZqDocFigOperator::OpSetLineColor:
        penColor = static_cast<CZqDocSetLineColor*>(op)->GetLineColor();
        break;
      case CZqDocFigOperator::OpSetFillColor:
        brushColor = static_cast<CZqDocSetFillColor*>(op)->GetFillColor();
        break;
      case CZqDocFigOperator::OpStroke:
      case CZqDocFigOperator::OpFill: {
        // Measuring paints nothing, so no pen or brush is made; a path still open is collected
        // instead.
        if (measure) {
          measure->CollectOpenPath();
          break;
        }
        bool stroke = op->GetOperatorType() == CZqDocFigOperator::OpStroke;
        // The fill mode of the operator is not used.
        HGDIOBJ object = stroke ? dc->CreatePen(penStyle, penWidth, penColor) : dc->CreateSolidBrush(brushColor);
        HGDIOBJ previous = dc->SelectObject(object);
        if (stroke) {
          dc->StrokePath();
        } else {
          dc->FillPath();
        }
        // The old object goes back first, because GDI does not delete a pen or brush that is still
        // selected. A result of 0 means there is nothing to put back.
        if (previous) dc->SelectObject(previous);
        dc->DeleteObject(object);
        break;
      }
    }
  }
}

// The result is 0 only for a null device; what the single drawing calls return is not passed on.
int CZqDocRegionFigure::Draw(HDC dc) {
  if (!dc) return 0;
  Replay(dc, nullptr);
  return 1;
}

int CZqDocRegionFigure::Save(const char* path) {
  if (!path) return 0;
  zqdoc::EmfRecorder emf;
  if (!emf.Create(path)) return 0;
  // Drawing only fills the recorder's memory. The file is written in Close, so that result alone
  // decides whether the save succeeded.
  Draw(&emf);
  return emf.Close() ? 1 : 0;
}

void CZqDocRegionFigure::GetRect(double& left, double& top, double& right, double& bottom) {
  // A stored rectangle wins over the operators; all zeros count as not set. A derived one is not
  // kept, so it follows operators added later.
  if (!m_rect.IsZero()) {
    CZqDocRegion::GetRect(left, top, right, bottom);
    return;
  }
  // Also the answer for a figure with nothing to measure.
  left = top = right = bottom = 0;
  bool curved = false;
  for (CZqDocFigOperator* op : m_operators) {
    auto type = op->GetOperatorType();
    // One curve or arc anywhere sends the whole figure to the measuring device, since the points
    // given for a curve need not lie on its outline.
    curved = curved || type == CZqDocFigOperator::OpBezierTo || type == CZqDocFigOperator::OpArc;
  }
  if (curved) {
    // The box of the regions of the figure's paths.
    zqdoc::PathMeasureDC measure;
    // Passed twice: as the device that receives the path calls and as the switch that makes Replay
    // collect paths instead of painting.
    Replay(&measure, &measure);
    measure.Finish();
    const zqdoc::Bounds& box = measure.regionBox();
    if (!box.empty) {
      // Rounds outwards to whole pixels: a box from 3.4 to 9.2 becomes 3 to 10.
      left = std::floor(box.left);
      top = std::floor(box.top);
      right = std::ceil(box.right);
      bottom = std::ceil(box.bottom);
    }
    return;
  }
  // The extremes of the move and line points; right and bottom start at 0.
  bool first = true;
  for (CZqDocFigOperator* op : m_operators) {
    auto type = op->GetOperatorType();
    if (type != CZqDocFigOperator::OpMoveTo && type != CZqDocFigOperator::OpLineTo) continue;
    CPoint p = type == CZqDocFigOperator::OpMoveTo ? static_cast<CZqDocMoveTo*>(op)->GetPosition()
                                                   : static_cast<CZqDocLineTo*>(op)->GetPosition();
    // The first point sets left and top outright, or their initial 0 would win over positive
    // coordinates: (5, 8) and (2, 20) give left 2, top 8, right 5, bottom 20.
    left = first ? p.x : std::min<double>(left, p.x);
    top = first ? p.y : std::min<double>(top, p.y);
    right = std::max<double>(right, p.x);
    bottom = std::max<double>(bottom, p.y);
    first = false;
  }
}

void CZqDocRegionFigure::WriteSubInfo(FILE* fp) {
  // The count comes first because the list has no end mark; the records follow in drawing order.
  zqdoc::WriteI32(fp, GetOperatorCount());
  for (CZqDocFigOperator* op : m_operators) op->Write(fp);
}

void CZqDocRegionFigure::Read(FILE* fp) {
  int32_t count = 0;
  // 4 is the size of the shortest record, a type code without payload.
  if (!zqdoc::ReadCount(fp, &count, 4)) return;
  for (int32_t i = 0; i < count && !zqdoc::StreamEnded(fp); ++i) {
    int32_t code = 0;
    if (!zqdoc::ReadI32(fp, &code)) return;
    // Eight values are the largest fixed payload, the arc's; the array is cleared for each record.
    int32_t v[8] = {};
    auto readValues = [&](int n) {
      for (int k = 0; k < n; ++k) {
        if (!zqdoc::ReadI32(fp, &v[k])) return false;
      }
      return true;
    };
    // Stays null when a payload cannot be read in full, which ends the reading below.
    CZqDocFigOperator* op = nullptr;
    switch (code) {
      case CZqDocFigOperator::OpBeginPath: op = new CZqDocBeginPath; break;
      case CZqDocFigOperator::OpEndPath: op = new CZqDocEndPath; break;
      case CZqDocFigOperator::OpCloseFigure: op = new CZqDocCloseFigure; break;
      case CZqDocFigOperator::OpStroke: op = new CZqDocStroke; break;
      case CZqDocFigOperator::OpMoveTo:
        if (readValues(2)) op = new CZqDocMoveTo(POINT{v[0], v[1]});
        break;
      case CZqDocFigOperator::OpLineTo:
        if (readValues(2)) op = new CZqDocLineTo(POINT{v[0], v[1]});
        break;
      case CZqDocFigOperator::OpBezierTo: {
        auto* bezier = new CZqDocBezierTo;
        // The curve reads its own count and points. It is added even if the stream ends inside it,
        // with the points it got.
        bezier->Read(fp);
        op = bezier;
        break;
      }
      case CZqDocFigOperator::OpArc:
        if (readValues(8)) op = new CZqDocArc(RECT{v[0], v[1], v[2], v[3]}, POINT{v[4], v[5]}, POINT{v[6], v[7]});
        break;
      case CZqDocFigOperator::OpSetLineType:
        // Any code is accepted here; PenStyle deals with unknown ones at replay.
        if (readValues(1)) op = new CZqDocSetLineType(static_cast<CZqDocSetLineType::LineType>(v[0]));
        break;
      case CZqDocFigOperator::OpSetLineWidth:
        if (readValues(1)) op = new CZqDocSetLineWidth(v[0]);
        break;
      case CZqDocFigOperator::OpSetLineColor:
        // Colours are written unsigned; reading them as signed and casting back keeps all 32 bits.
        if (readValues(1)) op = new CZqDocSetLineColor(static_cast<COLORREF>(v[0]));
        break;
      case CZqDocFigOperator::OpSetFillColor:
        if (readValues(1)) op = new CZqDocSetFillColor(static_cast<COLORREF>(v[0]));
        break;
      case CZqDocFigOperator::OpFill:
        if (readValues(1)) op = new CZqDocFill(v[0]);
        break;
      default:
        // No payload length is known for another code: reading ends here.
        zqdoc::MarkMalformed(fp);
        return;
    }
    // Operators added before a broken record stay in the figure.
    if (!op) return;
    // Appends to what the figure already holds, and goes past MoveTo, LineTo and BezierTo, so
    // reading does not change GetCurrentPosition.
    AddOperator(op);
  }
}
