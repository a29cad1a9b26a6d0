// Status reporting and the progress senders.
#include "scan/rk5_progress.h"

#include <cstdarg>
#include <cstdio>

#include "platform/sync.h"
#include "scan/rk5_scan_context.h"

namespace {
// Records the statuses of a run, shows them to the user and passes progress to the window.
// Rk5_SetError stores a status and then either sends it to the error window or calls the message
// box handler kept here, which is atomic because it may be set and read on different threads. The
// progress senders fetch the window from the context and answer 0 when there is none.
std::atomic<Rk5MessageBoxHandler> g_messageBox{nullptr};

Rk5MessageTarget* Progress(RK5_SCAN_CONTEXT* context) { return context ? context->progressWindow.load() : nullptr; }
}  // namespace

void Rk5_SetMessageBoxHandler(Rk5MessageBoxHandler handler) { g_messageBox = handler; }

// The handler is loaded once, so the pointer tested is the one called even if it is replaced
// meanwhile.
int32_t ShowScanErrorMessage(int32_t code, Rk5MessageTarget* parent) {
  ScanMessageIcon icon = ScanMessageIcon::Error;
  const std::string text = GetScanErrorText(code, &icon);
  if (Rk5MessageBoxHandler handler = g_messageBox.load()) handler(parent, text, SCAN_MESSAGE_CAPTION, icon);
  return 1;
}

int32_t Rk5_SetError(int32_t code, RK5_SCAN_CONTEXT* context) {
  if (!context) return 1;
  context->lastStatus = code;
  int32_t none = 0;
  // Takes effect only while firstStatus is 0, so later errors change lastStatus but not the first
  // one.
  context->firstStatus.compare_exchange_strong(none, code);
  // One report at a time: a status that arrives while one is open is only recorded.
  if (context->errorBoxGuard.exchange(1) != 0) return 1;
  if (Rk5MessageTarget* receiver = context->errorWindow.load()) {
    receiver->Send(WM_SCAN_ERROR, code, 0);
  } else {
    ShowScanErrorMessage(code, context->ownerWindow);
  }
  // Reached only after the send or the message box has returned, so the guard covers the whole
  // time the report is open.
  context->errorBoxGuard = 0;
  return 1;
}

int32_t Rk5_SetProgressStatusText(RK5_SCAN_CONTEXT* context, const char* text) {
  Rk5MessageTarget* w = Progress(context);
  if (!w) return 0;
  w->Post(WM_SCAN_SET_ITEM_TEXT, RK5_STATUS_TEXT_ITEM, reinterpret_cast<intptr_t>(text));
  return 1;
}

int32_t Rk5_PostImageProgress(RK5_SCAN_CONTEXT* context, int32_t flags, int32_t position) {
  Rk5MessageTarget* w = Progress(context);
  if (!w) return 0;
  w->Post(WM_SCAN_IMAGE_PROGRESS, flags, position);
  return 1;
}

// ReadThread passes 0xC00000 plus the sheet number as flags, so sheet 3 arrives as 0xC00003.
int32_t Rk5_PostReadProgress(RK5_SCAN_CONTEXT* context, int32_t flags, int32_t position) {
  Rk5MessageTarget* w = Progress(context);
  if (!w) return 0;
  w->Post(WM_SCAN_READ_PROGRESS, flags, position);
  return 1;
}

int32_t Rk5_PostTransferCount(RK5_SCAN_CONTEXT* context, int32_t count) {
  Rk5MessageTarget* w = Progress(context);
  if (!w) return 0;
  w->Post(WM_SCAN_TRANSFER_COUNT, count, 0);
  return 1;
}

int32_t Rk5_PrintProgressLog(RK5_SCAN_CONTEXT* context, const char* format, ...) {
  Rk5MessageTarget* w = Progress(context);
  if (!w || !format) return 0;
  char text[128];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // Sent, not posted, because the text lies on this stack frame; it is cut to 127 characters and
  // the terminator.
  w->Send(WM_SCAN_LOG_TEXT, 0, reinterpret_cast<intptr_t>(text));
  return 1;
}

int32_t Rk5_PostScanStart(RK5_SCAN_CONTEXT* context) {
  Rk5MessageTarget* w = Progress(context);
  if (!w) return 0;
  {
    // What the window shows is taken now: by the time it handles the
    // message the run's parameters and page images may be gone.
    std::lock_guard<platform::CriticalSection> lock(context->lock);
    RK5_SCAN_CONTEXT::ScanStart& start = context->scanStart;
    const QD_IM_IMAGE* first = context->pageImages ? context->pageImages[0] : nullptr;
    // Without parameters or a first page image the message is still posted, but valid is false and
    // the other fields keep their old contents.
    start.valid = context->paramInUse && first;
    if (start.valid) {
      start.param = *context->paramInUse;
      start.firstSlotBytes = first->bufferSize;
    }
  }
  w->Post(WM_SCAN_START, 0, 0);
  return 1;
}

int32_t Rk5_CloseProgressWindow(RK5_SCAN_CONTEXT* context) {
  Rk5MessageTarget* w = Progress(context);
  if (!w) return 0;
  w->Send(RK5_WM_CLOSE, 0, 0);
  return 1;
}

int32_t Rk5_SetJobActive(RK5_SCAN_CONTEXT* context, int32_t active) {
  if (!Progress(context)) return 0;
  context->jobActive = active;
  return 1;
}

int32_t Rk5_WaitProgressWindow(RK5_SCAN_CONTEXT* context) {
  if (!context) return 0;
  // Checks 51 times with 50 sleeps between, so a window that appears during the last sleep is
  // still found.
  for (int waited = 0; waited <= 5000; waited += 100) {
    if (context->progressWindow.load()) return 1;
    if (waited < 5000) platform::Sleep(100);
  }
  return 0;
}
