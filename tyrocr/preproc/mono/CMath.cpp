/*
 * Reduces integer arrays to means, variances and extremes, and splits ascending values into
 * clusters at the valleys of a smoothed histogram. The robust mean takes two passes: the plain
 * mean and deviation set a window, then only the values inside it are averaged. Grouping applies
 * that mean to the gaps between neighbours when it has to choose its own smoothing width. The
 * group summaries then overwrite the bounds Grouping returned, in the same array. No state is kept
 * between calls.
 */
#include "preproc/mono/CMath.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"

namespace {
void NeedCount(int count) {
  if (count <= 0) TYR_THROW(2, u"Count must be greater than 0.");
}
void NeedPointer(const void* p) {
  if (p == nullptr) TYR_THROW(2, u"Pointer is NULL.");
}
IMem* Manager(IMem* mem) { return mem != nullptr ? mem : IMem::Create(); }

// ((S2 x 10 / n - S1^2 x 10 / n^2) x n) / (10n - 10); 0 below two values.
int Variance(int64_t s1, int64_t s2, int64_t n) {
  if (n < 2) return 0;
  // The factor 10 carries one decimal digit through the integer divisions, and dividing by 10n -
  // 10 makes this the sample variance. For 10, 20, 30: 4666 - 4000 = 666, times 3 is 1998, over 20
  // gives 99 (exactly 100).
  return static_cast<int>(((s2 * 10 / n - s1 * s1 * 10 / (n * n)) * n) / (10 * n - 10));
}

// The values strictly between m - s and m + s: count, sum, sum of squares.
struct Kept {
  int64_t n = 0, s1 = 0, s2 = 0;
};
// Both limits are excluded, so nothing is kept unless s is at least 1; callers return early on a
// zero deviation.
Kept Within(const int* values, int count, int m, int s) {
  Kept k;
  for (int i = 0; i < count; ++i)
    if (values[i] > m - s && values[i] < m + s) {
      ++k.n;
      k.s1 += values[i];
      k.s2 += static_cast<int64_t>(values[i]) * values[i];
    }
  return k;
}

int Deviation(int variance) { return static_cast<int>(std::sqrt(static_cast<double>(std::max(variance, 0))) + 0.5); }
}  // namespace

int CMath::Average0(IMem*, const int* values, int count) {
  NeedCount(count);
  NeedPointer(values);
  int64_t s1 = 0;
  for (int i = 0; i < count; ++i) s1 += values[i];
  return static_cast<int>(s1 / count);
}

int CMath::Average0(IMem*, const int* values, int count, int* variance) {
  NeedCount(count);
  NeedPointer(values);
  NeedPointer(variance);
  int64_t s1 = 0, s2 = 0;
  for (int i = 0; i < count; ++i) {
    s1 += values[i];
    s2 += static_cast<int64_t>(values[i]) * values[i];
  }
  *variance = Variance(s1, s2, count);
  return static_cast<int>(s1 / count);
}

// For 10, 10, 10, 50 the mean is 20 and the deviation 20; only values between 0 and 40 stay, so
// the result is 10.
int CMath::Average1(IMem* mem, const int* values, int count) {
  int v = 0;
  const int m = Average0(mem, values, count, &v);
  const int s = Deviation(v);
  if (s == 0) return m;
  const Kept k = Within(values, count, m, s);
  return k.n > 0 ? static_cast<int>(k.s1 / k.n) : m;
}

int CMath::Average1(IMem* mem, const int* values, int count, int* variance, int* used, int leastDeviation) {
  int v = 0;
  const int m = Average0(mem, values, count, &v);
  NeedPointer(variance);
  int s = Deviation(v);
  if (s == 0 || count <= 3) {
    if (used != nullptr) *used = count;
    *variance = v;
    return m;
  }
  // The floor can only widen the window, and equal values never get here.
  if (leastDeviation > 0 && leastDeviation > s) s = leastDeviation;
  const Kept k = Within(values, count, m, s);
  if (used != nullptr) *used = static_cast<int>(k.n);
  // Possible because the limits are excluded: four 0s and four 10s have mean 5 and deviation 5,
  // and neither 0 nor 10 lies strictly inside.
  if (k.n == 0) {
    *variance = 0;
    return m;
  }
  *variance = Variance(k.s1, k.s2, k.n);
  return static_cast<int>(k.s1 / k.n);
}

int CMath::Max(const int* values, int count) {
  // Empty input gives 0, the same as a real extreme of 0, whereas the averages raise.
  if (values == nullptr || count <= 0) return 0;
  return *std::max_element(values, values + count);
}

int CMath::Max(const int16_t* values, int count) {
  if (values == nullptr || count <= 0) return 0;
  return *std::max_element(values, values + count);
}

int CMath::Min(const int* values, int count) {
  if (values == nullptr || count <= 0) return 0;
  return *std::min_element(values, values + count);
}

void CMath::MinMax(int* least, int* greatest, const int* values, int count) {
  if (least != nullptr) *least = Min(values, count);
  if (greatest != nullptr) *greatest = Max(values, count);
}

int CMath::Grouping(IMem* mem, int** bounds, const int* sorted, int count, int width) {
  // The output is nulled before the input is examined, so empty input or a later exception leaves
  // null there.
  NeedPointer(bounds);
  *bounds = nullptr;
  if (count <= 0 || sorted == nullptr) return 0;
  IMem* m = Manager(mem);
  auto give = [&](const std::vector<int>& b) {
    auto* array = static_cast<int*>(m->MemAlloc(static_cast<unsigned>((b.size() + 1) * sizeof(int))));
    std::copy(b.begin(), b.end(), array);
    *bounds = array;
    return static_cast<int>(b.size());
  };
  if (count == 1) return give({sorted[0]});
  if (width < 1) {
    int derived = 6;
    try {
      std::vector<int> gaps(count - 1);
      for (int i = 0; i + 1 < count; ++i)
        gaps[i] = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(sorted[i + 1]) - sorted[i], INT32_MAX));
      // Outlying gaps, such as those between clusters, are dropped from the mean. A typical gap of
      // 30 gives width 10; the floor of 6 gives at least 2.
      derived = std::max(Average1(mem, gaps.data(), count - 1), 6);
    } catch (const TYR::ITYRException&) {
      derived = 6;
    }
    width = derived / 3;
  }
  // The values must ascend: the ends fix the histogram's extent, and a value outside them would
  // index past it.
  const int lo = sorted[0];
  const int hi = sorted[count - 1];
  const int64_t range = static_cast<int64_t>(hi) - lo;
  if (range < 3) return give({(lo + hi) / 2});
  if (range > 0x3FFFFFF) TYR_THROW(2, u"CMath::Grouping - range too large");
  std::vector<int64_t> h(static_cast<size_t>(range) + 1, 0);
  for (int i = 0; i < count; ++i) {
    // The triangle cut at the ends of the histogram (a huge width costs no
    // more than the range).
    const int64_t c = static_cast<int64_t>(sorted[i]) - lo;
    const int64_t from = std::max<int64_t>(-(static_cast<int64_t>(width) - 1), -c);
    const int64_t to = std::min<int64_t>(static_cast<int64_t>(width) - 1, range - c);
    for (int64_t d = from; d <= to; ++d) h[c + d] += width - (d < 0 ? -d : d);
  }
  std::vector<int> b;
  // A border is the first low point after a descent: below the three counts before it and not
  // above the four after, which also sets the loop limits. For 10, 11, 30 and width 3 the counts
  // from 10 on are 5, 5, 3, 1, 0, so the border is 14, a bound that is not itself a value.
  for (int64_t i = 3; i <= range - 4; ++i) {
    bool border = h[i] < h[i - 1] && h[i] < h[i - 2] && h[i] < h[i - 3];
    for (int k = 1; border && k <= 4; ++k) border = h[i] <= h[i + k];
    if (border) b.push_back(static_cast<int>(lo + i));
  }
  // The greatest value closes the last group, so no value is left over.
  b.push_back(hi);
  return give(b);
}

namespace {
// Replaces each bound by what `summary` makes of the values of its group
// (the bound itself for a group without values).
template <class F>
int Summarise(IMem* mem, int** out, const int* sorted, int count, int width, F summary) {
  const int groups = CMath::Grouping(mem, out, sorted, count, width);
  int i = 0;
  for (int g = 0; g < groups; ++g) {
    // The bound is read before its slot is overwritten, and i runs on from group to group, so no
    // value is counted twice.
    const int bound = (*out)[g];
    const int first = i;
    int64_t sum = 0;
    while (i < count && sorted[i] <= bound) sum += sorted[i++];
    if (i > first) (*out)[g] = summary(sum, i - first, sorted[i - 1]);
  }
  return groups;
}
}  // namespace

int CMath::GroupVal(IMem* mem, int** means, const int* sorted, int count, int width) {
  return Summarise(mem, means, sorted, count, width,
                   [](int64_t sum, int k, int) { return static_cast<int>((sum + k / 2) / k); });
}

int CMath::GroupMax(IMem* mem, int** maxima, const int* sorted, int count, int width) {
  return Summarise(mem, maxima, sorted, count, width, [](int64_t, int, int last) { return last; });
}
