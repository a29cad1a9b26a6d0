// What the page processing needs of the scan engine that runs it: progress
// posts to the progress window (WM_USER+102) and its log lines
// (WM_USER+104), engine log lines, error reports (Rk5_SetError) and the
// run's cancel and end requests. The scan engine's context implements it;
// tests record what they are given.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

class Rk5PageHost {
 public:
  virtual ~Rk5PageHost() = default;
  // WM_USER+102 with the progress word and value.
  virtual void PostImageProgress(uint32_t wParam, int32_t lParam) = 0;
  // One line of the engine's log (a failed call with its status).
  virtual void Log(const std::string& line) = 0;
  // One line of the progress window's log (the step being done); hosts
  // without a progress window keep it with the other lines.
  virtual void ProgressLog(const std::string& line) { Log(line); }
  // Reports a status to the user (the progress window's error box).
  virtual void ReportError(int32_t status) = 0;
  // True while a user cancel or an end request is pending for the run.
  virtual bool StopRequested() = 0;
};

// Progress words of the image thread.
inline constexpr uint32_t RK5_PROGRESS_STEP = 0x400000;
inline constexpr uint32_t RK5_PROGRESS_ITEM_START = 0x800000 + 0x400000;
inline constexpr uint32_t RK5_PROGRESS_ITEM_END = 0x800000 + 0x200000;
inline constexpr uint32_t RK5_PROGRESS_FRONT = 0x8000;
inline constexpr uint32_t RK5_PROGRESS_BACK = 0x4000;
inline constexpr uint32_t RK5_PROGRESS_ANALYSIS_DONE = 0xC00000;
inline constexpr uint32_t RK5_PROGRESS_GROUP_DONE = 0xA00000;

// Engine status: paper analysis called with none of its switches on.
inline constexpr int32_t RK5_STS_NOTHING_TO_ANALYSE = 0x20330200;

// Logs "<what>:0x%08x" with the status.
inline void LogStatus(Rk5PageHost* host, const char* what, int32_t status) {
  char text[160];
  std::snprintf(text, sizeof text, "%s:0x%08x", what, static_cast<uint32_t>(status));
  host->Log(text);
}
