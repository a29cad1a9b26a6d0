/*
 * Checks how MakeScanParam turns a paper size and a scan profile into the flat RK5_SCAN_PARAM
 * block. Paper builds the sheet with its display text, Make runs the conversion on a block
 * pre-filled with junk, and the tests compare single fields of the returned copy. The last test
 * also covers the mapping between list positions and resolution indexes.
 */
#include <cstring>

#include "settings/profile_manager.h"
#include "settings/scan_param.h"
#include "settings_fixture.h"

namespace {

// Width and height are in the given unit, 0 for millimetres and 1 for inches. DisplayText is
// derived last, from the filled-in paper, and does not follow later changes.
PaperSizeInfo Paper(const char* name, int unit, double width, double height) {
  PaperSizeInfo paper;
  paper.Name = J(name);
  paper.Unit = unit;
  paper.Width = width;
  paper.Height = height;
  paper.DisplayText = CPaperSizeManager::GetDisplayText(paper);
  return paper;
}

// The memset treats the block as raw bytes, so RK5_SCAN_PARAM has to stay trivially copyable.
RK5_SCAN_PARAM Make(const PaperSizeInfo& paper, const ProfileInfo& profile) {
  RK5_SCAN_PARAM p;
  std::memset(&p, 0x5A, sizeof(p));  // everything not set must come out 0
  MakeScanParam(&paper, &profile, &p);
  return p;
}

TEST(ScanParam, FromAJobDefaultAndItsPaper) {
  ProfileInfo profile;
  profile.ScanType = 2;
  profile.ScanMode = 2;
  profile.Resolution = 3;
  profile.Rotation = 4;
  profile.TransferMode = 1;
  profile.SlantAdjust = 1;
  profile.FrameCut = 1;
  profile.BlankSkip = 1;
  profile.BlankSkipValue = 7;
  profile.SlipCheck = 1;
  profile.PageJoinType = 1;
  profile.RemoveMoire = 2;
  profile.ResultDisp = 1;
  profile.ScanContinue = 1;
  profile.ColorDensity = 5;
  profile.BwThreshold = 100;
  profile.Brightness = -20;
  profile.Contrast = 30;
  profile.DropOutColor = 2;
  profile.Gamma = 2;
  profile.GammaRed = 1.2;
  profile.GammaGreen = 0.8;
  profile.GammaBlue = 2.5;
  RK5_SCAN_PARAM p = Make(Paper("A4ヨコ", 0, 297, 210), profile);
  EXPECT_EQ(p.nDuplex, 1);
  EXPECT_EQ(p.dPaperWidth, 297.0);
  EXPECT_EQ(p.dPaperHeight, 210.0);
  EXPECT_EQ(p.dFrontSx, 0.0);
  EXPECT_EQ(p.dFrontEx, 297.0);
  EXPECT_EQ(p.dBackEy, 210.0);
  EXPECT_EQ(p.nImageWidth, 0);
  EXPECT_EQ(p.nFrontClipEy, 0);
  EXPECT_EQ(p.bAutoSize, 0);
  EXPECT_EQ(p.bMaxLength, 0);
  EXPECT_EQ(p.nColorMode, 2);
  EXPECT_EQ(p.nColorJudge, 0);
  EXPECT_EQ(p.nBitCount, 24);
  EXPECT_EQ(p.nResolution, 3);
  EXPECT_EQ(p.fResolution, 150.0f);
  EXPECT_EQ(p.nRotation, 4);
  EXPECT_EQ(p.nTransferMode, 1);
  EXPECT_EQ(p.bSlantAdjust, 1);
  EXPECT_EQ(p.bColorShiftCorrect, 0);
  EXPECT_EQ(p.nRemoveMoire, 2);
  EXPECT_EQ(p.bFrameCut, 1);
  EXPECT_EQ(p.bBlankSkip, 1);
  EXPECT_EQ(p.nBlankSkipValue, 7);
  EXPECT_EQ(p.dBlankSkipRatio, 0.0);
  EXPECT_EQ(p.bSlipCheck, 1);
  EXPECT_EQ(p.bPageJoin, 1);
  EXPECT_EQ(p.nPageJoinType, 1);
  EXPECT_EQ(p.nResultDisp, 1);
  EXPECT_EQ(p.bScanContinue, 1);
  EXPECT_EQ(p.nColorDensity, 0);  // colour mode 3 only
  EXPECT_EQ(p.nColorRatio, 0);
  EXPECT_EQ(p.nBwThreshold, 100);
  EXPECT_EQ(p.nBrightness, -20);
  EXPECT_EQ(p.nContrast, 30);
  EXPECT_EQ(p.nDropOutColor, 0);  // modes 0 and 1 only
  EXPECT_EQ(p.dGammaRed, 1.2);
  EXPECT_EQ(p.dGammaGreen, 0.8);
  EXPECT_EQ(p.dGammaBlue, 2.5);
  EXPECT_EQ(p.bGamma, 1);
  EXPECT_STREQ(p.szPaperName, J("A4ヨコ(297x210mm)").c_str());
}

TEST(ScanParam, PaperSizesAndCutOuts) {
  ProfileInfo profile;
  profile.SlipCheck = 1;
  // Inches become millimetres: 8.5 x 25.4 = 215.9 and 11 x 25.4 = 279.4.
  RK5_SCAN_PARAM p = Make(Paper("レタータテ", 1, 8.5, 11), profile);
  EXPECT_DOUBLE_EQ(p.dPaperWidth, 215.9);
  EXPECT_DOUBLE_EQ(p.dPaperHeight, 279.4);
  EXPECT_EQ(p.bSlipCheck, 1);

  // Automatic size and whole image: no sheet length, so no double-feed check.
  p = Make(Paper("自動サイズ検知", 0, 0, 0), profile);
  EXPECT_EQ(p.bAutoSize, 1);
  EXPECT_EQ(p.bSlipCheck, 0);
  EXPECT_EQ(p.dFrontEx, 0.0);
  EXPECT_EQ(p.dBackEy, 0.0);
  p = Make(Paper("\"全画像", 0, 297, 470), profile);
  EXPECT_EQ(p.bMaxLength, 1);
  EXPECT_EQ(p.bAutoSize, 0);
  EXPECT_EQ(p.bSlipCheck, 0);
  // At 469.9 mm the sheet counts as an ordinary one, so the requested double-feed check comes
  // back.
  p = Make(Paper("X", 0, 297, 469.9), profile);
  EXPECT_EQ(p.bMaxLength, 0);
  EXPECT_EQ(p.bSlipCheck, 1);

  // Cut-out corners are hundredths of an inch whatever CutOutUnit says, so both units must give
  // the same result: 100 is 1 inch or 25.4 mm. The corners replace the sheet area and are not
  // limited to it, as 215.9 is wider than the 210 mm paper.
  for (int unit : {0, 1}) {
    profile.CutOutUnit = unit;
    profile.CutOutFront = profile.CutOutBack = 1;
    profile.CutOutFrontSx = profile.CutOutBackSx = 100;
    profile.CutOutFrontSy = profile.CutOutBackSy = 200;
    profile.CutOutFrontEx = profile.CutOutBackEx = 850;
    profile.CutOutFrontEy = profile.CutOutBackEy = 1100;
    p = Make(Paper("A4タテ", 0, 210, 297), profile);
    // Reads four doubles through one pointer, so Sx, Sy, Ex and Ey must stay adjacent and in this
    // order in the struct, front and back alike.
    for (const double* corners : {&p.dFrontSx, &p.dBackSx}) {
      EXPECT_DOUBLE_EQ(corners[0], 25.4);
      EXPECT_DOUBLE_EQ(corners[1], 50.8);
      EXPECT_DOUBLE_EQ(corners[2], 215.9);
      EXPECT_DOUBLE_EQ(corners[3], 279.4);
    }
  }
}

TEST(ScanParam, ColourModesSidesAndTone) {
  PaperSizeInfo a4 = Paper("A4タテ", 0, 210, 297);
  ProfileInfo bw;
  bw.ScanMode = 0;
  bw.Brightness = 50;
  bw.Contrast = 60;
  bw.ColorDensity = 7;
  bw.DropOutColor = 3;
  bw.Gamma = 1;
  bw.GammaMaster = 2.0;
  bw.BwThreshold = 77;
  RK5_SCAN_PARAM p = Make(a4, bw);
  EXPECT_EQ(p.nBitCount, 1);
  EXPECT_EQ(p.nBrightness, 0);
  EXPECT_EQ(p.nContrast, 0);
  EXPECT_EQ(p.nColorDensity, 0);
  EXPECT_EQ(p.nColorRatio, 0);
  EXPECT_EQ(p.nDropOutColor, 3);
  EXPECT_EQ(p.nBwThreshold, 77);
  EXPECT_EQ(p.dGammaRed, 1.0);
  EXPECT_EQ(p.dGammaBlue, 1.0);

  ProfileInfo grey;
  grey.ScanMode = 1;
  // Gamma 2 uses separate red, green and blue values in colour, but for grey the master 1.7 fills
  // all three outputs and the red 0.5 is ignored.
  grey.Gamma = 2;
  grey.GammaMaster = 1.7;
  grey.GammaRed = 0.5;
  // Type 1 scans both sides without joining them, so PageJoinType 1 is dropped; the first test
  // shows type 2 keeping it.
  grey.ScanType = 1;
  grey.PageJoinType = 1;
  grey.Resolution = 2;
  p = Make(a4, grey);
  EXPECT_EQ(p.nBitCount, 8);
  EXPECT_EQ(p.dGammaRed, 1.7);
  EXPECT_EQ(p.dGammaGreen, 1.7);
  EXPECT_EQ(p.dGammaBlue, 1.7);
  EXPECT_EQ(p.nDuplex, 1);
  EXPECT_EQ(p.bPageJoin, 0);
  EXPECT_EQ(p.nPageJoinType, 0);
  EXPECT_EQ(p.fResolution, 200.0f);

  ProfileInfo automatic;
  automatic.ScanMode = 3;
  automatic.ColorDensity = 6;
  automatic.ColorRatio = 3;
  automatic.DropOutColor = 1;
  automatic.BlankSkip = 0;
  automatic.BlankSkipValue = 9;
  p = Make(a4, automatic);
  EXPECT_EQ(p.nBitCount, 24);
  EXPECT_EQ(p.nColorDensity, 6);
  EXPECT_EQ(p.nColorRatio, 3);
  EXPECT_EQ(p.nDropOutColor, 0);
  EXPECT_EQ(p.nBlankSkipValue, 0);
  EXPECT_EQ(p.nDuplex, 0);
}

TEST(ScanParam, PaperNameIsCutTo63BytesWithoutSplittingACharacter) {
  ProfileInfo profile;
  PaperSizeInfo paper = Paper("A4", 0, 210, 297);
  // szPaperName is filled from DisplayText, so the test overwrites that field. The 0x5A filling
  // holds no zero byte, so the conversion has to write the terminator itself.
  paper.DisplayText = std::string(70, 'x');
  EXPECT_EQ(std::string(Make(paper, profile).szPaperName), std::string(63, 'x'));
  paper.DisplayText = "x" + J("ああああああああああああああああああああああああああああああああ");  // 1 + 64 bytes
  std::string cut = Make(paper, profile).szPaperName;
  EXPECT_EQ(cut.size(), 63u);
  EXPECT_EQ(cut, paper.DisplayText.substr(0, 63));
  // Without the leading x the limit falls inside the 32nd two-byte character, so the cut drops
  // back to 31 x 2 = 62 bytes.
  paper.DisplayText = J("ああああああああああああああああああああああああああああああああ");
  EXPECT_EQ(std::string(Make(paper, profile).szPaperName).size(), 62u);
}

TEST(ScanParam, ResolutionListPositions) {
  // Position and index run in opposite directions, index = 4 - position, and the values outside 0
  // to 4 fall back to index 2.
  const int cases[][2] = {{0, 4}, {1, 3}, {2, 2}, {3, 1}, {4, 0}, {-1, 2}, {5, 2}};
  for (const auto& c : cases) {
    EXPECT_EQ(ResolutionIndexFromListPosition(c[0]), c[1]) << c[0];
    // Inside the range the mapping is its own inverse. The guard leaves out -1 and 5, whose
    // fallback cannot be mapped back.
    if (c[0] >= 0 && c[0] <= 4) EXPECT_EQ(ResolutionIndexFromListPosition(c[1]), c[0]);
  }
  ProfileInfo profile;
  profile.Resolution = 7;
  RK5_SCAN_PARAM p = Make(Paper("A4", 0, 210, 297), profile);
  EXPECT_EQ(p.nResolution, 7);
  EXPECT_EQ(p.fResolution, 0.0f);
}

}  // namespace
