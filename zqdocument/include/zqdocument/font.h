// CZqDocFont: one entry of a document's font list. Every face name that
// enters a font passes ConvertFontName: style suffixes become flags, a
// subset prefix is dropped, well-known names are mapped through the font's
// name table, and the face must be installed. A font belongs to its creator
// until it is added to a document, which then deletes it.
#pragma once
#include <cstdio>
#include <map>
#include <string>
#include "zqdocument/afx.h"

// Alignment code of text in a font; stored and compared only.
enum ZqDocFontAlign : int32_t {};

class ZQDOC_API CZqDocFont : public CObject {
  DECLARE_DYNAMIC(CZqDocFont)

 public:
  CZqDocFont();
  CZqDocFont(const char* faceName, float size, float width, COLORREF color, int italic, int bold, int underline,
             int strikeOut, ZqDocFontAlign align);
  ~CZqDocFont() override;
  CZqDocFont(const CZqDocFont&) = delete;
  CZqDocFont& operator=(const CZqDocFont&) = delete;

 protected:
  virtual void InitFontNames();
  // The face name to use for the given one, or "" when the face is not
  // installed. May switch bold and italic on.
  virtual CString ConvertFontName(const char* name);

 public:
  virtual void SetFontName(const char* name);
  virtual CString GetFontName();
  virtual void SetFontNameE(const char* name);
  virtual CString GetFontNameE();
  virtual void SetFontSize(float size);
  virtual float GetFontSize();
  virtual void SetFontWidth(float width);
  virtual float GetFontWidth();
  virtual void SetFontColor(COLORREF color);
  virtual COLORREF GetFontColor();
  virtual void SetItalic(int on);
  virtual int IsItalic();
  virtual void SetBold(int on);
  virtual int IsBold();
  virtual void SetUnderLine(int on);
  virtual int IsUnderLine();
  virtual void SetStrikeOut(int on);
  virtual int IsStrikeOut();
  virtual void SetAlign(ZqDocFontAlign align);
  virtual ZqDocFontAlign GetAlign();
  virtual int Equals(CZqDocFont* other);
  virtual void GetLogFont(LOGFONTA* logfont, int xDpi, int yDpi);
  virtual CZqDocFont* Clone();
  virtual void Read(FILE* fp);
  virtual void Write(FILE* fp);

 protected:
  static int EnumFontFamExProc(const char* faceName, void* found);

 private:
  std::map<std::string, std::string> m_nameTable;
  CString m_faceName;
  CString m_faceNameE;
  float m_size = 10.5f;
  float m_width = 0.0f;
  COLORREF m_color = 0;
  int m_italic = 0;
  int m_bold = 0;
  int m_underline = 0;
  int m_strikeOut = 0;
  ZqDocFontAlign m_align{};
};
