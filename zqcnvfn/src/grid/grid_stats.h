// The integer statistics of the grid rebuild: means, sample variances,
// trimmed means (the values within one standard deviation) and the
// clustering of boundary positions by the valleys of a triangular-kernel
// histogram. An empty set throws the integer 0.
#pragma once
#include <cstdint>
#include <vector>

namespace zqcnv::grid {

int Mean(const int* values, int n);
// The mean and the sample variance ((10Q/n - 10S^2/n^2) n) / (10n - 10),
// each division truncated; 0 for n <= 1.
int MeanVariance(const int* values, int n, int64_t* variance);
int TrimmedMean(const int* values, int n);
// As TrimmedMean, the band raised to `minBand` when that is larger; the
// variance and count of the values inside the band. With a band of 0 or
// n <= 3 the plain mean with the full variance and count n.
int TrimmedMeanBand(const int* values, int n, int64_t* variance, int* count, int minBand);
inline int TrimmedMean(const std::vector<int>& values) {
  return TrimmedMean(values.data(), static_cast<int>(values.size()));
}

// Cluster bounds of ascending values: the histogram valleys (as values)
// followed by the last value. A band of 0 or less is taken from the gaps.
std::vector<int> ClusterBounds(const int* sorted, int n, int band);
// Replaces ascending values by the rounded centres of their clusters.
std::vector<int> ClusterCentres(const int* sorted, int n, int band);

}  // namespace zqcnv::grid
