// The progress window of the headless program: status lines, the log and
// each sheet's end are printed; scan errors are shown as messages. A sheet
// whose reading met an error is printed as failed, never as read.
#pragma once
#include <functional>
#include <string>

#include "scan/rk5_progress.h"

class ConsoleProgress : public Rk5MessageTarget {
 public:
  using Printer = std::function<void(const std::string&)>;
  using ErrorShower = std::function<int32_t(int32_t code, Rk5MessageTarget* parent)>;
  // `print` gets each line; `showError` shows a scan error's message.
  ConsoleProgress(Printer print, ErrorShower showError)
      : print_(std::move(print)), showError_(std::move(showError)) {}

  void Post(uint32_t message, intptr_t w, intptr_t l) override { Handle(message, w, l); }
  intptr_t Send(uint32_t message, intptr_t w, intptr_t l) override {
    Handle(message, w, l);
    return 0;
  }

 private:
  void Handle(uint32_t message, intptr_t w, intptr_t l);

  Printer print_;
  ErrorShower showError_;
  int errorsInSheet_ = 0;  // errors since the current sheet started
};
