// Character size and pitch measures: the representative size of a size
// histogram, the pitch of one character between its neighbours, and the
// slope of the text lines from the runs of the band profiles.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "jchar/charseg/TYRJCharSeg.h"

int RepresentativeSize(int maxSize, int minSize, int half, const int* hist) {
  const int lower = (minSize < 10 && maxSize >= 11) ? 10 : std::max(minSize, 0);
  struct Cluster {
    int count = 0;
    int64_t weighted = 0;
    int Mean() const { return static_cast<int>(weighted / count); }
  };
  std::vector<Cluster> clusters;  // largest sizes first
  bool open = false;
  for (int s = maxSize; s >= lower; --s) {
    if (hist[s] == 0) {
      open = false;
      continue;
    }
    if (!open) clusters.emplace_back();
    open = true;
    clusters.back().count += hist[s];
    clusters.back().weighted += static_cast<int64_t>(s) * hist[s];
  }
  if (clusters.empty()) return 45;
  for (const Cluster& c : clusters)
    if (c.count > half) return c.Mean();
  size_t cur = 0;
  for (size_t i = 1; i < clusters.size(); ++i)
    if (clusters[i].count > clusters[cur].count) cur = i;
  while (cur > 0) {
    const Cluster& nb = clusters[cur - 1];
    if (clusters[cur].count >= 2 * nb.count && clusters[cur].Mean() > 45) break;
    --cur;
  }
  return clusters[cur].Mean();
}

namespace {
int Nearest(int x, int y) { return (x + y / 2) / y; }
}  // namespace

int PitchOf(int w0, int g0, int w, int g1, int w1) {
  if ((g0 < 0 || w0 < 0) && (g1 < 0 || w < 0)) return -1;
  if (w0 <= 0 || w <= 0 || w1 <= 0) return -1;
  if (g0 < 0) return w + 2 * Nearest(g1 * w1, w1 + w);
  if (g1 < 0) return w + 2 * Nearest(g0 * w0, w0 + w);
  return w + Nearest(g1 * w1, w1 + w) + Nearest(g0 * w0, w0 + w);
}

namespace {

// The slope estimate over run end positions; `down` is +1 when the scan
// runs toward larger positions (rows top down), -1 when it runs toward
// smaller ones (columns right to left). The result is the tangent x 10000
// of the positions against the distance along the writing direction.
int EstimateSlope(_LnCoord** runs, int bandCount, int bandWidth, int down) {
  if (bandCount < 2 || bandWidth <= 0) return 0;
  std::vector<std::vector<int>> ends(bandCount);
  for (int b = 0; b < bandCount; ++b)
    for (const _LnCoord* r = runs[b]; r != nullptr; r = r->next) ends[b].push_back(r->far);
  // 1. Mean displacement between neighbouring bands.
  const int T = bandWidth * 35 / 400;
  int64_t sum = 0;
  int count = 0;
  for (int b = 0; b + 1 < bandCount; ++b)
    for (int d : ends[b]) {
      int best = -1;
      for (int e : ends[b + 1])
        if (best < 0 || std::abs(e - d) < std::abs(best - d)) best = e;
      if (best >= 0 && std::abs(best - d) < T) {
        sum += best - d;
        ++count;
      }
    }
  if (count <= 4) return 0;
  const double mean = static_cast<double>(sum) / count;
  // 2.-3. Tracks across the bands.
  std::vector<size_t> head(bandCount, 0);  // first run left in each band
  double weighted = 0, weight = 0;
  for (;;) {
    int startBand = -1;
    for (int b = 0; b < bandCount && startBand < 0; ++b)
      if (head[b] < ends[b].size()) startBand = b;
    if (startBand < 0) break;
    std::vector<int> track{startBand};
    int lastBand = startBand;
    double lastPos = ends[startBand][head[startBand]];
    for (int k = startBand + 1; k < bandCount; ++k) {
      if (head[k] >= ends[k].size()) continue;
      const int y = ends[k][head[k]];
      const double projected = y - (k - lastBand) * mean;
      const double above = (lastPos - projected) * down;  // > 0: earlier in the scan
      if (above > 10) {
        track.assign(1, k);
      } else if (above < -10) {
        continue;
      } else {
        track.push_back(k);
      }
      lastBand = k;
      lastPos = y;
    }
    const int n = static_cast<int>(track.size());
    if (n > (bandCount + 1) / 2 && n > 2) {
      double sx = 0, sy = 0, sxx = 0, sxy = 0;
      for (int k : track) {
        const double x = static_cast<double>(k) * bandWidth, y = ends[k][head[k]];
        sx += x, sy += y, sxx += x * x, sxy += x * y;
      }
      const double den = n * sxx - sx * sx;
      if (den != 0) {
        weighted += (n * sxy - sx * sy) / den * n;
        weight += n;
      }
      for (int k : track) ++head[k];
    } else {
      ++head[track.front()];
    }
  }
  if (weight == 0) return 0;
  return static_cast<int>(weighted / weight * 10000);
}

}  // namespace

int HorEstimateSlope(_LnCoord** runs, int bandCount, int bandWidth) {
  return EstimateSlope(runs, bandCount, bandWidth, 1);
}
int VerEstimateSlope(_LnCoord** runs, int bandCount, int bandWidth) {
  return EstimateSlope(runs, bandCount, bandWidth, -1);
}
