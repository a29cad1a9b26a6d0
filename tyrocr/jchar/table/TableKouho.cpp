// Peak selection: runs of a profile above a threshold become line
// candidates by their width, contrast and flank steepness.
#include "jchar/table/TableKouho.h"

#include <algorithm>

#include "jchar/table/TableWork.h"

namespace tbl {

// Finds peaks in a one-dimensional profile and keeps those that stand out from their surroundings.
// Both selectors walk the profile once, cut it into runs above a threshold, take a run's highest
// value as its strength, and ask Ratio for the contrast and Flank for the steepness. One returns a
// vector in which close peaks are averaged; the other grades its candidates and fills the caller's
// parallel arrays up to cap. Both finish with FinalFilter, which compares neighbouring candidates.
int Ratio(int pos, const int32_t* prof, int len, int merge, int d, int norm, int L) {
  // The half window grows with the peak: d = 200, L = 40 and merge = 6 look 5 + 3 = 8 samples to
  // either side. A side whose window leaves the profile keeps a minimum of 0 and so does not lower
  // the contrast.
  const int hw = d / std::max(1, L) + merge / 2;
  int leftMin = 0, rightMin = 0;
  if (pos - hw >= 0) {
    leftMin = prof[pos - hw];
    for (int i = pos - hw; i < pos; ++i) leftMin = std::min<int>(leftMin, prof[i]);
    if (leftMin < 0) leftMin = 0;
  }
  if (pos + hw < len) {
    rightMin = prof[pos + 1 <= pos + hw ? pos + 1 : pos];
    for (int i = pos + 1; i <= pos + hw; ++i) rightMin = std::min<int>(rightMin, prof[i]);
    if (rightMin < 0) rightMin = 0;
  }
  // The higher minimum counts, so a shoulder on one side is enough to weaken a peak: d = 100,
  // minima 10 and 60 and norm = 100 give 40.
  return (d - std::max(leftMin, rightMin)) * 100 / std::max(1, norm);
}

int Flank(int pos, const int32_t* prof, int len, const int* levels, int nLevels) {
  int a = pos, b = pos;
  while (a >= 0 && prof[a] > levels[0]) --a;
  while (b < len && prof[b] > levels[0]) ++b;
  if (a < 0 || b >= len) return 999;
  ++a;
  --b;  // the run is a..b
  int best = 0;
  for (int k = 1; k < nLevels; ++k) {
    // Equal levels, which a small d produces through integer division, would divide by zero below.
    if (levels[k] == levels[k - 1]) return 999;
    int count = 0;
    // Counts from both ends of the run inwards until a sample exceeds the level, so a slow climb
    // gives a large count. Four such samples with levels 50 and 70 give 4 * 100 / 20 = 20.
    for (int i = a; i <= b && prof[i] <= levels[k]; ++i) ++count;
    for (int i = b; i >= a && prof[i] <= levels[k]; --i) ++count;
    best = std::max(best, count * 100 / (levels[k] - levels[k - 1]));
  }
  return best;
}

namespace {
// Removes weak peaks (contrast below 30) next to strong ones (above 90)
// less than 45 apart, from the last pair backwards.
template <typename GetPos, typename GetContrast, typename Erase>
void FinalFilter(int& n, GetPos pos, GetContrast contrast, Erase erase) {
  // Going down keeps the lower indices valid after an erase, and the next pair then includes the
  // peak that survived.
  for (int i = n - 2; i >= 0; --i) {
    if (i + 1 >= n || pos(i + 1) - pos(i) >= 45) continue;
    if (contrast(i) < 30 && contrast(i + 1) > 90) {
      erase(i);
      --n;
    } else if (contrast(i + 1) < 30 && contrast(i) > 90) {
      erase(i + 1);
      --n;
    }
  }
}
}  // namespace

std::vector<Peak> Select_Kouho_OLD(const int32_t* prof, int len, int threshold, int merge, int norm, int L) {
  std::vector<Peak> out;
  if (len > 8192) return out;
  L = std::max(1, L);
  int i = 0;
  while (i < len) {
    if (prof[i] <= threshold) {
      ++i;
      continue;
    }
    const int start = i;
    int m = i;
    while (i < len && prof[i] > threshold) {
      if (prof[i] > prof[m]) m = i;
      ++i;
    }
    const int d = prof[m];
    // A narrow run is placed at its middle, a wide one at its maximum. With d = 400 and L = 40 the
    // limit is 30, so a run over 100..111 gives 105.
    const int f = (i - start < d / L + 20) ? (start + i - 1) / 2 : m;
    int a = f, b = f;
    while (a >= 0 && prof[a] * 10 > d * 3) --a;
    while (b < len && prof[b] * 10 > d * 3) ++b;
    const int width = b - a - 1;
    const int levels[3] = {d * 30 / 100, d * 50 / 100, d * 70 / 100};
    const int sharp = Flank(f, prof, len, levels, 3);
    const int contrast = Ratio(f, prof, len, merge, d, norm, L);
    if (contrast > 10 && width < d / L + 20 && (sharp < 50 || sharp == 999)) {
      // A close successor moves the previous peak to the mean position but leaves its contrast as
      // it was.
      if (!out.empty() && f - out.back().pos <= merge)
        out.back().pos = (out.back().pos + f) / 2;
      else
        out.push_back({f, contrast});
    }
  }
  int n = static_cast<int>(out.size());
  FinalFilter(
      n, [&](int k) { return out[k].pos; }, [&](int k) { return out[k].contrast; },
      [&](int k) { out.erase(out.begin() + k); });
  return out;
}

int Select_Kouho_NEW(const int32_t* prof, int len, int threshold, int merge, int level, int norm, int L,
                     int32_t* pos, char* mark, char* thick, int32_t* contrast, int cap) {
  if (len > 8192) return 0;
  long long sum = 0;
  for (int i = 0; i < len; ++i) sum += prof[i];
  if (len > 0 && sum / len > threshold) threshold = static_cast<int>(sum / len);
  int n = 0;
  int i = 0;
  while (i < len && n < cap) {
    if (prof[i] <= threshold) {
      ++i;
      continue;
    }
    int m = i;
    while (i < len && prof[i] > threshold) {
      if (prof[i] > prof[m]) m = i;
      ++i;
    }
    const int d = prof[m];
    auto stretch = [&](int percent, int& a, int& b) {
      a = m;
      b = m;
      while (a >= 0 && prof[a] * 100 > d * percent) --a;
      while (b < len && prof[b] * 100 > d * percent) ++b;
    };
    int a, b;
    stretch(level, a, b);
    // a and b lie just outside the span: 99 and 104 mean samples 100..103, width 4 and centre 102.
    int width = b - a - 1, centre = (a + b + 1) / 2, th = width;
    if (width > 19) {
      th = 20;
      stretch(90, a, b);
      centre = (a + b + 1) / 2;
    }
    const int c = Ratio(centre, prof, len, merge, d, norm, L);
    if (c <= 10) continue;
    char mk = kWeak;
    if (c > 39)
      mk = d == norm ? kBlack : kStrong;
    else if (c > 20) {
      const int levels[2] = {d * 30 / 100, d * 80 / 100};
      // For d = 100 the levels are 30 and 80, so two flank samples pass (2 * 100 / 50 = 4) and
      // three do not. A result of 999 also leaves the mark weak.
      if (Flank(centre, prof, len, levels, 2) < 5) mk = kSteep;
    }
    // On overlap with the previous candidate a better mark replaces a weak one; otherwise the new
    // candidate is dropped.
    if (n > 0 && pos[n - 1] + thick[n - 1] / 2 >= centre) {
      if (mark[n - 1] == kWeak && mk != kWeak) {
        pos[n - 1] = centre;
        mark[n - 1] = mk;
        thick[n - 1] = static_cast<char>(th);
        contrast[n - 1] = c;
      }
      continue;
    }
    pos[n] = centre;
    mark[n] = mk;
    thick[n] = static_cast<char>(th);
    contrast[n] = c;
    ++n;
  }
  FinalFilter(
      n, [&](int k) { return static_cast<int>(pos[k]); }, [&](int k) { return static_cast<int>(contrast[k]); },
      [&](int k) {
        // n still holds the old count here, because FinalFilter lowers it after erasing.
        for (int j = k; j + 1 < n; ++j) {
          pos[j] = pos[j + 1];
          mark[j] = mark[j + 1];
          thick[j] = thick[j + 1];
          contrast[j] = contrast[j + 1];
        }
      });
  return n;
}

}  // namespace tbl
