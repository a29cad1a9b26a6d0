// Message boxes on the user-interface thread.
#include "ui/views/qt_messages.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QMetaObject>
#include <QPushButton>
#include <QThread>
#include <functional>
#include <utility>
#include <vector>

#include "controls/box_caption.h"
#include "scan/rk5_progress.h"

namespace {
// The scan message handler is a plain function with no QtMessages object to ask, so the main
// window is kept here as well as in main_. SetMainWindow writes both, and the latest call on any
// QtMessages decides the parent of scan boxes. It must be reset to null before the window is
// destroyed, because Parent dereferences it.
QWidget* g_main = nullptr;

// A call already on the application's thread runs directly, since a blocking queued call to its
// own thread would deadlock; without an application it also runs in place. From another thread the
// caller sleeps until the call is done, which keeps its by-reference captures and result alive.
// The user-interface thread must therefore not be waiting for that caller.
template <typename T>
T OnUiThread(const std::function<T()>& call) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || QThread::currentThread() == app->thread()) return call();
  T result{};
  QMetaObject::invokeMethod(app, [&] { result = call(); }, Qt::BlockingQueuedConnection);
  return result;
}

// Touches widgets, so callers evaluate it inside the function given to OnUiThread. A hidden or
// null main window gives null, and the box becomes a top-level window of its own.
QWidget* Parent(QWidget* main) {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return main && main->isVisible() ? main : nullptr;
}

QMessageBox::Icon IconOf(int type) {
  // The type packs icon and buttons into separate hex digits: MB_YESNO with MB_ICONWARNING is
  // 0x34, where 0x30 selects the icon here and 0x04 the buttons in ButtonsOf.
  switch (type & 0xF0) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONWARNING: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

// The buttons a box type names, in their order, with their answers. Esc
// and the close box answer Cancel where the box has one; a box without
// (OK alone, Yes and No) keeps Qt's own rule: its only button, or No.
struct BoxButton {
  const char* text;
  QMessageBox::ButtonRole role;
  int answer;
};
std::vector<BoxButton> ButtonsOf(int type) {
  const BoxButton ok{"OK", QMessageBox::AcceptRole, IDOK}, cancel{"キャンセル", QMessageBox::RejectRole, IDCANCEL},
      yes{"はい(&Y)", QMessageBox::YesRole, IDYES}, no{"いいえ(&N)", QMessageBox::NoRole, IDNO};
  switch (type & 0x0F) {
    case MB_OKCANCEL: return {ok, cancel};
    case MB_YESNOCANCEL: return {yes, no, cancel};
    case MB_YESNO: return {yes, no};
    default: return {ok};
  }
}

int RunBox(QWidget* parent, int type, const std::string& text, const std::string& caption) {
  QMessageBox box(IconOf(type), QString::fromStdString(caption), QString::fromStdString(text), QMessageBox::NoButton,
                  parent);
  std::vector<std::pair<QAbstractButton*, int>> answers;
  for (const BoxButton& b : ButtonsOf(type)) {
    QPushButton* button = box.addButton(QString::fromUtf8(b.text), b.role);
    // Only the first button finds the list empty, so Enter answers OK or Yes.
    if (answers.empty()) box.setDefaultButton(button);
    if (b.answer == IDCANCEL) box.setEscapeButton(button);
    answers.emplace_back(button, b.answer);
  }
  KeepCaptionWhole(&box);
  box.exec();
  for (const auto& [button, answer] : answers)
    if (box.clickedButton() == button) return answer;
  // An OK box can thus return IDCANCEL although it has no such button.
  return (type & 0x0F) == MB_YESNO ? IDNO : IDCANCEL;  // closed without an answer (the program ends)
}

void ShowScanBox(Rk5MessageTarget*, const std::string& text, const char* caption, ScanMessageIcon icon) {
  // No button bits are set, so ButtonsOf falls to its default, OK alone, and the answer is
  // dropped.
  const int type = icon == ScanMessageIcon::Warning       ? MB_ICONWARNING
                   : icon == ScanMessageIcon::Information ? MB_ICONINFORMATION
                                                          : MB_ICONERROR;
  const std::string title = caption ? caption : "";
  OnUiThread<int>([&] { return RunBox(Parent(g_main), type, text, title); });
}
}  // namespace

void QtMessages::SetMainWindow(QWidget* main) {
  main_ = main;
  g_main = main;
}

int QtMessages::ShowMessage(int type, void*, const std::string& text, const std::string& caption) {
  return OnUiThread<int>([&] { return RunBox(Parent(main_), type, text, caption); });
}

bool QtMessages::AskSavePath(void*, const std::string& initialPath, std::string* chosen) {
  const QString path = OnUiThread<QString>([&] {
    return QFileDialog::getSaveFileName(Parent(main_), QString::fromUtf8("名前を付けて保存"),
                                        QString::fromStdString(initialPath), QString::fromUtf8("すべてのファイル (*.*)"));
  });
  // A cancelled dialog gives an empty path; *chosen then keeps its old value.
  if (path.isEmpty()) return false;
  if (chosen) *chosen = path.toStdString();
  return true;
}

void QtMessages::InstallScanMessages() { Rk5_SetMessageBoxHandler(ShowScanBox); }
