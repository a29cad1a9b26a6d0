// The continue question's decision.
#include "job/scan_continue.h"

#include "app/message_service.h"
#include "job/job_runner.h"
#include "scan/rk5_scan_context.h"

// Ends the question unless the scanner successfully reports status 0, so a failed query counts as
// yes; result_ starts at 2, which Result turns into CONTINUE_NO.
bool CScanContinueLogic::OnYes() {
  int32_t set = 0;
  if (Rk5_GetDocumentSetStatus(context_, &set) == 1 && set == 0) {
    ShowMessageBox(MB_OK | MB_ICONERROR, context_ ? context_->ownerWindow : nullptr, nullptr, nullptr,
                   "原稿がありません。\r\n原稿を正しくセットしてください。", "Lumidesk W RD-K47");
    return false;
  }
  result_ = 1;
  return true;
}

int CScanContinueLogic::Result() const { return result_ == 1 ? CONTINUE_YES : CONTINUE_NO; }
