// Sampled histograms and the blank-page and monochrome judgements.
#include "pageproc/qd_im_judge.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "device/qd_im_convert.h"

// Judges pages from sampled pixel counts. For blankness, QdIm_JudgeWhite shrinks the rectangle
// with CalcJudgeArea, counts luminance inside it, credits the margin band as white and asks
// AnalyzeWhite; a blank verdict stands only if HasCompactMark then finds no dense spot. For
// monochrome, QdIm_JudgeMonoNew counts the chroma of dark pixels and AnalyzeMonoNew compares the
// coloured share with the limit. Both take their sampling step from JudgeStep, and the blank test
// must use one step throughout, because counts and cells are in samples.
int32_t QdIm_MakeHistogram(const QD_IM_IMAGE* image, int32_t histogram[256], int32_t type, int32_t threshold,
                           int32_t step, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (image == nullptr || histogram == nullptr || type < 0 || type > 5 || step < 1) return QDIM_STS_PARAM_ERR;
  if (left < 0 || left > right || right >= image->width || top < 0 || top > bottom || bottom >= image->height)
    return QDIM_STS_PARAM_ERR;
  if (image->bits != 8 && image->bits != 24) return QDIM_STS_BIT_ERR;
  if (!QdIm_ViewHoldsImage(image)) return QDIM_STS_PARAM_ERR;
  // Cleared only after the checks, so a refused call leaves the caller's counters as they were.
  std::memset(histogram, 0, 256 * sizeof(int32_t));
  const int32_t row = QdIm_RowBytes(image->width, image->bits);
  for (int32_t y = top; y <= bottom; y += step) {
    // Rows are stored bottom-up while y counts from the top, hence the mirrored index.
    const uint8_t* line = image->data + static_cast<size_t>(image->height - 1 - y) * row;
    for (int32_t x = left; x <= right; x += step) {
      // Type and threshold play no part with 8 bits; the stored byte is the level.
      if (image->bits == 8) {
        ++histogram[line[x]];
        continue;
      }
      const uint8_t* p = line + static_cast<size_t>(x) * 3;
      const int blue = p[0], green = p[1], red = p[2];
      switch (type) {
        case QDIM_HIST_Y: ++histogram[CalcY(red, green, blue)]; break;
        case QDIM_HIST_CB: ++histogram[CalcCb(red, green, blue)]; break;
        case QDIM_HIST_CR: ++histogram[CalcCr(red, green, blue)]; break;
        default:
          // Lighter pixels are not counted at all in the dark kinds, so their total is the number
          // of dark samples and may be 0.
          if (CalcY(red, green, blue) >= threshold) break;
          if (type == QDIM_HIST_DARK_CB) ++histogram[CalcCb(red, green, blue)];
          else if (type == QDIM_HIST_DARK_CR) ++histogram[CalcCr(red, green, blue)];
          else ++histogram[CalcChroma(red, green, blue)];
          break;
      }
    }
  }
  return QDIM_STS_SUCCESS;
}

// One sample at 100 and one at 101 give 201 / 2 + 0.5 = 101. An empty histogram gives mean 0
// without dividing.
void CalcHistogramMean(const int32_t histogram[256], int64_t* total, int32_t* mean) {
  int64_t sum = 0, weighted = 0;
  for (int i = 0; i < 256; ++i) {
    sum += histogram[i];
    weighted += static_cast<int64_t>(i) * histogram[i];
  }
  *total = sum;
  *mean = sum > 0 ? static_cast<int32_t>(static_cast<double>(weighted) / sum + 0.5)
                  : static_cast<int32_t>(std::min<int64_t>(weighted, INT32_MAX));
}

int64_t CalcJudgeArea(const QD_IM_IMAGE* image, int32_t left, int32_t top, int32_t right, int32_t bottom,
                      int32_t inner[4]) {
  const int32_t mmX = static_cast<int32_t>(image->xResolution * 10 / 25.4);
  const int32_t mmY = static_cast<int32_t>(image->yResolution * 10 / 25.4);
  // At 300 dpi 10 mm is 118 pixels; a rectangle spanning 500 pixels gets 50 instead, so a small
  // one keeps most of its inside.
  const int32_t marginX = std::min(mmX, std::abs(right - left) * 10 / 100);
  const int32_t marginY = std::min(mmY, std::abs(bottom - top) * 10 / 100);
  inner[0] = left + marginX;
  inner[1] = top + marginY;
  inner[2] = right - marginX;
  inner[3] = bottom - marginY;
  // The side strips run the full height and the top and bottom strips leave them out, so no corner
  // counts twice: a span of 1000 by 1000 with margins of 100 gives (100000 + 80000) * 2 = 360000.
  return (static_cast<int64_t>(bottom - top) * marginX + static_cast<int64_t>(right - 2 * marginX - left) * marginY) *
         2;
}

int32_t AnalyzeWhite(const int32_t histogram[256], double limit, int32_t* blank) {
  int64_t total;
  int32_t mean;
  CalcHistogramMean(histogram, &total, &mean);
  *blank = 0;
  // A darker page is not blank, which is a result and not an error. An empty histogram has mean 0
  // and leaves here too.
  if (mean <= 199) return QDIM_STS_SUCCESS;
  if (total <= 0) return QDIM_STS_PARAM_ERR;
  int64_t light = 0;
  for (int i = std::max(0, mean - 20); i < 256; ++i) light += histogram[i];
  // With mean 250 the levels below 230 are dark; 10 of 10000 samples make 0.1 percent, blank under
  // a limit of 0.2. The comparison is strict, so a limit of 0 finds no page blank.
  const double percent = static_cast<double>(total - light) / static_cast<double>(total) * 100.0;
  *blank = limit > percent ? 1 : 0;
  return QDIM_STS_SUCCESS;
}

namespace {

// The shorter side sets the step: 2480 by 3508 pixels give 2, and below 2000 every pixel is read.
int32_t JudgeStep(const QD_IM_IMAGE* image) { return std::max(1, std::min(image->width, image->height) / 1000); }

}  // namespace

int32_t QdIm_JudgeWhite(const QD_IM_IMAGE* image, int32_t* blank, int32_t left, int32_t top, int32_t right,
                        int32_t bottom, double limit) {
  if (image == nullptr || blank == nullptr) return QDIM_STS_PARAM_ERR;
  const int32_t step = JudgeStep(image);
  int32_t inner[4];
  const int64_t margin = CalcJudgeArea(image, left, top, right, bottom, inner);
  int32_t histogram[256];
  int32_t status = QdIm_MakeHistogram(image, histogram, QDIM_HIST_Y, 0, step, inner[0], inner[1], inner[2], inner[3]);
  if (status != QDIM_STS_SUCCESS) return status;
  // The band is in pixels but the histogram in samples, one for each step by step square: 360000
  // pixels at step 2 add 90000.
  const int64_t white = std::max<int64_t>(0, margin / step / step);
  // Added in 64 bits and capped, since the counter holds only 32.
  histogram[255] = static_cast<int32_t>(std::min<int64_t>(INT32_MAX, histogram[255] + white));
  status = AnalyzeWhite(histogram, limit, blank);
  if (status != QDIM_STS_SUCCESS || !*blank) return status;
  int64_t total;
  int32_t mean;
  // The same histogram, white credit included, gives the mean AnalyzeWhite used, so both tests
  // draw the dark level at the same place.
  CalcHistogramMean(histogram, &total, &mean);
  if (HasCompactMark(image, step, mean - 20, inner[0], inner[1], inner[2], inner[3])) *blank = 0;
  return QDIM_STS_SUCCESS;
}

bool HasCompactMark(const QD_IM_IMAGE* image, int32_t step, int32_t darkBelow, int32_t left, int32_t top,
                    int32_t right, int32_t bottom) {
  if (left > right || top > bottom || !QdIm_ViewHoldsImage(image) || (image->bits != 8 && image->bits != 24))
    return false;
  // Cells of 5 mm, counted in samples.
  const int32_t cell = std::max(1, MmToPixel(5.0, image->xResolution) / step);
  // The last sample index divided by the cell size, plus one, so a partial cell at the right or
  // bottom edge has its own counter.
  const int32_t columns = (right - left) / step / cell + 1, rows = (bottom - top) / step / cell + 1;
  std::vector<int32_t> dark(static_cast<size_t>(columns) * rows, 0), samples(dark.size(), 0);
  const int32_t rowBytes = QdIm_RowBytes(image->width, image->bits);
  for (int32_t y = top, sy = 0; y <= bottom; y += step, ++sy) {
    const uint8_t* line = image->data + static_cast<size_t>(image->height - 1 - y) * rowBytes;
    for (int32_t x = left, sx = 0; x <= right; x += step, ++sx) {
      const size_t index = static_cast<size_t>(sy / cell) * columns + sx / cell;
      const uint8_t* p = line + static_cast<size_t>(x) * (image->bits / 8);
      const int level = image->bits == 8 ? p[0] : CalcY(p[2], p[1], p[0]);
      ++samples[index];
      if (level < darkBelow) ++dark[index];
    }
  }
  // A mark fills at least 2 % of a full cell.
  const int64_t fullCell = static_cast<int64_t>(cell) * cell;
  // Partial cells are held to the full-cell count as well. A cell of 29 samples a side has 841, so
  // 17 dark ones are enough (850) and 16 are not (800).
  for (size_t i = 0; i < dark.size(); ++i)
    if (dark[i] * 50 >= fullCell && dark[i] > 0) return true;
  return false;
}

int32_t AnalyzeMonoNew(const int32_t histogram[256], double limit, int32_t* monochrome) {
  int64_t total = 0, coloured = 0;
  for (int i = 0; i < 256; ++i) {
    total += histogram[i];
    if (i >= 40) coloured += histogram[i];
  }
  // No pixel darker than the threshold: nothing is coloured, so the page is
  // monochrome and goes on to be reduced like any other monochrome page.
  if (total <= 0) {
    *monochrome = 1;
    return QDIM_STS_SUCCESS;
  }
  // 5 coloured among 1000 dark samples make 0.5 percent, monochrome under a limit of 1.
  const double percent = static_cast<double>(coloured) / static_cast<double>(total) * 100.0;
  *monochrome = limit > percent ? 1 : 0;
  return QDIM_STS_SUCCESS;
}

int32_t QdIm_JudgeMonoNew(const QD_IM_IMAGE* image, int32_t threshold, int32_t* monochrome, int32_t left,
                          int32_t top, int32_t right, int32_t bottom, double limit) {
  if (image == nullptr || monochrome == nullptr) return QDIM_STS_PARAM_ERR;
  // An 8-bit page would fill the histogram with grey levels, and AnalyzeMonoNew would take those
  // from 40 up for colour.
  if (image->bits != 24) return QDIM_STS_BIT_ERR;
  int32_t histogram[256];
  int32_t status =
      QdIm_MakeHistogram(image, histogram, QDIM_HIST_DARK_CHROMA, threshold, JudgeStep(image), left, top, right, bottom);
  if (status != QDIM_STS_SUCCESS) return status;
  return AnalyzeMonoNew(histogram, limit, monochrome);
}
