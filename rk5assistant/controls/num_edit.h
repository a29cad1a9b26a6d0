// An edit field for numbers: digits, with DecimalPlaces nonzero one point,
// with AllowMinus 1 one minus. Whatever the text becomes (typing, pasting,
// the program), a text with a minus after its start or a leading point goes
// back to the last valid text. Input methods are off for the field.
#pragma once
#include <QLineEdit>

// The rules of the field, without a window.
struct NumEditRules {
  int DecimalPlaces = 0;
  int AllowMinus = 0;
  QString LastValidText;

  // Whether a typed character goes into a field that holds `text`.
  bool AcceptsChar(const QString& text, QChar c) const;
  // The text after a change: the text itself, or the last valid text.
  QString OnChange(const QString& text);
};

class CNumEdit : public QLineEdit {
 public:
  explicit CNumEdit(QWidget* parent = nullptr);

  void SetDecimalPlaces(int places) { rules_.DecimalPlaces = places; }
  void SetAllowMinus(int allow) { rules_.AllowMinus = allow; }
  const QString& LastValidText() const { return rules_.LastValidText; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  void OnTextChanged(const QString& text);
  NumEditRules rules_;
};
