// Edge points of the sheet and the outline that joins them.
#include "pageproc/qd_im_edge.h"

#include <algorithm>
#include <cstdlib>

#include "device/qd_im_convert.h"

namespace {

// Adding 0.5 before the cut rounds to the nearest pixel: 8 at 200 dpi is 5.33 and becomes 5. Very
// low resolutions can give 0, which is why callers that need a positive distance apply their own
// minimum.
int32_t Scaled(double resolution, double at300) { return static_cast<int32_t>(resolution / 300.0 * at300 + 0.5); }

// Coordinate along a side's list and across it (the depth of the edge).
int32_t Along(int32_t side, const QD_IM_POINT& p) {
  return side == QDIM_SIDE_TOP || side == QDIM_SIDE_BOTTOM ? p.x : p.y;
}
int32_t Across(int32_t side, const QD_IM_POINT& p) {
  return side == QDIM_SIDE_TOP || side == QDIM_SIDE_BOTTOM ? p.y : p.x;
}

// Takes top-down coordinates and flips y, because the bottom row is stored first. Grey pixels are
// judged by brightness alone; in 24-bit pixels a strong colour counts even when it is darker than
// the level.
bool SampleCounts(const QD_IM_IMAGE* image, int32_t x, int32_t y, int32_t level) {
  const uint8_t* row = image->data + static_cast<size_t>(image->height - 1 - y) * QdIm_RowBytes(image->width, image->bits);
  if (image->bits == 8) return row[x] > level;
  const uint8_t* p = row + static_cast<size_t>(x) * 3;
  return CalcY(p[2], p[1], p[0]) > level || CalcChroma(p[2], p[1], p[0]) > 30;
}

}  // namespace

// The minimum of 1 matters because the step is both a divisor in EdgeListCapacity and the loop
// increment of the edge search.
int32_t EdgeStep(double resolution) { return std::max(1, Scaled(resolution, 8)); }
int32_t EdgeRun(double resolution) { return std::max(1, Scaled(resolution, 12)); }
int32_t EdgeSpread(double resolution) { return Scaled(resolution, 3); }

int32_t EdgeListCapacity(const QD_IM_IMAGE* image, int32_t side) {
  const int32_t step = EdgeStep(image->xResolution);
  const int32_t length = side == QDIM_SIDE_TOP || side == QDIM_SIDE_BOTTOM ? image->width : image->height;
  return (length - 1) / step + 1;
}

bool IsSheetPixel(const QD_IM_IMAGE* image, int32_t x, int32_t y, int32_t side, int32_t level, int32_t spread) {
  const bool alongX = side == QDIM_SIDE_TOP || side == QDIM_SIDE_BOTTOM;
  int counted = 0;
  for (int k = -2; k <= 2; ++k) {
    int32_t sx = alongX ? x + k * spread : x;
    int32_t sy = alongX ? y : y + k * spread;
    // A sample beyond the page is replaced by the pixel itself. At x = 0 on the top side with
    // spread 3, the samples at -6 and -3 fall outside, so the pixel is counted three times and can
    // reach the needed 3 alone.
    if (sx < 0 || sy < 0 || sx >= image->width || sy >= image->height) {
      sx = x;
      sy = y;
    }
    if (SampleCounts(image, sx, sy, level)) ++counted;
  }
  return counted >= 3;
}

// Searches inwards from one border along parallel sample lines. A line without a long enough run
// adds no point, so the list can have gaps and be shorter than its capacity. A list that stays
// empty ends as QDIM_STS_PARAM_ERR from the cleaning step.
int32_t QdIm_ExtractEdgePoint(const QD_IM_IMAGE* image, int32_t side, int32_t level, QD_IM_POINT* points,
                              int32_t* count) {
  if (image == nullptr || points == nullptr || count == nullptr || side < 0 || side > 3) return QDIM_STS_PARAM_ERR;
  if (image->bits != 8 && image->bits != 24) return QDIM_STS_BIT_ERR;
  if (!QdIm_ViewHoldsImage(image)) return QDIM_STS_PARAM_ERR;
  const int32_t w = image->width, h = image->height;
  const int32_t step = EdgeStep(image->xResolution), run = EdgeRun(image->xResolution);
  const int32_t spread = EdgeSpread(image->xResolution);
  int32_t n = 0;
  // Walks one sample line of `length` pixels; pixel(i) gives its top-down
  // coordinates. Records the first of `run` sheet pixels in a row.
  auto scan = [&](int32_t length, auto pixel) {
    int32_t inRow = 0, first = 0;
    for (int32_t i = 0; i < length; ++i) {
      QD_IM_POINT p = pixel(i);
      if (!IsSheetPixel(image, p.x, p.y, side, level, spread)) {
        // One failing pixel starts the count again, so at 300 dpi a bright speck 5 pixels deep
        // never reaches the 12 in a row and is passed over.
        inRow = 0;
        continue;
      }
      if (inRow++ == 0) first = i;
      if (inRow >= run) {
        QD_IM_POINT f = pixel(first);
        // The point is where the run began, not where it was confirmed, with y turned into stored
        // row order.
        points[n++] = QD_IM_POINT{f.x, h - 1 - f.y};
        return;
      }
    }
  };
  // The direction in which each case steps from line to line sets the order of the list.
  // QdIm_MargeEdgePoint joins the lists as they are, so reversing one would make the outline
  // double back.
  switch (side) {
    case QDIM_SIDE_TOP:
      for (int32_t x = 0; x < w; x += step) scan(h, [x](int32_t i) { return QD_IM_POINT{x, i}; });
      break;
    case QDIM_SIDE_RIGHT:
      for (int32_t y = 0; y < h; y += step) scan(w, [y, w](int32_t i) { return QD_IM_POINT{w - 1 - i, y}; });
      break;
    case QDIM_SIDE_BOTTOM:
      for (int32_t x = w - 1; x >= 0; x -= step) scan(h, [x, h](int32_t i) { return QD_IM_POINT{x, h - 1 - i}; });
      break;
    default:
      for (int32_t ys = 0; ys < h; ys += step)
        scan(w, [ys, h](int32_t i) { return QD_IM_POINT{i, h - 1 - ys}; });
      break;
  }
  *count = n;
  return DeletePeculiarPoint(side, count, points, image->xResolution);
}

// Walks inwards from both ends until three neighbouring pairs in a row lie close together; a wider
// gap moves the end past it. With step 8 the limit is 24 pixels, so positions 0, 80, 88, 96, 104
// at equal depth give first = 1.
void DeletePeculiarSidePoint(int32_t side, int32_t count, const QD_IM_POINT* points, int32_t step, int32_t* first,
                             int32_t* last) {
  auto gap = [&](int32_t i, int32_t j) {
    return std::abs(Along(side, points[i]) - Along(side, points[j])) > 3 * step ||
           std::abs(Across(side, points[i]) - Across(side, points[j])) > 3 * step;
  };
  int32_t start = 0, end = count - 1, steady = 0;
  for (int32_t i = 0; i + 1 < count && steady < 3; ++i) {
    if (gap(i, i + 1)) {
      start = i + 1;
      steady = 0;
    } else {
      ++steady;
    }
  }
  steady = 0;
  for (int32_t i = count - 1; i > 0 && steady < 3; --i) {
    if (gap(i, i - 1)) {
      end = i - 1;
      steady = 0;
    } else {
      ++steady;
    }
  }
  // The two walks can cross. With two points far apart, start becomes 1 and end 0; this keeps the
  // last point, so the range is not empty.
  if (start > end) end = start;
  *first = start;
  *last = std::min(end, count - 1);
}

// Compares the points at i with a band between the last kept point and the one just beyond the
// window. The band widens by the distance between those two along the side, which lets slopes up
// to 45 degrees pass. With window 1, neighbours at depths 100 and 102 and 16 apart, the band is 84
// to 118: a depth of 110 stays, 130 goes.
int32_t DeleteJumpPoint(int32_t side, int32_t window, std::vector<QD_IM_POINT>* points) {
  const std::vector<QD_IM_POINT>& in = *points;
  const int32_t n = static_cast<int32_t>(in.size());
  if (n == 0 || window < 1) return QDIM_STS_PARAM_ERR;
  std::vector<QD_IM_POINT> out{in[0]};
  int32_t i = 1;
  while (i + window < n) {
    const QD_IM_POINT& prev = out.back();
    const QD_IM_POINT& ahead = in[i + window];
    const int32_t h = std::abs(Along(side, ahead) - Along(side, prev));
    const int32_t low = std::min(Across(side, prev), Across(side, ahead)) - h;
    const int32_t high = std::max(Across(side, prev), Across(side, ahead)) + h;
    bool inBand = false;
    // One point of the window inside the band is enough to keep in[i]; the window is dropped when
    // all its points lie outside.
    for (int32_t j = i; j < i + window && !inBand; ++j) inBand = Across(side, in[j]) >= low && Across(side, in[j]) <= high;
    if (inBand) {
      out.push_back(in[i]);
      ++i;
    } else {
      i += window;
    }
  }
  // The last points have nothing beyond them to compare with and are kept, as is the first, so the
  // list cannot become empty.
  for (; i < n; ++i) out.push_back(in[i]);
  *points = std::move(out);
  return QDIM_STS_SUCCESS;
}

int32_t DeletePeculiarPoint(int32_t side, int32_t* count, QD_IM_POINT* points, double resolution) {
  if (count == nullptr || points == nullptr || *count <= 0) return QDIM_STS_PARAM_ERR;
  int32_t first, last;
  // Trimming comes first because DeleteJumpPoint keeps the first point unchecked and measures from
  // it.
  DeletePeculiarSidePoint(side, *count, points, EdgeStep(resolution), &first, &last);
  std::vector<QD_IM_POINT> kept(points + first, points + last + 1);
  // Window 1 removes single stray points, and window 2 then removes pairs that support each other.
  int32_t status = DeleteJumpPoint(side, 1, &kept);
  if (status == QDIM_STS_SUCCESS) status = DeleteJumpPoint(side, 2, &kept);
  if (status != QDIM_STS_SUCCESS) return status;
  std::copy(kept.begin(), kept.end(), points);
  *count = static_cast<int32_t>(kept.size());
  return QDIM_STS_SUCCESS;
}

// Picks the outermost point of each side, y being counted from the bottom row. Among equals the
// first one stays. An empty list is an error, since there would be no valid index to give.
int32_t QdIm_CalcMaxMinNumber(const QD_IM_POINT* const lists[4], const int32_t counts[4], int32_t indexes[4]) {
  for (int side = 0; side < 4; ++side) {
    if (lists[side] == nullptr || counts[side] <= 0) return QDIM_STS_PARAM_ERR;
    int32_t best = 0;
    for (int32_t i = 1; i < counts[side]; ++i) {
      const QD_IM_POINT& p = lists[side][i];
      const QD_IM_POINT& b = lists[side][best];
      const bool better = side == QDIM_SIDE_TOP      ? p.y > b.y
                          : side == QDIM_SIDE_RIGHT  ? p.x > b.x
                          : side == QDIM_SIDE_BOTTOM ? p.y < b.y
                                                     : p.x < b.x;
      if (better) best = i;
    }
    indexes[side] = best;
  }
  return QDIM_STS_SUCCESS;
}

// Steps are measured round the closed outline, the one from the last point to the first included.
// Squares are compared, so step 8 gives a limit of 576, or 24 pixels. Exactly half long steps
// still pass: 2 of 4 is not jagged.
bool IsEdgeJagged(const QD_IM_POINT* outline, int32_t count, int32_t step) {
  if (count < 2) return true;
  int32_t long_steps = 0;
  for (int32_t i = 0; i < count; ++i) {
    const QD_IM_POINT& a = outline[i];
    const QD_IM_POINT& b = outline[(i + 1) % count];
    const double dx = a.x - b.x, dy = a.y - b.y;
    if (dx * dx + dy * dy > 9.0 * step * step) ++long_steps;
  }
  return long_steps * 2 > count;
}

int32_t QdIm_MargeEdgePoint(const QD_IM_POINT* const lists[4], const int32_t counts[4], double resolution,
                            QD_IM_POINT* outline, int32_t* count) {
  if (lists == nullptr || counts == nullptr || outline == nullptr || count == nullptr) return QDIM_STS_PARAM_ERR;
  // The lists run clockwise round the sheet as it is seen: the top from the
  // left, the right side downwards, the bottom from the right and the left
  // side upwards; joined in that order they make the outline. A point that
  // two sides found near a corner is taken once.
  int32_t n = 0;
  for (int side = 0; side < 4; ++side) {
    if (lists[side] == nullptr || counts[side] < 0) return QDIM_STS_PARAM_ERR;
    for (int32_t i = 0; i < counts[side]; ++i) {
      const QD_IM_POINT& p = lists[side][i];
      bool seen = false;
      // Looking back over four points is enough for repeats at a corner, where one list ends and
      // the next begins, and spares a search of the whole outline.
      for (int32_t k = std::max(0, n - 4); k < n && !seen; ++k) seen = outline[k].x == p.x && outline[k].y == p.y;
      if (!seen) outline[n++] = p;
    }
  }
  while (n > 1 && outline[n - 1].x == outline[0].x && outline[n - 1].y == outline[0].y) --n;
  *count = n;
  // The count is already stored at this point, so it is set even when the outline is rejected.
  if (n < 4 || IsEdgeJagged(outline, n, EdgeStep(resolution))) return QDIM_STS_OUTLINE_ERR;
  return QDIM_STS_SUCCESS;
}
