// Termination requests of the calibration program.
#include "calibration/calib_termination.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "calibration/calib_app.h"
#include "device/error_log.h"
#include "device/qd_log.h"
#include "platform/codepage.h"
#include "platform/termination.h"

namespace {
// Turns termination signals into a stop request and, at the program's end, into a report and exit
// status 1. The first signal only sets the logic's cancel flag, so a running calibration can stop
// in order; a second ends the process at once.
std::string StopText(int signal) {
  return "終了の指示（" + platform::TerminationSignalName(signal) + "）を受けたため、キャリブレーションを中止しました。";
}
}  // namespace

void WatchCalibrationTermination(CCalibrationLogic* logic) {
  platform::WatchTermination([logic](int signal, int count) {
    if (count > 1) {
      // Asked again: nothing is left to save, the program ends now.
      const std::string text = "rk5calibrationtool: " + StopText(signal) + "\n";
      (void)!write(STDERR_FILENO, text.data(), text.size());
      // _exit runs no destructors and flushes no stdio buffers, which is why the text goes out
      // through write.
      _exit(1);
    }
    logic->RequestCancel();
  });
}

int CalibrationExitStatus(int status) {
  const int signal = platform::TerminationSignal();
  if (signal == 0) return status;
  // The log gets the text in code page 932, standard error gets it in UTF-8.
  WriteErrorLog(QdLog_Module(), "main - %s", platform::Utf8ToCp932(StopText(signal)).c_str());
  std::fprintf(stderr, "rk5calibrationtool: %s\n", StopText(signal).c_str());
  return 1;
}
