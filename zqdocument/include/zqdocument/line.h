// CZqDocLine: one text line owning its characters. CZqDocCharacter: one
// UTF-16 code unit with a font index (into the document's font list) and
// its box in page pixels.
#pragma once
#include <cstdio>
#include "zqdocument/afx.h"
#include "zqdocument/doc_rect.h"
#include "zqdocument/ob_array.h"

class ZQDOC_API CZqDocCharacter : public CObject {
  DECLARE_DYNAMIC(CZqDocCharacter)

 public:
  CZqDocCharacter();
  ~CZqDocCharacter() override;

  virtual void SetCode(char16_t code);
  virtual char16_t GetCode();
  virtual void SetFont(int font);
  virtual int GetFont();
  virtual void SetRect(double x1, double y1, double x2, double y2);
  virtual void GetRect(double& left, double& top, double& right, double& bottom);
  virtual double GetWidth();
  virtual double GetHeight();
  virtual void Read(FILE* fp);
  virtual void Write(FILE* fp);

 private:
  char16_t m_code = 0;
  int m_font = -1;
  zqdoc::DocRect m_rect;
};

class ZQDOC_API CZqDocLine : public CObject {
  DECLARE_DYNAMIC(CZqDocLine)

 public:
  CZqDocLine();
  ~CZqDocLine() override;
  CZqDocLine(const CZqDocLine&) = delete;
  CZqDocLine& operator=(const CZqDocLine&) = delete;

  virtual int GetCharacterCount();
  virtual CZqDocCharacter* GetCharacter(int index);
  virtual int AddCharacter();
  virtual void RemoveCharacter(int index);
  virtual void RemoveAllCharacter();
  // The text is code page 932; line feeds and carriage returns are skipped.
  virtual void SetText(const char* text, int font);
  virtual void AddText(const char* text, int font);
  virtual void InsertText(int position, const char* text, int font);
  // A value of 0 or less is stored as -1 (no line space).
  virtual void SetLineSpace(double space);
  virtual double GetLineSpace();
  virtual void Read(FILE* fp);
  virtual void Write(FILE* fp);

 private:
  CZqDocObArray<CZqDocCharacter> m_chars;
  double m_lineSpace = -1.0;
};
