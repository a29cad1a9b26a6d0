// Painting outside the sheet.
#include "pageproc/qd_im_paint.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "device/qd_im_convert.h"

namespace {

// Finds the part of an unstraightened page that lies outside the sheet and fills it with one
// colour. QdIm_CalcPaintAreaBeforeRotation turns the target rectangle back into page coordinates,
// and QdIm_CalcPaintRimArea pushes four corners outwards by shifting and intersecting edge lines.
// QdIm_PaintOutsideColorArea treats the convex hull of the outline and that rim as one set of
// half-planes, works out the columns each row keeps and paints the others through SetPixelColor.
// Corners are top-down while the outline and the rim lines use stored rows, so y is mirrored
// wherever the two meet.
constexpr double kPi = 3.14159265358979323846;

struct Vec {
  double x, y;
};

// Turns a straightened point (relative to corner 0) back into the page.
Vec TurnBack(const QD_IM_POINT& origin, double x, double y, double radians) {
  // Undoes the turn by minus the angle made for auto size: at 90 degrees the point (10, 0) lands
  // 10 below the origin in top-down rows.
  return Vec{origin.x + x * std::cos(radians) - y * std::sin(radians),
             origin.y + x * std::sin(radians) + y * std::cos(radians)};
}

// Zero when the three points lie on one line; the sign tells to which side the path o, a, b bends.
double Cross(const Vec& o, const Vec& a, const Vec& b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Convex hull, counter-clockwise in x-right / y-down coordinates as computed.
std::vector<Vec> ConvexHull(std::vector<Vec> points) {
  // The two passes below need the points ordered along x, and unique removes only equal
  // neighbours.
  std::sort(points.begin(), points.end(), [](const Vec& a, const Vec& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  points.erase(std::unique(points.begin(), points.end(), [](const Vec& a, const Vec& b) { return a.x == b.x && a.y == b.y; }),
               points.end());
  // Too few distinct points for an area; the painter refuses such a hull by its size.
  if (points.size() < 3) return points;
  std::vector<Vec> hull(2 * points.size());
  size_t k = 0;
  for (const Vec& p : points) {
    while (k >= 2 && Cross(hull[k - 2], hull[k - 1], p) <= 0) --k;
    hull[k++] = p;
  }
  // The way back starts at the last point but one. The bound lower protects the first chain: only
  // points added in this pass may be dropped.
  for (size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
    while (k >= lower && Cross(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
    hull[k++] = points[i];
  }
  // The way back ends on the starting point, which would otherwise stand in the hull twice. Points
  // all on one line leave 2 here.
  hull.resize(k - 1);
  return hull;
}

// A convex polygon as half-planes n . p <= c, widened by `widen`.
struct HalfPlane {
  // The normal has length 1, so c and any widening are distances in pixels.
  double nx, ny, c;
};

std::vector<HalfPlane> HalfPlanes(const std::vector<Vec>& polygon, double widen) {
  // Orientation from the signed area, so either winding works.
  double area = 0;
  for (size_t i = 0; i < polygon.size(); ++i) {
    const Vec& a = polygon[i];
    const Vec& b = polygon[(i + 1) % polygon.size()];
    area += a.x * b.y - b.x * a.y;
  }
  // For the square (0,0), (10,0), (10,10), (0,10) the sum is 200, so the sign is 1 and the first
  // edge gets the normal (0, -1) with c = 0, which means y >= 0. The opposite winding flips the
  // sign and gives the same planes.
  const double sign = area > 0 ? 1 : -1;
  std::vector<HalfPlane> planes;
  for (size_t i = 0; i < polygon.size(); ++i) {
    const Vec& a = polygon[i];
    const Vec& b = polygon[(i + 1) % polygon.size()];
    const double ex = b.x - a.x, ey = b.y - a.y, length = std::sqrt(ex * ex + ey * ey);
    // Corners rounded to the same pixel form an edge without direction, and the division below
    // would fail.
    if (length == 0) continue;
    // Outward normal of an edge of a polygon with positive area.
    const double nx = sign * ey / length, ny = -sign * ex / length;
    planes.push_back({nx, ny, nx * a.x + ny * a.y + widen});
  }
  return planes;
}

// The x range of row y inside the half-planes; empty when lo > hi.
void RowRange(const std::vector<HalfPlane>& planes, double y, double* lo, double* hi) {
  *lo = -INFINITY;
  *hi = INFINITY;
  for (const HalfPlane& h : planes) {
    const double rest = h.c - h.ny * y;
    // A level edge sets no limit on x: it either lets the whole row through or empties it. The
    // infinite lo survives the later maxima, so the row stays empty.
    if (std::fabs(h.nx) < 1e-12) {
      if (rest < 0) *lo = INFINITY;
      continue;
    }
    // With normal (0.6, 0.8), c = 100 and y = 50 the rest is 60 and the row ends at x = 100.
    const double bound = rest / h.nx;
    if (h.nx > 0) *hi = std::min(*hi, bound);
    else *lo = std::max(*lo, bound);
  }
}

}  // namespace

void SetPixelColor(int32_t x, int32_t y, int32_t rowBytes, int32_t bytesPerPixel, QD_IM_IMAGE* image, int32_t bits,
                   int32_t red, int32_t green, int32_t blue) {
  // Nothing is checked here; the caller must keep x and y on the page, as the painter does by
  // testing its rectangle first.
  uint8_t* p = image->data + static_cast<size_t>(image->height - 1 - y) * rowBytes + static_cast<size_t>(x) * bytesPerPixel;
  if (bits == 24) {
    p[0] = static_cast<uint8_t>(blue);
    p[1] = static_cast<uint8_t>(green);
    p[2] = static_cast<uint8_t>(red);
  } else {
    p[0] = static_cast<uint8_t>(red);
  }
}

int32_t QdIm_CalcPaintAreaBeforeRotation(const QD_IM_IMAGE* image, const QD_IM_POINT corners[4],
                                         QD_IM_POINT areaCorners[4], QD_IM_POINT* topLeft, QD_IM_POINT* bottomRight,
                                         int32_t autoSize, double angle, const int32_t clip[4]) {
  if (image == nullptr || corners == nullptr || areaCorners == nullptr || topLeft == nullptr || bottomRight == nullptr)
    return QDIM_STS_PARAM_ERR;
  const double radians = angle * kPi / 180;
  double left, top, right, bottom;
  if (autoSize) {
    left = top = INFINITY;
    right = bottom = -INFINITY;
    for (int i = 0; i < 4; ++i) {
      // Corner 0 is the origin and adds the point (0, 0), so left and top are at most 0 with auto
      // size.
      const double dx = corners[i].x - corners[0].x, dy = corners[i].y - corners[0].y;
      const double x = dx * std::cos(-radians) - dy * std::sin(-radians);
      const double y = dx * std::sin(-radians) + dy * std::cos(-radians);
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  } else {
    // The clip rectangle is needed only without auto size and may be null otherwise.
    if (clip == nullptr) return QDIM_STS_PARAM_ERR;
    left = clip[0];
    top = clip[1];
    right = clip[2];
    bottom = clip[3];
  }
  // The order is top left, top right, bottom right, bottom left, the one QdIm_CalcPaintRimArea
  // relies on for its edges.
  const Vec turned[4] = {TurnBack(corners[0], left, top, radians), TurnBack(corners[0], right, top, radians),
                         TurnBack(corners[0], right, bottom, radians), TurnBack(corners[0], left, bottom, radians)};
  double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
  for (int i = 0; i < 4; ++i) {
    // These corners may lie off the page; only the box made from them is cut, so with a width of
    // 2480 an x of 2500 becomes 2479 there.
    areaCorners[i] = QD_IM_POINT{RoundHalfAway(turned[i].x), RoundHalfAway(turned[i].y)};
    minX = std::min<double>(minX, areaCorners[i].x);
    maxX = std::max<double>(maxX, areaCorners[i].x);
    minY = std::min<double>(minY, areaCorners[i].y);
    maxY = std::max<double>(maxY, areaCorners[i].y);
  }
  *topLeft = QD_IM_POINT{static_cast<int32_t>(std::clamp<double>(minX, 0, image->width - 1)),
                         static_cast<int32_t>(std::clamp<double>(minY, 0, image->height - 1))};
  *bottomRight = QD_IM_POINT{static_cast<int32_t>(std::clamp<double>(maxX, 0, image->width - 1)),
                             static_cast<int32_t>(std::clamp<double>(maxY, 0, image->height - 1))};
  return QDIM_STS_SUCCESS;
}

int32_t QdIm_CalcPaintRimArea(const QD_IM_IMAGE* image, const QD_IM_POINT corners[4], QD_IM_POINT rimCorners[4],
                              QD_IM_LINE rimLines[4]) {
  if (image == nullptr || corners == nullptr || rimCorners == nullptr || rimLines == nullptr) return QDIM_STS_PARAM_ERR;
  auto distance = [](const QD_IM_POINT& a, const QD_IM_POINT& b) { return std::hypot(a.x - b.x, a.y - b.y); };
  // The sum of both diagonals over 100, fraction dropped: 4000 and 4100 give a rim of 81 pixels.
  const int32_t rim = static_cast<int32_t>((distance(corners[0], corners[2]) + distance(corners[1], corners[3])) / 100);
  // Edges in stored row order: top (corner 0 to 1), right (1 to 2), bottom
  // (3 to 2), left (0 to 3); each moved away from the sheet.
  auto stored = [&](const QD_IM_POINT& p) { return QD_IM_POINT{p.x, image->height - 1 - p.y}; };
  const QD_IM_POINT c[4] = {stored(corners[0]), stored(corners[1]), stored(corners[2]), stored(corners[3])};
  // Top and bottom are taken as y over x and the sides as x over y, so that a positive shift means
  // up for the first pair and right for the second.
  int32_t status = CalcLine(&rimLines[0], QDIM_LINE_Y_OF_X, c[0].x, c[0].y, c[1].x, c[1].y);
  if (status == QDIM_STS_SUCCESS) status = CalcLine(&rimLines[1], QDIM_LINE_X_OF_Y, c[1].x, c[1].y, c[2].x, c[2].y);
  if (status == QDIM_STS_SUCCESS) status = CalcLine(&rimLines[2], QDIM_LINE_Y_OF_X, c[3].x, c[3].y, c[2].x, c[2].y);
  if (status == QDIM_STS_SUCCESS) status = CalcLine(&rimLines[3], QDIM_LINE_X_OF_Y, c[0].x, c[0].y, c[3].x, c[3].y);
  if (status != QDIM_STS_SUCCESS) return status;
  // Up is a larger stored y, right a larger x: the top and right edges move
  // by plus the rim, the bottom and left ones by minus.
  ShiftLine(&rimLines[0], rim);
  ShiftLine(&rimLines[1], rim);
  ShiftLine(&rimLines[2], -rim);
  ShiftLine(&rimLines[3], -rim);
  for (int i = 0; i < 4; ++i) {
    // Corner i is where the edge before it meets edge i: corner 0 joins left (3) and top (0),
    // corner 1 top (0) and right (1).
    status = CalcCrossPoint(rimLines[(i + 3) % 4], rimLines[i], &rimCorners[i]);
    if (status != QDIM_STS_SUCCESS) return status;
    // The lines stay in stored rows, but the corners go back to top-down like the ones passed in.
    rimCorners[i].y = image->height - 1 - rimCorners[i].y;
  }
  return QDIM_STS_SUCCESS;
}

int32_t QdIm_PaintOutsideColorArea(QD_IM_IMAGE* image, const QD_IM_POINT* outline, int32_t count, int32_t red,
                                   int32_t green, int32_t blue, const QD_IM_POINT areaCorners[4], int32_t left,
                                   int32_t top, int32_t right, int32_t bottom) {
  if (image == nullptr || outline == nullptr || count < 3 || areaCorners == nullptr) return QDIM_STS_PARAM_ERR;
  if (left < 0 || left > right || right >= image->width || top < 0 || top > bottom || bottom >= image->height)
    return QDIM_STS_PARAM_ERR;
  if (image->bits != 8 && image->bits != 24) return QDIM_STS_BIT_ERR;
  if (!QdIm_ViewHoldsImage(image)) return QDIM_STS_PARAM_ERR;
  QD_IM_POINT rimCorners[4];
  QD_IM_LINE rimLines[4];
  int32_t status = QdIm_CalcPaintRimArea(image, areaCorners, rimCorners, rimLines);
  if (status != QDIM_STS_SUCCESS) return status;
  std::vector<Vec> rim;
  for (const QD_IM_POINT& p : rimCorners) rim.push_back(Vec{double(p.x), double(p.y)});
  std::vector<Vec> points;
  points.reserve(count);
  // Mirrored to top-down so that the outline, the rim and the loop over y share one system.
  for (int32_t i = 0; i < count; ++i) points.push_back(Vec{double(outline[i].x), double(image->height - 1 - outline[i].y)});
  const std::vector<Vec> hull = ConvexHull(points);
  if (hull.size() < 3) return QDIM_STS_PARAM_ERR;
  // The outline runs along the sheet's first pixels: painted up to it, so
  // that no seam of the scanner's background is left for the blank-page
  // judgement to take for a mark.
  std::vector<HalfPlane> planes = HalfPlanes(hull, 0);
  const std::vector<HalfPlane> rimPlanes = HalfPlanes(rim, 0);
  // All planes must hold together, so a pixel is kept only when it is inside both the outline and
  // the rim.
  planes.insert(planes.end(), rimPlanes.begin(), rimPlanes.end());
  const int32_t rowBytes = QdIm_RowBytes(image->width, image->bits), bytes = image->bits / 8;
  for (int32_t y = top; y <= bottom; ++y) {
    double lo, hi;
    RowRange(planes, y, &lo, &hi);
    // Kept: the columns lo..hi; painted: the rest of the row within the area.
    const double first = std::max<double>(left, std::ceil(lo)), last = std::min<double>(right, std::floor(hi));
    // Columns are rounded inwards: with the area 0 to 99, lo 10.2 and hi 80.7 keep 11 to 80, and 0
    // to 10 and 81 to 99 are painted. The bounds are converted to integers only for a kept row, as
    // an empty one can have infinite ones.
    const bool kept = first <= last;
    const int32_t paintTo = kept ? static_cast<int32_t>(first) - 1 : right;
    for (int32_t x = left; x <= paintTo; ++x) SetPixelColor(x, y, rowBytes, bytes, image, image->bits, red, green, blue);
    // The first loop has already painted this row up to the right edge.
    if (!kept) continue;
    for (int32_t x = static_cast<int32_t>(last) + 1; x <= right; ++x)
      SetPixelColor(x, y, rowBytes, bytes, image, image->bits, red, green, blue);
  }
  return QDIM_STS_SUCCESS;
}
