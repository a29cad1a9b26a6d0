// The calibration program's logic.
#include "calibration/calib_app.h"

#include <strings.h>

#include <ctime>

#include "device/error_log.h"
#include "device/qd_dv_interface.h"
#include "device/qd_log.h"
#include "platform/folders.h"

namespace {
// Does the work behind the calibration dialog: it reads the options, opens and initialises the
// scanner, runs the calibration and chooses the texts to show. Options change param and the
// request flags; StartUp then opens the device, which RunCalibration needs along with param. The
// status that decides each step goes through Show, which displays its message and returns the
// level that tells whether to go on. A stop request reaches the run through an atomic flag, read
// at each progress report.
bool Is(const std::string& arg, const char* option) { return strcasecmp(arg.c_str(), option) == 0; }
// Paths here begin with "/" too: an argument after "/Save" or "/Load" is
// their file name unless it is one of the options.
bool IsOption(const std::string& arg) {
  for (const char* o : {"/Save", "/Load", "/Side:F", "/Side:B", "/NoCheckBG", "/DispPrm"})
    if (Is(arg, o)) return true;
  return false;
}
}  // namespace

// The defaults come first, so that the command line changes only what it names.
CCalibrationLogic::CCalibrationLogic() { QdDv_GetDefaultCalibrationParam(&param); }

CCalibrationLogic::~CCalibrationLogic() {
  if (device) QdDv_Close(device);
}

int CCalibrationLogic::Show(int32_t status) {
  CalibMessage m = CalibStatusMessage(status);
  // The level is returned even when no view is attached or the text is empty, so the callers'
  // decisions do not depend on a message box.
  if (!m.text.empty() && showMessage) showMessage(m);
  return m.level;
}

std::vector<std::string> CCalibrationLogic::UnknownArguments(const std::vector<std::string>& args) {
  std::vector<std::string> unknown;
  for (size_t i = 0; i < args.size(); ++i) {
    // The same rule as in ReadCommandLine, and the two must stay alike. "/Save /tmp/a.dat" takes a
    // name, "/Save /Side:F" takes none, and an empty argument after "/Save" is listed as unknown.
    const bool named = i + 1 < args.size() && !args[i + 1].empty() && !IsOption(args[i + 1]);
    if (Is(args[i], "/Save") || Is(args[i], "/Load")) {
      if (named) ++i;
    } else if (!IsOption(args[i])) {
      unknown.push_back(args[i]);
    }
  }
  return unknown;
}

void CCalibrationLogic::ReadCommandLine(const std::vector<std::string>& args) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool named = i + 1 < args.size() && !args[i + 1].empty() && !IsOption(args[i + 1]);
    if (Is(a, "/Save")) {
      // Whichever of "/Save" and "/Load" comes first wins. The loser's name is still skipped
      // below, so that it is not read as an option.
      if (!loadRequested) {
        saveRequested = true;
        if (named) saveName = args[i + 1];
      }
      if (named) ++i;
    } else if (Is(a, "/Load")) {
      if (!saveRequested) {
        loadRequested = true;
        if (named) loadName = args[i + 1];
      }
      if (named) ++i;
    } else if (Is(a, "/Side:F")) {
      param.nSide = 1;
    } else if (Is(a, "/Side:B")) {
      param.nSide = 2;
    } else if (Is(a, "/NoCheckBG")) {
      param.bCheckBackground = 0;
    } else if (Is(a, "/DispPrm")) {
      dispPrm = true;
    }
  }
  auto notice = [&](const char* text) {
    if (showMessage) showMessage({1, text});
  };
  // Tested after the whole line is read, so the listing includes options that follow "/DispPrm".
  // It replaces the notices.
  if (dispPrm) {
    if (showText) showText("キャリブレーションパラメータ一覧", QdDv_CalibrationParamText(param));
    return;
  }
  if (param.nSide == 1) notice("表面のみに指定されています。");
  if (param.nSide == 2) notice("裏面のみに指定されています。");
  if (!param.bCheckBackground) notice("背景チェックが無効になっています。");
}

std::string CCalibrationLogic::DefaultSaveName(const std::string& programFolder) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char name[64];
  // The name is exact to the second, so two saves within one second get the same name.
  std::strftime(name, sizeof name, "_%y%m%d-%H%M%S.dat", &local);
  return platform::JoinPath(programFolder, name);
}

bool CCalibrationLogic::StartUp(const std::string& programFolder) {
  lastStatus = QdDv_OpenSingle(&device);
  // Levels 2 and 3 end the start-up; a warning of level 1 is shown and the start-up goes on.
  if (Show(lastStatus) >= 2) {
    WriteErrorLog(QdLog_Module(), "OnInitDialog - QdDv_OpenSingle:0x%08x", static_cast<uint32_t>(lastStatus));
    return false;
  }
  lastStatus = QdDv_ReqInit(device);
  // Bits 8 to 15 hold a result character: 0x20014300 gives 0x43, which is 'C'.
  const char first = static_cast<char>((static_cast<uint32_t>(lastStatus) >> 8) & 0xFF);
  if (QdStatusClass(lastStatus) == QD_CLASS_DEVICE && (first == 'C' || first == 'D')) {
    // Recovery commands; their answers are not looked at.
    char answer[256];
    for (const char* cmd : {"IS51", "IS53", "DG10,01"}) {
      // Set again for each command, because the call receives its address and may change it.
      uint32_t length = sizeof answer;
      QdCd_CmdAckRes(device, cmd, static_cast<int32_t>(std::string(cmd).size()), answer, &length);
    }
    // This second answer replaces the first, which is never shown to the user.
    lastStatus = QdDv_ReqInit(device);
  }
  if (Show(lastStatus) >= 2) {
    WriteErrorLog(QdLog_Module(), "OnInitDialog - QdDv_ReqInit:0x%08x", static_cast<uint32_t>(lastStatus));
    return false;
  }
  if (saveRequested) {
    if (saveName.empty()) saveName = DefaultSaveName(programFolder);
    lastStatus = QdDv_SaveCalibData(device, saveName);
    if (Show(lastStatus) >= 2) {
      WriteErrorLog(QdLog_Module(), "OnInitDialog - QdDv_SaveCalibData:0x%08x", static_cast<uint32_t>(lastStatus));
      return false;
    }
  }
  return true;
}

int32_t CCalibrationLogic::RunCalibration() {
  // cancel_ is deliberately left alone: clearing it here would lose a stop requested after
  // PrepareRun.
  running_ = true;
  int32_t status = QdDv_ReqCalibration(device, &param, [this](int position, int step) {
    if (showProgress) showProgress(position, QdDv_CalibrationStepText(step));
    // Returning true asks the calibration to stop, so a request takes effect at the next progress
    // report.
    return cancel_.load();
  });
  lastStatus = status;
  const int level = Show(status);
  // The scanner's error is cleared only for warnings, and after the user has been shown the
  // message.
  if (level == 1) QdDv_ReqClearError(device);
  if (level >= 1)
    WriteErrorLog(QdLog_Module(), "QdCalibThread - QdDv_ReqCalibration:0x%08x", static_cast<uint32_t>(status));
  running_ = false;
  resultText_ = status == 0                          ? "正常に終了しました。"
                : status == QDDV_STS_CALIB_CANCELLED ? "キャンセルしました。"
                                                     : "異常が発生しました。";
  return status;
}
