/*
 * Turns labelled feature samples into one distance model per class. FitModels takes each class's
 * mean and principal directions, and QuadDist uses them to measure how far a mesh lies from a
 * class. FindRivals then lists the wrong classes that come closest to a sample, and Calibrate uses
 * both own and rival distances to set the integer terms that put all classes on a comparable
 * scale. ScaledDist reads those terms, so its values mean something only after Calibrate, while
 * FindRivals and Calibrate need just the fitted models.
 */
#include "Model.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace dicgen {
namespace {

// Eigenvalues and vectors of a symmetric matrix (cyclic Jacobi), largest
// first; vectors in rows.
void Eigen(std::vector<double> a, int n, std::vector<double>* values, std::vector<double>* vectors) {
  std::vector<double> v(static_cast<size_t>(n) * n, 0);
  for (int i = 0; i < n; ++i) v[i * n + i] = 1;
  for (int sweep = 0; sweep < 12; ++sweep) {
    double off = 0;
    for (int p = 0; p < n; ++p)
      for (int q = p + 1; q < n; ++q) off += a[p * n + q] * a[p * n + q];
    // Stops once the squares above the diagonal sum to almost nothing; the diagonal then holds the
    // eigenvalues. Twelve sweeps are the limit otherwise.
    if (off < 1e-9) break;
    for (int p = 0; p < n; ++p)
      for (int q = p + 1; q < n; ++q) {
        const double apq = a[p * n + q];
        // Also keeps the division by apq below away from zero.
        if (std::fabs(apq) < 1e-12) continue;
        const double theta = (a[q * n + q] - a[p * n + p]) / (2 * apq);
        // The smaller root of t * t + 2 * theta * t - 1 = 0, so the turn is at most 45 degrees,
        // which keeps the sweeps converging. Equal diagonal entries give theta = 0 and t = 1.
        const double t = (theta >= 0 ? 1 : -1) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
        const double c = 1 / std::sqrt(t * t + 1), s = t * c;
        for (int k = 0; k < n; ++k) {
          const double akp = a[k * n + p], akq = a[k * n + q];
          a[k * n + p] = c * akp - s * akq;
          a[k * n + q] = s * akp + c * akq;
        }
        // Columns first, then rows: both halves of the rotation are needed to keep the matrix
        // symmetric and bring entry (p, q) to zero.
        for (int k = 0; k < n; ++k) {
          const double apk = a[p * n + k], aqk = a[q * n + k];
          a[p * n + k] = c * apk - s * aqk;
          a[q * n + k] = s * apk + c * aqk;
        }
        // v gathers the rotations, so its columns become the eigenvectors; they are copied out as
        // rows below.
        for (int k = 0; k < n; ++k) {
          const double vkp = v[k * n + p], vkq = v[k * n + q];
          v[k * n + p] = c * vkp - s * vkq;
          v[k * n + q] = s * vkp + c * vkq;
        }
      }
  }
  std::vector<int> order(n);
  for (int i = 0; i < n; ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](int x, int y) { return a[x * n + x] > a[y * n + y]; });
  values->resize(n);
  vectors->assign(static_cast<size_t>(n) * n, 0);
  for (int r = 0; r < n; ++r) {
    (*values)[r] = a[order[r] * n + order[r]];
    for (int k = 0; k < n; ++k) (*vectors)[r * n + k] = v[k * n + order[r]];
  }
}

// Runs f(0) to f(count - 1) on four threads, thread t taking t, t + 4, t + 8 and so on. Calls run
// at the same time without a lock, so f may write only to slots of its own index. All threads are
// joined before the return, so f may hold references to the caller's locals.
template <class F>
void Parallel(int count, F f) {
  const int threads = 4;
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([=] {
      for (int i = t; i < count; i += threads) f(i);
    });
  for (auto& th : pool) th.join();
}

// The 20 features where the class stands out most from all classes.
template <int N>
void Select(const double* mean, const double* sd, const double* all, uint8_t* out) {
  int idx[N];
  double score[N];
  // The 12 keeps a feature that hardly varies from winning on a tiny difference: 10 apart with
  // deviation 0 scores 0.83, 60 apart with deviation 20 scores 1.88.
  for (int j = 0; j < N; ++j) idx[j] = j, score[j] = std::fabs(mean[j] - all[j]) / (sd[j] + 12);
  std::stable_sort(idx, idx + N, [&](int x, int y) { return score[x] > score[y]; });
  // The chosen indices are stored in ascending order, not by score.
  std::sort(idx, idx + 20);
  for (int j = 0; j < 20; ++j) out[j] = static_cast<uint8_t>(idx[j]);
}

}  // namespace

// Squared distance to the class mean, less the share beta of its part along each of the ten
// principal directions. With beta at 0.95, a deviation of 10 along such a direction adds 5 instead
// of 100. As the directions are orthonormal and beta stays below 1, the result does not go
// negative beyond rounding.
double QuadDist(const ClassModel& m, const uint8_t* mesh) {
  double d[49], n = 0;
  for (int i = 0; i < 49; ++i) d[i] = mesh[i] - m.mesh[i], n += d[i] * d[i];
  for (int k = 0; k < 10; ++k) {
    double p = 0;
    for (int i = 0; i < 49; ++i) p += m.vec[k][i] * d[i];
    n -= m.beta[k] * p * p;
  }
  return n;
}

double ScaledDist(const ClassModel& m, const uint8_t* mesh) { return 2 * (m.a * QuadDist(m, mesh) / 32768 + m.c); }

std::vector<ClassModel> FitModels(const std::vector<Sample>& samples, int n) {
  std::vector<ClassModel> models(n);
  std::vector<std::vector<int>> byClass(n);
  for (size_t i = 0; i < samples.size(); ++i) byClass[samples[i].cls].push_back(static_cast<int>(i));
  double allMesh[49] = {}, allPeri[64] = {};
  for (const Sample& s : samples) {
    for (int j = 0; j < 49; ++j) allMesh[j] += s.mesh[j];
    for (int j = 0; j < 64; ++j) allPeri[j] += s.peri[j];
  }
  for (double& v : allMesh) v /= samples.size();
  for (double& v : allPeri) v /= samples.size();
  std::vector<double> residual(n, 0);
  // Each call writes only models[c] and residual[c], as Parallel requires.
  Parallel(n, [&](int c) {
    ClassModel& m = models[c];
    const auto& list = byClass[c];
    m.samples = static_cast<int>(list.size());
    if (list.empty()) return;
    double sdMesh[49] = {}, sdPeri[64] = {};
    for (int i : list) {
      for (int j = 0; j < 49; ++j) m.mesh[j] += samples[i].mesh[j];
      for (int j = 0; j < 64; ++j) m.peri[j] += samples[i].peri[j];
    }
    for (double& v : m.mesh) v /= list.size();
    for (double& v : m.peri) v /= list.size();
    std::vector<double> cov(49 * 49, 0);
    for (int i : list) {
      double d[49];
      for (int j = 0; j < 49; ++j) d[j] = samples[i].mesh[j] - m.mesh[j], sdMesh[j] += d[j] * d[j];
      for (int j = 0; j < 64; ++j) sdPeri[j] += (samples[i].peri[j] - m.peri[j]) * (samples[i].peri[j] - m.peri[j]);
      for (int p = 0; p < 49; ++p)
        for (int q = 0; q < 49; ++q) cov[p * 49 + q] += d[p] * d[q];
    }
    for (double& v : cov) v /= list.size();
    for (double& v : sdMesh) v = std::sqrt(v / list.size());
    for (double& v : sdPeri) v = std::sqrt(v / list.size());
    std::vector<double> values, vectors;
    Eigen(cov, 49, &values, &vectors);
    for (int k = 0; k < 10; ++k) {
      for (int j = 0; j < 49; ++j) m.vec[k][j] = vectors[k * 49 + j];
      m.beta[k] = std::max(values[k], 0.0);  // eigenvalue for now
    }
    double rest = 0;
    // Rounding can leave tiny negative eigenvalues, which count as zero. The mean over the 39
    // directions not kept stands for the class's remaining spread.
    for (int k = 10; k < 49; ++k) rest += std::max(values[k], 0.0);
    residual[c] = rest / 39;
    Select<49>(m.mesh, sdMesh, allMesh, m.meshSel);
    Select<64>(m.peri, sdPeri, allPeri, m.periSel);
  });
  // The residual variance, floored at 0.3 of the classes' typical one, sets
  // how much of each principal direction the distance forgives.
  std::vector<double> sorted(residual);
  std::sort(sorted.begin(), sorted.end());
  const double floor = sorted[sorted.size() / 2] * 0.3;
  for (int c = 0; c < n; ++c) {
    // A class of at most 11 samples has no spread outside its ten directions, so its own residual
    // is about zero and the floor takes over.
    const double s2 = std::max(residual[c], floor);
    for (int k = 0; k < 10; ++k) {
      const double lambda = models[c].beta[k];
      // For s2 = 100, a variance of 400 gives 0.75, and 4000 would give 0.975 but is capped at
      // 0.95. Directions at or below s2 get 0 and count in full.
      models[c].beta[k] = lambda > s2 ? std::min(0.95, 1 - s2 / lambda) : 0;
    }
  }
  return models;
}

std::vector<Rival> FindRivals(const std::vector<Sample>& samples, const std::vector<ClassModel>& models, int stride,
                              int perSample) {
  const int n = static_cast<int>(models.size());
  std::vector<float> means(static_cast<size_t>(n) * 49);
  for (int c = 0; c < n; ++c)
    for (int j = 0; j < 49; ++j) means[c * 49 + j] = static_cast<float>(models[c].mesh[j]);
  // Rounds up: 10 samples at stride 4 give 3, namely samples 0, 4 and 8.
  const int count = (static_cast<int>(samples.size()) + stride - 1) / stride;
  std::vector<std::vector<Rival>> found(count);
  Parallel(count, [&](int k) {
    const Sample& s = samples[static_cast<size_t>(k) * stride];
    float x[49];
    for (int j = 0; j < 49; ++j) x[j] = s.mesh[j];
    std::vector<std::pair<float, int>> near;
    near.reserve(n);
    for (int c = 0; c < n; ++c) {
      if (c == s.cls || models[c].samples == 0) continue;
      const float* m = &means[c * 49];
      float d = 0;
      for (int j = 0; j < 49; ++j) d += (x[j] - m[j]) * (x[j] - m[j]);
      near.emplace_back(d, c);
    }
    // The plain distance to the means is a cheap first sieve; three times the wanted number
    // survive it, because QuadDist may rank them differently.
    const int keep = std::min<int>(perSample * 3, static_cast<int>(near.size()));
    std::partial_sort(near.begin(), near.begin() + keep, near.end());
    std::vector<Rival> r;
    for (int i = 0; i < keep; ++i) r.push_back({k * stride, near[i].second, QuadDist(models[near[i].second], s.mesh)});
    std::sort(r.begin(), r.end(), [](const Rival& a, const Rival& b) { return a.q < b.q; });
    if (static_cast<int>(r.size()) > perSample) r.resize(perSample);
    // One slot per sample keeps the result in sample order, whatever the threads' timing.
    found[k] = std::move(r);
  });
  std::vector<Rival> all;
  for (auto& r : found) all.insert(all.end(), r.begin(), r.end());
  return all;
}

void Calibrate(const std::vector<Sample>& samples, const std::vector<Rival>& rivals, std::vector<ClassModel>* models,
               double typicalScale) {
  const int n = static_cast<int>(models->size());
  std::vector<std::vector<double>> own(n), other(n);
  for (const Sample& s : samples) own[s.cls].push_back(QuadDist((*models)[s.cls], s.mesh));
  for (const Rival& r : rivals) other[r.cls].push_back(r.q);
  std::vector<double> scale(n, 0);
  for (int c = 0; c < n; ++c) {
    ClassModel& m = (*models)[c];
    if (own[c].empty()) continue;
    std::sort(own[c].begin(), own[c].end());
    std::sort(other[c].begin(), other[c].end());
    m.ownQ = std::max(own[c][own[c].size() / 2], 1.0);
    // With fewer than 50 rivals this is the nearest one; with 200 it is the fifth nearest.
    m.otherQ = other[c].empty() ? m.ownQ * 3 : other[c][other[c].size() / 50];
    // 770 for the own median, 920 for the nearest two per cent of others.
    double a = m.otherQ > m.ownQ ? 75 * 32768 / (m.otherQ - m.ownQ) : 1e9;
    // ScaledDist doubles its sum, hence 75 for the gap of 150 and 385 for 770. With ownQ 20000 and
    // otherQ 50000, a is about 82. The cap keeps the constant term from going below zero.
    scale[c] = std::min(a, 385 * 32768 / m.ownQ);
  }
  std::vector<double> sorted;
  for (double s : scale)
    if (s > 0) sorted.push_back(s);
  std::sort(sorted.begin(), sorted.end());
  const double median = sorted[sorted.size() / 2];
  const double typical = typicalScale > 0 ? typicalScale : median;
  for (double& s : scale) s *= typical / median;
  for (int c = 0; c < n; ++c) {
    ClassModel& m = (*models)[c];
    // Scales far from the typical one reorder classes more than they
    // calibrate them: keep within 1.3 times of it (the constant term still
    // puts every class's own median at 770).
    double a = scale[c] > 0 ? std::clamp(scale[c], typical / 1.3, typical * 1.3) : typical;
    // The cap is applied again because the rescaling and the clamp may have raised a; 65535 is the
    // most its 16 bits hold.
    a = std::min({a, 385 * 32768 / std::max(m.ownQ, 1.0), 65535.0});
    a = std::max(a, 1.0);
    m.a = static_cast<uint16_t>(std::lround(a));
    m.b = static_cast<uint16_t>(std::lround(m.a * 0.5078));
    // Worked out from the rounded m.a, so that c absorbs the rounding: 82 and ownQ 20000 give 335,
    // and ScaledDist returns about 770. The lower clamp stops a slightly negative value from
    // wrapping round.
    m.c = static_cast<uint16_t>(std::clamp(std::lround(385 - m.a * m.ownQ / 32768), 0L, 60000L));
  }
}

}  // namespace dicgen
