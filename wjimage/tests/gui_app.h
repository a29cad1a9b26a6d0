// The toolkit's application object that painting needs (offscreen),
// made once for the test program.
#pragma once
#include <QGuiApplication>

namespace wjtest {
inline void NeedGuiApp() {
  static int argc = 1;
  static char name[] = "wjimage_tests";
  static char* argv[] = {name, nullptr};
  if (!QGuiApplication::instance()) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QGuiApplication(argc, argv);
  }
}
}  // namespace wjtest
