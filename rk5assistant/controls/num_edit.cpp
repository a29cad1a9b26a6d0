/*
 * Input is checked twice: AcceptsChar refuses single typed characters before they reach the field,
 * and OnChange looks at the whole text after each change, which also covers pasting and setText.
 * LastValidText links the two steps as the text to fall back to.
 */
#include "controls/num_edit.h"

#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>

bool NumEditRules::AcceptsChar(const QString& text, QChar c) const {
  if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) return true;
  if (c == QLatin1Char('\b')) return true;
  if (c == QLatin1Char('.') && DecimalPlaces != 0) return !text.contains(QLatin1Char('.'));
  if (c == QLatin1Char('-') && AllowMinus == 1) return !text.contains(QLatin1Char('-'));
  return false;
}

QString NumEditRules::OnChange(const QString& text) {
  if (text.isEmpty()) {
    LastValidText.clear();
    return text;
  }
  // The search starts at index 1, so a leading minus passes. A minus typed after "12" gets through
  // AcceptsChar, but "12-" is turned back to "12" here.
  if (text.indexOf(QLatin1Char('-'), 1) >= 0 || text.startsWith(QLatin1Char('.'))) return LastValidText;
  LastValidText = text;
  return text;
}

CNumEdit::CNumEdit(QWidget* parent) : QLineEdit(parent) {
  setAttribute(Qt::WA_InputMethodEnabled, false);
  setAcceptDrops(false);
  connect(this, &QLineEdit::textChanged, this, &CNumEdit::OnTextChanged);
}

void CNumEdit::OnTextChanged(const QString& text) {
  const QString kept = rules_.OnChange(text);
  // setText emits textChanged again; that second pass gets the last valid text, which comes back
  // unchanged and ends the loop.
  if (kept != text) setText(kept);
}

void CNumEdit::keyPressEvent(QKeyEvent* event) {
  setAttribute(Qt::WA_InputMethodEnabled, false);
  const QString typed = event->text();
  const bool character = typed.size() == 1 && typed[0].unicode() >= 0x20 && typed[0].unicode() != 0x7F &&
                         !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
  if (character && !rules_.AcceptsChar(text(), typed[0])) {
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void CNumEdit::inputMethodEvent(QInputMethodEvent* event) {
  event->accept();  // no composed text in a number
}

void CNumEdit::focusInEvent(QFocusEvent* event) {
  rules_.LastValidText = text();
  QLineEdit::focusInEvent(event);
}
