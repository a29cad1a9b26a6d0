// Display texts of setting values.
#include "settings/setting_texts.h"

#include <initializer_list>

#include "settings/paper_size.h"
#include "settings/settings_text.h"

namespace {

// The text of value in a list of UTF-8 texts; "" outside the list.
std::string Choice(int value, std::initializer_list<const char*> texts) {
  // The position in the list is the setting's value, so the texts must not be reordered. The cast
  // keeps the comparison signed.
  if (value < 0 || value >= static_cast<int>(texts.size())) return {};
  return SettingsText(texts.begin()[value]);
}

// Any nonzero value shows as on; a caller that counts only 1 as on has to compare first, as
// GetBlankSkipText does.
std::string OnOff(int value) { return SettingsText(value ? "あり" : "なし"); }

// Plain ASCII has the same bytes in code page 932, so this needs no SettingsText.
const char kNotApplicable[] = "-";

std::string Number(int value) { return std::to_string(value); }

const char* const kResolutionTexts[] = {"600dpi", "300dpi", "200dpi", "150dpi", "100dpi"};

std::string CutOutText(const ProfileInfo& p, int sx, int sy, int ex, int ey) {
  bool inch = p.CutOutUnit != 0;
  // Corners are stored in hundredths of an inch whatever the display unit. 1169 shows as "11.7" in
  // inches and, from 296.926, as "297" in millimetres.
  auto value = [&](int v) { return FormatFixed(inch ? v / 100.0 : v / 100.0 * 25.4, inch ? 1 : 0); };
  return "(" + value(sx) + ", " + value(sy) + ")-(" + value(ex) + ", " + value(ey) + ")";
}

std::string UnitText(const ProfileInfo& p) { return p.CutOutUnit ? "inch" : "mm"; }

}  // namespace

std::string GetScanTypeText(const ProfileInfo& p) { return Choice(p.ScanType, {"片面", "両面", "両面合成"}); }

std::string GetScanModeText(const ProfileInfo& p) {
  return Choice(p.ScanMode, {"白黒2値", "グレースケール", "フルカラー", "自動判別"});
}

std::string GetResolutionText(const ProfileInfo& p) {
  std::string text;
  // The result code can be ignored: for an unknown index text stays empty, and that is what the
  // caller gets.
  GetResolutionString(p, text);
  return text;
}

int GetResolutionString(const ProfileInfo& p, std::string& text) {
  if (p.Resolution < 0 || p.Resolution > 4) return -1;
  text = kResolutionTexts[p.Resolution];
  return 0;
}

std::string GetRotationText(const ProfileInfo& p) {
  return Choice(p.Rotation, {"なし", "右90度", "180度", "左90度", "自動判別"});
}

std::string GetTransferModeText(const ProfileInfo& p) {
  return Choice(p.TransferMode, {"一旦停止", "続けて搬送", "１枚搬送"});
}

std::string GetSlantAdjustText(const ProfileInfo& p) { return OnOff(p.SlantAdjust); }

std::string GetColorShiftCorrectText(ProfileInfo& p) {
  // Colour shift correction exists only for full colour and automatic mode at 200 dpi or less
  // (index 2 to 4).
  bool applies = (p.ScanMode == 2 || p.ScanMode == 3) && p.Resolution >= 2 && p.Resolution <= 4;
  if (!applies) {
    // Clearing the value here does not affect GetRemoveMoireText, whichever runs first: it looks
    // at ColorShiftCorrect only for the modes and resolutions where applies is true.
    p.ColorShiftCorrect = 0;
    return kNotApplicable;
  }
  return OnOff(p.ColorShiftCorrect);
}

std::string GetRemoveMoireText(ProfileInfo& p) {
  bool resolutionKnown = p.Resolution >= 0 && p.Resolution <= 4;
  if (p.ScanMode == 1) {
    // In grey, 600 dpi and an unknown index allow no moire removal; 300 dpi rules out value 1 but
    // keeps 2; lower resolutions keep either.
    if (p.Resolution == 0 || !resolutionKnown) p.RemoveMoire = 0;
    else if (p.Resolution == 1 && p.RemoveMoire == 1) p.RemoveMoire = 0;
  } else if (p.ScanMode == 2 || p.ScanMode == 3) {
    // Colour follows the grey rules and adds one: from 200 dpi down, colour shift correction rules
    // out value 2. ScanMode 2, Resolution 2, ColorShiftCorrect 1 and RemoveMoire 2 end with
    // RemoveMoire 1. The last branch sees only known indexes because the first one takes the
    // others.
    if (p.Resolution == 0 || !resolutionKnown) p.RemoveMoire = 0;
    else if (p.Resolution == 1 && p.RemoveMoire == 1) p.RemoveMoire = 0;
    else if (p.Resolution >= 2 && p.ColorShiftCorrect && p.RemoveMoire == 2) p.RemoveMoire = 1;
  } else {
    p.RemoveMoire = 0;
  }
  // The switch must come after the corrections so that the text shows the value now held in the
  // profile.
  switch (p.RemoveMoire) {
    // At 600 dpi and in black and white the 0 is forced, so it shows as not applicable rather than
    // as switched off.
    case 0: return p.Resolution != 0 && p.ScanMode != 0 ? SettingsText("なし") : kNotApplicable;
    case 1: return SettingsText("速度優先");
    case 2: return SettingsText("画質優先");
    // The corrections do not touch a value such as 3 at 200 dpi; it shows as an empty text.
    default: return {};
  }
}

std::string GetFrameCutText(const ProfileInfo& p) { return OnOff(p.FrameCut); }

std::string GetBlankSkipText(const ProfileInfo& p) { return OnOff(p.BlankSkip == 1); }

std::string GetBlankSkipValueText(const ProfileInfo& p) {
  return p.BlankSkip == 1 ? Number(p.BlankSkipValue) : kNotApplicable;
}

std::string GetSlipCheckText(const ProfileInfo& p) {
  // MakeScanParam turns the check off for the same two papers but knows them by their measures,
  // not their names, so a change to either test needs a look at the other.
  if (p.PaperName == PaperAutoSizeName() || p.PaperName == PaperAllImagesName()) return kNotApplicable;
  return OnOff(p.SlipCheck);
}

std::string GetPageJoinTypeText(const ProfileInfo& p) {
  // Page joining belongs to ScanType 2 alone, the same condition under which MakeScanParam sets
  // bPageJoin.
  return p.ScanType == 2 ? Choice(p.PageJoinType, {"水平", "垂直"}) : kNotApplicable;
}

std::string GetResultDispText(const ProfileInfo& p) { return OnOff(p.ResultDisp); }
std::string GetScanContinueText(const ProfileInfo& p) { return OnOff(p.ScanContinue); }
std::string GetScanContinueLaunchText(const ProfileInfo& p) { return OnOff(p.ScanContinueLaunch); }

std::string GetColorDensityText(const ProfileInfo& p) {
  return p.ScanMode == 3 ? Number(p.ColorDensity) : kNotApplicable;
}

std::string GetColorRatioText(const ProfileInfo& p) { return p.ScanMode == 3 ? Number(p.ColorRatio) : kNotApplicable; }

std::string GetBwThresholdText(const ProfileInfo& p) { return p.ScanMode == 0 ? Number(p.BwThreshold) : kNotApplicable; }

std::string GetBrightnessText(const ProfileInfo& p) {
  // The range test also gives the dash for an unknown mode, which a test for nonzero would let
  // through.
  return p.ScanMode >= 1 && p.ScanMode <= 3 ? Number(p.Brightness) : kNotApplicable;
}

std::string GetContrastText(const ProfileInfo& p) {
  return p.ScanMode >= 1 && p.ScanMode <= 3 ? Number(p.Contrast) : kNotApplicable;
}

std::string GetDropOutColorText(const ProfileInfo& p) {
  if (p.ScanMode != 0 && p.ScanMode != 1) return kNotApplicable;
  return Choice(p.DropOutColor, {"なし", "赤", "緑", "青"});
}

std::string GetGammaText(const ProfileInfo& p) {
  if (p.ScanMode == 0) return kNotApplicable;
  switch (p.Gamma) {
    case 0: return SettingsText("標準");
    case 1: return FormatFixed(p.GammaMaster, 1);
    case 2: return "R " + FormatFixed(p.GammaRed, 1);
    default: return {};
  }
}

std::string GetGammaGreenText(const ProfileInfo& p) {
  // Empty rather than a dash, because GetGammaText already shows the dash or the single value on
  // the first line.
  return p.ScanMode == 0 || p.Gamma != 2 ? std::string() : "G " + FormatFixed(p.GammaGreen, 1);
}

std::string GetGammaBlueText(const ProfileInfo& p) {
  return p.ScanMode == 0 || p.Gamma != 2 ? std::string() : "B " + FormatFixed(p.GammaBlue, 1);
}

std::string GetCutOutFrontText(const ProfileInfo& p) {
  if (p.CutOutFront != 1) return SettingsText("なし");
  return CutOutText(p, p.CutOutFrontSx, p.CutOutFrontSy, p.CutOutFrontEx, p.CutOutFrontEy);
}

std::string GetCutOutBackText(const ProfileInfo& p) {
  // Tested before CutOutBack, so a back crop left over in a front-only profile is not shown.
  if (p.ScanType == 0) return kNotApplicable;
  if (p.CutOutBack != 1) return SettingsText("なし");
  return CutOutText(p, p.CutOutBackSx, p.CutOutBackSy, p.CutOutBackEx, p.CutOutBackEy);
}

std::string GetCutOutFrontUnitText(const ProfileInfo& p) { return p.CutOutFront == 1 ? UnitText(p) : std::string(); }

std::string GetCutOutBackUnitText(const ProfileInfo& p) {
  // The same conditions under which GetCutOutBackText shows a rectangle, so a unit does not appear
  // beside "-" or the text for none.
  return p.ScanType != 0 && p.CutOutBack == 1 ? UnitText(p) : std::string();
}

std::string GetCutOutUnitText(const ProfileInfo& p) {
  return p.CutOutFront == 1 || (p.CutOutBack == 1 && p.ScanType == 1) ? UnitText(p) : std::string();
}
