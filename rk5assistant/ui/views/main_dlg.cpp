// The main window.
#include "ui/views/main_dlg.h"

#include <cerrno>

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMetaObject>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "app/launch_app.h"
#include "app/launch_job_manager.h"
#include "app/message_service.h"
#include "app/settings_guard.h"
#include "device/error_log.h"
#include "job/job_progress.h"
#include "job/scan_thread.h"
#include "job/scan_warnings.h"
#include "job/views/job_dialogs.h"
#include "controls/draw_button.h"
#include "controls/static_bmp.h"
#include "controls/window_fit.h"
#include "jobpanel/views/job_panel_view.h"
#include "platform/codepage.h"
#include "scan/rk5_scan_context.h"
#include "ui/views/about_dlg.h"
#include "ui/views/progress_dlg.h"
#include "ui/views/tray_icons.h"
#include "ui/views/tray_menu_filter.h"
#include "ui/window_placement.h"

namespace {
QString U(const char* text) { return QString::fromUtf8(text); }
}  // namespace

CMainDlg::CMainDlg() {
  setObjectName("CMainDlg");
  setWindowTitle(U(kAssistantCaption));
  setWindowIcon(MakeProgramIcon());
  // The class has two bases, so the cast picks the QWidget part explicitly.
  Host.Window = static_cast<QWidget*>(this);
}

// Events are pumped while waiting because the job thread can depend on this one:
// CProgressDlg::Send blocks its caller until the user-interface thread has handled the message, so
// a plain wait here could leave both threads waiting for each other.
CMainDlg::~CMainDlg() {
  // A job still running is waited for with its windows alive.
  while (JobThread && JobThread->Running()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(10);
  }
  TearDown();
}

// Takes everything down in a fixed order; the flag turns a second call into a no-op. The event
// filter goes first, so that the hiding and deleting below no longer pass through it, and the
// timers stop before the objects their handlers use are gone.
void CMainDlg::TearDown() {
  if (tornDown_) return;
  tornDown_ = true;
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
  if (timer_) timer_->stop();
  if (trayRetry_) trayRetry_->stop();
  if (tray_) tray_->hide();
  DestroyProgressWindow();
  // Hiding hands the focus on while the panel's handlers still find their
  // records; then the widgets go, before the stores they read.
  hide();
  // panel_ is a child of panelSlot_ and is deleted with it, so it only needs clearing. The same
  // holds for the Scan, expand and job buttons under leftColumn_.
  delete panelSlot_;
  panelSlot_ = nullptr;
  panel_ = nullptr;
  delete leftColumn_;
  leftColumn_ = nullptr;
  scan_ = expand_ = nullptr;
  for (auto& button : jobButtons_) button = nullptr;
  // The filter was built on menu_, so it goes before the menu. The menu has no parent and
  // QSystemTrayIcon does not own its context menu, hence the explicit delete.
  trayMenuFilter_.reset();
  delete menu_;
  menu_ = nullptr;
  delete tray_;
  tray_ = nullptr;
}

// On the user-interface thread the call has finished when this returns; from another thread it is
// only queued and runs later. Callers must therefore capture by value and not count on the effect
// being there yet.
void CMainDlg::OnUiThread(std::function<void()> call) {
  if (QThread::currentThread() == thread()) call();
  else QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

void CMainDlg::BuildWidgets() {
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  setPalette(palette);
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  // The window follows its layout's size hint, so hiding or showing panelSlot_ alone changes its
  // width. Create relies on this when it measures the two widths.
  outer->setSizeConstraint(QLayout::SetFixedSize);

  leftColumn_ = new QWidget(this);
  auto* left = new QVBoxLayout(leftColumn_);
  // Narrow margins between the columns: expanded, the window fits a screen
  // 1024 pixels wide.
  left->setContentsMargins(8, 10, 4, 10);
  auto* title = new QLabel(U("Lumidesk W RD-K47"), leftColumn_);
  title->setObjectName("title");
  title->setAlignment(Qt::AlignCenter);
  title->setFixedHeight(36);
  title->setStyleSheet("QLabel#title { background: rgb(30,100,200); color: white; font-weight: bold; }");
  left->addWidget(title);
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(4);
  // In an exclusive group, checking one button unchecks the one before it, so SelectJobButton only
  // has to set the new one.
  auto* group = new QButtonGroup(this);
  group->setExclusive(true);
  for (int n = 0; n < JOB_SLOT_COUNT; ++n) {
    auto* button = new CDrawButton(leftColumn_);
    button->setCheckable(true);
    button->setMinimumSize(150, 40);
    button->setObjectName(QString("job%1").arg(n));
    group->addButton(button, n);
    // Slots fill the grid column by column, five to a column: slot 7 lands in row 2, column 1.
    grid->addWidget(button, n % 5, n / 5);
    connect(button, &QPushButton::clicked, this, [this, n] { SelectJobButton(n); });
    jobButtons_[n] = button;
  }
  left->addLayout(grid);
  left->addStretch(1);  // expanded, the Scan button stays at the bottom
  auto* row = new QHBoxLayout;
  scan_ = new QPushButton(U("スキャン"), leftColumn_);
  scan_->setObjectName("scan");
  scan_->setMinimumHeight(44);
  // Stays off until EnableScanButton turns it on. The Enter key obeys the same state, since
  // eventFilter asks isEnabled() before it runs a job.
  scan_->setEnabled(false);
  connect(scan_, &QPushButton::clicked, this, [this] { RunCurrentJob(); });
  expand_ = new QPushButton(U(">>"), leftColumn_);
  expand_->setObjectName("expand");
  expand_->setFixedWidth(40);
  expand_->setMinimumHeight(44);
  connect(expand_, &QPushButton::clicked, this, [this] { SetWindowMode(WindowMode == 1 ? 0 : 1); });
  row->addWidget(scan_, 1);
  row->addWidget(expand_);
  left->addLayout(row);
  outer->addWidget(leftColumn_);

  // The job panel's place, on the panel's background picture.
  auto* background = new CStaticBmp(this);
  background->SetDefaultBitmap();
  panelSlot_ = background;
  panelSlot_->setObjectName("jobPanelSlot");
  auto* panelLayout = new QVBoxLayout(panelSlot_);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  panel_ = new CJobPanelView(*this, panelSlot_);
  panelLayout->addWidget(panel_);
  outer->addWidget(panelSlot_);
}

// The order matters: the stores come before the widgets that show them, both widths are measured
// before anything is placed, and the dialogs and the icon exist before the first scanner check and
// the status timer. A false return leaves the rest unbuilt, which is why other methods test
// pointers such as dialogs_, tray_ and timer_ for null.
bool CMainDlg::Create() {
  if (InitStores() != 0) return false;
  BuildWidgets();
  std::array<CDrawButton*, JOB_SLOT_COUNT> buttons{};
  // The downcast holds because BuildWidgets fills each slot with a CDrawButton, though the member
  // keeps it as a QPushButton.
  for (int n = 0; n < JOB_SLOT_COUNT; ++n) buttons[n] = static_cast<CDrawButton*>(jobButtons_[n]);
  if (panel_->SetJobButtons(buttons) != 0 || panel_->ShowJobSlot(SelectJob) != 0) {
    MessageBox(MB_OK, kGeneralError);
    return false;
  }
  RefreshJobButtons();
  // The window's height and its two widths (of the client area).
  panelSlot_->hide();
  layout()->activate();
  collapsedWidth_ = sizeHint().width();
  panelSlot_->show();
  layout()->activate();
  expandedWidth_ = sizeHint().width();
  windowHeight_ = sizeHint().height();
  panelSlot_->hide();
  layout()->activate();
  ReadPlacement();
  // The window manager frames the window some time after it is shown.
  OnFrameChange(this, [this](const QMargins& seen) { CheckFrame(seen); });
  // SetWindowMode places only a visible window. Here it is still hidden, so the next call places
  // it without showing it.
  SetWindowMode(WindowMode);
  PlaceMainWindow(false);
  SelectJobButton(SelectJob);

  dialogs_ = std::make_unique<QtJobDialogs>(this, ScanContext);
  // A progress window that has closed itself stays allocated until DestroyProgressWindow, so
  // Closed() is asked to keep it from being shown again.
  dialogs_->SetProgressVisible = [this](bool show) {
    if (progress_ && !progress_->Closed()) progress_->setVisible(show);
  };
  // Reads progress_ at each call and so follows the window from job to job; a stored pointer would
  // dangle after the first one is destroyed.
  dialogs_->ProgressWindow = [this]() -> QWidget* { return progress_; };
  AddTrayIcon();
  ScanContext->ownerWindow = &owner_;
  CheckScannerOnce();
  timer_ = new QTimer(this);
  // Fires once for each StartStatusTimer call, so a slow check is not overtaken by the next tick.
  timer_->setSingleShot(true);
  connect(timer_, &QTimer::timeout, this, [this] { OnTimer(); });
  StartStatusTimer();
  // Installed on the application rather than on this window, so that it sees Enter before the
  // focused child does.
  QCoreApplication::instance()->installEventFilter(this);
  return true;
}

void CMainDlg::RefreshJobButtons() {
  for (int n = 0; n < JOB_SLOT_COUNT; ++n) {
    CLaunchJobInfo* job = Host.Jobs ? Host.Jobs->GetJob(n) : nullptr;
    // Names are stored in code page 932 and converted for display. A slot without a job, or a
    // missing job store, gives an empty caption.
    jobButtons_[n]->setText(job ? QString::fromStdString(platform::Cp932ToUtf8(job->SetName)) : QString());
  }
}

// A slot outside the range falls back to 0, so 12 or -1 selects the first job. Result 2 from the
// panel ends the program.
void CMainDlg::SelectJobButton(int slot) {
  if (slot < 0 || slot >= JOB_SLOT_COUNT) slot = 0;
  const int result = panel_->SelectJob(slot);
  if (result == 2) return FatalEnd();
  // Checks SelectJob, not slot: a click has already checked the clicked button, and if the panel
  // kept its former job the mark has to go back to that one.
  jobButtons_[SelectJob]->setChecked(true);
}

// The panel may refuse, and then the mode, caption and layout all stay as they were. A mode other
// than 1 counts as collapsed.
void CMainDlg::SetWindowMode(int mode) {
  if (!panel_->OnExpandPanel(mode == 1)) return;
  WindowMode = mode == 1 ? 1 : 0;
  expand_->setText(WindowMode == 1 ? "<<" : ">>");
  panelSlot_->setVisible(WindowMode == 1);
  if (isVisible()) {
    // The window keeps its corner where it is now.
    WindowRect = CurrentWindowRect();
    PlaceMainWindow(true);
  }
}

// The tray menu and the notification icon; the icon is added in rounds of
// 100 ms until a notification area takes it, while the program works on.
// The menu is a window of its own, not the main window's child, so that it
// opens while a job has disabled the main window; while a modal box blocks
// the icon, the filter opens it.
void CMainDlg::AddTrayIcon() {
  menu_ = new QMenu();
  QAction* open = menu_->addAction(U("Lumidesk W Assistantを開く..."));
  QAction* again = menu_->addAction(U("警告画面を再表示する"));
  QAction* about = menu_->addAction(U("バージョン情報..."));
  menu_->addSeparator();
  QAction* exit = menu_->addAction(U("終了"));
  connect(open, &QAction::triggered, this, [this] {
    OnOpen();
    BringToForeground();
  });
  connect(again, &QAction::triggered, this, [this] { OnShowWarningAgain(); });
  connect(about, &QAction::triggered, this, [this] { OnAboutBox(); });
  connect(exit, &QAction::triggered, this, [this] { OnExit(); });
  // Evaluated each time the menu opens, because a modal box may have come or gone since. About and
  // exit need both counters at zero; opening the window and the warnings stay available.
  connect(menu_, &QMenu::aboutToShow, this, [this, about, exit] {
    const bool free = Host.ModalCount.load() == 0 && Host.ModalOpen.load() == 0;
    about->setEnabled(free);
    exit->setEnabled(free);
  });
  trayMenuFilter_ = std::make_unique<TrayMenuFilter>(menu_);
  tray_ = new QSystemTrayIcon(MakeTrayIcon(false), this);
  tray_->setToolTip(U(kTipUnusable));
  tray_->setContextMenu(menu_);
  connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    if (reason != QSystemTrayIcon::DoubleClick) return;
    OnOpen();
    BringToForeground();
  });
  trayRetry_ = new QTimer(this);
  trayRetry_->setInterval(kTrayRetryMs);
  // One attempt to show the icon. With 300 rounds at 100 ms the program waits roughly 30 seconds
  // for a notification area before it reports the failure and ends.
  auto round = [this] {
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
      tray_->show();
      trayShown_ = true;
      trayRetry_->stop();
      return;
    }
    WriteErrorLog(nullptr, "CMainDlg::OnInitDialog() ::Shell_NotifyIcon() fail. GetLastError=0x%08x", 0u);
    if (++trayRounds_ >= kTrayRounds) {
      // Stopped before the message appears, so that no further round can fire while the box is
      // open.
      trayRetry_->stop();
      MessageBox(MB_OK, kGeneralError);
      FatalEnd();
    }
  };
  connect(trayRetry_, &QTimer::timeout, this, round);
  // Started before the first attempt, so that the stop() inside a successful round takes effect.
  // In the other order the timer would go on ticking after the icon is shown.
  trayRetry_->start();
  round();
}

void CMainDlg::SetTrayIcon(bool usable, const std::string& tip) {
  if (!tray_) return;
  tray_->setIcon(MakeTrayIcon(usable));
  tray_->setToolTip(QString::fromStdString(tip));
}

void CMainDlg::EnableScanButton(bool enable) {
  if (scan_) scan_->setEnabled(enable);
}

// An open window keeps the place it has now; a hidden one returns to the WindowRect stored when it
// was hidden, with its captions read afresh. Focus is set only on this second path, so opening an
// already visible window does not take it from the control in use.
void CMainDlg::OnOpen() {
  if (Shown) {
    WindowRect = CurrentWindowRect();
  } else {
    RefreshJobButtons();
    panel_->RefreshAllJobButtons();
  }
  PlaceMainWindow(true);
  if (!Shown) {
    jobButtons_[SelectJob]->setFocus();
    Shown = true;
  }
}

RECT CMainDlg::CurrentWindowRect() const {
  const QMargins seen = FrameMarginsOf(this);
  const QRect frame = geometry().marginsAdded(seen.isNull() ? frameMargins_ : seen);
  // Right and bottom lie one past the last pixel: left 100 and width 400 give 500, where
  // QRect::right() would say 499.
  return RECT{frame.left(), frame.top(), frame.left() + frame.width(), frame.top() + frame.height()};
}

// Works on the frame's rectangle, not the client's: the known margins are added before fitting and
// passed on to the move. While frameMargins_ is still empty both are equal, and CheckFrame places
// the window again once the real margins arrive.
void CMainDlg::PlaceMainWindow(bool show) {
  // The client's width by the mode; its height as the layout makes it.
  layout()->activate();
  const QSize client(WindowMode == 1 ? expandedWidth_ : collapsedWidth_, sizeHint().height());
  const QSize frame = client.grownBy(frameMargins_);
  // The screen is chosen by the middle of the frame: a corner at (100, 50) with a 400 x 300 frame
  // asks for the screen at (300, 200).
  const QRect area = ScreenAreaAt(QPoint(WindowRect.left + frame.width() / 2, WindowRect.top + frame.height() / 2));
  WindowRect = PlaceWindowRect(WindowRect, frame.width(), frame.height(),
                               ScreenArea{area.left(), area.top(), area.width(), area.height()});
  MoveFrameTo(this, QPoint(WindowRect.left, WindowRect.top), frameMargins_);
  if (show) {
    showNormal();
    raise();
  }
}

// Equal margins return at once, which ends the cycle of a move causing another report. A hidden
// window only remembers the margins for its next placement. They are stored first because both
// calls below read them.
void CMainDlg::CheckFrame(const QMargins& seen) {
  if (seen == frameMargins_) return;
  frameMargins_ = seen;
  if (!isVisible()) return;
  WindowRect = CurrentWindowRect();
  PlaceMainWindow(false);
}

// With the main window hidden there is no frame to centre on, so the area of the screen at its
// saved corner is used instead.
void CMainDlg::PlaceOver(QWidget* window) {
  const QRect around = isVisible() ? FrameGeometryOf(this) : ScreenAreaAt(QPoint(WindowRect.left, WindowRect.top));
  MoveCentredOver(window, around, this);
}

void CMainDlg::BringToForeground() {
  raise();
  activateWindow();
  show();
}

// PrepareRun is asked last, so the panel is not told to prepare a run that cannot start for lack
// of dialogs.
void CMainDlg::RunCurrentJob() {
  if (!dialogs_ || !panel_ || !panel_->PrepareRun()) return;
  StartCurrentJob(*this, dialogs_.get());
}

// The flag changes at once on the calling thread, so TimerStopped() is already right while the
// timer itself, which belongs to the user-interface thread, may still wait for its queued call.
void CMainDlg::StopStatusTimer() {
  timerStopped_ = true;
  OnUiThread([this] {
    if (timer_) timer_->stop();
  });
}

void CMainDlg::StartStatusTimer() {
  timerStopped_ = false;
  OnUiThread([this] {
    if (timer_) timer_->start(kStatusTimerMs);
  });
}

void CMainDlg::EnableWindow(bool enable) {
  OnUiThread([this, enable] { setEnabled(enable); });
}

void CMainDlg::EndApplication() {
  OnUiThread([this] { FatalEnd(); });
}

// Hides without deleting, since callers may still be inside a handler of these widgets; TearDown
// deletes them later. Exit code 1 tells this end from the normal one in OnExit.
void CMainDlg::FatalEnd() {
  // The icon and the windows go now; the stores when the loop has ended.
  if (timer_) timer_->stop();
  if (trayRetry_) trayRetry_->stop();
  if (tray_) tray_->hide();
  DestroyProgressWindow();
  hide();
  QCoreApplication::exit(1);
}

// At most one progress window exists, so an earlier one is destroyed first. The new one is placed
// before it is shown, and the scan context gets its pointer last, when it can take messages.
void CMainDlg::CreateProgressWindow(int showLog) {
  DestroyProgressWindow();
  // A window of its own, so that it stays usable while the job disables
  // the main window, kept above the main window by the window manager.
  progress_ = new CProgressDlg(ScanContext, showLog, nullptr);
  progress_->setWindowIcon(windowIcon());
  if (isVisible()) {
    // winId() forces the native window into being; before that windowHandle() is null and no
    // transient parent could be set.
    progress_->winId();
    if (progress_->windowHandle() && windowHandle()) progress_->windowHandle()->setTransientParent(windowHandle());
  }
  PlaceOver(progress_);
  progress_->show();
  Host.ProgressWindow = progress_;
  ScanContext->progressWindow = progress_;
  ScanContext->errorWindow = progress_;
}

void CMainDlg::DestroyProgressWindow() {
  if (!progress_) return;
  if (ScanContext) {
    Rk5MessageTarget* window = progress_;
    // Clears the pointer only if it still names this window, so another target set meanwhile
    // survives. The exchange writes to its first argument on failure, hence the local copy. Errors
    // are turned to owner_, which ignores them, before the window is deleted.
    ScanContext->progressWindow.compare_exchange_strong(window, nullptr);
    ScanContext->errorWindow = &owner_;
  }
  delete progress_;
  progress_ = nullptr;
  Host.ProgressWindow = nullptr;
}

JobQuestions* CMainDlg::Questions() { return dialogs_.get(); }

bool CMainDlg::OnCancel() {
  if (!panel_->CommitBeforeHide()) return false;
  HideCommitted();
  return true;
}

// The rectangle is read before hide(), while the window still has its frame on screen; OnOpen and
// OnExit later use this stored value.
void CMainDlg::HideCommitted() {
  jobButtons_[SelectJob]->setFocus();
  SaveSelectedJob();
  WindowRect = CurrentWindowRect();
  hide();
  Shown = false;
}

// Runs in the order commit, ask, hide, save, quit. Only a refused commit or an answer other than
// yes stops it; a failure to store the window's place is reported and the program still ends.
bool CMainDlg::OnExit() {
  // Pending edits first: a refused commit (an empty name) keeps the
  // program running as it was. Edits the settings files still did not
  // take are named in the question: No keeps them, and a later commit
  // (this question again, among others) tries to store them again.
  if (!panel_->CommitBeforeHide()) return false;
  const std::string unstored = panel_->UnstoredJobLines();
  std::string question =
      "Lumidesk W Assistant プログラムの終了が選択されました。\n"
      "本体ボタンでのスキャニングはできなくなります。\n";
  if (!unstored.empty())
    question += "\n次のジョブの設定の変更は設定ファイルに保存できていないため、終了すると失われます。\n" + unstored +
                "「いいえ」を選ぶと終了せず、次に設定を保存するときにもう一度保存します。\n\n";
  question += "このプログラムを終了してもよろしいですか？";
  const int answer = MessageBox(MB_YESNO | (unstored.empty() ? MB_ICONINFORMATION : MB_ICONWARNING), question);
  if (answer != IDYES) return false;
  // Comes before the placement is written, because it brings WindowRect up to date. A window
  // already hidden had that done when it was hidden.
  if (Shown) HideCommitted();
  if (WriteWindowInfo(WindowRect, WindowMode) != 0) {
    // Taken at once, as the calls that build the message could overwrite errno.
    const int error = errno;
    const std::string file = GetLaunchApp() ? GetLaunchApp()->ProfileName : std::string();
    MessageBox(MB_OK | MB_ICONERROR, "画面位置の保存に失敗しました。" + SettingsNotStoredLines(file, error));
  }
  if (timer_) timer_->stop();
  if (tray_) tray_->hide();
  QCoreApplication::quit();
  return true;
}

void CMainDlg::OnAboutBox() {
  OnAbout([this](const AboutInfo& info) {
    // A hidden main window is no use as a parent, so the box then stands alone. exec() returns
    // only when it is closed, so info is needed no longer than this callback.
    CAboutDlg about(info, isVisible() ? this : nullptr);
    about.exec();
  });
}

void CMainDlg::OnShowWarningAgain() {
  if (Host.Jobs) ResetWarningMessage(Host.Jobs->FileName);
}

// Closing only hides: the event is refused so that Qt leaves the window alone, and OnCancel hides
// it if the panel's edits can be committed.
void CMainDlg::closeEvent(QCloseEvent* event) {
  event->ignore();
  OnCancel();
}

void CMainDlg::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    OnCancel();
    return;
  }
  QWidget::keyPressEvent(event);
}

// Sees the events of the whole application, so it first narrows them to Enter on a widget of this
// window. Other windows, objects that are not widgets and open popups such as menus keep their
// Enter.
bool CMainDlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress || tornDown_) return QWidget::eventFilter(watched, event);
  const auto* key = static_cast<QKeyEvent*>(event);
  auto* widget = qobject_cast<QWidget*>(watched);
  if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || !widget || widget->window() != this ||
      QApplication::activePopupWidget())
    return QWidget::eventFilter(watched, event);
  // Enter runs the current job when the Scan button may; it never reaches
  // the focused control.
  if (scan_ && scan_->isEnabled() && !key->isAutoRepeat()) {
    RunCurrentJob();
    if (scan_) scan_->setEnabled(false);
  }
  // Swallowed even when nothing was run; otherwise Enter would reach the focused control while
  // scanning is off.
  return true;
}
