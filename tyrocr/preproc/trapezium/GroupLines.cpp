// Grouping of Hough segments into straight lines by their distance from
// the origin and their angle, then sorting: horizontal lines first, each
// kind by descending position across the image.
#include <cmath>
#include <cstdlib>
#include <vector>

#include "preproc/filter/FilterDib.h"
#include "preproc/trapezium/HoughTrns.h"
#include "velko/core/TYRException.h"

namespace {

// Gathers segments into lines in one pass: each joins the first group whose mean distance and
// angle are both close enough, or opens a new one. Joining moves the means and can stretch the
// group's ends, so the outcome depends on the order of the segments. After sorting, the horizontal
// count marks where the vertical lines begin in the output, which is how DetTrapezium::Do splits
// the array.
constexpr int kPi = 3142;  // milliradians
constexpr int kHalfPi = 1571;

struct Group {
  long long distanceSum = 0;
  long long angleSum = 0;
  int n = 0;
  bool vertical = false;
  long long position = 0;  // tenths of a pixel across the image
  int ax = 0, ay = 0, bx = 0, by = 0;  // the extreme ends

  // Rounded means, (sum + n / 2) / n with division toward zero, also for a
  // negative angle sum (angles shifted across the wrap).
  int MeanDistance() const { return static_cast<int>((distanceSum + n / 2) / n); }
  int MeanAngle() const { return static_cast<int>((angleSum + n / 2) / n); }
};

// The mean angle folded into 0 .. pi/2.
int Folded(int angle) {
  // The remainder keeps the sign of a negative mean, so pi is added back: -40 becomes 3102 and
  // folds to 40, while 3000 folds to 142.
  int a = angle % kPi;
  if (a < 0) a += kPi;
  return a > kHalfPi ? kPi - a : a;
}

}  // namespace

int GroupLines(int distance, IMem* /*mem*/, LineSegment* out, int* horizontal, int* vertical,
               const BITMAPINFOHEADER* image, const LineSegment* segments, int count, int angle) {
  TYRFilterDib::Check(image, u"GroupLines");
  if (out == nullptr || horizontal == nullptr || vertical == nullptr || (count > 0 && segments == nullptr))
    TYR_THROW(2, u"GroupLines");
  const int width = image->biWidth;
  const int height = TYRFilterDib::Rows(image);
  const int m = std::max(width, height);
  // A distance of 100 tenths becomes 219 on a page 3508 pixels high.
  if (m > 1600) distance = static_cast<int>(static_cast<long long>(distance) * m / 1600);

  std::vector<Group> groups;
  for (int i = 0; i < count; ++i) {
    int x1 = segments[i].x1, y1 = segments[i].y1, x2 = segments[i].x2, y2 = segments[i].y2;
    // With dx never negative, the angle stays within a quarter turn of the x axis before it is
    // wrapped into 0 to pi.
    if (x2 < x1) {
      std::swap(x1, x2);
      std::swap(y1, y2);
    }
    const long long dx = x2 - x1;
    const long long dy = y2 - y1;
    const double length = std::sqrt(static_cast<double>(dx * dx + dy * dy));
    const long long cross = std::llabs(static_cast<long long>(x1) * y2 - static_cast<long long>(x2) * y1);
    // Distance from the origin to the line through both ends, in tenths: (0,50) to (100,50) gives
    // 5000 * 10 / 100 = 500.
    const int dist = length > 0 ? static_cast<int>(static_cast<double>(cross) * 10 / length + 0.5) : 0;
    int ang = 0;
    if (dx == 0 && dy == 0)
      ang = 0;
    else if (dx == 0)
      ang = kHalfPi;
    else
      ang = static_cast<int>(std::atan2(static_cast<double>(dy), static_cast<double>(dx)) * 1000 + 0.5);
    if (ang < 0) ang += kPi;

    Group* joined = nullptr;
    int added = ang;
    for (Group& g : groups) {
      const int mean = g.MeanAngle();
      int e = std::abs(ang - mean);
      int shifted = ang;
      // Nearly level lines fall at both ends of the angle range. Against a mean of 5, angle 3133
      // is really 14 away, not 3128, and is added as -9; unshifted, the two would average 1569,
      // almost upright.
      if (2 * e > kPi) {
        e = kPi - e;
        shifted = ang < mean ? ang + kPi : ang - kPi;
      }
      if (std::abs(dist - g.MeanDistance()) < distance && e < angle) {
        joined = &g;
        added = shifted;
        break;
      }
    }
    if (joined != nullptr) {
      Group& g = *joined;
      g.distanceSum += dist;
      g.angleSum += added;
      ++g.n;
      // Below about 45 degrees the outermost ends are picked by x, otherwise by y. They remain
      // ends of actual segments, not points on the mean line.
      const bool byX = Folded(g.MeanAngle()) < 786;
      int ends[4][2] = {{g.ax, g.ay}, {g.bx, g.by}, {x1, y1}, {x2, y2}};
      int lo = 0, hi = 0;
      for (int k = 1; k < 4; ++k) {
        const int key = byX ? ends[k][0] : ends[k][1];
        if (key < (byX ? ends[lo][0] : ends[lo][1])) lo = k;
        if (key > (byX ? ends[hi][0] : ends[hi][1])) hi = k;
      }
      const int ax = ends[lo][0], ay = ends[lo][1], bx = ends[hi][0], by = ends[hi][1];
      g.ax = ax, g.ay = ay, g.bx = bx, g.by = by;
      continue;
    }
    Group g;
    g.distanceSum = dist;
    g.angleSum = ang;
    g.n = 1;
    g.ax = x1, g.ay = y1, g.bx = x2, g.by = y2;
    // The first segment settles the group's kind and position for good. Equal extents count as
    // horizontal, so dy cannot be 0 in the vertical branch.
    g.vertical = std::llabs(dx) < std::llabs(dy);
    if (g.vertical) {
      // x where the segment crosses the middle row.
      const double t = (height / 2.0 - y1) / static_cast<double>(dy);
      g.position = std::llround((x1 + t * static_cast<double>(dx)) * 10);
    } else if (dx != 0) {
      const double t = (width / 2.0 - x1) / static_cast<double>(dx);
      g.position = std::llround((y1 + t * static_cast<double>(dy)) * 10);
    } else {
      // Only a segment of zero length gets here.
      g.position = static_cast<long long>(y1) * 10;
    }
    groups.push_back(g);
  }

  if (!groups.empty())
    SortLines(groups.data(), 0, static_cast<int>(groups.size()) - 1, [](const Group& a, const Group& b) {
      if (a.vertical != b.vertical) return !a.vertical;
      // The corner search relies on this order, taking the first and last line of each kind as the
      // outermost.
      return a.position > b.position;
    });
  int h = 0;
  for (size_t i = 0; i < groups.size(); ++i) {
    const Group& g = groups[i];
    out[i].x1 = g.ax, out[i].y1 = g.ay, out[i].x2 = g.bx, out[i].y2 = g.by;
    if (!g.vertical) ++h;
  }
  *horizontal = h;
  *vertical = static_cast<int>(groups.size()) - h;
  return static_cast<int>(groups.size());
}
