// The status timer's judgement of one scanner check: what the notification
// icon shows (usable, held by another program, unusable) and whether the
// Scan button may be pressed. The icon and its tip are rewritten only when
// the state changes.
#pragma once
#include <cstdint>

// Tray states: what the notification icon shows.
inline constexpr int TRAY_USABLE = 0;
inline constexpr int TRAY_IN_USE = 1;  // held by another program, shown as usable
inline constexpr int TRAY_UNUSABLE = 2;

inline constexpr const char* kTipUsable = "Lumidesk W RD-K47 (使用可)";
inline constexpr const char* kTipUnusable = "Lumidesk W RD-K47 (使用不可)";

struct StatusJudgement {
  int trayState = TRAY_UNUSABLE;
  bool iconChanged = false;  // the icon and tip must be rewritten
  bool iconUsable = false;   // icon 2001 and the usable tip, else 2002
  bool scanEnabled = false;  // the Scan button
  bool readSwitch = false;   // the device answered: the scanner's button may be read
};

// One tick's judgement of the open status for the selected job's StartUp
// (0..2; out of range counts as 0) and the current tray state. A job that
// only starts its application (StartUp 2) needs no scanner.
StatusJudgement JudgeOpenStatus(int32_t openStatus, int startUp, int trayState);
// The judgement without a job store, job record or scan context.
StatusJudgement JudgeMissingStores(int trayState);
