// CZqDocPage: one page of a document: its size and resolution, margins and
// the regions in reading order. The page owns its regions.
#pragma once
#include <cstdio>
#include "zqdocument/afx.h"
#include "zqdocument/ob_array.h"

class CZqDocRegion;

class ZQDOC_API CZqDocPage : public CObject {
  DECLARE_DYNAMIC(CZqDocPage)

 public:
  CZqDocPage();
  ~CZqDocPage() override;
  CZqDocPage(const CZqDocPage&) = delete;
  CZqDocPage& operator=(const CZqDocPage&) = delete;

  virtual void SetPageWidth(LONG width);
  virtual LONG GetPageWidth();
  virtual void SetPageHeight(LONG height);
  virtual LONG GetPageHeight();
  virtual CSize GetPageSize();
  // 1 for a landscape page (wider than high), else 0.
  virtual int GetDirection();
  virtual void SetXResolution(int dpi);
  virtual int GetXResolution();
  virtual void SetYResolution(int dpi);
  virtual int GetYResolution();
  virtual void SetMarginLeft(LONG v);
  virtual LONG GetMarginLeft();
  virtual void SetMarginTop(LONG v);
  virtual LONG GetMarginTop();
  virtual void SetMarginRight(LONG v);
  virtual LONG GetMarginRight();
  virtual void SetMarginBottom(LONG v);
  virtual LONG GetMarginBottom();
  virtual int GetRegionCount();
  // Null for an index outside 0 .. count-1.
  virtual CZqDocRegion* GetRegion(int index);
  virtual int AddRegion(CZqDocRegion* region);
  // A negative index counts as 0; an index at or past the end appends.
  virtual int InsertRegion(int index, CZqDocRegion* region);
  virtual void RemoveAtRegion(int index);
  virtual void Read(FILE* fp);
  virtual void Write(FILE* fp);

 private:
  LONG m_width = 0;
  LONG m_height = 0;
  int m_xResolution = 400;
  int m_yResolution = 400;
  LONG m_marginLeft = 0;
  LONG m_marginTop = 0;
  LONG m_marginRight = 0;
  LONG m_marginBottom = 0;
  CZqDocObArray<CZqDocRegion> m_regions;
};
