// The detail dialog: a caption and a long read-only text (the parameter
// listing) in a multi-line edit with an OK button.
#pragma once
#include <QDialog>
#include <string>

class QPlainTextEdit;
class QPushButton;

class CEditDialog : public QDialog {
 public:
  explicit CEditDialog(QWidget* parent = nullptr);
  // The caption and the text to show; CR LF line ends become new lines.
  void SetText(const std::string& caption, const std::string& text);
  QPlainTextEdit* edit() const { return edit_; }
  QPushButton* okButton() const { return ok_; }

 private:
  QPlainTextEdit* edit_;
  QPushButton* ok_;
};
