// The short texts of setting values shown in the read-only summaries (the
// settings dialog's list, the crop tab, the job check dialog and the job
// panel). Texts are code page 932. A setting that does not apply to the
// profile's colour mode, resolution, scan type or paper shows "-".
// GetColorShiftCorrectText and GetRemoveMoireText also correct the profile:
// they clear a value that the present colour mode and resolution do not
// allow, so a profile is corrected whenever its summary is refreshed.
#pragma once
#include <string>

#include "settings/profile_info.h"

std::string GetScanTypeText(const ProfileInfo& profile);
std::string GetScanModeText(const ProfileInfo& profile);
std::string GetResolutionText(const ProfileInfo& profile);
// Writes the resolution text into text; 0, or -1 (text untouched) for an
// index outside the list.
int GetResolutionString(const ProfileInfo& profile, std::string& text);
std::string GetRotationText(const ProfileInfo& profile);
std::string GetTransferModeText(const ProfileInfo& profile);
std::string GetSlantAdjustText(const ProfileInfo& profile);
std::string GetColorShiftCorrectText(ProfileInfo& profile);
std::string GetRemoveMoireText(ProfileInfo& profile);
std::string GetFrameCutText(const ProfileInfo& profile);
std::string GetBlankSkipText(const ProfileInfo& profile);
std::string GetBlankSkipValueText(const ProfileInfo& profile);
std::string GetSlipCheckText(const ProfileInfo& profile);
std::string GetPageJoinTypeText(const ProfileInfo& profile);
std::string GetResultDispText(const ProfileInfo& profile);
std::string GetScanContinueText(const ProfileInfo& profile);
std::string GetScanContinueLaunchText(const ProfileInfo& profile);
std::string GetColorDensityText(const ProfileInfo& profile);
std::string GetColorRatioText(const ProfileInfo& profile);
std::string GetBwThresholdText(const ProfileInfo& profile);
std::string GetBrightnessText(const ProfileInfo& profile);
std::string GetContrastText(const ProfileInfo& profile);
std::string GetDropOutColorText(const ProfileInfo& profile);
// The gamma summary takes three lines: this one, the green and the blue.
std::string GetGammaText(const ProfileInfo& profile);
std::string GetGammaGreenText(const ProfileInfo& profile);
std::string GetGammaBlueText(const ProfileInfo& profile);
// Crop rectangles as "(sx, sy)-(ex, ey)" in the profile's unit.
std::string GetCutOutFrontText(const ProfileInfo& profile);
std::string GetCutOutBackText(const ProfileInfo& profile);
std::string GetCutOutFrontUnitText(const ProfileInfo& profile);
std::string GetCutOutBackUnitText(const ProfileInfo& profile);
std::string GetCutOutUnitText(const ProfileInfo& profile);
