// Driving modal dialogs and taking screenshots in window tests.
#pragma once
#include <gtest/gtest.h>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <spawn.h>
#include <sys/wait.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

namespace wjtest {
// The widget application of the test program, made on first use.
inline QApplication* WidgetApp() {
  static int argc = 1;
  static char name[] = "wjimage_window_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return app;
}

// Runs action on the first modal dialog of type T once it shows, polling
// for at most ten seconds (then every modal dialog is rejected, so that
// nothing waits for ever).
template <typename T>
void WhenModal(std::function<void(T*)> action, bool* done) {
  auto* timer = new QTimer;
  auto start = std::make_shared<QElapsedTimer>();
  start->start();
  QObject::connect(timer, &QTimer::timeout, [timer, action, done, start] {
    if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
      timer->stop();
      timer->deleteLater();
      *done = true;
      action(dialog);
    } else if (start->elapsed() > 10000) {
      timer->stop();
      timer->deleteLater();
      while (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) modal->reject();
    }
  });
  timer->start(20);
}

// Runs a program, its output discarded; its exit code.
inline int RunProgram(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The screen's pixels of a widget on a real X server, saved at path.
inline QImage Screenshot(QWidget* widget, const std::string& path) {
  QTest::qWait(300);
  EXPECT_EQ(RunProgram({"import", "-window", "root", path}), 0);
  QImage screen(QString::fromStdString(path));
  QImage part = screen.copy(QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size())).convertToFormat(QImage::Format_RGB32);
  part.save(QString::fromStdString(path));
  return part;
}
}  // namespace wjtest
