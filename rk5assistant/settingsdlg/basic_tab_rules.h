// The rules of the basic settings page: which controls are enabled for the
// profile's scan mode, resolution, scan type, paper and transfer mode, the
// values those rules reset, and the page's edits of the working profile.
// The page writes every change straight into the working profile.
#pragma once
#include <string>

#include "settings/profile_info.h"

// What the page's controls show.
struct BasicTabState {
  int rotationPosition = 0;
  int transferPosition = -1;  // -1: the list is left as it is
  bool colorShiftEnabled = false;
  bool moireEnabled[3] = {false, false, false};  // none, speed first, quality first
  bool moireLabelEnabled = false;
  int moireIndex = 0;
  bool blankSkipEnabled = false;  // slider, spin, edit and label
  std::string sensitivityText;   // empty while disabled
  bool pageJoinEnabled = false;
  int pageJoinIndex = 0;
  bool slipCheckEnabled = true;
  bool continueLaunchEnabled = true;
};

// Applies the rules to the profile (resetting what they do not allow) and
// gives what the controls show.
BasicTabState UpdateBasicTab(ProfileInfo& profile);

// Transfer-mode list position and stored value (0 -> 1, 1 -> 0, 2 -> 2).
int TransferModeFromPosition(int position);
int TransferPositionFromMode(int mode);  // -1 for a value outside the list

// The page's edits; each answers whether the profile changed.
bool SetTransferModePosition(ProfileInfo& profile, int position);
// The sensitivity field's text: an empty text changes nothing; anything
// else reads as an integer clamped to 1..20.
bool SetSensitivityText(ProfileInfo& profile, const std::string& text);
// "基本設定を初期化": the thirteen keys of the page from the template.
void ResetBasicSettings(ProfileInfo& working, const ProfileInfo& resetTemplate);
// Paper names without a physical size (no double-feed detection).
bool IsAutoOrAllImagesPaper(const std::string& paperName);

// The blank-page sensitivity's range.
inline constexpr int kSensitivityMin = 1, kSensitivityMax = 20;
