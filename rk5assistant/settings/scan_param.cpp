// The scan parameter block built from a profile and its paper size.
#include "settings/scan_param.h"

#include <array>
#include <cstring>

#include "platform/codepage.h"

namespace {

// Indexed by the profile's stored resolution index, so the order must stay the same as in
// kResolutionTexts of setting_texts.cpp.
const float kResolutionDpi[] = {600.0f, 300.0f, 200.0f, 150.0f, 100.0f};

// A cut-out rectangle in mm: the stored corners (hundredths of an inch) when
// the side is cut out, else the whole paper.
void SetCutOut(bool on, const std::array<int, 4>& corners, const RK5_SCAN_PARAM& p,
               const std::array<double*, 4>& out) {
  // The whole-paper corners come from p, so MakeScanParam has to set both paper measures before it
  // calls this.
  double values[4] = {0.0, 0.0, p.dPaperWidth, p.dPaperHeight};
  // A stored 1169 becomes 11.69 inches and then 296.926 mm.
  if (on)
    for (int i = 0; i < 4; ++i) values[i] = corners[i] / 100.0 * 25.4;
  for (int i = 0; i < 4; ++i) *out[i] = values[i];
}

// Copies text into a zero-terminated field, cut so that no double-byte
// character loses its second byte.
void CopyText(const std::string& text, char* field, size_t size) {
  size_t n = 0;
  while (n < text.size()) {
    size_t step = platform::IsCp932LeadByte(static_cast<unsigned char>(text[n])) && n + 1 < text.size() ? 2 : 1;
    // One byte stays free for the terminator. With a 64-byte field and 62 bytes taken, a
    // double-byte character would need 62 + 2 > 63, so the copy ends before it.
    if (n + step > size - 1) break;
    n += step;
  }
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

}  // namespace

void MakeScanParam(const PaperSizeInfo* paper, const ProfileInfo* profile, RK5_SCAN_PARAM* out) {
  if (!paper || !profile || !out) return;
  // Settings that do not apply are skipped below without an else branch and so stay 0, as
  // brightness does in black and white.
  std::memset(out, 0, sizeof(*out));
  RK5_SCAN_PARAM& p = *out;
  const ProfileInfo& f = *profile;

  if (f.ScanType == 1 || f.ScanType == 2) p.nDuplex = 1;

  // A Unit of 1 means inches: 8.5 x 14 gives 215.9 x 355.6 mm.
  double scale = paper->Unit == 1 ? 25.4 : 1.0;
  p.dPaperWidth = paper->Width * scale;
  p.dPaperHeight = paper->Height * scale;

  SetCutOut(f.CutOutFront == 1, {f.CutOutFrontSx, f.CutOutFrontSy, f.CutOutFrontEx, f.CutOutFrontEy}, p,
            {&p.dFrontSx, &p.dFrontSy, &p.dFrontEx, &p.dFrontEy});
  SetCutOut(f.CutOutBack == 1, {f.CutOutBackSx, f.CutOutBackSy, f.CutOutBackEx, f.CutOutBackEy}, p,
            {&p.dBackSx, &p.dBackSy, &p.dBackEx, &p.dBackEy});

  // Both flags compare the converted millimetres exactly; 0 x 0 matches in either unit. They must
  // be set before bSlipCheck, which reads them.
  p.bAutoSize = p.dPaperWidth == 0.0 && p.dPaperHeight == 0.0;
  p.bMaxLength = p.dPaperWidth == 297.0 && p.dPaperHeight == 470.0;
  CopyText(paper->DisplayText, p.szPaperName, sizeof(p.szPaperName));

  p.nColorMode = f.ScanMode;
  // Automatic mode gets 24 bits like full colour; an unknown mode gets 0.
  p.nBitCount = f.ScanMode == 0 ? 1 : f.ScanMode == 1 ? 8 : (f.ScanMode == 2 || f.ScanMode == 3) ? 24 : 0;
  p.nResolution = f.Resolution;
  // The range check keeps the read inside the table. For an index outside it fResolution stays 0,
  // while nResolution still carries the index.
  if (f.Resolution >= 0 && f.Resolution <= 4) p.fResolution = kResolutionDpi[f.Resolution];

  p.nRotation = f.Rotation;
  p.nTransferMode = f.TransferMode;
  p.nRemoveMoire = f.RemoveMoire;
  p.nResultDisp = f.ResultDisp;
  p.bSlantAdjust = f.SlantAdjust == 1;
  p.bColorShiftCorrect = f.ColorShiftCorrect == 1;
  p.bFrameCut = f.FrameCut == 1;
  p.bSlipCheck = f.SlipCheck == 1 && !p.bAutoSize && !p.bMaxLength;
  p.bScanContinue = f.ScanContinue == 1;

  if (f.BlankSkip == 1) {
    p.bBlankSkip = 1;
    p.nBlankSkipValue = f.BlankSkipValue;
  }
  if (p.nColorMode == 3) {
    p.nColorDensity = f.ColorDensity;
    p.nColorRatio = f.ColorRatio;
  }
  p.nBwThreshold = f.BwThreshold;
  if (p.nColorMode != 0) {
    p.nBrightness = f.Brightness;
    p.nContrast = f.Contrast;
  }
  if (f.ScanType == 2 && p.nDuplex == 1) {
    p.bPageJoin = 1;
    p.nPageJoinType = f.PageJoinType;
  }
  if ((p.nColorMode == 0 || p.nColorMode == 1) && f.DropOutColor >= 0 && f.DropOutColor <= 3)
    p.nDropOutColor = f.DropOutColor;

  // These values remain in black and white, for Gamma 0 and for a Gamma other than 1 or 2.
  p.dGammaRed = p.dGammaGreen = p.dGammaBlue = 1.0;
  if (f.Gamma != 0 && p.nColorMode != 0) {
    if (f.Gamma == 1 || (f.Gamma == 2 && p.nColorMode == 1)) {
      p.dGammaRed = p.dGammaGreen = p.dGammaBlue = f.GammaMaster;
    } else if (f.Gamma == 2 && (p.nColorMode == 2 || p.nColorMode == 3)) {
      p.dGammaRed = f.GammaRed;
      p.dGammaGreen = f.GammaGreen;
      p.dGammaBlue = f.GammaBlue;
    }
  }
  p.bGamma = 1;
}

int ResolutionIndexFromListPosition(int position) {
  // Position 1 (150 dpi) gives 4 - 1 = 3, the index of 150 in kResolutionDpi.
  return position >= 0 && position <= 4 ? 4 - position : 2;
}
