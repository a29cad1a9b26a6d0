// Block thresholds: the histogram work over the levels that occur gives the
// thresholds and variances of the plain form over all 256 levels.
#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "preproc/velkocs/VelkoCsKinds.h"
#include "velko/testing/EngineTest.h"

namespace {
class BlockThreshold : public EngineThreadTest {};

struct Result {
  int threshold;
  double variance;
};

// The plain form: every sum over all 256 levels.
Result Plain(const std::vector<unsigned char>& px, bool ignoreGround, int logScale, int64_t blockSize) {
  int64_t h[256] = {};
  int64_t n = 0;
  for (unsigned char p : px) ++h[p];
  // Level 255 leaves the histogram before the total is taken, so an all-white block counts as
  // empty and gives 0 and 0.
  if (ignoreGround) h[255] = 0;
  for (int k = 0; k < 256; ++k) n += h[k];
  if (n == 0) return {0, 0};
  if (logScale > 0) {
    n = 0;
    for (int k = 0; k < 256; ++k) {
      // A count of 10 at scale 3 becomes 7 (6.91 rounded), and a count of 1 becomes 0, so single
      // pixels drop out. Should all counts be 1, n ends at 0 and the result is threshold 255,
      // variance 0.
      if (h[k] != 0) h[k] = static_cast<int64_t>(std::floor(std::log(static_cast<double>(h[k])) * logScale + 0.5));
      n += h[k];
    }
  }
  int64_t cum[256], sum[256], c = 0, s = 0;
  for (int k = 0; k < 256; ++k) {
    c += h[k];
    // Weighting by k + 1 instead of k shifts both class means alike, so the variance stays the
    // same.
    s += (k + 1) * h[k];
    cum[k] = c;
    sum[k] = s;
  }
  int kmin = 0, kmax = 255, median = 0;
  while (kmin < 255 && cum[kmin] <= 0) ++kmin;
  for (kmax = 0; kmax < 255 && cum[kmax] != n; ++kmax) {
  }
  while (median < 255 && cum[median] * 2 < n) ++median;
  // Only a total above one block's pixels has its range narrowed: with blocks of 16, the 61 x 37
  // areas (2257) do, a 16 x 16 block (256) does not.
  if (n > blockSize * blockSize) {
    int64_t largest = 0;
    if (median >= 128) {
      for (int w = std::min(kmax, 248) - 1; w > kmin; --w) {
        int64_t win = 0;
        for (int k = w; k <= w + 7 && k < 256; ++k) win += h[k];
        largest = std::max(largest, win);
        // The window of eight levels slides down from the bright end; the first one under 90% of
        // the largest sum so far becomes the upper limit, as 179 after 200 does and 180 does not.
        // The dark branch mirrors this upwards and moves kmin.
        if (100 * win < 90 * largest) {
          kmax = w;
          break;
        }
      }
    } else {
      for (int w = std::max(kmin, 7); w < kmax; ++w) {
        int64_t win = 0;
        for (int k = w - 7; k <= w; ++k) win += h[k];
        largest = std::max(largest, win);
        if (100 * win < 90 * largest) {
          kmin = w;
          break;
        }
      }
    }
  }
  double best = -1;
  int bestT = kmin;
  for (int t = kmin; t < kmax; ++t) {
    const double c1 = static_cast<double>(cum[t]), c2 = static_cast<double>(n) - c1;
    if (c1 <= 0 || c2 <= 0) continue;
    const double d = static_cast<double>(sum[t]) * static_cast<double>(n) - static_cast<double>(sum[255]) * c1;
    const double v = d * d / (c1 * c2);
    // On a tie the later split wins: equal halves at 10 and 20 give 25 for each t from 10 to 19,
    // so 19 is kept. With a single level the loop never runs, leaving that level and variance 0.
    if (v >= best) best = v, bestT = t;
  }
  return {bestT, best < 0 ? 0 : best / (static_cast<double>(n) * static_cast<double>(n))};
}
}  // namespace

TEST_F(BlockThreshold, SameAsThePlainSums) {
  std::mt19937 rng(5);
  struct Case {
    const char* name;
    int w, h;
    int lo, hi;  // level range of the noise
    bool ignoreGround;
    int logScale;
  } cases[] = {{"block of noise", 16, 16, 0, 256, false, 0},  {"dark block", 16, 16, 0, 40, false, 0},
               {"white with ink, ground ignored", 16, 16, 200, 256, true, 0},
               {"all white, ground ignored", 16, 16, 255, 256, true, 0},
               {"one level", 16, 16, 90, 91, false, 0},      {"log scale", 16, 16, 30, 220, false, 3},
               {"log scale of single counts", 16, 16, 0, 256, false, 1},
               {"whole area, bright", 61, 37, 150, 256, false, 0}, {"whole area, dark", 61, 37, 0, 120, false, 0},
               {"odd width", 15, 16, 10, 200, true, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int round = 0; round < 20; ++round) {
      std::vector<unsigned char> px(static_cast<size_t>(c.w) * c.h);
      // hi is exclusive, so 90 to 91 gives level 90 alone. The generator runs on through all
      // cases, so reordering them changes their pixels.
      for (auto& p : px) p = static_cast<unsigned char>(c.lo + static_cast<int>(rng() % (c.hi - c.lo)));
      if (round % 3 == 1)  // some text: a band of ink
        for (int i = 0; i < c.w * c.h / 5; ++i) px[static_cast<size_t>(i)] = static_cast<unsigned char>(c.lo);
      std::unique_ptr<VelkoCs0> cs(new VelkoCs0());
      cs->IgnoreGround(c.ignoreGround);
      cs->LogScale(c.logScale);
      tagTYR_IMAGE channel;
      channel.bits = px.data();
      channel.width = c.w;
      channel.height = c.h;
      channel.bytesPerRow = c.w;
      unsigned char t = 0;
      double v = -1;
      cs->HanbetsuBlockThreshold(0, 0, c.w, c.h, &t, &v, &channel, 0);
      const Result want = Plain(px, c.ignoreGround, c.logScale, cs->GetBlockSize());
      EXPECT_EQ(t, want.threshold) << round;
      // The doubles must match exactly, so even a reordering of the arithmetic in Plain that only
      // changes rounding can fail here.
      EXPECT_EQ(v, want.variance) << round;
    }
  }
}
