/*
 * Works out what the basic settings page shows from the working profile, and resets profile values
 * that the scan settings rule out. UpdateBasicTab covers the whole page in one pass. The edit
 * functions change their own fields and leave the dependent values and control states to the next
 * UpdateBasicTab. No state is held here; everything lives in the profile passed in.
 */
#include "settingsdlg/basic_tab_rules.h"

#include "settings/paper_size.h"
#include "settingsdlg/field_values.h"

int TransferModeFromPosition(int position) {
  // A position other than 0 and 1, even a negative one, becomes mode 2.
  return position == 0 ? 1 : position == 1 ? 0 : 2;
}

int TransferPositionFromMode(int mode) {
  return mode == 1 ? 0 : mode == 0 ? 1 : mode == 2 ? 2 : -1;
}

bool IsAutoOrAllImagesPaper(const std::string& name) {
  return name == PaperAutoSizeName() || name == PaperAllImagesName();
}

namespace {

// Colour-shift correction: colour or automatic detection at 200 dpi or less.
bool ColorShiftAllowed(const ProfileInfo& p) {
  return (p.ScanMode == 2 || p.ScanMode == 3) && p.Resolution >= 2 && p.Resolution <= 4;
}

// A stored choice of 1 or 2 whose entry gets disabled here falls back to 0, so the caller must
// write index back to the profile.
void ApplyMoireRule(const ProfileInfo& p, BasicTabState& s, int& index) {
  const bool greyOrColour = p.ScanMode == 1 || p.ScanMode == 2 || p.ScanMode == 3;
  s.moireLabelEnabled = greyOrColour && p.Resolution >= 1 && p.Resolution <= 4;
  if (!s.moireLabelEnabled) {  // bi-level or 600 dpi
    s.moireEnabled[0] = s.moireEnabled[1] = s.moireEnabled[2] = false;
    index = 0;
    return;
  }
  s.moireEnabled[0] = true;
  if (p.Resolution == 1) {  // 300 dpi: no speed priority
    s.moireEnabled[1] = false;
    s.moireEnabled[2] = true;
    if (index == 1) index = 0;
    return;
  }
  s.moireEnabled[1] = true;
  // Grey may use quality first regardless of colour-shift correction; the colour modes only while
  // that correction is off. With ScanMode 2, Resolution 3 and ColorShiftCorrect 1, a stored choice
  // of 2 becomes 0.
  const bool qualityAllowed = p.ScanMode == 1 || p.ColorShiftCorrect == 0;
  s.moireEnabled[2] = qualityAllowed;
  if (!qualityAllowed && index == 2) index = 0;
}

}  // namespace

BasicTabState UpdateBasicTab(ProfileInfo& p) {
  BasicTabState s;
  s.rotationPosition = p.Rotation;
  s.transferPosition = TransferPositionFromMode(p.TransferMode);
  s.colorShiftEnabled = ColorShiftAllowed(p);
  if (!s.colorShiftEnabled) p.ColorShiftCorrect = 0;
  int moire = p.RemoveMoire;
  ApplyMoireRule(p, s, moire);
  p.RemoveMoire = moire;
  s.moireIndex = moire;
  s.blankSkipEnabled = p.BlankSkip == 1;
  // The stored value stays in the profile while the text is empty, and SetSensitivityText ignores
  // an empty text, so it survives the disabled state.
  if (s.blankSkipEnabled) s.sensitivityText = std::to_string(p.BlankSkipValue);
  s.pageJoinEnabled = p.ScanType == 2;
  s.pageJoinIndex = p.PageJoinType;
  s.slipCheckEnabled = !IsAutoOrAllImagesPaper(p.PaperName);
  s.continueLaunchEnabled = p.TransferMode != 2;
  return s;
}

bool SetTransferModePosition(ProfileInfo& p, int position) {
  const int mode = TransferModeFromPosition(position);
  if (mode == p.TransferMode) return false;
  p.TransferMode = mode;
  // Mode 2 disables the continue-launch control, so its setting is cleared too; choosing another
  // mode later does not restore it.
  if (mode == 2) p.ScanContinueLaunch = 0;
  return true;
}

bool SetSensitivityText(ProfileInfo& p, const std::string& text) {
  if (text.empty()) return false;
  // Text without digits reads as 0 and becomes 1; "35" becomes 20.
  p.BlankSkipValue = ClampInt(ReadDecimalInt(text), kSensitivityMin, kSensitivityMax);
  return true;
}

// Copies the values unchecked; UpdateBasicTab then fits them to the scan mode, resolution and
// paper, which stay as they were.
void ResetBasicSettings(ProfileInfo& w, const ProfileInfo& t) {
  w.Rotation = t.Rotation;
  w.TransferMode = t.TransferMode;
  w.SlantAdjust = t.SlantAdjust;
  w.ColorShiftCorrect = t.ColorShiftCorrect;
  w.RemoveMoire = t.RemoveMoire;
  w.FrameCut = t.FrameCut;
  w.BlankSkip = t.BlankSkip;
  w.BlankSkipValue = t.BlankSkipValue;
  w.SlipCheck = t.SlipCheck;
  w.PageJoinType = t.PageJoinType;
  w.ResultDisp = t.ResultDisp;
  w.ScanContinue = t.ScanContinue;
  w.ScanContinueLaunch = t.ScanContinueLaunch;
}
