// Edit fields for names and folder paths. CTextEdit (a name) refuses the
// double quote, which the settings files use as a delimiter, and drops
// quotes and tabs when it loses the focus. CPathEdit (a folder path)
// refuses the characters a portable file name cannot hold and drops them
// when it loses the focus; it takes no length limit. What they drop is set
// with setText(), so a view that keeps a model of the text listens to
// textChanged, not textEdited.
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
  // Drops the quotes and tabs now, as leaving the field does (a dialog
  // closed with Enter takes the field as it will be shown).
  void DropRefused();

 protected:
  bool AcceptsTypedText(const QString& text) const override;
  void focusOutEvent(QFocusEvent* event) override;
};

class CPathEdit : public CLimitEdit {
 public:
  explicit CPathEdit(QWidget* parent = nullptr);
  // Drops the refused characters now, as leaving the field does.
  void DropRefused();

 protected:
  bool AcceptsTypedText(const QString& text) const override;
  void focusOutEvent(QFocusEvent* event) override;
};
