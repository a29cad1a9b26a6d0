// Message boxes and the save-as dialog of the scanner utility. Every box
// goes through one service: the Qt view installs one that opens real boxes,
// tests install one that answers. Texts are UTF-8. The job thread calls it
// too: a view's service runs its boxes on the user-interface thread and
// waits for the answer.
#pragma once
#include <atomic>
#include <string>

// Box types (buttons and icon, added together) and answers.
inline constexpr int MB_OK = 0x00;
inline constexpr int MB_OKCANCEL = 0x01;
inline constexpr int MB_YESNOCANCEL = 0x03;
inline constexpr int MB_YESNO = 0x04;
inline constexpr int MB_ICONERROR = 0x10;
inline constexpr int MB_ICONQUESTION = 0x20;
inline constexpr int MB_ICONWARNING = 0x30;
inline constexpr int MB_ICONINFORMATION = 0x40;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// The caption of the utility's boxes.
inline constexpr const char* kAssistantCaption = "Lumidesk W Assistant";

class MessageService {
 public:
  virtual ~MessageService() = default;
  // Shows a box and answers with one of the ID values.
  virtual int ShowMessage(int type, void* owner, const std::string& text, const std::string& caption) = 0;
  // The save-as dialog (all files, existing folder, overwrite prompt):
  // true with the chosen path, false when cancelled.
  virtual bool AskSavePath(void* owner, const std::string& initialPath, std::string* chosen) = 0;
};

// The service of a program that nobody watches any more (it was asked to
// end): every text goes to standard error and to the error log, boxes get
// the answers nobody gives (IDOK for an OK box, IDCANCEL otherwise) and
// the save-as dialog is cancelled.
class UnattendedMessages : public MessageService {
 public:
  int ShowMessage(int type, void* owner, const std::string& text, const std::string& caption) override;
  bool AskSavePath(void* owner, const std::string& initialPath, std::string* chosen) override;
};

// Installs the service (null: no windows; boxes answer IDOK for an OK box
// and IDCANCEL otherwise, the dialog is cancelled). The caller keeps it
// alive while it is installed.
void SetMessageService(MessageService* service);
MessageService* GetMessageService();

// Raises the modal flag and counter around the box, so that the status
// timer and the tray menu know a box is open, and returns its answer.
int ShowMessageBox(int type, void* owner, std::atomic<int>* modalCount, std::atomic<int>* modalFlag,
                   const std::string& text, const std::string& caption);
// The save-as dialog under the same counter and flag.
bool ShowSaveAsDialog(void* owner, std::atomic<int>* modalCount, std::atomic<int>* modalFlag,
                      const std::string& initialPath, std::string* chosen);
