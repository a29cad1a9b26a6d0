// The detail dialog.
#include "calibration/views/calib_edit_dialog.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

CEditDialog::CEditDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromUtf8("詳細表示"));
  edit_ = new QPlainTextEdit;
  edit_->setReadOnly(true);
  edit_->setLineWrapMode(QPlainTextEdit::NoWrap);
  // The listing lines its values up in columns: a face whose full-width
  // characters are two half-width ones wide.
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  // Families are tried in order, so the system's fixed font serves only where neither Japanese
  // face is installed. NoWrap above matters for the same columns: a wrapped line would break them.
  font.setFamilies({"IPAGothic", "Noto Sans Mono CJK JP", font.family()});
  font.setStyleHint(QFont::Monospace);
  edit_->setFont(font);
  ok_ = new QPushButton("OK");
  ok_->setDefault(true);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(edit_, 1);
  layout->addLayout(buttons);
  resize(640, 480);
}

// Replaces both the title set by the constructor and any text shown before. Both strings are read
// as UTF-8, and a CR without LF is left as it is.
void CEditDialog::SetText(const std::string& caption, const std::string& text) {
  setWindowTitle(QString::fromStdString(caption));
  QString t = QString::fromStdString(text);
  edit_->setPlainText(t.replace("\r\n", "\n"));
}
