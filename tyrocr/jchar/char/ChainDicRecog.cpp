// ChainDicRecog: feature extraction, projection, the linear and quadratic
// distances and the candidate record. Floating-point steps keep the order
// of the sums (bit-exact, no fused multiply-add).
#include "jchar/char/ChainDicRecog.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "jchar/DictionaryZul.h"
#include "velko/core/TYRException.h"

namespace {
// Truncation toward zero; values no 32-bit integer holds (a damaged
// dictionary's) saturate, not-a-number counts as far.
int32_t ToInt32(double v) {
  // Without the not-a-number test both comparisons would be false and the cast undefined. The
  // upper limit lies one below kRefused, so a far distance is not taken for a refused class.
  if (std::isnan(v) || v >= 2147483647.0) return INT32_MAX - 1;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// Positions outside the image read as white. The leftmost pixel is the highest bit: x = 10 is bit
// 5 of byte 1.
bool Pixel(const tagTYR_IMAGE* im, int x, int y) {
  if (x < 0 || y < 0 || x >= im->width || y >= im->height) return false;
  return (im->bits[static_cast<size_t>(y) * im->bytesPerRow + x / 8] >> (7 - x % 8)) & 1;
}
}  // namespace

ChainDicRecog::ChainDicRecog(TYRDicCore* core, int classLimit) : m_pCore(core) {
  const Dictionary* second = core != nullptr ? core->GetZulDic() : nullptr;
  m_pZul = dynamic_cast<const DictionaryZul*>(second);
  // The limits protect the fixed arrays: m_projected has kFeatures places, m_index and m_dist have
  // kMaxClasses. A null core or another dictionary type also ends here, as a null m_pZul.
  if (m_pZul == nullptr || m_pZul->GetD() != kFeatures || m_pZul->GetK() <= 0 || m_pZul->GetK() > kFeatures ||
      m_pZul->GetL() < 0 || m_pZul->GetL() > m_pZul->GetK() || m_pZul->GetCatSize() > kMaxClasses)
    throw TYRException(2, u"ChainDicRecog::ChainDicRecog");
  m_nDim = m_pZul->GetK();
  m_nClassLimit = classLimit != 0 ? classLimit : m_pZul->GetCatSize();
  m_nClassLimit = std::min(m_nClassLimit, m_pZul->GetCatSize());
  // Codes come from the statistical dictionary if it is version 0 with an index table, or if there
  // is no mesh dictionary. Otherwise the mesh dictionary is read with the same class numbers.
  const bool ownCodes = m_pZul->GetVersion() == 0 && m_pZul->GetCd2Idx() != nullptr;
  m_pCodeDic = ownCodes || core->GetMeshDic() == nullptr ? static_cast<const Dictionary*>(m_pZul) : core->GetMeshDic();
  if (core->GetCodePage() != nullptr) m_pWorker = core->GetCodePage()->GetWorker(GetMemory());
}

ChainDicRecog::~ChainDicRecog() { delete m_pWorker; }

int ChainDicRecog::ExtractFeatures(TYRSmart* store, const tagTYR_IMAGE* image, const TYR::ITYRRect& rect,
                                   double* features) {
  const int w = rect.Width(), h = rect.Height();
  if (w <= 0 || h <= 0) return -2;
  const int mw = w + 2, mh = h + 2;
  std::vector<int32_t> m(static_cast<size_t>(mw) * mh, 0);
  const int y1 = rect.Top() + h;
  // Rows are copied upside down inside a border of zeros: with top 10 and height 5, r = 1 reads
  // image row 14 and r = 5 reads row 10.
  for (int r = 1; r <= h; ++r)
    for (int i = 0; i < w; ++i)
      if (Pixel(image, rect.Left() + i, y1 - r)) m[static_cast<size_t>(r) * mw + 1 + i] = 1;
  int left, right, top, bottom;
  if (nsizeb(m.data(), mw, mh, &left, &right, &top, &bottom) != 0) return -2;
  const int bw = right - left + 1, bh = bottom - top + 1;
  const int cw = bw + 2, ch = bh + 2;
  std::vector<int32_t> crop(static_cast<size_t>(cw) * ch, 0);
  // Cutting to the black extent keeps white margins of the rectangle out of the features; the
  // border of zeros is made anew.
  for (int y = 0; y < bh; ++y)
    for (int x = 0; x < bw; ++x)
      crop[static_cast<size_t>(y + 1) * cw + x + 1] = m[static_cast<size_t>(top + y) * mw + left + x];
  int count = 0;
  if (bdfl8(crop.data(), cw, ch, store, &count, TYRSmart::kPoints) != 0) return -3;
  if (count < 4) return -4;
  std::vector<int32_t> histogram(8 * 13 * 13);
  fex16to8(store, count, features, cw, ch, histogram.data(), 7);
  const double scale = 1.0 / std::max(bw, bh);
  for (int i = 0; i < kFeatures; ++i) features[i] *= scale;
  return 0;
}

double ChainDicRecog::Quadratic(int c, const int32_t* y) const {
  const int m = m_nDim, k = m_pZul->GetL();
  const int32_t* mean = m_pZul->GetMeans() + static_cast<size_t>(c) * m;
  const float* eigenvalues = m_pZul->GetWeights() + static_cast<size_t>(c) * m;
  const int32_t* vectors = m_pZul->GetEigen() + static_cast<size_t>(c) * k * m;
  const int a = m_pZul->GetIntParam1(), b = m_pZul->GetIntParam2();
  std::vector<int32_t> r(static_cast<size_t>(m));
  uint32_t rr = 0;
  for (int i = 0; i < m; ++i) {
    // Unsigned arithmetic wraps where signed overflow would be undefined; the sums are read back
    // as signed below.
    r[i] = static_cast<int32_t>(static_cast<uint32_t>(y[i]) - static_cast<uint32_t>(mean[i]));
    rr += static_cast<uint32_t>(r[i]) * static_cast<uint32_t>(r[i]);
  }
  const double s = b * m_pZul->GetParam2();
  // h is added to each eigenvalue used and stands in for the m - k directions without a vector,
  // which is why log(h) counts m - k times in the result.
  const double h = s / a;
  double l = 0;
  for (int j = 0; j < k; ++j) l += std::log(static_cast<double>(eigenvalues[j]) + h);
  double p = 0;
  for (int j = 0; j < k; ++j) {
    uint32_t dot = 0;
    for (int i = 0; i < m; ++i)
      dot += static_cast<uint32_t>(r[i]) * static_cast<uint32_t>(vectors[static_cast<size_t>(j) * m + i]);
    const double q = static_cast<int32_t>(dot) * std::ldexp(1.0, -28);
    const double ev = eigenvalues[j];
    // The larger the eigenvalue, the more of that direction's residual is forgiven: ev = 3h takes
    // 0.75 of q * q off the total.
    p += ev / (ev + h) * (q * q);
  }
  const double big = static_cast<int32_t>(rr) * std::ldexp(1.0, -28);
  return std::log(h) * (m - k) + std::log((big - p) / s + 1) * (m + a + b - 1) + l;
}

int ChainDicRecog::Recognize(ITYRCandInfBase* cand, const tagTYR_IMAGE* image, int first, int second) {
  std::vector<double> features(kFeatures, 0.0);
  const int failed = Features(image, *cand, features.data());
  if (failed != 0) return failed;
  const float* matrix = m_pZul->GetMatrix();
  for (double& f : features) f = std::sqrt(f);
  for (int i = 0; i < m_nDim; ++i) {
    double sum = 0;
    for (int j = 0; j < kFeatures; ++j) sum += static_cast<double>(matrix[static_cast<size_t>(i) * kFeatures + j]) * features[j];
    // Stored in units of 1/16384, so a sum of 0.25 becomes 4096. Squares of these values carry
    // 2^28, which Quadratic removes again.
    m_projected[i] = ToInt32(sum * 16384 + 0.5);
  }
  const int32_t* means = m_pZul->GetMeans();
  const int32_t* coarse = m_pZul->GetCoarse();
  const uint8_t* enabled = m_pCore->GetKobetuRcgTbl();
  const int cat = m_pCore->GetCatSize();
  const int end = std::min({m_nClassLimit, m_pCore->GetRangeEnd(), cat});
  int n = 0;
  for (int c = std::max(0, m_pCore->GetRangeStart()); c < end; ++c) {
    if (enabled[c] == 0) continue;
    uint32_t sum = 0;
    for (int i = 0; i < m_nDim; ++i)
      sum += static_cast<uint32_t>(means[static_cast<size_t>(c) * m_nDim + i]) * static_cast<uint32_t>(m_projected[i]);
    // m_dist is indexed by class while m_index lists classes, so both sorts below move m_index
    // alone.
    m_dist[c] = static_cast<int32_t>(static_cast<uint32_t>(coarse[c]) - sum);
    m_index[n++] = c;
  }
  m_nFineCount = 0;
  if (n >= 1) {
    std::sort(m_index, m_index + n, [this](int a, int b) { return m_dist[a] < m_dist[b]; });
    // Classes after the first kFine keep their linear distances, which do not compare with the
    // quadratic ones, so the later sort stops at m_nFineCount.
    m_nFineCount = std::min(kFine, n);
    int32_t params[4] = {cand->Width(), cand->Height(), first, second};
    if (m_pWorker != nullptr) m_pWorker->SetRecogParam(params);
    const int32_t* bias = m_pZul->GetTerms();
    for (int i = 0; i < m_nFineCount; ++i) {
      const int c = m_index[i];
      const char16_t code = m_pCodeDic->GetCode(c);
      if (m_pWorker != nullptr && !m_pWorker->TestShape(code)) {
        m_dist[c] = kRefused;
        continue;
      }
      const int detail = m_pWorker != nullptr ? m_pWorker->IndivDetail(code) : 10;
      const int64_t d = ToInt32(Quadratic(c, m_projected));
      // A detail of 10 is neutral: d = -1000 with bias 0 gives 2000, and a detail of 12 gives
      // 2400. The product is formed in 64 bits, and the cap stays below kRefused.
      m_dist[c] = static_cast<int32_t>(std::clamp<int64_t>(detail * (d + 3000) / 10 + bias[c], INT32_MIN, INT32_MAX - 1));
    }
    const int best = m_index[0];
    std::sort(m_index, m_index + m_nFineCount, [this](int a, int b) { return m_dist[a] < m_dist[b]; });
    // kRefused sorts last, so finding it in front means the worker refused every class tried. The
    // winner of the linear ranking, saved before the sort, then moves to the front with distance
    // 0, and the output loop stops after it.
    if (m_dist[m_index[0]] == kRefused) {
      std::rotate(m_index, std::find(m_index, m_index + m_nFineCount, best), std::find(m_index, m_index + m_nFineCount, best) + 1);
      m_dist[best] = 0;
    }
  }
  int out = 0;
  for (; out < std::min(m_nFineCount, 10); ++out) {
    const int c = m_index[out];
    if (m_dist[c] == kRefused) break;
    cand->cand[out].Set(c < m_pCodeDic->GetCatSize() ? m_pCodeDic->GetCode(c) : 0, ToValue(m_dist[c]));
  }
  for (; out < 10; ++out) cand->cand[out].Set(0, 0);
  // A first value of 2000 is sure beside 2080 (80000 > 74000) but not beside 2070 (70000).
  if (IsSure(cand->cand[0].value, cand->cand[1].value)) cand->inf |= 0x8000;
  return 0;
}
