// rk5calibrationtool: calibrates the scanner against its calibration sheet.
//
//   rk5calibrationtool [/Save [name]] [/Load [name]] [/Side:F|/Side:B] [/NoCheckBG] [/DispPrm]
//
// One copy runs at a time; a second one ends at once without a word (0); a
// start whose instance lock cannot be made says why and ends with 1. The
// scanner is found with the scanner utility's transport settings (section
// "Device" of its settings file). With a display (DISPLAY or
// WAYLAND_DISPLAY set) the dialog opens. Without a window the start button is
// taken as pressed at once: the progress goes to standard output, messages
// to standard error; the exit code is 0 on success, 1 on a failure or when
// the start-up failed, 2 when the calibration was stopped. Without a window
// /DispPrm prints the parameters and ends (0). An argument that is no
// option prints the usage and ends with 2. SIGTERM, SIGINT and SIGHUP stop
// a running calibration as the stop button does and end the program with
// status 1.
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "calibration/calib_app.h"
#include "calibration/calib_termination.h"
#include "calibration/views/calib_art.h"
#include "calibration/views/calib_window.h"
#include "device/error_log.h"
#include "device/qd_io_lock.h"
#include "device/qd_io_settings.h"
#include "device/qd_log.h"
#include "platform/codepage.h"
#include "platform/folders.h"
#include "platform/termination.h"
#include "rk5assistant/controls/qt_japanese.h"

namespace {
constexpr char kInstanceLock[] = "LumideskRD-K47 CalibrationApp";
constexpr char kAssistantSettings[] = "Tavrel/Lumidesk W RD-K47/Rk5Assistant.ini";

std::string OneLine(std::string text) {
  std::string out;
  for (char ch : text)
    if (ch != '\r') out += ch;
  return out;
}

// A start that cannot start: the reason goes to standard error, the error
// log and, with a display, a message box; the exit code is 1.
int StartFailure(int argc, char** argv, const std::string& reason) {
  const std::string text = "キャリブレーションツールを起動できませんでした。" + reason;
  std::fprintf(stderr, "rk5calibrationtool: %s\n", text.c_str());
  QdLog_SetModule(nullptr);  // the program's own log, in the user's state folder
  WriteErrorLog(QdLog_Module(), "main - %s", platform::Utf8ToCp932(text).c_str());
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((x11 && *x11) || (wayland && *wayland)) {
    QApplication app(argc, argv);
    QMessageBox::critical(nullptr, "Rk5CalibrationTool", QString::fromStdString(text));
  }
  return 1;
}

int Usage() {
  std::fprintf(stderr,
               "usage: rk5calibrationtool [/Save [name]] [/Load [name]] [/Side:F|/Side:B] [/NoCheckBG] [/DispPrm]\n"
               "  /Save [name]  save the scanner's calibration data first (default: _YYMMDD-HHMMSS.dat\n"
               "                beside the program)\n"
               "  /Side:F       calibrate the front face only; /Side:B the back face only\n"
               "  /NoCheckBG    no background check\n"
               "  /DispPrm      show the calibration parameters (without a window: print them and end)\n");
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (!CCalibrationLogic::UnknownArguments(args).empty()) return Usage();
  QdIoLock* instance = QdIoLock::AcquireFile(kInstanceLock);
  if (!instance) {
    // Another copy runs: this one ends silently. A lock that cannot be
    // made is no second copy: the start says why and fails.
    const int error = errno;
    if (error == EWOULDBLOCK) return 0;
    return StartFailure(argc, argv, QdIoLock::FailureText(kInstanceLock, error));
  }
  const std::string folder = platform::GetProgramFolder();
  QdLog_SetModule(nullptr);  // the program's own log, in the user's state folder
  const std::string appData = platform::GetAppDataFolder();
  if (!appData.empty()) QdCommIo_LoadSettings(platform::JoinPath(appData, kAssistantSettings));

  int exitCode = 1;
  CCalibrationLogic logic;
  WatchCalibrationTermination(&logic);
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((x11 && *x11) || (wayland && *wayland)) {
    QApplication app(argc, argv);
    LoadQtJapanese(&app);
    app.setWindowIcon(CalibAppIcon());
    CCalibrationAppDlg dialog(&logic);
    QTimer ending;  // asked to end: the dialog ends once a calibration has stopped
    QObject::connect(&ending, &QTimer::timeout, &dialog, [&] { EndOnTermination(&dialog, &logic); });
    ending.start(200);
    dialog.Open(args, folder);
    dialog.exec();
    exitCode = logic.lastStatus == 0 ? 0 : 1;
  } else {
    logic.showMessage = [](const CalibMessage& m) { std::fprintf(stderr, "%s\n", OneLine(m.text).c_str()); };
    logic.showText = [](const std::string& caption, const std::string& text) {
      std::printf("%s\n%s", caption.c_str(), OneLine(text).c_str());
    };
    logic.showProgress = [](int position, const std::string& text) {
      std::printf("進捗：%3d%% %s\n", position, text.c_str());
      std::fflush(stdout);
    };
    logic.ReadCommandLine(args);
    // The listing is all that was asked for: nothing goes to the scanner.
    if (logic.dispPrm) {
      delete instance;
      return 0;
    }
    if (logic.StartUp(folder) && platform::TerminationSignal() == 0) {
      const int32_t status = logic.RunCalibration();
      std::printf("結果：%s\n", logic.ResultText().c_str());
      exitCode = status == 0 ? 0 : (status == QDDV_STS_CALIB_CANCELLED ? 2 : 1);
    }
  }
  delete instance;
  return CalibrationExitStatus(exitCode);
}
