// The drawing operators of a figure region, modelled on GDI paths. Each
// carries its code (the operator record's code in the model file) and its
// arguments; a figure owns its operators and they are never shared.
#pragma once
#include <cstdio>
#include <vector>
#include "zqdocument/afx.h"

// Abstract base of the drawing operators. Each derived constructor passes its code up, and it
// stays fixed because m_type has no setter. WriteSubInfo adds only the payload, as Write has
// already put the code in front of it.
class ZQDOC_API CZqDocFigOperator : public CObject {
  DECLARE_DYNAMIC(CZqDocFigOperator)

 public:
  // These numbers are stored in model files, so an existing operator must keep its value and a new
  // one needs an unused number. The int32_t base fixes the width of the stored code.
  enum ZqDocFigOperatorType : int32_t {
    OpBeginPath = 0,
    OpEndPath = 1,
    OpMoveTo = 2,
    OpLineTo = 3,
    OpBezierTo = 4,
    OpArc = 5,
    OpCloseFigure = 6,
    OpSetLineType = 7,
    OpSetLineWidth = 8,
    OpSetLineColor = 9,
    OpSetFillColor = 10,
    OpStroke = 11,
    OpFill = 12,
  };

  explicit CZqDocFigOperator(ZqDocFigOperatorType type) : m_type(type) {}
  ~CZqDocFigOperator() override;

  virtual ZqDocFigOperatorType GetOperatorType();
  // The code as int32, then the payload.
  virtual void Write(FILE* fp);
  virtual void WriteSubInfo(FILE* fp) = 0;

 private:
  ZqDocFigOperatorType m_type;
};

// An operator without arguments.
#define ZQDOC_PLAIN_OPERATOR(cls, code)                  \
  class ZQDOC_API cls : public CZqDocFigOperator {       \
    DECLARE_DYNAMIC(cls)                                 \
                                                         \
   public:                                               \
    cls() : CZqDocFigOperator(code) {}                   \
    ~cls() override;                                     \
    void WriteSubInfo(FILE* fp) override;                \
  };

// The bare code names resolve because the macro puts them in the constructor's initialiser, where
// the enumerators of the base class are in scope.
ZQDOC_PLAIN_OPERATOR(CZqDocBeginPath, OpBeginPath)
ZQDOC_PLAIN_OPERATOR(CZqDocEndPath, OpEndPath)
ZQDOC_PLAIN_OPERATOR(CZqDocCloseFigure, OpCloseFigure)
ZQDOC_PLAIN_OPERATOR(CZqDocStroke, OpStroke)
#undef ZQDOC_PLAIN_OPERATOR

class ZQDOC_API CZqDocMoveTo : public CZqDocFigOperator {
  DECLARE_DYNAMIC(CZqDocMoveTo)

 public:
  explicit CZqDocMoveTo(POINT p) : CZqDocFigOperator(OpMoveTo), m_x(p.x), m_y(p.y) {}
  ~CZqDocMoveTo() override;
  void WriteSubInfo(FILE* fp) override;
  virtual CPoint GetPosition();

 private:
  int m_x, m_y;
};

// Holds only the end point. The line starts at the current position, so what it draws depends on
// the operators before it in the figure's list.
class ZQDOC_API CZqDocLineTo : public CZqDocFigOperator {
  DECLARE_DYNAMIC(CZqDocLineTo)

 public:
  explicit CZqDocLineTo(POINT p) : CZqDocFigOperator(OpLineTo), m_x(p.x), m_y(p.y) {}
  ~CZqDocLineTo() override;
  void WriteSubInfo(FILE* fp) override;
  virtual CPoint GetPosition();

 private:
  int m_x, m_y;
};

// A segment is two control points and an end point; its start is the current position or the end
// of the segment before.
class ZQDOC_API CZqDocBezierTo : public CZqDocFigOperator {
  DECLARE_DYNAMIC(CZqDocBezierTo)

 public:
  CZqDocBezierTo() : CZqDocFigOperator(OpBezierTo) {}
  CZqDocBezierTo(const POINT* points, int count);
  ~CZqDocBezierTo() override;
  void WriteSubInfo(FILE* fp) override;
  // Whole 3-point segments; a remainder of points is kept but not drawn.
  virtual int GetCount();
  // The index counts segments, not points: 7 stored points make segments 0 and 1, and the seventh
  // point belongs to neither.
  virtual void GetAt(int segment, POINT* points);
  // Reads the point count and the points of the payload.
  virtual void Read(FILE* fp);

  // All stored points, whole segments or not.
  const std::vector<POINT>& Points() const { return m_points; }

 private:
  std::vector<POINT> m_points;
};

class ZQDOC_API CZqDocArc : public CZqDocFigOperator {
  DECLARE_DYNAMIC(CZqDocArc)

 public:
  // The start and end points give directions from the centre of the bounds and need not lie on the
  // curve. With bounds (0,0)-(100,100), start (200,50) and end (50,-10), the arc runs
  // counter-clockwise from (100,50) to (50,0), the upper right quarter when y grows downwards.
  CZqDocArc(RECT bounds, POINT start, POINT end)
      : CZqDocFigOperator(OpArc), m_bounds(bounds), m_start(start), m_end(end) {}
  ~CZqDocArc() override;
  void WriteSubInfo(FILE* fp) override;
  virtual CRect GetRect();
  virtual CPoint GetStart();
  virtual CPoint GetEnd();

 private:
  // Kept as passed in, without putting the edges in order.
  RECT m_bounds;
  POINT m_start;
  POINT m_end;
};

class ZQDOC_API CZqDocSetLineType : public CZqDocFigOperator {
  DECLARE_DYNAMIC(CZqDocSetLineType)

 public:
  // Pen styles: solid, dash, dash-dot, dash-dot-dot, dot.
  enum LineType : int32_t { Solid = 0, Dash = 1, DashDot = 2, DashDotDot = 3, Dot = 4 };

  explicit CZqDocSetLineType(LineType type) : CZqDocFigOperator(OpSetLineType), m_lineType(type) {}
  ~CZqDocSetLineType() override;
  void WriteSubInfo(FILE* fp) override;
  virtual LineType GetLineType();

 private:
  // Not a GDI pen style: the numbering differs after Dash. Dot is 4 here but PS_DOT is 2, and
  // DashDot is 2 but PS_DASHDOT is 3, so the value must be mapped before it goes to CreatePen.
  LineType m_lineType;
};

// An operator with one 32-bit argument and its getter.
#define ZQDOC_VALUE_OPERATOR(cls, code, type, getter)                                    \
  class ZQDOC_API cls : public CZqDocFigOperator {                                       \
    DECLARE_DYNAMIC(cls)                                                                 \
                                                                                         \
   public:                                                                               \
    explicit cls(type value) : CZqDocFigOperator(code), m_value(value) {}                \
    ~cls() override;                                                                     \
    void WriteSubInfo(FILE* fp) override;                                                \
    virtual type getter();                                                               \
                                                                                         \
   private:                                                                              \
    type m_value;                                                                        \
  };

// Fill is declared here and Stroke with the plain operators because a fill carries a mode as its
// argument.
ZQDOC_VALUE_OPERATOR(CZqDocSetLineWidth, OpSetLineWidth, int, GetLineWidth)
ZQDOC_VALUE_OPERATOR(CZqDocSetLineColor, OpSetLineColor, COLORREF, GetLineColor)
ZQDOC_VALUE_OPERATOR(CZqDocSetFillColor, OpSetFillColor, COLORREF, GetFillColor)
ZQDOC_VALUE_OPERATOR(CZqDocFill, OpFill, int, GetMode)
#undef ZQDOC_VALUE_OPERATOR
