// Statistics of the grid rebuild.
#include "grid/grid_stats.h"

#include <algorithm>
#include <cmath>

namespace zqcnv::grid {
namespace {

using Wide = __int128;

// The result is truncated at each division, so the order of operations matters. For 1, 2, 4 the
// sum is 7 and the squares add up to 21: a = 70, b = 490 / 9 = 54, and 16 * 3 / 20 gives 2, where
// the exact value is 2.33.
int64_t Variance(Wide sum, Wide squares, int n) {
  if (n <= 1) return 0;
  const Wide a = 10 * squares / n;
  const Wide b = 10 * sum * sum / (Wide{n} * n);
  return static_cast<int64_t>((a - b) * n / (10 * Wide{n} - 10));
}

// Mean and variance of the values strictly inside (m - d, m + d).
int BandMean(const int* values, int n, int m, int64_t d, int64_t* variance, int* count) {
  Wide sum = 0, squares = 0;
  int k = 0;
  for (int i = 0; i < n; ++i) {
    // d is 64 bits wide, so neither edge of the band can overflow int.
    if (values[i] > m - d && values[i] < m + d) {
      sum += values[i];
      squares += Wide{values[i]} * values[i];
      ++k;
    }
  }
  *count = k;
  if (k == 0) {
    *variance = 0;
    return m;
  }
  *variance = Variance(sum, squares, k);
  return static_cast<int>(sum / k);
}

// Standard deviation rounded to the nearest integer: variance 2 gives 1, variance 3 gives 2.
int Band(int64_t variance) { return static_cast<int>(std::sqrt(static_cast<double>(variance)) + 0.5); }

}  // namespace

int Mean(const int* values, int n) {
  if (n <= 0) throw int{0};
  int64_t sum = 0;
  for (int i = 0; i < n; ++i) sum += values[i];
  return static_cast<int>(sum / n);
}

int MeanVariance(const int* values, int n, int64_t* variance) {
  if (n <= 0) throw int{0};
  Wide sum = 0, squares = 0;
  for (int i = 0; i < n; ++i) {
    sum += values[i];
    squares += Wide{values[i]} * values[i];
  }
  *variance = Variance(sum, squares, n);
  return static_cast<int>(sum / n);
}

// For 10, 10, 10, 10, 30 the mean is 14 and the band 9, so 30 falls outside and the result is 10.
int TrimmedMean(const int* values, int n) {
  int64_t variance = 0;
  const int m = MeanVariance(values, n, &variance);
  const int d = Band(variance);
  // The open interval around m would be empty with a band of 0.
  if (d == 0) return m;
  int count = 0;
  int64_t inner = 0;
  return BandMean(values, n, m, d, &inner, &count);
}

int TrimmedMeanBand(const int* values, int n, int64_t* variance, int* count, int minBand) {
  const int m = MeanVariance(values, n, variance);
  int d = Band(*variance);
  // Tested before minBand is applied, so a band of 0 is never raised.
  if (d == 0 || n <= 3) {
    *count = n;
    return m;
  }
  if (minBand > 0 && minBand > d) d = minBand;
  return BandMean(values, n, m, d, variance, count);
}

std::vector<int> ClusterBounds(const int* sorted, int n, int band) {
  if (n <= 0) return {};
  if (n == 1) return {sorted[0]};
  if (band <= 0) {
    std::vector<int> gaps(static_cast<size_t>(n - 1));
    for (int i = 0; i + 1 < n; ++i) gaps[i] = sorted[i + 1] - sorted[i];
    // The band is a third of the typical gap and at least 2; gaps of 30 give 10.
    band = std::max(TrimmedMean(gaps), 6) / 3;
  }
  const int first = sorted[0], last = sorted[n - 1];
  const int64_t span = int64_t{last} - first + 1;
  if (span < 4) return {static_cast<int>((int64_t{first} + last) / 2)};
  // Histogram of triangles (weight band at the value, one less per step):
  // built from their second differences, +1 at p - band and p + band and
  // -2 at p, so that the work does not grow with the band.
  const int64_t pad = band;
  const size_t size = static_cast<size_t>(span + 2 * pad + 1);
  std::vector<int64_t> hist(size, 0);
  for (int i = 0; i < n; ++i) {
    const int64_t p = int64_t{sorted[i]} - first + pad;
    hist[static_cast<size_t>(p - band)] += 1;
    hist[static_cast<size_t>(p)] -= 2;
    hist[static_cast<size_t>(p + band)] += 1;
  }
  // Two running sums turn second differences into weights. One value with band 2 leaves 1, -2, 1
  // at p - 2, p, p + 2, which becomes 0, 1, 2, 1, 0.
  int64_t slope = 0, value = 0;
  for (size_t j = 0; j < size; ++j) {
    const int64_t d2 = hist[j];
    value += slope;
    slope += d2;
    hist[j] = value;
  }
  // hist[j] now holds the weight at position j - pad.
  auto at = [&](int64_t i) { return hist[static_cast<size_t>(i + pad)]; };
  std::vector<int> bounds;
  // The limits keep i - 3 and i + 4 within the span, so a span below 8 has no valley.
  for (int64_t i = 3; i < span - 4; ++i) {
    const int64_t c = at(i);
    // Strict on the left and loose on the right: a flat valley yields one bound, at its first
    // position.
    if (c < at(i - 1) && c < at(i - 2) && c < at(i - 3) && c <= at(i + 1) && c <= at(i + 2) && c <= at(i + 3) &&
        c <= at(i + 4))
      bounds.push_back(static_cast<int>(first + i));
  }
  bounds.push_back(last);
  return bounds;
}

std::vector<int> ClusterCentres(const int* sorted, int n, int band) {
  const std::vector<int> bounds = ClusterBounds(sorted, n, band);
  std::vector<int> centres;
  int i = 0;
  for (int bound : bounds) {
    int64_t sum = 0;
    int count = 0;
    // i runs on across the bounds, so they must ascend; a value equal to a bound belongs to the
    // cluster that the bound closes.
    for (; i < n && sorted[i] <= bound; ++i, ++count) sum += sorted[i];
    // Adding half the count rounds to nearest: 10 and 11 give (21 + 1) / 2 = 11. A cluster without
    // values gets no centre.
    if (count > 0) centres.push_back(static_cast<int>((sum + count / 2) / count));
  }
  return centres;
}

}  // namespace zqcnv::grid
