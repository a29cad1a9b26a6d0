// The continue question's window.
#include "job/views/scan_continue_dialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "controls/window_fit.h"

// Puts the yes-or-no question to the user and hands back the logic object's answer. The buttons
// decide nothing themselves: Yes asks the logic object and closes the window only when that
// agrees, while No, Escape and the close box meet in reject(), which records the refusal before
// the dialog ends. The runner places the window, blocks in exec() and then reads the answer from
// the logic object rather than from the dialog's own result code.
CScanContinueDlg::CScanContinueDlg(RK5_SCAN_CONTEXT* context, QWidget* parent) : QDialog(parent), logic_(context) {
  setWindowTitle(QString::fromUtf8("Lumidesk W RD-K47"));
  auto* top = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  auto* icon = new QLabel(this);
  icon->setPixmap(QApplication::style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(16, 16));
  icon->setAlignment(Qt::AlignTop);
  row->addWidget(icon);
  row->addWidget(new QLabel(QString::fromUtf8("スキャンを続けますか ?\n\nスキャンを続ける場合は、原稿をスキャナに挿入し、"
                                              "「はい」ボタンを押してください。\nスキャンを終了する場合には"
                                              "「いいえ」ボタンを押してください。"),
                            this),
                 1);
  top->addLayout(row);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  yes_ = new QPushButton(QString::fromUtf8("はい(&Y)"), this);
  yes_->setDefault(true);
  no_ = new QPushButton(QString::fromUtf8("いいえ(&N)"), this);
  buttons->addWidget(yes_);
  buttons->addWidget(no_);
  top->addLayout(buttons);
  connect(yes_, &QPushButton::clicked, this, [this] {
    if (logic_.OnYes()) accept();
  });
  connect(no_, &QPushButton::clicked, this, [this] { reject(); });
}

void CScanContinueDlg::reject() {
  logic_.OnNo();
  QDialog::reject();
}

int RunScanContinueDialog(RK5_SCAN_CONTEXT* context, QWidget* parent, QWidget* progress) {
  CScanContinueDlg dialog(context, parent);
  if (progress) {
    // The size has to be settled before the centring below can work with it; Qt would otherwise do
    // that only at the first show.
    dialog.adjustSize();
    MoveCentredOver(&dialog, FrameGeometryOf(progress), parent ? parent : progress);
    // Qt would centre a dialog with a parent on it: the place is kept.
    dialog.setAttribute(Qt::WA_Moved);
  }
  dialog.exec();
  // exec() has returned but the dialog object still exists, so its frame can still be read.
  if (progress && !progress->isVisible()) MoveCentredOver(progress, FrameGeometryOf(&dialog), parent);
  return dialog.Result();
}
