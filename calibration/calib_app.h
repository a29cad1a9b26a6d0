// The calibration program's logic behind its dialog: the command line, the
// start-up (open, initialise, optionally save the scanner's calibration
// data), the calibration run with its progress and result, and the status
// messages. Views (the window, the command line) attach through callbacks;
// tests drive it directly.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "calibration/calib_messages.h"
#include "calibration/qd_dv_calib.h"

class CCalibrationLogic {
 public:
  CCalibrationLogic();
  ~CCalibrationLogic();
  CCalibrationLogic(const CCalibrationLogic&) = delete;
  CCalibrationLogic& operator=(const CCalibrationLogic&) = delete;

  // A message box (status message, notice or listing) and the progress.
  std::function<void(const CalibMessage& message)> showMessage;
  std::function<void(const std::string& caption, const std::string& text)> showText;
  std::function<void(int position, const std::string& stepText)> showProgress;

  // Reads the options after the program name; shows the listing or the
  // side and background notices.
  void ReadCommandLine(const std::vector<std::string>& args);
  // The arguments that are neither an option nor the name after "/Save" or
  // "/Load" (the program prints its usage for them).
  static std::vector<std::string> UnknownArguments(const std::vector<std::string>& args);
  // Opens and initialises the scanner and saves its data when asked; true
  // when the calibration may be started.
  bool StartUp(const std::string& programFolder);
  // Marks a run as started and clears an old stop request; the window
  // does this before it starts the worker, so that a stop is never lost.
  void PrepareRun() {
    cancel_ = false;
    running_ = true;
  }
  // The calibration thread's work; the result text afterwards.
  int32_t RunCalibration();
  void RequestCancel() { cancel_ = true; }
  bool Running() const { return running_; }
  const std::string& ResultText() const { return resultText_; }

  // The default data file name beside the program, from the local time.
  static std::string DefaultSaveName(const std::string& programFolder);

  QD_DV_CALIB_PARAM param{};
  bool saveRequested = false, loadRequested = false, dispPrm = false;
  std::string saveName, loadName;
  HQDDV device = nullptr;
  int32_t lastStatus = 0;

 private:
  int Show(int32_t status);

  std::atomic<bool> running_{false};
  std::atomic<bool> cancel_{false};
  std::string resultText_;
};
