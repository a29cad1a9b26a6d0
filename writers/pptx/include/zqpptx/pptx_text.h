// The rich text of text boxes and table cells: a font (face names, size,
// colour, styles), a character (one UTF-16 code with its font) and a
// string (owned characters plus one line spacing per paragraph). Values;
// a string owns its characters and deletes them with itself.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "zqdocument/afx.h"

class CZqOOXMLPowerPointFont {
 public:
  CZqOOXMLPowerPointFont();
  CZqOOXMLPowerPointFont(const CZqOOXMLPowerPointFont&) = default;
  virtual ~CZqOOXMLPowerPointFont();
  CZqOOXMLPowerPointFont& operator=(const CZqOOXMLPowerPointFont&) = default;

  // Null gives "MS UI Gothic".
  virtual void SetFontName(const char* name);
  virtual CString GetFontName();
  // Null empties the Latin face name.
  virtual void SetFontNameE(const char* name);
  // The Latin face name, or the face name when the Latin one is empty.
  virtual CString GetFontNameE();
  virtual void SetFontSize(float points);
  virtual float GetFontSize();
  virtual void SetFontColor(COLORREF color);
  virtual COLORREF GetFontColor();
  virtual void SetBold(int on);
  virtual int IsBold();
  virtual void SetItalic(int on);
  virtual int IsItalic();
  virtual void SetUnderline(int on);
  virtual int IsUnderline();
  virtual void SetStrikeout(int on);
  virtual int IsStrikeout();
  // Names compared case-sensitively, then size, colour and the four styles.
  virtual int Equals(const CZqOOXMLPowerPointFont& other);

 private:
  CString m_name;
  CString m_nameE;
  float m_size = 18.0f;
  COLORREF m_color = 0;
  int m_bold = 0, m_italic = 0, m_underline = 0, m_strikeout = 0;
};

class CZqOOXMLPowerPointChar {
 public:
  CZqOOXMLPowerPointChar() = default;
  CZqOOXMLPowerPointChar(char16_t code, const CZqOOXMLPowerPointFont& font);
  CZqOOXMLPowerPointChar(const char* text, const CZqOOXMLPowerPointFont& font);
  CZqOOXMLPowerPointChar(const CZqOOXMLPowerPointChar&) = default;
  virtual ~CZqOOXMLPowerPointChar();
  CZqOOXMLPowerPointChar& operator=(const CZqOOXMLPowerPointChar&) = default;

  virtual CZqOOXMLPowerPointChar* Clone();
  // The first UTF-16 code of the code page 932 text; 0 for null or text
  // that converts to nothing.
  virtual void SetChar(const char* text);
  virtual void SetChar(char16_t code);
  virtual char16_t GetChar();
  // The code as code page 932 text.
  virtual CString GetCharS();
  virtual void SetFont(const CZqOOXMLPowerPointFont& font);
  virtual CZqOOXMLPowerPointFont GetFont();
  // 1 for line feed and carriage return.
  virtual int IsReturn();

 private:
  char16_t m_code = 0;
  CZqOOXMLPowerPointFont m_font;
};

class CZqOOXMLPowerPointString {
 public:
  CZqOOXMLPowerPointString() = default;
  CZqOOXMLPowerPointString(const CZqOOXMLPowerPointString& other);
  virtual ~CZqOOXMLPowerPointString();
  CZqOOXMLPowerPointString& operator=(const CZqOOXMLPowerPointString& other);

  // Appends a copy; returns its index.
  virtual int Add(CZqOOXMLPowerPointChar& ch);
  // A copy of character i; a default character outside the string.
  virtual CZqOOXMLPowerPointChar GetAt(int index);
  virtual int GetLength();
  // Replaces the characters by those of the code page 932 text, each with
  // the font.
  virtual void SetString(const char* text, const CZqOOXMLPowerPointFont& font);
  // Deletes the characters; the spacings stay.
  virtual void Empty();
  // Paragraph below 0 is taken as 0; stored in hundredths of a point,
  // rounded to the nearest.
  virtual void SetLineSpace(int paragraph, float points);
  // 0.0 for a paragraph never set.
  virtual float GetLineSpace(int paragraph);
  // The stored hundredths of a point as they are; 0 for a paragraph never set.
  int GetLineSpaceHundredths(int paragraph) const;

 private:
  std::vector<std::unique_ptr<CZqOOXMLPowerPointChar>> m_chars;
  std::vector<uint32_t> m_lineSpaces;
};
