// CZqDocRegionFigure: a vector drawing as an ordered list of drawing
// operators it owns, with the current position of the operations that
// append them. Draw replays the operators into a device context; Save
// records them as an enhanced metafile.
#pragma once
#include <cstdio>
#include <vector>
#include "zqdocument/fig_operator.h"
#include "zqdocument/gdi.h"
#include "zqdocument/ob_array.h"
#include "zqdocument/region.h"

namespace zqdoc {
class PathMeasureDC;
}

class ZQDOC_API CZqDocRegionFigure : public CZqDocRegion {
  DECLARE_DYNAMIC(CZqDocRegionFigure)

 public:
  CZqDocRegionFigure();
  CZqDocRegionFigure(double x1, double y1, double x2, double y2);
  ~CZqDocRegionFigure() override;

  // The stored rectangle, or the bounds of the drawing when it is all 0.
  void GetRect(double& left, double& top, double& right, double& bottom) override;
  void WriteSubInfo(FILE* fp) override;

 protected:
  virtual void AddOperator(CZqDocFigOperator* op);

 public:
  virtual int GetOperatorCount();
  virtual CZqDocFigOperator* GetOperator(int index);
  virtual void BeginPath();
  virtual void EndPath();
  virtual void MoveTo(POINT p);
  virtual void MoveTo(int x, int y);
  virtual void LineTo(POINT p);
  virtual void LineTo(int x, int y);
  virtual void BezierTo(const POINT* points, int count);
  virtual void Arc(RECT bounds, POINT start, POINT end);
  virtual void CloseFigure();
  virtual void SetLineType(CZqDocSetLineType::LineType type);
  virtual void SetLineWidth(int width);
  virtual void SetLineColor(COLORREF color);
  virtual void SetFillColor(COLORREF color);
  virtual void Stroke();
  virtual void Fill(int mode);
  virtual POINT GetCurrentPosition();
  virtual void Read(FILE* fp);
  // 1 after the last operator; 0 for a null device context.
  virtual int Draw(HDC dc);
  // Writes the drawing as an enhanced metafile; 1 on success.
  virtual int Save(const char* path);

 private:
  // Replays the operators; a measuring replay leaves pens and brushes
  // alone and strokes and fills nothing.
  DLL_LOCAL void Replay(HDC dc, zqdoc::PathMeasureDC* measure);

  CZqDocObArray<CZqDocFigOperator> m_operators;
  POINT m_current{0, 0};
};
