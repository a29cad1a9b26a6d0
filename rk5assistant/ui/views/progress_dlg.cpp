// The progress window.
#include "ui/views/progress_dlg.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFormLayout>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QThread>
#include <QVBoxLayout>

#include "controls/button_faces.h"
#include "controls/draw_button.h"
#include "scan/rk5_scan_context.h"

namespace {
QString U(const std::string& text) { return QString::fromStdString(text); }
constexpr QSize kButtonSize(96, 24);
// Messages whose lParam is a text.
bool CarriesText(uint32_t message) { return message == WM_SCAN_SET_ITEM_TEXT || message == WM_SCAN_LOG_TEXT; }
}  // namespace

// The widgets keep no state of their own: model_ takes the messages and Refresh copies it to the
// screen. The call at the end fills the window before it is first shown.
CProgressDlg::CProgressDlg(RK5_SCAN_CONTEXT* context, int showLog, QWidget* owner)
    : QDialog(owner), context_(context), model_(showLog) {
  setObjectName("CProgressDlg");
  setModal(false);
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  const char* labels[] = {"スキャン方法：", "用紙サイズ：", "カラーモード：", "解像度："};
  for (int i = 0; i < 4; ++i) {
    items_[i] = new QLabel(this);
    form->addRow(QString::fromUtf8(labels[i]), items_[i]);
  }
  layout->addLayout(form);
  readBar_ = new QProgressBar(this);
  readBar_->setTextVisible(false);
  readText_ = new QLabel(this);
  processBar_ = new QProgressBar(this);
  processBar_->setTextVisible(false);
  processBar_->setRange(0, 100);
  processText_ = new QLabel(this);
  for (QWidget* w : {static_cast<QWidget*>(readBar_), static_cast<QWidget*>(readText_),
                     static_cast<QWidget*>(processBar_), static_cast<QWidget*>(processText_)})
    layout->addWidget(w);
  log_ = new QPlainTextEdit(this);
  log_->setReadOnly(true);
  log_->setMinimumHeight(120);
  layout->addWidget(log_);
  status_ = new QLabel(this);
  layout->addWidget(status_);
  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  layout->addWidget(line);
  button_ = new CDrawButton(this);
  button_->setFixedSize(kButtonSize);
  // A dialog's push buttons are auto-default and would answer Enter, which could cancel a running
  // scan by accident.
  button_->setAutoDefault(false);
  layout->addWidget(button_, 0, Qt::AlignRight);
  connect(button_, &QPushButton::clicked, this, [this] { OnButton(); });
  setFixedWidth(340);
  Refresh();
}

// Copies the whole model on each call, so it need not know which message changed what.
void CProgressDlg::Refresh() {
  setWindowTitle(U(model_.Caption()));
  const int ids[] = {PROGRESS_ITEM_SCAN_TYPE, PROGRESS_ITEM_PAPER, PROGRESS_ITEM_MODE, PROGRESS_ITEM_RESOLUTION};
  for (int i = 0; i < 4; ++i) items_[i]->setText(U(model_.Text(ids[i])));
  // The range goes before the value, because QProgressBar ignores a value outside its current
  // range. A maximum of 0 makes the bar show a busy indicator.
  readBar_->setRange(0, model_.ReadRange());
  readBar_->setValue(model_.ReadPosition());
  readText_->setText(U(model_.Text(PROGRESS_ITEM_READ_TEXT)));
  processBar_->setValue(model_.ProcessPosition());
  processText_->setText(U(model_.Text(PROGRESS_ITEM_PROCESS_TEXT)));
  status_->setText(U(model_.Text(PROGRESS_ITEM_STATUS)));
  // The text edit gives its lines back with "\n" alone. Without the replacement, a log with "\r\n"
  // would differ each time and be set again on each refresh.
  const QString log = U(model_.Log()).replace("\r\n", "\n");
  // Setting the text resets the scroll position, so it is done only for a changed log, which then
  // scrolls to its newest line.
  if (log_->toPlainText() != log) {
    log_->setPlainText(log);
    log_->verticalScrollBar()->setValue(log_->verticalScrollBar()->maximum());
  }
  // Without the log the window is shorter.
  log_->setVisible(model_.LogVisible());
  // The button's faces carry its caption ("キャンセル", "閉じる" once complete).
  const QString caption = U(model_.ButtonText());
  if (button_->text() != caption) {
    SetButtonFace(button_, StandardButtonPanels(kButtonSize), caption, &kWhiteCaption);
    button_->SetCaption(caption);
  }
  adjustSize();
}

// The text is copied before returning, since the sender's buffer may be gone when the queued call
// runs. Only for text messages is l read as a pointer; for others it passes through as a number. A
// null pointer gives an empty text.
void CProgressDlg::Post(uint32_t message, intptr_t w, intptr_t l) {
  std::string text = CarriesText(message) && l ? reinterpret_cast<const char*>(l) : "";
  QMetaObject::invokeMethod(
      this, [this, message, w, l, text] { Handle(message, w, l, text); }, Qt::QueuedConnection);
}

// On the window's own thread the handler is called directly, because a blocking queued call to the
// same thread would deadlock. From another thread the caller waits, which is why the lambda may
// capture locals by reference.
intptr_t CProgressDlg::Send(uint32_t message, intptr_t w, intptr_t l) {
  std::string text = CarriesText(message) && l ? reinterpret_cast<const char*>(l) : "";
  if (QThread::currentThread() == thread()) return Handle(message, w, l, text);
  intptr_t result = 0;
  QMetaObject::invokeMethod(
      this, [&] { result = Handle(message, w, l, text); }, Qt::BlockingQueuedConnection);
  return result;
}

intptr_t CProgressDlg::Handle(uint32_t message, intptr_t w, intptr_t l, const std::string& text) {
  switch (model_.Apply(context_, message, w, l, text)) {
    case CProgressModel::Effect::ShowError:
      // Refreshed first, so that the window behind the error box already shows the new state.
      Refresh();
      ShowScanErrorMessage(static_cast<int32_t>(w), this);
      return 0;
    case CProgressModel::Effect::Close:
      // The window is only marked and hidden; CMainDlg still holds the pointer and deletes it
      // later.
      closed_ = true;
      hide();
      return 0;
    case CProgressModel::Effect::None: break;
  }
  // A flag query skips the refresh, so frequent polling does not redraw the window.
  if (message != WM_SCAN_QUERY_FLAG) Refresh();
  return 0;
}

// The model chooses the action from two facts: whether scan parameters exist, and whether a cancel
// or end request is already under way. A cancel only signals the event; the window stays open.
void CProgressDlg::OnButton() {
  const bool hasParam = Rk5_HasScanParam(context_);
  const bool ending = context_ && (context_->cancelRequest.load() != 0 || context_->endRequest.load() != 0);
  const CProgressModel::ButtonAction action = model_.OnButton(hasParam, ending);
  if (action == CProgressModel::ButtonAction::CancelScan) platform::SetEvent(context_->events[RK5_EV_USER_CANCEL]);
  // After completion the job's wait sees the flag and closes the window;
  // with no job waiting any more it goes at once.
  if (action == CProgressModel::ButtonAction::Close && (!context_ || context_->jobActive.load() == 0) &&
      (!context_ || context_->progressWindow.load() != this)) {
    // Reached only when no job is active and the context no longer names this window. If jobActive
    // is 0 but progressWindow still points here, the window stays.
    closed_ = true;
    hide();
  }
  Refresh();
}

// QDialog would take Escape as a rejection and hide the window without setting closed_, so both
// keys end here.
void CProgressDlg::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) return;
  QDialog::keyPressEvent(event);
}

// The title bar cannot close the window either; it goes through the button or the job's close
// message.
void CProgressDlg::closeEvent(QCloseEvent* event) { event->ignore(); }
