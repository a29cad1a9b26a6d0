// Page settings of one side, bit reduction and the duplex merge.
#include "pageproc/scan_mode.h"

#include <algorithm>
#include <utility>

#include "device/qd_im_convert.h"
#include "device/qd_im_tone.h"
#include "pageproc/paper_analize.h"
#include "pageproc/qd_im_judge.h"
#include "pageproc/qd_im_transform.h"
#include "pageproc/qd_im_unite.h"

// Leaving the last row's padding out of the length keeps every row starting at its row boundary.
// With 9 pixel bytes in rows of 12 and two rows, 21 bytes are reversed: byte 0 goes to 20 and byte
// 12 to 8, the end of row 0's pixels. A missing page, or a view shorter than that length, is left
// untouched and still reported as success.
int32_t ExecReverse(QD_IM_IMAGE* image) {
  if (image == nullptr || image->data == nullptr || image->height <= 0) return QDIM_STS_SUCCESS;
  const int64_t row = QdIm_RowBytes(image->width, image->bits);
  const int64_t pixelBytes = (static_cast<int64_t>(image->width) * image->bits + 7) / 8;
  const int64_t length = row * (image->height - 1) + pixelBytes;
  if (row == 0 || length > image->mappedSize) return QDIM_STS_SUCCESS;
  std::reverse(image->data, image->data + length);
  return QDIM_STS_SUCCESS;
}

int32_t PostProcessScanMode(Rk5PageHost* host, QD_IM_IMAGE* image) {
  if (image->bits != 8) return QDIM_STS_SUCCESS;
  int32_t status = QdIm_ReductionBit8to1(image);
  if (status != QDIM_STS_SUCCESS) LogStatus(host, "PostProcessScanMode - QdIm_ReductionBit8to1", status);
  return status;
}

int32_t SideRotationCode(const RK5_SCAN_PARAM* params, int32_t side) {
  int32_t code = params->nRotation == 4 ? 0 : params->nRotation;
  if (side == 1 && params->bPageJoin != 1) {
    if (code == 1) code = 3;
    else if (code == 3) code = 1;
  }
  // The switch reads nRotation, not code, and adds two quarter turns modulo four: 3 becomes 1, and
  // the automatic value 4 counts as 0 and becomes 2. The back keeps its plain code here.
  if (params->bPageJoin == 1 && side == 0 && params->nPageJoinType == 1) {
    switch (params->nRotation) {
      case 0: code = 2; break;
      case 1: code = 3; break;
      case 2: code = 0; break;
      case 3: code = 1; break;
      case 4: code = 2; break;
      default: break;
    }
  }
  return code;
}

namespace {

int32_t Px(double mm, const RK5_SCAN_PARAM* params) { return MmToPixel(mm, params->fResolution); }


// The rectangle a side falls back to when the paper analysis failed.
void FallbackRect(const RK5_SCAN_PARAM* p, int32_t side, int32_t rect[4]) {
  const int32_t centre = static_cast<int32_t>(0.5 + 0.5 * (p->nImageWidth - 1));
  const int32_t clipEy = side == 0 ? p->nFrontClipEy : p->nBackClipEy;
  if (p->bAutoSize == 1) {
    // Half the width of a strip centred on the image, 304.8 mm across in total.
    const int32_t half = Px(152.4, p);
    rect[0] = centre - half;
    rect[2] = centre + half;
    rect[1] = side == 0 ? Px(0, p) : Px(19.7, p);
    // The 19.7 mm band is left out at the bottom of the front but at the top of the back. The 1 is
    // subtracted because the rectangle's edges are inclusive.
    rect[3] = side == 0 ? clipEy - Px(19.7, p) - 1 : clipEy - Px(0, p) - 1;
  } else if (p->bSlantAdjust == 1) {
    // The horizontal settings count from the paper's left edge, so half the paper width is taken
    // off to place them around the image centre: 10 mm on 210 mm wide paper lies 95 mm left of it.
    // The back's vertical shift is the front's 6.0 plus the 19.7 mm band.
    const double half = p->dPaperWidth / 2, shift = side == 0 ? 6.0 : 25.7;
    const double sx = side == 0 ? p->dFrontSx : p->dBackSx, sy = side == 0 ? p->dFrontSy : p->dBackSy;
    const double ex = side == 0 ? p->dFrontEx : p->dBackEx, ey = side == 0 ? p->dFrontEy : p->dBackEy;
    rect[0] = centre + Px(sx - half, p);
    rect[1] = Px(sy + shift, p);
    rect[2] = centre + Px(ex - half, p);
    rect[3] = Px(ey + shift, p);
  }
}

}  // namespace

// The order of steps matters: the rectangle is in the coordinates of the unturned page, so both
// judgements and the clip must come before the quarter turn. A step that fails ends the function
// at once, and earlier changes to the page remain.
int32_t ExecScanMode(Rk5PageHost* host, QD_IM_IMAGE* image, QD_IM_IMAGE* work, int32_t side, RK5_SCAN_PARAM* params) {
  host->PostImageProgress(RK5_PROGRESS_STEP, 10);
  int32_t rect[4] = {side == 0 ? params->nFrontClipSx : params->nBackClipSx,
                     side == 0 ? params->nFrontClipSy : params->nBackClipSy,
                     side == 0 ? params->nFrontClipEx : params->nBackClipEx,
                     side == 0 ? params->nFrontClipEy : params->nBackClipEy};
  // One value serves for red, green and blue: white with frame cut, else black. ExecUniteImage
  // pads with the same choice.
  const int32_t paint = params->bFrameCut == 1 ? 255 : 0;

  const double baseGammas[3] = {1.43, 1.43, 1.43};
  const double gammas[3] = {params->dGammaRed, params->dGammaGreen, params->dGammaBlue};
  uint8_t table[QDIM_TONE_TABLE_SIZE];
  int32_t status = QdIm_MakeTableWithParam(baseGammas, gammas, params->nBrightness, params->nContrast, table);
  if (status != QDIM_STS_SUCCESS) {
    LogStatus(host, "ExecScanMode - QdIm_MakeTableWithParam", status);
    return status;
  }
  // The tone table is not applied to the page here; it only yields this level, which goes to the
  // paper analysis.
  int32_t level = 0;
  status = QdIm_TransYWithTable(table, image->bits, &level);
  if (status != QDIM_STS_SUCCESS) {
    LogStatus(host, "ExecScanMode - QdIm_TransYWithTable", status);
    return status;
  }

  if (params->bSlantAdjust == 1 || params->bAutoSize == 1 || params->bFrameCut == 1) {
    // A failed analysis is not an error of the page: nothing is logged or returned, and the work
    // goes on with the fallback rectangle.
    if (ExecPaperAnalize(host, image, work, params, rect, paint, paint, paint, level) != QDIM_STS_SUCCESS)
      FallbackRect(params, side, rect);
  }
  // Applies to configured, analysed and fallback rectangles alike, so the judgements and the clip
  // get at least one pixel inside the page.
  ClampRectToImage(image, rect);

  host->PostImageProgress(RK5_PROGRESS_STEP, 75);
  int32_t blank = 0;
  if (params->bBlankSkip == 1) {
    status = QdIm_JudgeWhite(image, &blank, rect[0], rect[1], rect[2], rect[3], params->dBlankSkipRatio);
    if (status != QDIM_STS_SUCCESS) {
      LogStatus(host, "ExecScanMode - QdIm_JudgeWhite", status);
      return status;
    }
    // With page join a blank side is not dropped here. It goes through the clip and the turn so
    // that it can still be joined, and the last line reports it as blank.
    if (blank && params->bPageJoin != 1) {
      host->ProgressLog("　　白紙を削除");
      return RK5_PAGE_BLANK;
    }
  }

  if (params->nColorMode == 3 && image->bits == 24) {
    int32_t monochrome = 0;
    status = QdIm_JudgeMonoNew(image, params->nColorDensityThreshold, &monochrome, rect[0], rect[1], rect[2], rect[3],
                               params->dColorRatioPercent);
    if (status != QDIM_STS_SUCCESS) {
      LogStatus(host, "ExecScanMode - QdIm_JudgeMonoNew", status);
      return status;
    }
    // The judgement is only ever set to 2 here and never reset, so one coloured side marks the
    // whole sheet. The caller has to set the starting value.
    if (!monochrome) {
      params->nColorJudge = 2;
    } else if (params->bPageJoin != 1) {
      status = QdIm_ReductionBit24to8(image);
      if (status != QDIM_STS_SUCCESS) {
        LogStatus(host, "ExecScanMode - QdIm_ReductionBit24to8", status);
        return status;
      }
    }
  }

  host->PostImageProgress(RK5_PROGRESS_STEP, 82);
  host->ProgressLog("　　切り出し");
  status = QdIm_ClipImageFM(image, work, rect[0], rect[1], rect[2], rect[3]);
  if (status != QDIM_STS_SUCCESS) {
    LogStatus(host, "ExecScanMode - QdIm_ClipImage", status);
    return status;
  }

  host->PostImageProgress(RK5_PROGRESS_STEP, 90);
  const int32_t code = SideRotationCode(params, side);
  if (code != 0) {
    host->ProgressLog("　　画像回転");
    status = QdIm_Rotate90ImageFM(image, work, code);
    if (status != QDIM_STS_SUCCESS) {
      LogStatus(host, "ExecScanMode - QdIm_Rotate90Image", status);
      return status;
    }
  }

  host->PostImageProgress(RK5_PROGRESS_STEP, 95);
  // The depth is not reduced to 1 bit at this point; PostProcessScanMode does that for an 8-bit
  // page.
  if (params->nColorMode == 0) {
    status = QdIm_TransBW(image, params->nBwThreshold);
    if (status != QDIM_STS_SUCCESS) {
      LogStatus(host, "ExecScanMode - QdIm_TransBW", status);
      return status;
    }
  }
  return params->bBlankSkip == 1 && params->bPageJoin == 1 && blank ? RK5_PAGE_BLANK : RK5_PAGE_PROCESSED;
}

int32_t ExecUniteImage(Rk5PageHost* host, const RK5_SCAN_PARAM* params, QD_IM_IMAGE* front, QD_IM_IMAGE* back,
                       QD_IM_IMAGE* work) {
  // A judgement still at 1 means that neither side was found coloured, so both can go down to 8
  // bits before the join. Each page is mapped just for its reduction.
  if (params->nColorMode == 3 && params->nColorJudge == 1) {
    for (QD_IM_IMAGE* page : {front, back}) {
      if (page->bits != 24) continue;
      int32_t status = QdIm_MappingViewImage(page, 0, 0);
      if (status != QDIM_STS_SUCCESS) {
        LogStatus(host, "ExecUniteImage - QdIm_MappingViewImage", status);
        return status;
      }
      status = QdIm_ReductionBit24to8(page);
      QdIm_UnmappingViewImage(page);
      if (status != QDIM_STS_SUCCESS) {
        LogStatus(host, "ExecUniteImage - QdIm_ReductionBit24to8", status);
        return status;
      }
    }
  }
  int32_t direction = 0, order = 0;
  GetUniteLayout(params->nRotation, params->nPageJoinType, &direction, &order);
  // Padding brings both sides to the one size that QdIm_UniteImageFM insists on. It also exchanges
  // buffers with the work record, so the work record's buffer size must be read after this call.
  int32_t status = QdIm_MatchImageSizeFM(front, back, work, params->bFrameCut == 1 ? 0xFF : 0, direction, order);
  QdIm_UnmappingViewImage(work);
  if (status != QDIM_STS_SUCCESS) {
    LogStatus(host, "ExecUniteImage - QdIm_MatchingImageSize", status);
    return status;
  }
  // Two padded pages of 100 x 150 need 200 x 150 side by side or 100 x 300 stacked.
  const int32_t width = direction == QDIM_UNITE_TOP_AND_BOTTOM ? front->width : front->width + back->width;
  const int32_t height = direction == QDIM_UNITE_TOP_AND_BOTTOM ? front->height + back->height : front->height;
  const int32_t need = QdIm_ImageBytes(width, height, front->bits);
  // The work record takes the joined page's depth as well as its size.
  if (need == 0 || work->bufferSize < need || work->bits != front->bits) {
    // The buffer never shrinks: the larger of the needed and the present size is requested. A work
    // record still at 24 bits after the pages went down to 8 also comes here, since the join
    // refuses differing depths.
    status = QdIm_ReAllocImageFM(work, width, front->bits, height, std::max(need, work->bufferSize));
    if (status != QDIM_STS_SUCCESS) {
      LogStatus(host, "ExecUniteImage - QdIm_ReallocImage", status);
      return status;
    }
  }
  status = QdIm_UniteImageFM(work, front, back, direction, order);
  if (status != QDIM_STS_SUCCESS) LogStatus(host, "ExecUniteImage - QdIm_UniteImage", status);
  return status;
}
