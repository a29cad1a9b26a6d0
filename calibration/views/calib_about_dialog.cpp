// The calibration program's about box.
#include "calibration/views/calib_about_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "calibration/views/calib_art.h"

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromUtf8("バージョン情報"));
  auto* icon = new QLabel;
  icon->setPixmap(CalibAppIcon().pixmap(32, 32));
  icon->setAlignment(Qt::AlignTop);
  auto* name = new QLabel(QString::fromUtf8("Lumidesk W キャリブレーションツール  Version 1.03"));
  name->setObjectName("aboutText");
  ok_ = new QPushButton("OK");
  ok_->setDefault(true);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  auto* row = new QHBoxLayout;
  row->addWidget(icon);
  row->addSpacing(12);
  row->addWidget(name, 1);
  row->addSpacing(12);
  row->addWidget(ok_, 0, Qt::AlignTop);
  // Adding the row to the dialog's own layout makes the dialog the parent of the widgets created
  // above without one, so they are deleted with it.
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  // The size hint is right only once all widgets are laid out, so this stays last; it also stops
  // the user resizing the box.
  setFixedSize(sizeHint());
}
