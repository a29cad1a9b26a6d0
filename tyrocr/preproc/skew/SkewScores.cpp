// Projection scores of candidate skew angles and the box filter.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "preproc/skew/TYRDetSkew.h"
#include "velko/core/ITYRConst.h"

// Rates how well a candidate angle lines up a list of component boxes. Boxes of unsuitable size
// are unlinked in place first; the rest are then scored without being changed, so one filtered
// list serves all angles. Each box centre is turned by the angle and the box's extent is added to
// a histogram across the writing lines. The score is the mean height of the tallest peak above its
// higher neighbouring valley.
void FilterSkewBoxes(_OUTBOX** head) {
  _OUTBOX** link = head;
  while (*link != nullptr) {
    _OUTBOX* b = *link;
    const int w = b->x1 - b->x0 + 1, h = b->y1 - b->y0 + 1;
    const int lo = std::min(w, h), hi = std::max(w, h);
    if (w < 6 || h < 6 || w > 199 || h > 199 || lo * 100 / hi < 2)
      *link = b->next;
    else
      link = &b->next;
  }
}

static int Score(const _OUTBOX* boxes, const TYR::ITYRRect* area, int degrees, bool vertical) {
  const double r = degrees * M_PI / 180;
  const int s = static_cast<int>(std::sin(r) * 16384), c = static_cast<int>(std::cos(r) * 16384);
  const int f = std::abs(((area->Width() + area->Height()) * s) >> 14) + ITYRConst::m_nMaxCharSize;
  const int L = (vertical ? area->Width() : area->Height()) + 2 * f;
  std::vector<uint16_t> hist(static_cast<size_t>(std::max(L, 1)), 0);
  int lowest = 10000, highest = 0, boxesN = 0;
  long long widths = 0;
  for (const _OUTBOX* b = boxes; b != nullptr; b = b->next) {
    const int w = b->x1 - b->x0 + 1, h = b->y1 - b->y0 + 1;
    const int cx = (b->x0 - area->Left()) + (w >> 1), cy = (b->y0 - area->Top()) + (h >> 1);
    // Only the centre is turned, in 14-bit fixed point; the box keeps its upright extent. At 2
    // degrees s is 571, so a centre 1000 to the right moves 34 rows.
    const int p = vertical ? ((cx * c - cy * s) >> 14) - (w >> 1) : ((cx * s + cy * c) >> 14) - (h >> 1);
    const int extent = vertical ? w : h;
    for (int i = std::max(p + f, 0); i < std::min(p + f + extent, L); ++i) ++hist[i];
    lowest = std::min(lowest, p + f);
    highest = std::max(highest, p + f + extent);
    widths += w;
    ++boxesN;
  }
  // An empty list ends here, before the division by boxesN.
  if (lowest == 10000) return 0;
  lowest = std::max(lowest, 0);
  highest = std::min(highest, L);
  int peak = lowest;
  for (int i = lowest; i < highest; ++i)
    if (hist[i] > hist[peak]) peak = i;
  const int rr = 2 * static_cast<int>(widths / boxesN);
  int leftV = std::max(peak - rr, 0), m = hist[peak];
  // The <= here and the < on the right both settle on the minimum nearest the peak.
  for (int i = std::max(peak - rr, 0); i < peak; ++i)
    if (hist[i] <= m) {
      m = hist[i];
      leftV = i;
    }
  const int leftMin = m;
  int rightV = std::min(peak + rr, L);
  m = hist[peak];
  for (int i = peak; i < std::min(peak + rr, L); ++i)
    if (hist[i] < m) {
      m = hist[i];
      rightV = i;
    }
  // Counts 2, 10, 12, 10 before a right valley of 4 give base 4, sum 18, width 4 and score 450.
  const int base = std::max(leftMin, m);
  int width = rightV - leftV;
  if (width == 0) width = 1;
  long long sum = 0;
  for (int i = leftV; i < rightV; ++i) sum += hist[i] - base;
  long long score = sum * 100 / width;
  if (width > rr) score /= 2;
  return static_cast<int>(score);
}

int ProjectionScoreHori(const _OUTBOX* boxes, IMem*, const TYR::ITYRRect* area, int degrees) {
  return Score(boxes, area, degrees, false);
}

int ProjectionScoreVert(const _OUTBOX* boxes, IMem*, const TYR::ITYRRect* area, int degrees) {
  return Score(boxes, area, degrees, true);
}
