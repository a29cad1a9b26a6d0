// An edit field whose content is limited to a number of bytes in code page
// 932, the encoding in which the settings files keep names: typing and
// pasting insert only what fits, and never half of a double-byte
// character. Text set by the program is not limited.
#pragma once
#include <QLineEdit>
#include <string_view>

// How many bytes of `insert` (code page 932) fit into a field of maxBytes
// that holds heldBytes outside the selection, cut so that no double-byte
// character is split.
int LimitedInsertBytes(int heldBytes, std::string_view insert, int maxBytes);

class CLimitEdit : public QLineEdit {
 public:
  explicit CLimitEdit(QWidget* parent = nullptr);

  // Switches the limit on with maxBytes bytes.
  void SetByteLimit(int maxBytes);

  // Inserts what fits of the text in place of the selection (undoable).
  void InsertLimited(const QString& text);
  // The field's text in code page 932 bytes.
  int ByteLength() const;

  int LimitEnabled = 0;
  int MaxLength = 0;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  // A typed character on the limited path, after the subclass's filter.
  virtual bool AcceptsTypedText(const QString& text) const;
  // Pastes through the limit (the clipboard or the X11 selection).
  void PasteLimited(bool selection);
};
