// Closing the progress window and waiting for it.
#include "job/job_progress.h"

#include "platform/sync.h"
#include "platform/termination.h"
#include "scan/rk5_scan_context.h"

int32_t CloseProgressWindow(RK5_SCAN_CONTEXT* context) {
  if (!context) return 0;
  Rk5MessageTarget* window = context->progressWindow.load();
  if (!window) return 0;
  Rk5_CloseProgressWindow(context);
  // The window has handled WM_CLOSE (a send): it is gone for the context,
  // also as the receiver of error reports.
  context->progressWindow.compare_exchange_strong(window, nullptr);
  Rk5MessageTarget* errors = window;
  context->errorWindow.compare_exchange_strong(errors, nullptr);
  return 1;
}

void Rk5_WaitProgressClosed(RK5_SCAN_CONTEXT* context) {
  if (!context) return;
  while (Rk5MessageTarget* window = context->progressWindow.load()) {
    int32_t pressed = 0;
    window->Send(WM_SCAN_QUERY_FLAG, 0, reinterpret_cast<intptr_t>(&pressed));
    // A program asked to end waits for nobody.
    if (pressed == 1 || platform::TerminationSignal() != 0) {
      CloseProgressWindow(context);
      return;
    }
    platform::Sleep(100);
  }
}
