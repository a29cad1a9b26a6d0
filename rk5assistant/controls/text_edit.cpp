/*
 * Filters characters at two moments: typed text holding a refused one is turned away whole, while
 * pasted text stays until the field loses the focus or DropRefused() is called. Both fields share
 * the helpers here and differ in their refused sets.
 */
#include "controls/text_edit.h"

#include <QFocusEvent>

QString WithoutChars(const QString& text, const QString& refused) {
  QString kept;
  kept.reserve(text.size());
  for (QChar c : text)
    if (!refused.contains(c)) kept += c;
  return kept;
}

QString TextEditRefused() {
  return QStringLiteral("\"");
}

// The folder separator is "/" here, so the slash is a path's own character.
QString PathEditRefused() {
  return QStringLiteral("\"*<>?|");
}

namespace {

bool AnyOf(const QString& text, const QString& refused) {
  for (QChar c : text)
    if (refused.contains(c)) return true;
  return false;
}

// Removes the characters when they are there.
void DropChars(QLineEdit* edit, const QString& refused) {
  const QString kept = WithoutChars(edit->text(), refused);
  // An unchanged text is not set again, because setText() would clear the undo history and move
  // the cursor to the end.
  if (kept != edit->text()) edit->setText(kept);
}

}  // namespace

CTextEdit::CTextEdit(QWidget* parent) : CLimitEdit(parent) {}

bool CTextEdit::AcceptsTypedText(const QString& text) const {
  return !isReadOnly() && !AnyOf(text, TextEditRefused());
}

// The tab is added only here, so a"b, tab, c becomes abc.
void CTextEdit::DropRefused() { DropChars(this, TextEditRefused() + QLatin1Char('\t')); }

void CTextEdit::focusOutEvent(QFocusEvent* event) {
  // Dropping first lets the base handler see the filtered text.
  DropRefused();
  CLimitEdit::focusOutEvent(event);
}

CPathEdit::CPathEdit(QWidget* parent) : CLimitEdit(parent) {}

bool CPathEdit::AcceptsTypedText(const QString& text) const {
  return !AnyOf(text, PathEditRefused());
}

void CPathEdit::DropRefused() { DropChars(this, PathEditRefused()); }

void CPathEdit::focusOutEvent(QFocusEvent* event) {
  DropRefused();
  CLimitEdit::focusOutEvent(event);
}
