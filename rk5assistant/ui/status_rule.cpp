// The status timer's judgement.
#include "ui/status_rule.h"

#include "device/qd_status.h"

// Turns a scanner check into a judgement built on the struct's unusable, all-false defaults,
// leaving the caller to store the new tray state.
StatusJudgement JudgeOpenStatus(int32_t openStatus, int startUp, int trayState) {
  if (startUp < 0 || startUp > 2) startUp = 0;
  StatusJudgement j;
  if (openStatus == 0) {
    j.trayState = TRAY_USABLE;
    j.iconUsable = true;
    j.scanEnabled = true;
    j.readSwitch = true;
  } else {
    j.trayState = openStatus == QDIO_STS_USED_DEVICE ? TRAY_IN_USE : TRAY_UNUSABLE;
    // A device in use keeps the usable icon, yet readSwitch stays false.
    j.iconUsable = j.trayState == TRAY_IN_USE;
    j.scanEnabled = startUp == 2;
  }
  j.iconChanged = j.trayState != trayState;
  return j;
}

// Everything but iconChanged keeps its default, so the Scan button is off even for StartUp 2.
StatusJudgement JudgeMissingStores(int trayState) {
  StatusJudgement j;
  // The icon is rewritten in any case here.
  (void)trayState;
  j.iconChanged = true;
  return j;
}
