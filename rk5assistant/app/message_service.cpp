// The message service.
#include "app/message_service.h"

#include <cstdio>

#include "device/error_log.h"
#include "settings/settings_text.h"

namespace {
// Not owned here. Atomic because the job thread may read it while another thread installs or
// removes a service.
std::atomic<MessageService*> g_service{nullptr};

// Raises a flag and a counter for the life of a modal box.
class ModalScope {
 public:
  // Either pointer may be null and is then skipped. The destructor undoes both steps on every way
  // out, including an exception from the service.
  ModalScope(std::atomic<int>* count, std::atomic<int>* flag) : count_(count), flag_(flag) {
    if (flag_) *flag_ = 1;
    if (count_) ++*count_;
  }
  ~ModalScope() {
    if (count_) --*count_;
    if (flag_) *flag_ = 0;
  }
  ModalScope(const ModalScope&) = delete;
  ModalScope& operator=(const ModalScope&) = delete;

 private:
  std::atomic<int>* count_;
  std::atomic<int>* flag_;
};
}  // namespace

int UnattendedMessages::ShowMessage(int type, void*, const std::string& text, const std::string&) {
  std::string line;
  // Dropping the carriage returns leaves plain line breaks for standard error.
  for (char c : text)
    if (c != '\r') line += c;
  std::fprintf(stderr, "rk5assistant: %s\n", line.c_str());
  // The log entry stays on one line: "a\r\nb" is printed as two lines but logged as "a b".
  for (char& c : line)
    if (c == '\n') c = ' ';
  WriteErrorLog(nullptr, "%s", SettingsText(line).c_str());
  // The low four bits hold the buttons, the icon sits above them: MB_OK | MB_ICONWARNING is 0x30,
  // which masks to 0 and answers IDOK.
  return (type & 0x0F) == MB_OK ? IDOK : IDCANCEL;
}

bool UnattendedMessages::AskSavePath(void*, const std::string&, std::string*) { return false; }

void SetMessageService(MessageService* service) { g_service = service; }
MessageService* GetMessageService() { return g_service; }

int ShowMessageBox(int type, void* owner, std::atomic<int>* modalCount, std::atomic<int>* modalFlag,
                   const std::string& text, const std::string& caption) {
  ModalScope scope(modalCount, modalFlag);
  // Loaded once, so that the null check and the call see the same pointer even if the service is
  // replaced in between.
  MessageService* service = g_service;
  if (!service) return (type & 0x0F) == MB_OK ? IDOK : IDCANCEL;
  return service->ShowMessage(type, owner, text, caption);
}

bool ShowSaveAsDialog(void* owner, std::atomic<int>* modalCount, std::atomic<int>* modalFlag,
                      const std::string& initialPath, std::string* chosen) {
  ModalScope scope(modalCount, modalFlag);
  MessageService* service = g_service;
  return service && chosen && service->AskSavePath(owner, initialPath, chosen);
}
