// The job's side of the progress window: closing it at the end of a run and
// waiting until the user has closed it. The window itself (created by the
// main window before the job thread starts) is a message target registered
// in the scan context; once closed, the context forgets it.
#pragma once
#include <cstdint>

#include "scan/rk5_progress.h"

// Sends WM_CLOSE to the progress window and makes the context forget it. 1,
// or 0 without a window.
int32_t CloseProgressWindow(RK5_SCAN_CONTEXT* context);
// While a progress window exists, asks it every 100 ms whether it was
// closed by the user; the first time it was, closes it. Returns once the
// window is gone. After a termination request it closes the window at once.
void Rk5_WaitProgressClosed(RK5_SCAN_CONTEXT* context);
