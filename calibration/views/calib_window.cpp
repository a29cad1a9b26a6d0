// The calibration program's dialog.
#include "calibration/views/calib_window.h"

#include <QGuiApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "calibration/views/calib_about_dialog.h"
#include "calibration/views/calib_art.h"
#include "calibration/views/calib_edit_dialog.h"
#include "rk5assistant/controls/box_caption.h"
#include "rk5assistant/controls/line_ends.h"

namespace {

// Reads the bytes as UTF-8 and turns CR LF into the single line feed that Qt's labels expect.
QString Text(const std::string& s) {
  QString t = QString::fromStdString(s);
  return t.replace("\r\n", "\n");
}

// A group with its text and, beside it, a picture when one is given.
QGroupBox* Group(const char* title, const char* text, const QPixmap& picture = QPixmap()) {
  auto* box = new QGroupBox(QString::fromUtf8(title));
  auto* label = new QLabel(KeepLineEndsTogether(QString::fromUtf8(text)));
  label->setWordWrap(true);
  auto* layout = new QHBoxLayout(box);
  layout->addWidget(label, 1);
  if (!picture.isNull()) {
    auto* image = new QLabel;
    image->setPixmap(picture);
    image->setAlignment(Qt::AlignTop);
    layout->addWidget(image);
  }
  return box;
}

// A box centred on its shown owner, else on the screen, as wide as its
// caption. It takes its final size as it is shown: it is placed then,
// before it appears.
class CentredBox : public QMessageBox {
 public:
  // A hidden owner is not passed on as the parent, but it is still kept in owner_, because
  // showEvent takes the screen from it.
  CentredBox(QMessageBox::Icon icon, const QString& text, QWidget* owner)
      : QMessageBox(icon, QString::fromUtf8(kCalibCaption), text, QMessageBox::Ok,
                    owner && owner->isVisible() ? owner : nullptr),
        owner_(owner) {
    KeepCaptionWhole(this);
  }

 protected:
  // Placement needs the final size, so the base class runs first. With an owner frame of 800 x 630
  // at (100, 100) and its client area of 792 x 600 at (104, 126), the margins are 4, 26, 4 and 4.
  // A 300 x 150 box then counts as 308 x 180 and goes to (346, 325).
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);
    const bool over = owner_ && owner_->isVisible();
    const QScreen* screen = owner_ ? owner_->screen() : QGuiApplication::primaryScreen();
    const QRect area = over ? owner_->frameGeometry() : screen->availableGeometry();
    // The window manager frames the box as it framed its owner.
    const QMargins frame = over ? QMargins(owner_->geometry().left() - area.left(), owner_->geometry().top() - area.top(),
                                           area.right() - owner_->geometry().right(),
                                           area.bottom() - owner_->geometry().bottom())
                                : QMargins();
    QRect placed(QPoint(), size().grownBy(frame));
    placed.moveCenter(area.center());
    // For a window, move() sets the corner of the frame and not of the client area, which is why
    // the frame was added to the size.
    move(placed.topLeft());
  }

 private:
  QWidget* owner_;
};

// Returns only when the user has closed the box, so a caller that waits for this call also waits
// for the user. Levels of 3 and above are critical; those below 1 get no icon.
void ShowBox(QWidget* owner, const CalibMessage& m) {
  const QMessageBox::Icon icon = m.level >= 3   ? QMessageBox::Critical
                                 : m.level == 2 ? QMessageBox::Warning
                                 : m.level == 1 ? QMessageBox::Information
                                                : QMessageBox::NoIcon;
  CentredBox box(icon, Text(m.text), owner);
  box.exec();
}

}  // namespace

// Builds the window and connects it to the logic object, which it uses but does not own. Start
// stays disabled until StartUp reports success. The callbacks set here suit calls made on the
// window's thread; OnStart swaps the message callback while a worker runs.
CCalibrationAppDlg::CCalibrationAppDlg(CCalibrationLogic* logic, QWidget* parent) : QDialog(parent), logic_(logic) {
  setWindowTitle(QString::fromUtf8(kCalibCaption));
  setWindowIcon(CalibAppIcon());
  // The window's own menu: the version item, on a right click or Alt+Space.
  menu_ = new QMenu(this);
  about_ = menu_->addAction(QString::fromUtf8("バージョン情報(&A)..."));
  connect(about_, &QAction::triggered, this, [this] { ShowAbout(); });
  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { menu_->popup(mapToGlobal(at)); });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Group("１．キャリブレーションについて",
                          "キャリブレーションとは、色を正確に再現するために読み取りの基準となる白レベルを調整する作業のことです。\n"
                          "最良の読み取り結果を得るために、定期的にキャリブレーションを行うことをお勧めします。\n"
                          "また、原稿の白い部分に色が現れる場合や、読み取り結果の色合いが原稿と極端に異なる場合に実施すると改善される場合があります。"));
  layout->addWidget(Group("２．キャリブレーションの前に",
                          "・スキャナ本体に同梱されている、「専用キャリブレーションシート」をご用意ください。\n"
                          "異なるシートを使用すると、読み取り結果に支障をきたす場合があります。\n\n"
                          "・読み取り部の清掃をします。\n"
                          "スキャナ本体の前面カバーを開き、読み取り部を乾いた柔らかい布や不織布でから拭きします。",
                          CalibSheetPicture()));
  layout->addWidget(Group("３．キャリブレーションの実行",
                          "①原稿トレーの側面ガイドを「A4タテ」の位置に移動します。\n\n"
                          "②「専用キャリブレーションシート」を側面ガイドにかぶせて原稿挿入口にセットし、"
                          "「キャリブレーション開始」ボタンをクリックします。",
                          CalibInsertPicture()));
  progress_ = new QProgressBar;
  progress_->setRange(0, 100);
  progress_->setValue(0);
  layout->addWidget(progress_);
  auto* row = new QHBoxLayout;
  caption_ = new QLabel;
  caption_->setAlignment(Qt::AlignRight);
  caption_->hide();
  step_ = new QLabel;
  row->addWidget(caption_);
  row->addWidget(step_, 1);
  layout->addLayout(row);
  auto* buttons = new QHBoxLayout;
  start_ = new QPushButton(QString::fromUtf8("キャリブレーション開始"));
  start_->setEnabled(false);
  // Buttons in a QDialog are auto-default unless told otherwise, and Enter would then click them.
  // With this off, the key reaches keyPressEvent, which drops it.
  start_->setAutoDefault(false);
  end_ = new QPushButton(QString::fromUtf8("終了"));
  end_->setAutoDefault(false);
  buttons->addStretch();
  buttons->addWidget(start_);
  buttons->addWidget(end_);
  layout->addLayout(buttons);
  // The size its texts need: a window left to size itself is cut to two
  // thirds of the screen, which on a 1024 x 768 screen clips its texts.
  const int width = sizeHint().width();
  // The wrapped labels get taller as the window gets narrower, so the height is asked for at the
  // chosen width.
  resize(width, std::max(sizeHint().height(), layout->totalHeightForWidth(width)));
  connect(start_, &QPushButton::clicked, this, [this] { OnStart(); });
  connect(end_, &QPushButton::clicked, this, [this] { reject(); });

  QPointer<CCalibrationAppDlg> self(this);
  logic_->showMessage = [this](const CalibMessage& m) { ShowBox(this, m); };
  logic_->showText = [this](const std::string& caption, const std::string& text) {
    CEditDialog dialog(this);
    dialog.SetText(caption, text);
    dialog.exec();
  };
  // Called from the worker during a run, so the update is queued to the window's thread and the
  // worker does not wait for it. The text is captured by value because the caller's string may be
  // gone when the update runs.
  logic_->showProgress = [self](int position, const std::string& text) {
    QMetaObject::invokeMethod(self, [self, position, text] {
      if (!self) return;
      self->progress_->setValue(position);
      self->step_->setText(QString::fromStdString(text));
    }, Qt::QueuedConnection);
  };
}

CCalibrationAppDlg::~CCalibrationAppDlg() {
  if (worker_.joinable()) {
    logic_->RequestCancel();
    worker_.join();
  }
  // The callbacks hold pointers to this dialog, while the logic object may live on. They are
  // cleared after the join, when the worker can no longer call them.
  logic_->showMessage = nullptr;
  logic_->showText = nullptr;
  logic_->showProgress = nullptr;
}

void CCalibrationAppDlg::StartUp(const std::string& programFolder) {
  start_->setEnabled(logic_->StartUp(programFolder));
}

// Start-up waits for the event loop, after show(), so its message boxes find a visible owner to
// centre on. The arguments are copied because the caller's may be gone by then, and the command
// line is read before StartUp uses the logic.
void CCalibrationAppDlg::Open(const std::vector<std::string>& args, const std::string& programFolder) {
  show();
  QTimer::singleShot(0, this, [this, args, programFolder] {
    logic_->ReadCommandLine(args);
    StartUp(programFolder);
  });
}

// The one button both starts and cancels. A click during a run only requests the stop; the window
// returns to its idle state later, in Finished.
void CCalibrationAppDlg::OnStart() {
  if (logic_->Running()) {
    logic_->RequestCancel();
    return;
  }
  // Assigning to a std::thread that is still joinable ends the program, so a worker that has run
  // out is joined first.
  if (worker_.joinable()) worker_.join();
  logic_->PrepareRun();
  end_->setEnabled(false);
  start_->setText(QString::fromUtf8("キャリブレーション中止"));
  caption_->setText(QString::fromUtf8("進捗："));
  caption_->show();
  // Messages of the worker are shown by the window's thread.
  QPointer<CCalibrationAppDlg> self(this);
  // The blocking connection holds the worker until the box is closed. It would deadlock if used
  // from the window's own thread, so Finished must put the direct callback back.
  logic_->showMessage = [self](const CalibMessage& m) {
    QMetaObject::invokeMethod(self, [self, m] { if (self) ShowBox(self, m); }, Qt::BlockingQueuedConnection);
  };
  worker_ = std::thread([this, self] {
    logic_->RunCalibration();
    // Finished joins the worker, which a thread cannot do to itself, so the call is queued to the
    // window's thread.
    QMetaObject::invokeMethod(self, [self] { if (self) self->Finished(); }, Qt::QueuedConnection);
  });
}

// Runs on the window's thread after the calibration has returned, so the join is short. A status
// other than 0 leaves the start button enabled for another try.
void CCalibrationAppDlg::Finished() {
  if (worker_.joinable()) worker_.join();
  logic_->showMessage = [this](const CalibMessage& m) { ShowBox(this, m); };
  start_->setText(QString::fromUtf8("キャリブレーション開始"));
  end_->setEnabled(true);
  caption_->setText(QString::fromUtf8("結果："));
  step_->setText(QString::fromStdString(logic_->ResultText()));
  if (logic_->lastStatus == 0) start_->setEnabled(false);  // the scanner is calibrated
}

// The end button, Escape and the window's close button all come through here. The joinable check
// covers the gap between the end of the calibration and Finished, when Running() may already be
// false but the worker has not been joined.
void CCalibrationAppDlg::reject() {
  if (logic_->Running() || worker_.joinable()) return;
  QDialog::reject();
}

void CCalibrationAppDlg::ShowAbout() {
  CAboutDlg about(this);
  about.exec();
}

// Keys not handled here go to QDialog, so Escape still leads to reject() and is refused during a
// run.
void CCalibrationAppDlg::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return;  // Enter does nothing
  if (event->key() == Qt::Key_Space && event->modifiers() == Qt::AltModifier) {
    menu_->popup(mapToGlobal(QPoint(0, 0)));
    return;
  }
  QDialog::keyPressEvent(event);
}
