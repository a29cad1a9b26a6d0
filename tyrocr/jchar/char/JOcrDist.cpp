// The classifier's distances: coarse distances on 20 selected features, the
// fine distance with its eigen-projections and penalty, and the partial sort
// that orders the few best of a distance array. All arithmetic is unsigned
// 32-bit modulo 2^32 and must stay bit-exact (no fused multiply-add).
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "jchar/char/JOcr.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

bool JOcr::PenaltyHolds(uint32_t condition) const {
  switch (condition) {
    case 0:
      return true;
    case 1:
      return m_mesh[42] == 0 && m_mesh[43] == 0;
    case 2:
      return m_nAspect < 100;
    case 3:
      return m_nAspect >= 350;
    case 4:
      for (int i = 3; i < 49; i += 7)
        if (m_mesh[i] != 0) return false;
      return true;
    default:
      return false;
  }
}

namespace {
// The squared length of d = mesh - mean over the 49 mesh features and d's
// products with the ten eigenvectors, modulo 2^32.
void EigenSums(const JOCR_MESH_DICT_t& r, const unsigned char* mean, const unsigned char* mesh, uint32_t* n,
               uint32_t g[10]) {
  int32_t d[49];
  *n = 0;
  for (int i = 0; i < 49; ++i) {
    d[i] = static_cast<int32_t>(mesh[i]) - static_cast<int32_t>(mean[i]);
    *n += static_cast<uint32_t>(d[i] * d[i]);
  }
  for (int k = 0; k < 10; ++k) {
    g[k] = 0;
    for (int i = 0; i < 49; ++i) g[k] += static_cast<uint32_t>(static_cast<int8_t>(r.eigen[k][i]) * d[i]);
  }
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) uint32_t LaneSum(__m256i v) {
  __m128i s = _mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
  s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0x4E));
  s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0xB1));
  return static_cast<uint32_t>(_mm_cvtsi128_si32(s));
}

// The same sums eight features at a time (sums modulo 2^32 do not depend
// on their order); d is zero past the 49th feature, so the eigenvector
// rows, 64 bytes each, are read to the 56th.
__attribute__((target("avx2"))) void EigenSumsAvx2(const JOCR_MESH_DICT_t& r, const unsigned char* mean,
                                                   const unsigned char* mesh, uint32_t* n, uint32_t g[10]) {
  alignas(32) unsigned char a[64] = {}, b[64] = {};
  std::memcpy(a, mesh, 49);
  std::memcpy(b, mean, 49);
  __m256i d[7];
  __m256i squares = _mm256_setzero_si256();
  for (int c = 0; c < 7; ++c) {
    d[c] = _mm256_sub_epi32(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + 8 * c))),
                            _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + 8 * c))));
    squares = _mm256_add_epi32(squares, _mm256_mullo_epi32(d[c], d[c]));
  }
  *n = LaneSum(squares);
  for (int k = 0; k < 10; ++k) {
    __m256i sum = _mm256_setzero_si256();
    for (int c = 0; c < 7; ++c) {
      const __m256i e = _mm256_cvtepi8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r.eigen[k] + 8 * c)));
      sum = _mm256_add_epi32(sum, _mm256_mullo_epi32(e, d[c]));
    }
    g[k] = LaneSum(sum);
  }
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif
}  // namespace

unsigned JOcr::FineDistOf(const JOCR_MESH_DICT_t& r, const unsigned char* meanMesh, const unsigned char* mesh,
                          bool withPenalty) const {
  uint32_t n, sums[10];
#if defined(__x86_64__) || defined(__i386__)
  if (HasAvx2())
    EigenSumsAvx2(r, meanMesh, mesh, &n, sums);
  else
#endif
    EigenSums(r, meanMesh, mesh, &n, sums);
  uint32_t e = 0;
  for (int k = 0; k < 10; ++k) {
    const uint32_t g = sums[k];
    const int32_t sg = static_cast<int32_t>(g);
    const uint32_t u = (sg < 0 ? 0u - g : g) >> 4;
    e += (((uint32_t{r.weight[k]} * u) >> 15) * u) >> 2;
  }
  uint32_t dist = 2u * ((((n >> 7) * r.meanWeight) >> 8) - ((uint32_t{r.eigenWeight} * (e >> 16)) >> 3) + r.constant);
  if (withPenalty && PenaltyHolds(r.condition)) dist += r.penalty;
  if (static_cast<int32_t>(dist) >= 65535) dist = 65535;
  return dist;
}

unsigned JOcr::FineDist(const unsigned char* mesh, int record) const {
  const JOCR_MESH_DICT_t& r = *m_pRecords[record];
  const unsigned own = FineDistOf(r, r.meshMean, mesh, true);
  const int alternate = AlternateOf(record);
  if (alternate < 0) return own;
  // The alternate's penalty, when it has one, is its gate.
  const JOCR_MESH_DICT_t& w = m_pHeader->records[alternate];
  return std::min(own, FineDistOf(w, w.meshMean, mesh, true));
}

unsigned JOcr::CalcPtnDist(const JOCR_MESH_DICT_t* record, const unsigned char* pattern,
                           const unsigned char* mesh) const {
  return FineDistOf(*record, pattern, mesh, true);
}

namespace {
// Records ahead whose coarse distance data are fetched while one is measured.
constexpr int kPrefetchAhead = 8;

// The sum of |table[j] - x[sel[j] & 63]| over the 20 selected features.
uint32_t CoarseSumPortable(const uint8_t* table, const uint8_t* sel, const unsigned char* x) {
  uint32_t sum = 0;
  for (int j = 0; j < 20; ++j) sum += static_cast<uint32_t>(std::abs(int{table[j]} - int{x[sel[j] & 63]}));
  return sum;
}

#if defined(__x86_64__) || defined(__i386__)
// The bytes of the 64-byte x at the indexes (0 to 63) of each lane: a byte
// shuffle of each 16-byte quarter, kept where the index's top bits name it.
__attribute__((target("ssse3"))) __m128i GatherFeatures(const __m128i quarters[4], __m128i indexes) {
  const __m128i quarterOf = _mm_and_si128(_mm_srli_epi16(indexes, 4), _mm_set1_epi8(3));
  __m128i out = _mm_setzero_si128();
  for (int q = 0; q < 4; ++q) {
    const __m128i mine = _mm_cmpeq_epi8(quarterOf, _mm_set1_epi8(static_cast<char>(q)));
    out = _mm_or_si128(out, _mm_and_si128(mine, _mm_shuffle_epi8(quarters[q], indexes)));
  }
  return out;
}

// The same sum, the features gathered sixteen at a time and the absolute
// differences summed eight bytes at a time; quarters holds x.
__attribute__((target("ssse3"))) inline uint32_t CoarseSumVector(const __m128i quarters[4], const uint8_t* table,
                                                                 const uint8_t* sel) {
  const __m128i low6 = _mm_set1_epi8(63);
  int32_t selTail = 0, tableTail = 0;
  std::memcpy(&selTail, sel + 16, 4);
  std::memcpy(&tableTail, table + 16, 4);
  const __m128i head = GatherFeatures(
      quarters, _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sel)), low6));
  const __m128i tail = GatherFeatures(quarters, _mm_and_si128(_mm_cvtsi32_si128(selTail), low6));
  // Only the tail's first four lanes hold features.
  const __m128i sums =
      _mm_add_epi64(_mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table)), head),
                    _mm_sad_epu8(_mm_cvtsi32_si128(tableTail), _mm_cvtsi32_si128(_mm_cvtsi128_si32(tail))));
  return static_cast<uint32_t>(_mm_cvtsi128_si32(sums)) +
         static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
}

// The coarse sums of records[0..count) into out, x's quarters loaded once;
// selOf names the record's selection indexes of the same kind as tables.
__attribute__((target("ssse3"))) void CoarseSumsVector(const JOCR_MESH_DICT_t* const* recs, const uint8_t* tables,
                                                       const uint8_t (JOCR_MESH_DICT_t::*selOf)[20],
                                                       const uint32_t* records, int count, const unsigned char* x,
                                                       uint32_t* out) {
  const __m128i quarters[4] = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(x)),
                               _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + 16)),
                               _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + 32)),
                               _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + 48))};
  for (int i = 0; i < count; ++i) {
    if (i + kPrefetchAhead < count) {
      const uint32_t ahead = records[i + kPrefetchAhead];
      __builtin_prefetch(recs[ahead]->*selOf);
      __builtin_prefetch(tables + 32 * static_cast<size_t>(ahead));
    }
    out[i] = CoarseSumVector(quarters, tables + 32 * static_cast<size_t>(records[i]), recs[records[i]]->*selOf);
  }
}

// The same sums with a 64-byte table lookup: the twenty indexes pick their
// features of x in one permute (the index's low six bits, as & 63), the
// lanes past the twentieth are zero on both sides.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void CoarseSumsPermute(
    const JOCR_MESH_DICT_t* const* recs, const uint8_t* tables, const uint8_t (JOCR_MESH_DICT_t::*selOf)[20],
    const uint32_t* records, int count, const unsigned char* x, uint32_t* out) {
  constexpr __mmask64 kTwenty = (__mmask64{1} << 20) - 1;
  const __m512i features = _mm512_loadu_si512(x);
  for (int i = 0; i < count; ++i) {
    if (i + kPrefetchAhead < count) {
      const uint32_t ahead = records[i + kPrefetchAhead];
      __builtin_prefetch(recs[ahead]->*selOf);
      __builtin_prefetch(tables + 32 * static_cast<size_t>(ahead));
    }
    const __m512i sel = _mm512_maskz_loadu_epi8(kTwenty, recs[records[i]]->*selOf);
    const __m512i table = _mm512_maskz_loadu_epi8(kTwenty, tables + 32 * static_cast<size_t>(records[i]));
    const __m512i picked = _mm512_maskz_permutexvar_epi8(kTwenty, sel, features);
    // The sums of the eight-byte groups: the twenty lanes lie in the first three.
    alignas(64) uint64_t sums[8];
    _mm512_store_si512(sums, _mm512_sad_epu8(table, picked));
    out[i] = static_cast<uint32_t>(sums[0] + sums[1] + sums[2]);
  }
}

bool HasByteShuffle() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}

bool HasBytePermute() {
  static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                          __builtin_cpu_supports("avx512vbmi");
  return has;
}
#endif
}  // namespace

unsigned JOcr::CoarseDist(int record, CoarseKind kind) const {
  const JOCR_MESH_DICT_t& r = *m_pRecords[record];
  const uint8_t* table = (kind == kMesh ? m_pHeader->coarseMesh : m_pHeader->coarsePeri) + 32 * record;
  const uint8_t* sel = kind == kMesh ? r.meshSel : r.periSel;
  const unsigned char* x = kind == kMesh ? m_mesh : m_peri;
  return CoarseSumPortable(table, sel, x);
}

void JOcr::CoarseDists(const uint32_t* records, int count, CoarseKind kind, uint32_t* out) const {
#if defined(__x86_64__) || defined(__i386__)
  if (HasBytePermute()) {
    CoarseSumsPermute(m_pRecords, kind == kMesh ? m_pHeader->coarseMesh : m_pHeader->coarsePeri,
                      kind == kMesh ? &JOCR_MESH_DICT_t::meshSel : &JOCR_MESH_DICT_t::periSel, records, count,
                      kind == kMesh ? m_mesh : m_peri, out);
    return;
  }
  if (HasByteShuffle()) {
    CoarseSumsVector(m_pRecords, kind == kMesh ? m_pHeader->coarseMesh : m_pHeader->coarsePeri,
                     kind == kMesh ? &JOCR_MESH_DICT_t::meshSel : &JOCR_MESH_DICT_t::periSel, records, count,
                     kind == kMesh ? m_mesh : m_peri, out);
    return;
  }
#endif
  for (int i = 0; i < count; ++i) {
    if (i + kPrefetchAhead < count) PrefetchCoarse(static_cast<int>(records[i + kPrefetchAhead]), kind);
    out[i] = CoarseDist(static_cast<int>(records[i]), kind);
  }
}

// Starts loading what CoarseDist reads of a record (its selection indexes
// and its row of the coarse table), so that a loop over scattered records
// does not wait on each in turn.
void JOcr::PrefetchCoarse(int record, CoarseKind kind) const {
  const JOCR_MESH_DICT_t& r = *m_pRecords[record];
  __builtin_prefetch(kind == kMesh ? r.meshSel : r.periSel);
  __builtin_prefetch((kind == kMesh ? m_pHeader->coarseMesh : m_pHeader->coarsePeri) + 32 * record);
}

namespace {
// The partial sort over positions start..end: the value at the middle is the
// pivot; a left part smaller than k is sorted whole and the right part
// continues with k reduced by it, otherwise only the left part continues.
template <class Key, class Swap>
void PartialSortBy(const Key& key, const Swap& swap, int start, int end, int k) {
  for (;;) {
    if (start >= end) return;
    const uint32_t pivot = key((start + end) / 2);
    int i = start, j = end;
    while (i <= j) {
      while (key(i) < pivot) ++i;
      while (key(j) > pivot) --j;
      if (i <= j) {
        swap(i, j);
        ++i;
        --j;
      }
    }
    const int left = j - start + 1;
    if (left < k) {
      if (left > 1) PartialSortBy(key, swap, start, j, left);
      k -= left;
      if (i >= end) return;
      start = i;
    } else {
      if (start >= j) return;
      end = j;
    }
  }
}
}  // namespace

void JOcr::PartialSort(uint32_t* values, uint16_t* companions, int start, int end, int k) {
  PartialSortBy([values](int i) { return values[i]; },
                [values, companions](int a, int b) {
                  std::swap(values[a], values[b]);
                  if (companions != nullptr) std::swap(companions[a], companions[b]);
                },
                start, end, k);
}

void JOcr::SortRanking(int32_t* order, const uint32_t* values, int count, int k) const {
  if (count <= 1) return;
  if (k <= 0 || k > count) k = count;
  // Each entry's value held beside its index (value in the high half), so a
  // comparison reads one word instead of following the index.
  uint64_t* pairs = m_pRankPairs;
  for (int i = 0; i < count; ++i) pairs[i] = uint64_t{values[order[i]]} << 32 | static_cast<uint32_t>(order[i]);
  PartialSortBy([pairs](int i) { return static_cast<uint32_t>(pairs[i] >> 32); },
                [pairs](int a, int b) { std::swap(pairs[a], pairs[b]); }, 0, count - 1, k);
  for (int i = 0; i < count; ++i) order[i] = static_cast<int32_t>(static_cast<uint32_t>(pairs[i]));
}
