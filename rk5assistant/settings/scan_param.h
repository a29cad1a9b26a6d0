// The scan parameter block: the one plain record that tells the scan engine
// how to scan, built from a profile and its paper size. It holds no
// pointers; copies are byte copies. Lengths are millimetres.
#pragma once
#include <cstdint>
#include <type_traits>

#include "settings/paper_size.h"
#include "settings/profile_info.h"

struct RK5_SCAN_PARAM {
  int32_t nDuplex;  // 0 front only, 1 both sides
  double dPaperWidth;
  double dPaperHeight;
  double dFrontSx, dFrontSy, dFrontEx, dFrontEy;  // front cut-out
  double dBackSx, dBackSy, dBackEx, dBackEy;      // back cut-out
  // Engine fields (left 0 here; the engine computes them).
  int32_t nImageWidth, nImageHeight;
  int32_t nFrontClipSx, nFrontClipSy, nFrontClipEx, nFrontClipEy;
  int32_t nBackClipSx, nBackClipSy, nBackClipEx, nBackClipEy;
  int32_t bAutoSize;   // the automatic paper-size entry (0 x 0)
  int32_t bMaxLength;  // the whole-image entry (297 x 470 mm)
  int32_t nColorMode;  // 0 black and white, 1 grey, 2 full colour, 3 automatic
  int32_t nColorJudge;  // engine field
  int32_t nBitCount;
  int32_t nResolution;  // index 0..4
  float fResolution;    // dots per inch
  int32_t nRotation;
  int32_t nTransferMode;
  int32_t bSlantAdjust;
  int32_t bColorShiftCorrect;
  int32_t nRemoveMoire;
  int32_t bFrameCut;
  int32_t bBlankSkip;
  int32_t nBlankSkipValue;
  double dBlankSkipRatio;  // engine field
  int32_t bSlipCheck;
  int32_t bPageJoin;
  int32_t nPageJoinType;
  int32_t nResultDisp;
  int32_t bScanContinue;
  int32_t nColorDensity;
  int32_t nColorDensityThreshold;  // engine field
  int32_t nColorRatio;
  double dColorRatioPercent;  // engine field
  int32_t nBwThreshold;
  int32_t nBrightness;
  int32_t nContrast;
  int32_t nDropOutColor;
  double dGammaRed, dGammaGreen, dGammaBlue;
  int32_t bGamma;
  char szPaperName[64];  // the paper's display text, zero-terminated
};
static_assert(std::is_trivially_copyable_v<RK5_SCAN_PARAM> && std::is_standard_layout_v<RK5_SCAN_PARAM>);

// Fills out from the paper size and the profile (the whole record is
// zeroed first). Double-feed detection is left off for the automatic and
// the whole-image paper sizes: their sheets have no known length, so the
// scanner gets no maximum sheet length. Nothing happens for a null pointer.
void MakeScanParam(const PaperSizeInfo* paper, const ProfileInfo* profile, RK5_SCAN_PARAM* out);

// The stored resolution index of a position in a list that shows 100, 150,
// 200, 300 and 600 dpi from top to bottom; 2 (200 dpi) for any other
// position. Its own inverse.
int ResolutionIndexFromListPosition(int position);
