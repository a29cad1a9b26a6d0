// The resident program.
#include "ui/views/resident_program.h"

#include <QApplication>

#include "app/launch_app.h"
#include "device/qd_io_settings.h"
#include "ui/views/main_dlg.h"
#include "ui/views/qt_messages.h"

int RunResidentProgram(int argc, char** argv) {
  QApplication qapp(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setApplicationName("rk5assistant");
  QtMessages messages;
  SetMessageService(&messages);
  QtMessages::InstallScanMessages();
  int status = 0;
  {
    CLaunchAppApp app;
    app.InitInstance([&](CLaunchAppApp& started) {
      QdCommIo_LoadSettings(started.ProfileName);
      CMainDlg window;
      messages.SetMainWindow(&window);
      status = window.Create() ? QApplication::exec() : 1;
      messages.SetMainWindow(nullptr);
    });
    // The settings folder could not be made: start-up ended with its message.
    if (app.m_hMutex && app.ProfileName.empty()) status = 1;
  }
  SetMessageService(nullptr);
  return status;
}
