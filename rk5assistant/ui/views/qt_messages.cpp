// Message boxes on the user-interface thread.
#include "ui/views/qt_messages.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QMetaObject>
#include <QPushButton>
#include <QThread>
#include <functional>

#include "scan/rk5_progress.h"

namespace {
QWidget* g_main = nullptr;

template <typename T>
T OnUiThread(const std::function<T()>& call) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || QThread::currentThread() == app->thread()) return call();
  T result{};
  QMetaObject::invokeMethod(app, [&] { result = call(); }, Qt::BlockingQueuedConnection);
  return result;
}

QWidget* Parent(QWidget* main) {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return main && main->isVisible() ? main : nullptr;
}

QMessageBox::Icon IconOf(int type) {
  switch (type & 0xF0) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONWARNING: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

int RunBox(QWidget* parent, int type, const std::string& text, const std::string& caption) {
  QMessageBox box(IconOf(type), QString::fromStdString(caption), QString::fromStdString(text), QMessageBox::NoButton,
                  parent);
  const int buttons = type & 0x0F;
  if (buttons == MB_YESNO || buttons == MB_YESNOCANCEL) {
    box.addButton(QString::fromUtf8("はい(&Y)"), QMessageBox::YesRole)->setObjectName("yes");
    box.addButton(QString::fromUtf8("いいえ(&N)"), QMessageBox::NoRole)->setObjectName("no");
    if (buttons == MB_YESNOCANCEL)
      box.addButton(QString::fromUtf8("キャンセル"), QMessageBox::RejectRole)->setObjectName("cancel");
  } else {
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole)->setObjectName("ok");
  }
  box.exec();
  const QString name = box.clickedButton() ? box.clickedButton()->objectName() : QString("cancel");
  if (name == "yes") return IDYES;
  if (name == "no") return IDNO;
  if (name == "ok") return IDOK;
  return buttons == MB_YESNO ? IDNO : IDCANCEL;
}

void ShowScanBox(Rk5MessageTarget*, const std::string& text, const char* caption, ScanMessageIcon icon) {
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
    return QFileDialog::getSaveFileName(Parent(main_), QString(), QString::fromStdString(initialPath));
  });
  if (path.isEmpty()) return false;
  if (chosen) *chosen = path.toStdString();
  return true;
}

void QtMessages::InstallScanMessages() { Rk5_SetMessageBoxHandler(ShowScanBox); }
