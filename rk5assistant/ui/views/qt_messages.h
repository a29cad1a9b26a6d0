// The message boxes of the windows: the message service and the scan
// error boxes as Qt message boxes on the user-interface thread; a caller on
// another thread waits for the answer. Boxes are parented to the modal
// window in front, else to the registered main window when it is shown.
#pragma once
#include <string>

#include "app/message_service.h"

class QWidget;

class QtMessages : public MessageService {
 public:
  explicit QtMessages(QWidget* mainWindow = nullptr) { SetMainWindow(mainWindow); }
  void SetMainWindow(QWidget* main);

  int ShowMessage(int type, void* owner, const std::string& text, const std::string& caption) override;
  bool AskSavePath(void* owner, const std::string& initialPath, std::string* chosen) override;

  // The box of a scan status (installed with Rk5_SetMessageBoxHandler).
  static void InstallScanMessages();

 private:
  QWidget* main_;
};
