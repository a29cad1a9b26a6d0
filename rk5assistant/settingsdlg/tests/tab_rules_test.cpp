// The rule tables of the basic and image-quality pages and the clamping of
// what is typed into their fields.
#include <gtest/gtest.h>

#include "settings/paper_size.h"
#include "settingsdlg/basic_tab_rules.h"
#include "settingsdlg/field_values.h"
#include "settingsdlg/quality_tab_rules.h"

namespace {

// Exercises the rules behind two settings pages on a bare ProfileInfo, without opening a window;
// the gamma curves are drawn into an image and checked by pixel. UpdateBasicTab and
// UpdateQualityTab work out from the profile which controls are enabled, and the first also
// corrects values in the profile that the mode does not permit. The text, slider and step
// functions go the other way and write input into the profile within its limits. Several tests
// walk a table, inputs first and expected results after them.
TEST(BasicTabRules, ColourShiftAndMoireFollowModeAndResolution) {
  // Correction shows in the last two columns: mode 2 at resolution 2 with colour shift on switches
  // quality off, so moire 2 falls back to 0, while moire 1 in the last row is kept.
  struct Case {
    int mode, resolution, shift, moire;
    bool shiftOn, none, speed, quality;
    int shiftAfter, moireAfter;
  } cases[] = {
      {0, 3, 1, 2, false, false, false, false, 0, 0},  // bi-level: all off, moire none
      {2, 0, 1, 1, false, false, false, false, 0, 0},  // 600 dpi: the same
      {1, 1, 0, 1, false, true, false, true, 0, 0},    // grey 300 dpi: no speed priority
      {2, 1, 0, 2, false, true, false, true, 0, 2},    // colour 300 dpi keeps quality
      {3, 1, 0, 1, false, true, false, true, 0, 0},
      {1, 2, 0, 1, false, true, true, true, 0, 1},     // grey 200 dpi: all three
      {2, 2, 1, 2, true, true, true, false, 1, 0},     // colour shift on: no quality
      {3, 4, 0, 2, true, true, true, true, 0, 2},      // shift off: quality back
      {2, 3, 1, 1, true, true, true, false, 1, 1},
  };
  for (const Case& c : cases) {
    ProfileInfo p;
    p.ScanMode = c.mode;
    p.Resolution = c.resolution;
    p.ColorShiftCorrect = c.shift;
    p.RemoveMoire = c.moire;
    const BasicTabState s = UpdateBasicTab(p);
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " resolution " << c.resolution);
    EXPECT_EQ(s.colorShiftEnabled, c.shiftOn);
    EXPECT_EQ(s.moireEnabled[0], c.none);
    EXPECT_EQ(s.moireEnabled[1], c.speed);
    EXPECT_EQ(s.moireEnabled[2], c.quality);
    EXPECT_EQ(p.ColorShiftCorrect, c.shiftAfter);
    EXPECT_EQ(p.RemoveMoire, c.moireAfter);
    EXPECT_EQ(s.moireIndex, c.moireAfter);
  }
}

TEST(BasicTabRules, DependentSwitchesAndTheSensitivityField) {
  ProfileInfo p;
  p.ScanType = 2;
  p.PaperName = "A4";
  p.BlankSkip = 0;
  p.BlankSkipValue = 7;
  BasicTabState s = UpdateBasicTab(p);
  EXPECT_TRUE(s.pageJoinEnabled);
  EXPECT_TRUE(s.slipCheckEnabled);
  EXPECT_FALSE(s.blankSkipEnabled);
  // With blank skipping off the field is empty, but the profile keeps its 7, which comes back once
  // BlankSkip is 1.
  EXPECT_EQ(s.sensitivityText, "");
  p.BlankSkip = 1;
  p.ScanType = 1;
  p.PaperName = PaperAutoSizeName();
  s = UpdateBasicTab(p);
  EXPECT_FALSE(s.pageJoinEnabled);
  EXPECT_FALSE(s.slipCheckEnabled);
  EXPECT_EQ(s.sensitivityText, "7");

  // One sheet and stop: continued scanning is cleared and disabled.
  p.ScanContinueLaunch = 1;
  // List positions are not the stored modes: position 2 stores 2 but position 1 stores 0, which
  // UpdateBasicTab turns back into position 1.
  EXPECT_TRUE(SetTransferModePosition(p, 2));
  EXPECT_EQ(p.TransferMode, 2);
  EXPECT_EQ(p.ScanContinueLaunch, 0);
  EXPECT_FALSE(UpdateBasicTab(p).continueLaunchEnabled);
  EXPECT_TRUE(SetTransferModePosition(p, 1));
  EXPECT_EQ(p.TransferMode, 0);
  EXPECT_EQ(UpdateBasicTab(p).transferPosition, 1);

  // The rows build on one another: an empty text leaves the value alone, so the last one still
  // finds the 12 stored before it.
  struct Typed {
    const char* text;
    int stored;
  } typed[] = {{"0", 1}, {"-3", 1}, {"99", 20}, {"12", 12}, {"", 12}};
  for (const Typed& t : typed) {
    SetSensitivityText(p, t.text);
    EXPECT_EQ(p.BlankSkipValue, t.stored) << t.text;
  }
}

TEST(BasicTabRules, ResetRestoresOnlyThePagesKeys) {
  ProfileInfo working, reset;
  reset.Rotation = 4;
  reset.BlankSkipValue = 9;
  reset.ScanContinue = 1;
  // Mode and gamma differ between the two profiles, so a reset that copied the whole template
  // would show in the checks below.
  reset.ScanMode = 0;
  reset.Gamma = 2;
  working.ScanMode = 2;
  working.Resolution = 3;
  working.Gamma = 1;
  working.CutOutFront = 1;
  ResetBasicSettings(working, reset);
  EXPECT_EQ(working.Rotation, 4);
  EXPECT_EQ(working.BlankSkipValue, 9);
  EXPECT_EQ(working.ScanContinue, 1);
  EXPECT_EQ(working.ScanMode, 2);
  EXPECT_EQ(working.Resolution, 3);
  EXPECT_EQ(working.Gamma, 1);
  EXPECT_EQ(working.CutOutFront, 1);
}

TEST(QualityTabRules, GroupsFollowTheScanModeAndGamma) {
  // Threshold belongs to mode 0, density to mode 3 and drop-out to modes 0 and 1. Mode 0 has no
  // gamma choice at all, and the custom one needs mode 2. In the other modes the groups follow the
  // gamma value: 1 opens the master group, 2 in mode 2 the custom group, 0 neither.
  struct Case {
    int mode, gamma;
    bool density, threshold, brightness, dropOut, standard, master, custom, masterGroup, customGroup;
  } cases[] = {
      {0, 1, false, true, false, true, false, false, false, false, false},
      {1, 0, false, false, true, true, true, true, false, false, false},
      {1, 1, false, false, true, true, true, true, false, true, false},
      {2, 2, false, false, true, false, true, true, true, false, true},
      {2, 1, false, false, true, false, true, true, true, true, false},
      {3, 0, true, false, true, false, true, true, false, false, false},
      {3, 1, true, false, true, false, true, true, false, true, false},
  };
  for (const Case& c : cases) {
    ProfileInfo p;
    p.ScanMode = c.mode;
    p.Gamma = c.gamma;
    const QualityTabState s = UpdateQualityTab(p, QualityTabState());
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " gamma " << c.gamma);
    EXPECT_EQ(s.density, c.density);
    EXPECT_EQ(s.threshold, c.threshold);
    EXPECT_EQ(s.brightness, c.brightness);
    EXPECT_EQ(s.contrast, c.brightness);
    EXPECT_EQ(s.dropOut, c.dropOut);
    EXPECT_EQ(s.gammaRadio[0], c.standard);
    EXPECT_EQ(s.gammaRadio[1], c.master);
    EXPECT_EQ(s.gammaRadio[2], c.custom);
    EXPECT_EQ(s.masterGroup, c.masterGroup);
    EXPECT_EQ(s.customGroup, c.customGroup);
  }
  // Per-channel gamma outside full colour leaves the groups as they were.
  ProfileInfo grey;
  grey.ScanMode = 1;
  grey.Gamma = 2;
  // The earlier state is an input: mode 1 has no per-channel gamma, so nothing is decided and
  // customGroup stays true.
  QualityTabState before;
  before.customGroup = true;
  EXPECT_TRUE(UpdateQualityTab(grey, before).customGroup);
}

TEST(QualityTabRules, TypedValuesAreClampedAndGammaStepsStayInRange) {
  struct Case {
    QualityField field;
    const char* text;
    double stored;
    bool taken;
  } cases[] = {
      {Q_DENSITY, "8", 7, true},         {Q_DENSITY, "0", 1, true},        {Q_RATIO, "", 1, true},
      {Q_THRESHOLD, "300", 255, true},   {Q_THRESHOLD, "", 255, false},    {Q_BRIGHTNESS, "-", 0, true},
      {Q_BRIGHTNESS, "-200", -127, true}, {Q_CONTRAST, "130", 127, true},  {Q_GAMMA_MASTER, "9.9", 5.0, true},
      {Q_GAMMA_RED, "0", 0.1, true},     {Q_GAMMA_BLUE, "2.35", 2.35, true},
  };
  // One profile serves the whole table: the empty threshold text is not taken, so the 255 of the
  // row before stays.
  ProfileInfo p;
  for (const Case& c : cases) {
    EXPECT_EQ(SetQualityText(p, c.field, c.text), c.taken) << c.text;
    // Gamma sliders count in tenths with the rest cut off: 2.35 gives 23, hence 2.3, and the
    // expected value is cut the same way.
    const double value = IsGammaField(c.field) ? QualitySliderValue(p, c.field) / 10.0 : QualitySliderValue(p, c.field);
    if (IsGammaField(c.field))
      EXPECT_NEAR(value, static_cast<int>(c.stored * 10) / 10.0, 1e-9) << c.text;
    else
      EXPECT_EQ(value, c.stored) << c.text;
  }
  SetQualityText(p, Q_GAMMA_MASTER, "9.9");
  EXPECT_EQ(QualitySliderValue(p, Q_GAMMA_MASTER), 50);
  EXPECT_EQ(QualityFieldText(p, Q_GAMMA_MASTER), "5.0");
  // A step is 0.1; at a limit it is refused with false and the value stays.
  EXPECT_FALSE(StepGamma(p, Q_GAMMA_MASTER, 1));
  EXPECT_DOUBLE_EQ(p.GammaMaster, 5.0);
  EXPECT_TRUE(StepGamma(p, Q_GAMMA_MASTER, -1));
  EXPECT_DOUBLE_EQ(p.GammaMaster, 4.9);
  p.GammaRed = 0.1;
  EXPECT_FALSE(StepGamma(p, Q_GAMMA_RED, -1));
  EXPECT_DOUBLE_EQ(p.GammaRed, 0.1);

  // Sliders stop at maximum - page + 1.
  SetQualitySlider(p, Q_THRESHOLD, 259);
  EXPECT_EQ(p.BwThreshold, 255);
}

TEST(QualityTabRules, GammaCurvesOnTheCanvas) {
  // Standard gamma: the straight diagonal; the grid is grey, the rest white.
  QImage canvas = DrawGammaCanvas(1.0, 1.0, 1.0);
  ASSERT_EQ(canvas.size(), QSize(300, 300));
  EXPECT_EQ(canvas.pixel(150, 150 - 1), qRgb(0, 0, 255));  // blue on top
  EXPECT_EQ(canvas.pixel(20, 40), qRgb(255, 255, 255));
  EXPECT_EQ(canvas.pixel(75, 10), qRgb(0xCC, 0xCC, 0xCC));
  // Rows count from the top, so the straight line runs at y = 299 - x: x 150 gives 149, the pixel
  // checked above.
  EXPECT_EQ(GammaCurveY(300, 150, 1.0), 149);
  // Three gammas: three curves, each in its colour.
  canvas = DrawGammaCanvas(2.0, 1.0, 0.5);
  const int x = 100;
  EXPECT_EQ(qRed(canvas.pixel(x, GammaCurveY(300, x, 2.0))), 255);
  EXPECT_EQ(qGreen(canvas.pixel(x, GammaCurveY(300, x, 1.0))), 255);
  EXPECT_EQ(qBlue(canvas.pixel(x, GammaCurveY(300, x, 0.5))), 255);
  ProfileInfo p;
  p.Gamma = 1;
  p.GammaMaster = 1.8;
  double r, g, b;
  // Gamma 1 applies the master value to the channels, so red and blue both become 1.8.
  CurveGammas(p, &r, &g, &b);
  EXPECT_EQ(r, 1.8);
  EXPECT_EQ(b, 1.8);
}

}  // namespace
