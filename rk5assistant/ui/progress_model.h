// The progress window's state (CProgressDlg without its widgets): the texts
// of its items, its two bars, the log, the caption and the button, reduced
// from the messages the scan engine and the job send it. The view shows
// what this holds after each message; tests feed it a scan's messages.
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "settings/scan_param.h"

struct RK5_SCAN_CONTEXT;

// Items of the progress window.
inline constexpr int PROGRESS_ITEM_SCAN_TYPE = 8024;
inline constexpr int PROGRESS_ITEM_PAPER = 8025;
inline constexpr int PROGRESS_ITEM_MODE = 8026;
inline constexpr int PROGRESS_ITEM_RESOLUTION = 1068;
inline constexpr int PROGRESS_ITEM_READ_TEXT = 8022;
inline constexpr int PROGRESS_ITEM_PROCESS_TEXT = 8023;
inline constexpr int PROGRESS_ITEM_STATUS = 8020;

// Flag bits of the progress messages.
inline constexpr intptr_t PROGRESS_TEXT = 0x800000;
inline constexpr intptr_t PROGRESS_RUNNING = 0x400000;
inline constexpr intptr_t PROGRESS_DONE = 0x200000;
inline constexpr intptr_t PROGRESS_FRONT = 0x8000;
inline constexpr intptr_t PROGRESS_BACK = 0x4000;

class CProgressModel {
 public:
  // What a press of the button asks the view to do.
  enum class ButtonAction {
    None,        // ignored (a second press, or nothing to cancel)
    CancelScan,  // signal the engine's cancel event
    Close,       // after completion: the job's wait closes the window
  };

  // What a message asks of the window beyond its state.
  enum class Effect {
    None,
    ShowError,  // show the scan error's message over the window
    Close,      // WM_CLOSE: the window goes
  };

  explicit CProgressModel(int showLog) : logVisible_(showLog != 0) {}

  // Applies one message of the scan context's senders; `text` is the
  // message's text, copied when it was sent. WM_SCAN_QUERY_FLAG stores the
  // cancel-pressed flag through lParam.
  Effect Apply(const RK5_SCAN_CONTEXT* context, uint32_t message, intptr_t wParam, intptr_t lParam,
               const std::string& text);

  // WM_SCAN_START with the context's parameter block (null: ignored) and the
  // pixel-buffer size of the first page slot.
  void OnScanStart(const RK5_SCAN_PARAM* param, int64_t firstSlotBytes);
  // WM_SCAN_READ_PROGRESS: flags and sheet number, position (-1 full).
  void OnReadProgress(intptr_t wParam, intptr_t position);
  // WM_SCAN_IMAGE_PROGRESS: flags and the processed sheet's number (low 12
  // bits), or else the context's current sheet number.
  void OnImageProgress(intptr_t wParam, intptr_t position, int sheet);
  void OnTransferCount(int count);
  void OnLogText(const std::string& text);
  void OnItemText(int item, const std::string& text);
  // WM_SCAN_END: the run is complete.
  void OnComplete();
  // The Cancel/Close button; `hasParam` whether the context holds a
  // parameter block, `engineEnding` whether the engine already ends the run.
  ButtonAction OnButton(bool hasParam, bool engineEnding);
  // WM_SCAN_ERROR: the last status shown; the sheet being read has failed.
  void OnError(int32_t status) {
    lastError_ = status;
    ++errorsInSheet_;
  }

  // The item's text (UTF-8); empty when never set.
  std::string Text(int item) const;
  const std::string& Caption() const { return caption_; }
  const std::string& ButtonText() const { return button_; }
  const std::string& Log() const { return log_; }
  bool LogVisible() const { return logVisible_; }
  bool Completed() const { return completed_; }
  bool CancelPressed() const { return cancelPressed_; }
  int ReadRange() const { return readRange_; }
  int ReadPosition() const { return readPos_; }
  int ProcessPosition() const { return processPos_; }
  int32_t LastError() const { return lastError_; }

 private:
  std::map<int, std::string> texts_;
  std::string caption_ = "スキャン中";
  std::string button_ = "キャンセル";
  std::string log_;
  bool logVisible_;
  bool completed_ = false;
  bool cancelPressed_ = false;
  int readRange_ = 100;
  int readPos_ = 0;
  int processPos_ = 0;
  int32_t lastError_ = 0;
  int errorsInSheet_ = 0;  // errors since the sheet being read started
  std::string lastSheetText_;  // the text of the last sheet that ended
};

// The reading bar's range before the 7 % margin: for the automatic and the
// whole-image paper sizes the most a sheet can give at the resolution, else
// the first page slot's buffer; doubled for both sides.
int64_t ProgressReadBytes(const RK5_SCAN_PARAM& param, int64_t firstSlotBytes);
