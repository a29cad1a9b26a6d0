// Status reporting and progress posts of a scan run. Every status met in a
// run, on any thread, reaches the user once through Rk5_SetError; the
// engine's threads and the job tell the progress window how far they are
// through the senders below. Windows are message targets: a post returns at
// once, a send waits until the receiver has handled the message.
#pragma once
#include <cstdint>
#include <string>

#include "device/status_level.h"

struct RK5_SCAN_CONTEXT;

inline constexpr uint32_t RK5_WM_USER = 0x0400;
inline constexpr uint32_t RK5_WM_CLOSE = 0x0010;
inline constexpr uint32_t WM_SCAN_ERROR = RK5_WM_USER + 13;           // status, 0 (sent)
inline constexpr uint32_t WM_SCAN_START = RK5_WM_USER + 100;          // 0, 0
inline constexpr uint32_t WM_SCAN_READ_PROGRESS = RK5_WM_USER + 101;  // flags + sheet number, bytes or -1
inline constexpr uint32_t WM_SCAN_IMAGE_PROGRESS = RK5_WM_USER + 102; // flags, position
inline constexpr uint32_t WM_SCAN_TRANSFER_COUNT = RK5_WM_USER + 103; // page number, 0
inline constexpr uint32_t WM_SCAN_LOG_TEXT = RK5_WM_USER + 104;       // 0, text (sent)
inline constexpr uint32_t WM_SCAN_SET_ITEM_TEXT = RK5_WM_USER + 105;  // item, text
inline constexpr uint32_t WM_SCAN_END = RK5_WM_USER + 107;            // 0, 0 (sent)
inline constexpr uint32_t WM_SCAN_QUERY_FLAG = RK5_WM_USER + 108;     // 0, int32_t* that receives 1 when closed by the user (sent)

// The status-text item of the progress window.
inline constexpr int32_t RK5_STATUS_TEXT_ITEM = 8020;

// A window that receives the engine's messages (the progress window, the
// main window). Text parameters of a send stay valid until it returns; a
// posted text must live as long as the program.
class Rk5MessageTarget {
 public:
  virtual ~Rk5MessageTarget() = default;
  virtual void Post(uint32_t message, intptr_t wParam, intptr_t lParam) = 0;
  virtual intptr_t Send(uint32_t message, intptr_t wParam, intptr_t lParam) = 0;
};

// The message box service of the scan errors; without a handler nothing is
// shown. The handler is called on the reporting thread.
using Rk5MessageBoxHandler = void (*)(Rk5MessageTarget* parent, const std::string& text, const char* caption,
                                      ScanMessageIcon icon);
void Rk5_SetMessageBoxHandler(Rk5MessageBoxHandler handler);

// Shows the fixed message of the status over the parent; 1.
int32_t ShowScanErrorMessage(int32_t code, Rk5MessageTarget* parent);
// Records the status as the context's last status and, unless a report is
// already open, sends WM_SCAN_ERROR to the error receiver or, without one,
// shows the message over the owner window. 1.
int32_t Rk5_SetError(int32_t code, RK5_SCAN_CONTEXT* context);

// Senders; each answers 0 and does nothing without a progress window.
int32_t Rk5_SetProgressStatusText(RK5_SCAN_CONTEXT* context, const char* text);
int32_t Rk5_PostImageProgress(RK5_SCAN_CONTEXT* context, int32_t flags, int32_t position);
int32_t Rk5_PostReadProgress(RK5_SCAN_CONTEXT* context, int32_t flags, int32_t position);
int32_t Rk5_PostTransferCount(RK5_SCAN_CONTEXT* context, int32_t count);
int32_t Rk5_PrintProgressLog(RK5_SCAN_CONTEXT* context, const char* format, ...) __attribute__((format(printf, 2, 3)));
int32_t Rk5_PostScanStart(RK5_SCAN_CONTEXT* context);
int32_t Rk5_CloseProgressWindow(RK5_SCAN_CONTEXT* context);
int32_t Rk5_SetJobActive(RK5_SCAN_CONTEXT* context, int32_t active);
// Waits in steps of 100 ms, at most 5000 ms, for the progress window; 1 ready, 0 timed out.
int32_t Rk5_WaitProgressWindow(RK5_SCAN_CONTEXT* context);
