// The about box.
#include "ui/views/about_dlg.h"

#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#ifndef RK5_VERSION
// A build that defines RK5_VERSION keeps its own value. It has to be a string literal, because the
// constructor joins it to the neighbouring literal at compile time.
#define RK5_VERSION "1.0"
#endif

CAboutDlg::CAboutDlg(const AboutInfo& info, QWidget* parent) : QDialog(parent) {
  setObjectName("CAboutDlg");
  setWindowTitle(QString::fromUtf8("バージョン情報"));
  auto* layout = new QVBoxLayout(this);
  auto* name = new QLabel(QString::fromUtf8("Lumidesk W Assistant  バージョン " RK5_VERSION), this);
  QFont bold = name->font();
  bold.setBold(true);
  name->setFont(bold);
  layout->addWidget(name);
  auto* form = new QFormLayout;
  // The rows hold pointers into info, so they serve only while the constructor runs; the labels
  // get copies of the texts.
  const std::pair<const char*, const std::string*> rows[] = {
      {"機種名：", &info.model},         {"シリアル番号：", &info.serial},
      {"ハードウェア バージョン：", &info.hardware}, {"ファームウェア1 バージョン：", &info.firmware1},
      {"ファームウェア2 バージョン：", &info.firmware2}, {"総搬送枚数：", &info.feedCount}};
  for (const auto& [label, value] : rows) {
    auto* field = new QLabel(QString::fromStdString(*value), this);
    form->addRow(QString::fromUtf8(label), field);
    values_.append({QString::fromUtf8(label), field});
  }
  layout->addLayout(form);
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setDefault(true);
  ok->setMinimumWidth(80);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  layout->addWidget(ok, 0, Qt::AlignRight);
  // Measured once all rows are in: a hint of 280 x 200 gives 320 x 200, a wider one keeps its
  // width.
  setFixedSize(sizeHint().expandedTo(QSize(320, 0)));
}

// The label must match exactly, its full-width colon included; an unknown one gives a null string.
QString CAboutDlg::Value(const QString& label) const {
  for (const auto& [name, field] : values_)
    if (name == label) return field->text();
  return {};
}
