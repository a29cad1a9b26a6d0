// The paper analysis steps for deskew, automatic paper size and painting
// outside the paper.
#include "pageproc/paper_analize.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "device/qd_im_convert.h"
#include "pageproc/qd_im_edge.h"
#include "pageproc/qd_im_edge_line.h"
#include "pageproc/qd_im_paint.h"
#include "pageproc/qd_im_transform.h"

namespace {

constexpr double kPi = 3.14159265358979323846;


}  // namespace

// Edge points are taken from the four page borders, and the switches then choose between two ways
// on. Without bSlantAdjust the rectangle comes straight from the outermost points and the page is
// not turned. With it, lines fitted to the outline give an angle and four corners, and the page is
// turned about corner 0. Painting has to come before turning, because the outline holds
// coordinates of the unturned page.
int32_t ExecPaperAnalize(Rk5PageHost* host, QD_IM_IMAGE* image, QD_IM_IMAGE* work, const RK5_SCAN_PARAM* params,
                         int32_t rect[4], int32_t red, int32_t green, int32_t blue, int32_t level) {
  host->PostImageProgress(RK5_PROGRESS_STEP, 10);
  if (!params->bSlantAdjust && !params->bAutoSize && !params->bFrameCut) {
    LogStatus(host, "ExecPaperAnalize", RK5_STS_NOTHING_TO_ANALYSE);
    return RK5_STS_NOTHING_TO_ANALYSE;
  }
  host->ProgressLog("　　原稿検知");
  std::vector<QD_IM_POINT> lists[4];
  std::vector<QD_IM_POINT> outline;
  try {
    // QdIm_ExtractEdgePoint has no bound of its own when it writes, so a list needs its full
    // capacity beforehand. A width of 2480 at 300 dpi gives (2480 - 1) / 8 + 1 = 310 points.
    for (int side = 0; side < 4; ++side) lists[side].resize(EdgeListCapacity(image, side));
  } catch (const std::bad_alloc&) {
    LogStatus(host, "ExecPaperAnalize - malloc", QDIM_STS_MEMORY_ERR);
    host->ReportError(QDIM_STS_MEMORY_ERR);
    return QDIM_STS_MEMORY_ERR;
  }
  int32_t counts[4] = {};
  static const int32_t kSideProgress[4] = {22, 34, 46, 58};
  for (int side = 0; side < 4; ++side) {
    // A side without any run of sheet pixels comes back as an error, so past this loop all four
    // counts are above zero.
    int32_t status = QdIm_ExtractEdgePoint(image, side, level, lists[side].data(), &counts[side]);
    if (status != QDIM_STS_SUCCESS) {
      LogStatus(host, "ExecPaperAnalize - QdIm_ExtractEdgePoint", status);
      return status;
    }
    host->PostImageProgress(RK5_PROGRESS_STEP, kSideProgress[side]);
  }
  const QD_IM_POINT* const listData[4] = {lists[0].data(), lists[1].data(), lists[2].data(), lists[3].data()};
  int32_t outlineCount = 0;
  // Auto size alone reads the four lists and needs no outline, so a jagged outline cannot fail
  // that case.
  if (params->bSlantAdjust || params->bFrameCut) {
    try {
      // Merging leaves points out but adds none, so the sum of the counts is room enough.
      outline.resize(static_cast<size_t>(counts[0]) + counts[1] + counts[2] + counts[3]);
    } catch (const std::bad_alloc&) {
      LogStatus(host, "ExecPaperAnalize - malloc", QDIM_STS_MEMORY_ERR);
      host->ReportError(QDIM_STS_MEMORY_ERR);
      return QDIM_STS_MEMORY_ERR;
    }
    int32_t status = QdIm_MargeEdgePoint(listData, counts, image->xResolution, outline.data(), &outlineCount);
    if (status != QDIM_STS_SUCCESS) {
      LogStatus(host, "ExecPaperAnalize - QdIm_MargeEdgePoint", status);
      return status;
    }
  }

  if (!params->bSlantAdjust) {
    if (params->bAutoSize) {
      int32_t indexes[4];
      int32_t status = QdIm_CalcMaxMinNumber(listData, counts, indexes);
      if (status != QDIM_STS_SUCCESS) {
        LogStatus(host, "ExecPaperAnalize - QdIm_CalcMaxMinNumber", status);
        return status;
      }
      rect[0] = lists[QDIM_SIDE_LEFT][indexes[QDIM_SIDE_LEFT]].x;
      // List points count y from the bottom row, rect counts from the top: with a height of 3508,
      // a top point at y = 3480 becomes 3508 - 3480 - 1 = 27.
      rect[1] = image->height - lists[QDIM_SIDE_TOP][indexes[QDIM_SIDE_TOP]].y - 1;
      rect[2] = lists[QDIM_SIDE_RIGHT][indexes[QDIM_SIDE_RIGHT]].x;
      rect[3] = image->height - lists[QDIM_SIDE_BOTTOM][indexes[QDIM_SIDE_BOTTOM]].y - 1;
    }
    if (params->bFrameCut) {
      host->ProgressLog("　　原稿外塗りつぶし");
      // Clamping works on a copy, so rect goes back to the caller as set above, or as it came in
      // when bAutoSize is off.
      int32_t area[4] = {rect[0], rect[1], rect[2], rect[3]};
      ClampRectToImage(image, area);
      const QD_IM_POINT corners[4] = {{area[0], area[1]}, {area[2], area[1]}, {area[2], area[3]}, {area[0], area[3]}};
      int32_t status = QdIm_PaintOutsideColorArea(image, outline.data(), outlineCount, red, green, blue, corners,
                                                  area[0], area[1], area[2], area[3]);
      if (status != QDIM_STS_SUCCESS) {
        LogStatus(host, "ExecPaperAnalize - QdIm_PaintOutsideColorArea", status);
        return status;
      }
    }
    host->PostImageProgress(RK5_PROGRESS_STEP, 75);
    return QDIM_STS_SUCCESS;
  }

  // Deskew: the four sides, the corners and the angle of the sheet.
  QD_IM_LINE lines[4];
  int32_t longest = 0;
  // A failure is held in lineStatus instead of being returned at once, so that the analysis-done
  // progress word is still posted. The corners are not filled in that case and must not be read.
  int32_t lineStatus = QdIm_ExtractEdgeLine(outline.data(), outlineCount, lines, &longest, image->xResolution);
  QD_IM_POINT corners[4];
  double angle = 0;
  if (lineStatus != QDIM_STS_SUCCESS) {
    LogStatus(host, "ImageThread - QdIm_ExtractEdgeLine", lineStatus);
  } else {
    // QdIm_ExtractEdgeLine succeeds even when it found no line for a side, so the gaps are filled
    // before the lines are crossed.
    CompleteEdgeLines(lines, image->height, image->width);
    int32_t status = QdIm_ExtractRectanglePoint(lines, image->height, corners);
    if (status != QDIM_STS_SUCCESS) {
      LogStatus(host, "ExecPaperAnalize - QdIm_ExtractRectanglePoint", status);
      return status;
    }
    // This may renumber the corners, and it brings the angle into the range that
    // QdIm_ExtractRectanglePointEdge accepts.
    status = QdIm_CalcLineAngle(longest, corners, &angle);
    if (status != QDIM_STS_SUCCESS) {
      LogStatus(host, "ExecPaperAnalize - QdIm_CalcLineAngle", status);
      return status;
    }
    // The crossings of the fitted lines are replaced here by a rectangle round the whole outline;
    // they served to find the angle.
    status = QdIm_ExtractRectanglePointEdge(outline.data(), outlineCount, angle, corners, image->height);
    if (status != QDIM_STS_SUCCESS) {
      LogStatus(host, "ExecPaperAnalize - QdIm_ExtractRectanglePointEdge", status);
      return status;
    }
    status = QdIm_ReduceRectangle(corners, image->xResolution);
    if (status != QDIM_STS_SUCCESS) {
      LogStatus(host, "ExecPaperAnalize - QdIm_ReduceRectangle", status);
      return status;
    }
    if (params->bFrameCut) {
      host->ProgressLog("　　原稿外塗りつぶし");
      QD_IM_POINT area[4], topLeft, bottomRight;
      status = QdIm_CalcPaintAreaBeforeRotation(image, corners, area, &topLeft, &bottomRight, params->bAutoSize, angle,
                                                rect);
      if (status != QDIM_STS_SUCCESS) {
        LogStatus(host, "ExecPaperAnalize - QdIm_CalcPaintAreaBeforeRotation", status);
        return status;
      }
      status = QdIm_PaintOutsideColorArea(image, outline.data(), outlineCount, red, green, blue, area, topLeft.x,
                                          topLeft.y, bottomRight.x, bottomRight.y);
      if (status != QDIM_STS_SUCCESS) {
        LogStatus(host, "ExecPaperAnalize - QdIm_PaintOutsideColorArea", status);
        return status;
      }
    }
  }
  host->PostImageProgress(RK5_PROGRESS_ANALYSIS_DONE, 65);
  if (lineStatus != QDIM_STS_SUCCESS) {
    LogStatus(host, "ExecPaperAnalize", lineStatus);
    return lineStatus;
  }
  host->ProgressLog("　　自動傾き補正");
  const int32_t mode = image->xResolution < 1000 ? 1 : 0;
  // The angle is positive when the sheet's top edge falls towards the right, so its negative
  // levels the sheet.
  int32_t status = QdIm_RotateImageFM(image, work, mode, red, green, blue, corners[0].x, corners[0].y, -angle);
  if (status != QDIM_STS_SUCCESS) {
    LogStatus(host, "ExecPaperAnalize - QdIm_RotateImage", status);
    return status;
  }
  if (params->bAutoSize) {
    // The sheet's corners in the straightened page, corner 0 at the origin.
    const double radians = -angle * kPi / 180;
    int32_t turned[4][2] = {};
    for (int i = 1; i < 4; ++i) {
      const double dx = corners[i].x - corners[0].x, dy = corners[i].y - corners[0].y;
      // Worked example: a corner 800 right of and 600 below corner 0, at an angle of 36.87 degrees
      // (cos 0.8, sin 0.6), turns to x = 640 + 360 = 1000 and y = -480 + 480 = 0.
      turned[i][0] = static_cast<int32_t>(dx * std::cos(radians) - dy * std::sin(radians) + 0.5);
      turned[i][1] = static_cast<int32_t>(dx * std::sin(radians) + dy * std::cos(radians) + 0.5);
    }
    rect[0] = 0;
    rect[1] = 0;
    // Corners are whole pixels, so after turning the two right corners can differ a little in x
    // and the two lower ones in y; the larger value takes in both.
    rect[2] = std::max(turned[1][0], turned[2][0]);
    rect[3] = std::max(turned[2][1], turned[3][1]);
    ClampRectToImage(image, rect);
  }
  host->PostImageProgress(RK5_PROGRESS_STEP, 75);
  return QDIM_STS_SUCCESS;
}
