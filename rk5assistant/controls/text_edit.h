// Edit fields for names and folder paths. CTextEdit (a name) refuses the
// double quote, which the settings files use as a delimiter, and drops
// quotes and tabs when it loses the focus. CPathEdit (a folder path)
// refuses the characters a portable file name cannot hold and drops them
// when it loses the focus; it takes no length limit.
#pragma once
#include "controls/limit_edit.h"

// The text without the characters of `refused`.
QString WithoutChars(const QString& text, const QString& refused);

// The characters each field refuses.
QString TextEditRefused();  // the double quote
QString PathEditRefused();  // " * < > ? |

class CTextEdit : public CLimitEdit {
 public:
  explicit CTextEdit(QWidget* parent = nullptr);

 protected:
  bool AcceptsTypedText(const QString& text) const override;
  void focusOutEvent(QFocusEvent* event) override;
};

class CPathEdit : public CLimitEdit {
 public:
  explicit CPathEdit(QWidget* parent = nullptr);

 protected:
  bool AcceptsTypedText(const QString& text) const override;
  void focusOutEvent(QFocusEvent* event) override;
};
