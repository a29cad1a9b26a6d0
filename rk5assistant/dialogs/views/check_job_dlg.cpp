// The application check dialog's window.
#include "dialogs/views/check_job_dlg.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

#include "app/message_service.h"
#include "controls/draw_button.h"
#include "dialogs/views/dialog_buttons.h"
#include "platform/codepage.h"

namespace {
// The logic's strings are in code page 932 and pass through UTF-8 to become a QString; literals in
// this file are already UTF-8 and use fromUtf8 instead.
QString Text(const std::string& cp932) { return QString::fromStdString(platform::Cp932ToUtf8(cp932)); }
// The order is fixed by the loop in the constructor: entry n labels values[n] and accepted[n] from
// the logic, the first five go to the scan group and the last two to the file group.
const char* const kLabels[] = {"スキャンタイプ：", "用紙サイズ：", "スキャンモード：", "解像度：",
                               "白紙削除：",       "保存形式：",   "画像品質："};
}  // namespace

CCheckJobDlg::CCheckJobDlg(const CCheckJobLogic& logic, QWidget* parent) : QDialog(parent) {
  setWindowTitle(kAssistantCaption);
  auto* icon = new QLabel(this);
  const QString program = Text(logic.Job().ApplicationPath);
  // The program's own icon needs a path that is set and exists on disk; with an empty or stale
  // path the style's computer icon stands in.
  const QIcon shown = !program.isEmpty() && QFileInfo::exists(program) ? QFileIconProvider().icon(QFileInfo(program))
                                                                       : style()->standardIcon(QStyle::SP_ComputerIcon);
  icon->setPixmap(shown.pixmap(32, 32));
  message_ = new QLabel(Text(logic.MessageText()), this);
  const auto accepted = logic.AcceptedTexts();
  const auto values = logic.NewValueTexts();
  auto* scan = new QGroupBox(QString::fromUtf8("スキャン設定"), this);
  auto* file = new QGroupBox(QString::fromUtf8("ファイル保存"), this);
  auto* scanGrid = new QGridLayout(scan);
  auto* fileGrid = new QGridLayout(file);
  for (int n = 0; n < 7; ++n) {
    QGridLayout* grid = n < 5 ? scanGrid : fileGrid;
    // Row 0 of both grids is left free for the column heading, so rows start at 1: n = 4 lands in
    // scan row 5, n = 5 in file row 1 and n = 6 in file row 2.
    const int row = n < 5 ? n + 1 : n - 4;
    values_[n] = new QLabel(Text(values[n]), this);
    accepted_[n] = new QLabel(Text(accepted[n]), this);
    grid->addWidget(new QLabel(QString::fromUtf8(kLabels[n]), this), row, 0);
    grid->addWidget(values_[n], row, 1);
    grid->addWidget(accepted_[n], row, 2);
  }
  for (QGridLayout* grid : {scanGrid, fileGrid}) {
    grid->addWidget(new QLabel(QString::fromUtf8("設定可能な内容"), this), 0, 2);
    grid->setColumnMinimumWidth(1, 150);
  }
  ok_ = MakeDialogButton("OK", this);
  cancel_ = MakeDialogButton(QString::fromUtf8("キャンセル"), this);
  ok_->setDefault(true);
  auto* head = new QHBoxLayout;
  head->addWidget(icon, 0, Qt::AlignTop);
  head->addWidget(message_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(new QLabel(QString::fromUtf8("自動で変更される設定には\"*\"が表示されています。"), this), 1);
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  auto* all = new QVBoxLayout(this);
  all->addLayout(head);
  all->addWidget(scan);
  all->addWidget(file);
  all->addLayout(buttons);
  // The buttons end the dialog with IDOK or IDCANCEL as its result, which callers compare
  // directly, not with QDialog's own codes.
  connect(ok_, &QPushButton::clicked, this, [this] { done(IDOK); });
  connect(cancel_, &QPushButton::clicked, this, [this] { done(IDCANCEL); });
}

int CheckJobForApp(CLaunchJobInfo* job, ProfileInfo* profile, QWidget* parent) {
  // The lambda selects the overload that takes a callback, so this is no recursion. The window is
  // built only if that overload calls back, and lives only for the length of the call.
  return CheckJobForApp(job, profile, [parent](const CCheckJobLogic& logic) {
    CCheckJobDlg dialog(logic, parent);
    // Escape or the window's close button ends exec() with QDialog::Rejected, not IDCANCEL, so
    // every result other than IDOK is turned into IDCANCEL.
    return dialog.exec() == IDOK ? IDOK : IDCANCEL;
  });
}
