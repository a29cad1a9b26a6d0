// The drawing operators and their operator records in the model file.
#include "zqdocument/fig_operator.h"

#include "model_stream.h"

// Defines the drawing operators a figure holds and the form each takes in the model file. Write
// puts the type code first and then calls the class's WriteSubInfo for its payload. Only the
// Bézier payload states its length, so the other layouts must agree exactly with what
// CZqDocRegionFigure::Read takes for each code; a difference would shift every record after it.
IMPLEMENT_DYNAMIC(CZqDocFigOperator, CObject)
IMPLEMENT_DYNAMIC(CZqDocBeginPath, CZqDocFigOperator)
IMPLEMENT_DYNAMIC(CZqDocEndPath, CZqDocFigOperator)
IMPLEMENT_DYNAMIC(CZqDocCloseFigure, CZqDocFigOperator)
IMPLEMENT_DYNAMIC(CZqDocStroke, CZqDocFigOperator)
IMPLEMENT_DYNAMIC(CZqDocMoveTo, CZqDocFigOperator)
IMPLEMENT_DYNAMIC(CZqDocLineTo, CZqDocFigOperator)
IMPLEMENT_DYNAMIC(CZqDocBezierTo, CZqDocFigOperator)
IMPLEMENT_DYNAMIC(CZqDocArc, CZqDocFigOperator)
IMPLEMENT_DYNAMIC(CZqDocSetLineType, CZqDocFigOperator)
IMPLEMENT_DYNAMIC(CZqDocSetLineWidth, CZqDocFigOperator)
IMPLEMENT_DYNAMIC(CZqDocSetLineColor, CZqDocFigOperator)
IMPLEMENT_DYNAMIC(CZqDocSetFillColor, CZqDocFigOperator)
IMPLEMENT_DYNAMIC(CZqDocFill, CZqDocFigOperator)

CZqDocFigOperator::~CZqDocFigOperator() = default;
CZqDocFigOperator::ZqDocFigOperatorType CZqDocFigOperator::GetOperatorType() { return m_type; }

void CZqDocFigOperator::Write(FILE* fp) {
  zqdoc::WriteI32(fp, m_type);
  WriteSubInfo(fp);
}

#define ZQDOC_NO_PAYLOAD(cls)    \
  cls::~cls() = default;         \
  void cls::WriteSubInfo(FILE*) {}
// Each of these four writes its type code alone, so its record is 4 bytes long.
ZQDOC_NO_PAYLOAD(CZqDocBeginPath)
ZQDOC_NO_PAYLOAD(CZqDocEndPath)
ZQDOC_NO_PAYLOAD(CZqDocCloseFigure)
ZQDOC_NO_PAYLOAD(CZqDocStroke)
#undef ZQDOC_NO_PAYLOAD

#define ZQDOC_VALUE_PAYLOAD(cls, type, getter, writer) \
  cls::~cls() = default;                               \
  type cls::getter() { return m_value; }               \
  void cls::WriteSubInfo(FILE* fp) { zqdoc::writer(fp, m_value); }
ZQDOC_VALUE_PAYLOAD(CZqDocSetLineWidth, int, GetLineWidth, WriteI32)
ZQDOC_VALUE_PAYLOAD(CZqDocSetLineColor, COLORREF, GetLineColor, WriteU32)
ZQDOC_VALUE_PAYLOAD(CZqDocSetFillColor, COLORREF, GetFillColor, WriteU32)
ZQDOC_VALUE_PAYLOAD(CZqDocFill, int, GetMode, WriteI32)
#undef ZQDOC_VALUE_PAYLOAD

CZqDocMoveTo::~CZqDocMoveTo() = default;
CPoint CZqDocMoveTo::GetPosition() { return CPoint(m_x, m_y); }
void CZqDocMoveTo::WriteSubInfo(FILE* fp) {
  zqdoc::WriteI32(fp, m_x);
  zqdoc::WriteI32(fp, m_y);
}

CZqDocLineTo::~CZqDocLineTo() = default;
CPoint CZqDocLineTo::GetPosition() { return CPoint(m_x, m_y); }
void CZqDocLineTo::WriteSubInfo(FILE* fp) {
  zqdoc::WriteI32(fp, m_x);
  zqdoc::WriteI32(fp, m_y);
}

CZqDocBezierTo::CZqDocBezierTo(const POINT* points, int count) : CZqDocFigOperator(OpBezierTo) {
  // Copies the points, so the caller's array may go afterwards; a null array or a count below 1
  // leaves the curve empty.
  if (points && count > 0) m_points.assign(points, points + count);
}
CZqDocBezierTo::~CZqDocBezierTo() = default;

// A segment is two control points and an end point. Only whole segments count: 7 points give 2.
int CZqDocBezierTo::GetCount() { return static_cast<int>(m_points.size() / 3); }

void CZqDocBezierTo::GetAt(int segment, POINT* points) {
  // Widened before multiplying, so a large index cannot overflow an int. With 6 points, segment 1
  // needs 1 * 3 + 3 = 6 and passes; segment 2 needs 9 and throws.
  if (segment < 0 || static_cast<size_t>(segment) * 3 + 3 > m_points.size()) AfxThrowInvalidArgException();
  for (int i = 0; i < 3; ++i) points[i] = m_points[static_cast<size_t>(segment) * 3 + i];
}

void CZqDocBezierTo::WriteSubInfo(FILE* fp) {
  // Counts points, not segments, so points beyond the last whole segment are written too.
  zqdoc::WriteI32(fp, static_cast<int32_t>(m_points.size()));
  for (const POINT& p : m_points) {
    zqdoc::WriteI32(fp, p.x);
    zqdoc::WriteI32(fp, p.y);
  }
}

void CZqDocBezierTo::Read(FILE* fp) {
  int32_t count = 0;
  // 8 is the size of one point in the file, two 32-bit values. When the count cannot be read, the
  // points already held stay, as clearing comes after this check.
  if (!zqdoc::ReadCount(fp, &count, 8)) return;
  m_points.clear();
  for (int32_t i = 0; i < count; ++i) {
    POINT p{};
    // A stream that ends inside a point drops that point and keeps the complete ones before it.
    if (!zqdoc::ReadI32(fp, &p.x) || !zqdoc::ReadI32(fp, &p.y)) return;
    m_points.push_back(p);
  }
}

CZqDocArc::~CZqDocArc() = default;
CRect CZqDocArc::GetRect() { return CRect(m_bounds.left, m_bounds.top, m_bounds.right, m_bounds.bottom); }
CPoint CZqDocArc::GetStart() { return CPoint(m_start); }
CPoint CZqDocArc::GetEnd() { return CPoint(m_end); }
void CZqDocArc::WriteSubInfo(FILE* fp) {
  // Rectangle, start, end: the order in which the figure's Read fills v[0] to v[7].
  for (int32_t v : {m_bounds.left, m_bounds.top, m_bounds.right, m_bounds.bottom, m_start.x, m_start.y, m_end.x,
                    m_end.y}) {
    zqdoc::WriteI32(fp, v);
  }
}

CZqDocSetLineType::~CZqDocSetLineType() = default;
CZqDocSetLineType::LineType CZqDocSetLineType::GetLineType() { return m_lineType; }
void CZqDocSetLineType::WriteSubInfo(FILE* fp) { zqdoc::WriteI32(fp, m_lineType); }
