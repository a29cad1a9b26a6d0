// TextSkew: the skew of a page from the centres of its components.
#include "preproc/skew/TextSkew.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "preproc/mono/TYRLabel.h"
#include "preproc/skew/TYRDetSkew.h"

namespace {

constexpr int kMinComponents = 20;
constexpr int kBin = 6;          // bin width in half pixels (centres are kept doubled)
constexpr double kCoarse = 0.1;  // degrees between the angles of the first search
constexpr double kFine = 0.01;   // and of the second, around the best of the first
// The best angle stands out when its score is at least this many times the
// median score of the first search.
constexpr double kClearPeak = 1.5;

struct Centre {
  int along, across;  // doubled coordinates: along the lines and across them
};

// The sharpness of the projection of the centres across lines of slope
// `slope` (rise along them): the sum of the squared counts of the bins.
// Every coordinate lies in 0..extent; a slope is at most 0.11 either way.
class Projection {
 public:
  Projection(const std::vector<Centre>& centres, int extent)
      : centres_(centres), counts_((extent + 2 * (extent / 8 + kBin)) / kBin + 2, 0), offset_(extent / 8 + kBin) {}
  int64_t Score(double slope) {
    const auto t = static_cast<int64_t>(std::llround(slope * 65536));
    int64_t score = 0;
    touched_.clear();
    for (const Centre& c : centres_) {
      const int64_t p = c.across - ((c.along * t) >> 16) + offset_;
      if (p < 0) continue;
      const size_t k = static_cast<size_t>(p / kBin);
      if (k >= counts_.size()) continue;
      if (counts_[k] == 0) touched_.push_back(k);
      score += 2 * counts_[k]++ + 1;
    }
    for (size_t k : touched_) counts_[k] = 0;
    return score;
  }

 private:
  const std::vector<Centre>& centres_;
  std::vector<int> counts_;
  std::vector<size_t> touched_;
  int64_t offset_ = 0;
};

struct Search {
  double degrees = 0;  // of the lines, rising to the right in image rows
  double clarity = 0;
};

// Coarse to fine over the angles within +-limit degrees, each scored by the
// lines and the columns together (a column leaning right by dx/dy stands
// across lines rising by -dx/dy).
Search Best(const std::vector<Centre>& rows, const std::vector<Centre>& columns, int extent, double limitDegrees) {
  Projection across(rows, extent), down(columns, extent);
  auto score = [&](double degrees) {
    const double t = std::tan(degrees * M_PI / 180);
    return across.Score(t) + down.Score(-t);
  };
  const int steps = static_cast<int>(std::floor(limitDegrees / kCoarse));
  std::vector<int64_t> scores;
  double best = 0;
  int64_t bestScore = -1;
  for (int i = -steps; i <= steps; ++i) {
    const double degrees = i * kCoarse;
    const int64_t s = score(degrees);
    scores.push_back(s);
    if (s > bestScore) bestScore = s, best = degrees;
  }
  std::nth_element(scores.begin(), scores.begin() + scores.size() / 2, scores.end());
  const double median = static_cast<double>(std::max<int64_t>(scores[scores.size() / 2], 1));
  // Around the best: where a few components fill the same bins over a
  // stretch of angles, the middle of the stretch.
  const double coarse = best;
  const int fine = static_cast<int>(std::lround(kCoarse / kFine));
  double first = coarse, last = coarse;
  for (int i = -fine; i <= fine; ++i) {
    const double degrees = coarse + i * kFine;
    if (i == 0 || std::fabs(degrees) > limitDegrees) continue;
    const int64_t s = score(degrees);
    if (s > bestScore) {
      bestScore = s, first = last = degrees;
    } else if (s == bestScore) {
      first = std::min(first, degrees), last = std::max(last, degrees);
    }
  }
  return {(first + last) / 2, bestScore / median};
}

}  // namespace

TextSkewResult MeasureTextSkew(IMem* mem, const tagTYR_IMAGE& page, double limit) {
  TextSkewResult result;
  if (page.bits == nullptr || page.width < 1 || page.height < 1) return result;
  std::unique_ptr<ITYRLabel> label(ITYRLabel::CreateLabeler(mem, &page));
  if (!label) return result;
  _OUTBOX* boxes = nullptr;
  label->GetRect(TYR::ITYRRect(0, 0, page.width, page.height), &boxes);
  FilterSkewBoxes(&boxes);
  std::vector<Centre> rows, columns;
  for (const _OUTBOX* b = boxes; b != nullptr; b = b->next) {
    const int x = b->x0 + b->x1, y = b->y0 + b->y1;
    rows.push_back({x, y});
    columns.push_back({y, x});
  }
  label.reset();
  result.components = static_cast<int>(rows.size());
  if (result.components < kMinComponents) return result;
  const double limitDegrees = std::min(std::fabs(limit), 0.1) * 180 / M_PI;  // tan 0.1 < 0.11
  const int extent = 2 * std::max(page.width, page.height);
  const Search best = Best(rows, columns, extent, limitDegrees);
  // A best angle at the end of the range may stand for one beyond it.
  result.found = best.clarity >= kClearPeak && std::fabs(best.degrees) < limitDegrees - kCoarse;
  result.radians = result.found ? -best.degrees * M_PI / 180 : 0;
  return result;
}
