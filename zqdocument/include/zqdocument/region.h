// CZqDocRegion: the base of every region of a page (text, table, image,
// figure): its type and rectangle in page pixels, and its record in the
// model file. CZqDocRegionCharacter: a text region owning its lines.
#pragma once
#include <cstdio>
#include "zqdocument/afx.h"
#include "zqdocument/doc_rect.h"
#include "zqdocument/ob_array.h"

class CZqDocLine;

class ZQDOC_API CZqDocRegion : public CObject {
  DECLARE_DYNAMIC(CZqDocRegion)

 public:
  enum ZqDocRegionType : int32_t { Character = 0, Table = 1, Image = 2, Figure = 3 };

  explicit CZqDocRegion(ZqDocRegionType type);
  CZqDocRegion(ZqDocRegionType type, double x1, double y1, double x2, double y2);
  ~CZqDocRegion() override;
  CZqDocRegion(const CZqDocRegion&) = delete;
  CZqDocRegion& operator=(const CZqDocRegion&) = delete;

  virtual int IsCharacter();
  virtual int IsTable();
  virtual int IsImage();
  virtual int IsFigure();
  virtual ZqDocRegionType GetType();
  // Stores the rectangle with left <= right and top <= bottom.
  virtual void SetRect(double x1, double y1, double x2, double y2);
  virtual void GetRect(double& left, double& top, double& right, double& bottom);
  // The region record: type, rectangle, then the sub-record.
  virtual void Write(FILE* fp);
  virtual void WriteSubInfo(FILE* fp) = 0;

 protected:
  ZqDocRegionType m_type;
  zqdoc::DocRect m_rect;
};

class ZQDOC_API CZqDocRegionCharacter : public CZqDocRegion {
  DECLARE_DYNAMIC(CZqDocRegionCharacter)

 public:
  CZqDocRegionCharacter();
  CZqDocRegionCharacter(double x1, double y1, double x2, double y2);
  ~CZqDocRegionCharacter() override;

  void WriteSubInfo(FILE* fp) override;
  // 1 horizontal writing, 0 vertical.
  virtual void SetDirection(int direction);
  virtual int GetDirection();
  virtual void SetCharSpace(float v);
  virtual float GetCharSpace();
  virtual void SetWordSpace(float v);
  virtual float GetWordSpace();
  virtual void SetLineSpace(float v);
  virtual float GetLineSpace();
  // Replaces the lines by the non-empty pieces of the text between breaks.
  virtual void SetText(const char* text, int font);
  // Continues the last line; every break starts a new (maybe empty) line.
  virtual void AddText(const char* text, int font);
  virtual int GetLineCount();
  virtual CZqDocLine* GetLine(int index);
  virtual int AddLine();
  virtual void RemoveLine(int index);
  virtual void RemoveAllLine();
  virtual void Read(FILE* fp);

 private:
  int m_direction = 1;
  float m_charSpace = 0;
  float m_wordSpace = 0;
  float m_lineSpace = 0;
  CZqDocObArray<CZqDocLine> m_lines;
};
