/*
 * Checks the texts shown for the settings of a scan profile, mostly row by row from tables. In the
 * first table a row changes a newly built ProfileInfo, calls one text function on it and compares
 * the answer with a UTF-8 string converted by J. The text functions take the profile by non-const
 * reference and some of them write to it, so the last test checks the stored values as well as the
 * texts.
 */
#include <functional>

#include "settings/paper_size.h"
#include "settings/setting_texts.h"
#include "settings_fixture.h"

namespace {

using Text = std::function<std::string(ProfileInfo&)>;

// Each row: a change to a fresh profile, the function, the expected text (UTF-8).
struct Case {
  // Sets only what the row is about; the other fields keep the defaults of ProfileInfo. The slip
  // check row with an ordinary paper relies on such a default for its answer.
  std::function<void(ProfileInfo&)> set;
  Text text;
  const char* expected;
};

// Two kinds of missing answer are kept apart. A dash means that the setting does not apply, such
// as the blank skip value with BlankSkip 0. An empty string comes from a value outside its list,
// such as Resolution 5, or from a line with nothing to add, such as green gamma when Gamma 1 uses
// a single value.
TEST(SettingTexts, EveryValueAndTheNotApplicableCases) {
  // Switches differ in how they read odd values: SlantAdjust 5 counts as on, BlankSkip 2 as off.
  // Cut-out corners are hundredths of an inch, and millimetres are rounded to whole numbers: 827
  // is 210.06 mm, shown as 210, and 1169 is 296.93 mm, shown as 297.
  const Case cases[] = {
      {[](ProfileInfo& p) { p.ScanType = 2; }, GetScanTypeText, "両面合成"},
      {[](ProfileInfo& p) { p.ScanType = 3; }, GetScanTypeText, ""},
      {[](ProfileInfo& p) { p.ScanMode = 3; }, GetScanModeText, "自動判別"},
      {[](ProfileInfo& p) { p.ScanMode = 0; }, GetScanModeText, "白黒2値"},
      {[](ProfileInfo& p) { p.Resolution = 4; }, GetResolutionText, "100dpi"},
      {[](ProfileInfo& p) { p.Resolution = 5; }, GetResolutionText, ""},
      {[](ProfileInfo& p) { p.Rotation = 3; }, GetRotationText, "左90度"},
      {[](ProfileInfo& p) { p.TransferMode = 2; }, GetTransferModeText, "１枚搬送"},
      {[](ProfileInfo& p) { p.SlantAdjust = 5; }, GetSlantAdjustText, "あり"},
      {[](ProfileInfo& p) { p.FrameCut = 0; }, GetFrameCutText, "なし"},
      {[](ProfileInfo& p) { p.BlankSkip = 2; }, GetBlankSkipText, "なし"},
      {[](ProfileInfo& p) { p.BlankSkip = 1, p.BlankSkipValue = 12; }, GetBlankSkipValueText, "12"},
      {[](ProfileInfo& p) { p.BlankSkip = 0; }, GetBlankSkipValueText, "-"},
      {[](ProfileInfo& p) { p.PaperName = J("A4ヨコ"); }, GetSlipCheckText, "あり"},
      {[](ProfileInfo& p) { p.PaperName = J("自動サイズ検知"); }, GetSlipCheckText, "-"},
      {[](ProfileInfo& p) { p.PaperName = PaperAllImagesName(); }, GetSlipCheckText, "-"},
      {[](ProfileInfo& p) { p.ScanType = 2, p.PageJoinType = 1; }, GetPageJoinTypeText, "垂直"},
      {[](ProfileInfo& p) { p.ScanType = 0; }, GetPageJoinTypeText, "-"},
      {[](ProfileInfo& p) { p.ScanType = 1; }, GetPageJoinTypeText, "-"},
      {[](ProfileInfo& p) { p.ResultDisp = 1; }, GetResultDispText, "あり"},
      {[](ProfileInfo& p) { p.ScanContinue = 0; }, GetScanContinueText, "なし"},
      {[](ProfileInfo& p) { p.ScanContinueLaunch = 1; }, GetScanContinueLaunchText, "あり"},
      {[](ProfileInfo& p) { p.ScanMode = 3, p.ColorDensity = 6; }, GetColorDensityText, "6"},
      {[](ProfileInfo& p) { p.ScanMode = 2; }, GetColorDensityText, "-"},
      {[](ProfileInfo& p) { p.ScanMode = 3, p.ColorRatio = 7; }, GetColorRatioText, "7"},
      {[](ProfileInfo& p) { p.ScanMode = 1; }, GetColorRatioText, "-"},
      {[](ProfileInfo& p) { p.ScanMode = 0, p.BwThreshold = 90; }, GetBwThresholdText, "90"},
      {[](ProfileInfo& p) { p.ScanMode = 1; }, GetBwThresholdText, "-"},
      {[](ProfileInfo& p) { p.ScanMode = 0; }, GetBrightnessText, "-"},
      {[](ProfileInfo& p) { p.ScanMode = 3, p.Brightness = -12; }, GetBrightnessText, "-12"},
      {[](ProfileInfo& p) { p.ScanMode = 0; }, GetContrastText, "-"},
      {[](ProfileInfo& p) { p.ScanMode = 2, p.Contrast = 5; }, GetContrastText, "5"},
      {[](ProfileInfo& p) { p.ScanMode = 0, p.DropOutColor = 1; }, GetDropOutColorText, "赤"},
      {[](ProfileInfo& p) { p.ScanMode = 1, p.DropOutColor = 3; }, GetDropOutColorText, "青"},
      {[](ProfileInfo& p) { p.ScanMode = 2; }, GetDropOutColorText, "-"},
      {[](ProfileInfo& p) { p.ScanMode = 0, p.Gamma = 1; }, GetGammaText, "-"},
      {[](ProfileInfo& p) { p.Gamma = 0; }, GetGammaText, "標準"},
      {[](ProfileInfo& p) { p.Gamma = 1, p.GammaMaster = 2.0; }, GetGammaText, "2.0"},
      {[](ProfileInfo& p) { p.Gamma = 1; }, GetGammaGreenText, ""},
      {[](ProfileInfo& p) { p.Gamma = 1; }, GetGammaBlueText, ""},
      {[](ProfileInfo& p) { p.Gamma = 2, p.GammaRed = 1.0; }, GetGammaText, "R 1.0"},
      {[](ProfileInfo& p) { p.Gamma = 2, p.GammaGreen = 1.2; }, GetGammaGreenText, "G 1.2"},
      {[](ProfileInfo& p) { p.Gamma = 2, p.GammaBlue = 0.8; }, GetGammaBlueText, "B 0.8"},
      {[](ProfileInfo& p) { p.Gamma = 2, p.ScanMode = 0; }, GetGammaBlueText, ""},
      {[](ProfileInfo& p) { p.CutOutFront = 0; }, GetCutOutFrontText, "なし"},
      {[](ProfileInfo& p) { p.CutOutFront = 1, p.CutOutFrontEx = 827, p.CutOutFrontEy = 1169; }, GetCutOutFrontText,
       "(0, 0)-(210, 297)"},
      {[](ProfileInfo& p) {
         // Inches are shown with one decimal, so 850 gives 8.5. The 25 is the edge case: 0.25 lies
         // exactly halfway and must come out as 0.2.
         p.CutOutFront = 1, p.CutOutUnit = 1, p.CutOutFrontSx = 25, p.CutOutFrontEx = 850, p.CutOutFrontEy = 1100;
       },
       GetCutOutFrontText, "(0.2, 0.0)-(8.5, 11.0)"},
      {[](ProfileInfo& p) { p.ScanType = 0, p.CutOutBack = 1; }, GetCutOutBackText, "-"},
      {[](ProfileInfo& p) { p.ScanType = 1, p.CutOutBack = 0; }, GetCutOutBackText, "なし"},
      {[](ProfileInfo& p) { p.ScanType = 2, p.CutOutBack = 1, p.CutOutBackSx = 100, p.CutOutBackEy = 100; },
       GetCutOutBackText, "(25, 0)-(0, 25)"},
      {[](ProfileInfo& p) { p.CutOutFront = 1, p.CutOutUnit = 1; }, GetCutOutFrontUnitText, "inch"},
      {[](ProfileInfo& p) { p.CutOutFront = 0; }, GetCutOutFrontUnitText, ""},
      {[](ProfileInfo& p) { p.ScanType = 1, p.CutOutBack = 1; }, GetCutOutBackUnitText, "mm"},
      {[](ProfileInfo& p) { p.ScanType = 0, p.CutOutBack = 1; }, GetCutOutBackUnitText, ""},
      {[](ProfileInfo& p) { p.ScanType = 1, p.CutOutBack = 1; }, GetCutOutUnitText, "mm"},
      {[](ProfileInfo& p) { p.ScanType = 2, p.CutOutBack = 1; }, GetCutOutUnitText, ""},
      {[](ProfileInfo& p) { p.CutOutFront = 1, p.CutOutUnit = 1; }, GetCutOutUnitText, "inch"},
  };
  // The lambdas have no name to print, so a failing row is found by this zero-based number.
  int row = 0;
  for (const Case& c : cases) {
    // Built inside the loop so that no change from one row reaches the next.
    ProfileInfo p;
    c.set(p);
    EXPECT_EQ(c.text(p), J(c.expected)) << "row " << row;
    ++row;
  }
}

TEST(SettingTexts, ResolutionStringLeavesTheTextAloneOutsideTheList) {
  ProfileInfo p;
  // A marker that shows whether the function wrote to it. For -1 it must survive, whereas
  // GetResolutionText answers an unlisted resolution with an empty string.
  std::string text = "keep";
  p.Resolution = -1;
  EXPECT_EQ(GetResolutionString(p, text), -1);
  EXPECT_EQ(text, "keep");
  p.Resolution = 0;
  EXPECT_EQ(GetResolutionString(p, text), 0);
  EXPECT_EQ(text, "600dpi");
}

// The two functions that correct the profile while they describe it.
TEST(SettingTexts, ColourShiftAndMoireAreCorrected) {
  // A row holds the profile before the calls, then the text and the stored value expected from
  // each function. In {2, 2, 1, 2} the colour shift stays 1, and with it on, moire 2 is lowered to
  // 1. In {1, 0, 1, 2} both stored values are cleared to 0.
  struct {
    int scanMode, resolution, colorShift, moireBefore;
    const char* shiftText;
    int shiftAfter;
    const char* moireText;
    int moireAfter;
  } cases[] = {
      {2, 1, 1, 0, "-", 0, "なし", 0},         // full colour at 300 dpi: no colour-shift correction
      {2, 2, 1, 2, "あり", 1, "速度優先", 1},   // with the correction, quality first becomes speed first
      {3, 4, 0, 2, "なし", 0, "画質優先", 2},
      {1, 0, 1, 2, "-", 0, "-", 0},            // greyscale at 600 dpi: no moire removal
      {1, 1, 0, 2, "-", 0, "画質優先", 2},     // at 300 dpi quality first stays
      {1, 1, 0, 1, "-", 0, "なし", 0},         // speed first does not
      {1, 9, 0, 2, "-", 0, "なし", 0},         // an unknown resolution clears it
      {0, 2, 1, 1, "-", 0, "-", 0},            // bi-level: never
      {2, 0, 0, 1, "-", 0, "-", 0},
  };
  for (const auto& c : cases) {
    ProfileInfo p;
    p.ScanMode = c.scanMode;
    p.Resolution = c.resolution;
    p.ColorShiftCorrect = c.colorShift;
    p.RemoveMoire = c.moireBefore;
    // Both calls work on the same p, so the moire function sees the ColorShiftCorrect value as
    // this call leaves it. The expected values hold for this order.
    EXPECT_EQ(GetColorShiftCorrectText(p), J(c.shiftText)) << c.scanMode << "/" << c.resolution;
    EXPECT_EQ(p.ColorShiftCorrect, c.shiftAfter) << c.scanMode << "/" << c.resolution;
    EXPECT_EQ(GetRemoveMoireText(p), J(c.moireText)) << c.scanMode << "/" << c.resolution;
    // Text and stored value are checked separately because a dash alone does not show that the
    // value was cleared: {2, 0, 0, 1} must also turn the stored 1 into 0.
    EXPECT_EQ(p.RemoveMoire, c.moireAfter) << c.scanMode << "/" << c.resolution;
  }
}

}  // namespace
