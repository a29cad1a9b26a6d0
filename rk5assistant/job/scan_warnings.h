// The warnings shown before a scan (600 dpi, edge detection) and the
// switches that silence them, kept in the settings file, section
// "WarningMessage". The boxes belong to the windows (or a test); they are
// reached through WarningBoxes, which also shows the consumables reminder.
#pragma once
#include <string>

#include "job/maintenance_check.h"

struct ProfileInfo;

// Box styles: the high nibble the icon, the low nibble the buttons.
inline constexpr int WARNING_STYLE_INFO_OK = 0x40;
inline constexpr int WARNING_STYLE_INFO_OK_CANCEL = 0x41;

class WarningBoxes : public MaintenanceReminder {
 public:
  // The message box with a check box that switches the message off
  // (CConsumptionDlg): IDOK or IDCANCEL; *checked is set only by OK.
  virtual int ShowConsumptionBox(const std::string& caption, const std::string& text, int style, bool* checked) = 0;
  // The edge-detection explanation with its pictures (CWarningPaintDlg),
  // OK alone: IDOK, or IDCANCEL when closed with Escape; *checked as above.
  virtual int ShowEdgeWarning(bool* checked) = 0;

  bool ShowReminder(const std::string& caption, const std::string& text) override {
    bool checked = false;
    return ShowConsumptionBox(caption, text, WARNING_STYLE_INFO_OK, &checked) == 1 && checked;
  }
};

// 1 when the job may start, else the answer that stopped it (2).
int CheckScanWarnings(const std::string& settingsFile, WarningBoxes* boxes, const ProfileInfo* profile);
// Shown only at resolution index 0 (600 dpi) while "Resolution600" is 0.
int CheckResolution600Warning(const std::string& settingsFile, WarningBoxes* boxes, int resolution);
// Shown only for automatic paper size, deskew or painting outside while
// "EdgeSpecifications" is 0.
int CheckEdgeSpecificationsWarning(const ProfileInfo* profile, const std::string& settingsFile, WarningBoxes* boxes);
// Switches all warnings and the reminder on again; false when the settings
// file did not take it, after a box that names the file and why.
bool ResetWarningMessage(const std::string& settingsFile);
