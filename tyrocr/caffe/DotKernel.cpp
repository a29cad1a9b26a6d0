// Kernels of the digit network, in a vector and a portable form.
#include "caffe/DotKernel.h"

#include <immintrin.h>

namespace caffe {
namespace {

// Both kernel forms end here. Float addition depends on order, so adding the lanes from 0 to 7 in
// one shared place keeps their results equal.
float SumLanes(const float lanes[8], float bias) {
  double sum = lanes[0];
  for (int l = 1; l < 8; ++l) sum += lanes[l];
  return static_cast<float>(sum + bias);
}

// The target attribute lets this one function use AVX while the rest of the file is built without
// it, so call it only when UseVectorKernels() is true. The rows need no alignment, but both must
// hold 8 x groups floats.
__attribute__((target("avx"))) float DotRowsAvx(const float* w, const float* x, int groups, float bias) {
  __m256 acc = _mm256_setzero_ps();
  for (int g = 0; g < groups; ++g) {
    // Multiply and add stay separate instructions, each rounding to single precision. A fused form
    // would round once and could differ from the portable kernel in the last bit.
    const __m256 product = _mm256_mul_ps(_mm256_loadu_ps(w + 8 * g), _mm256_loadu_ps(x + 8 * g));
    acc = _mm256_add_ps(acc, product);
  }
  // The aligned store faults on an address that is not a multiple of 32.
  alignas(32) float lanes[8];
  _mm256_store_ps(lanes, acc);
  return SumLanes(lanes, bias);
}

// Four columns at a time, each in its own accumulator: every column's
// products and sums are those of DotRowsAvx, in the same order.
__attribute__((target("avx"))) void DotRowsManyAvx(const float* w, const float* x, int stride, int count, int groups,
                                                   float bias, float* out) {
  int j = 0;
  // With count 10, this loop fills out[0] to out[7] in two passes and leaves j at 8 for the
  // single-column loop below.
  for (; j + 4 <= count; j += 4) {
    const float* x0 = x + static_cast<size_t>(j) * stride;
    const float* x1 = x0 + stride;
    const float* x2 = x1 + stride;
    const float* x3 = x2 + stride;
    __m256 a0 = _mm256_setzero_ps(), a1 = _mm256_setzero_ps(), a2 = _mm256_setzero_ps(), a3 = _mm256_setzero_ps();
    for (int g = 0; g < groups; ++g) {
      const __m256 wg = _mm256_loadu_ps(w + 8 * g);
      a0 = _mm256_add_ps(a0, _mm256_mul_ps(wg, _mm256_loadu_ps(x0 + 8 * g)));
      a1 = _mm256_add_ps(a1, _mm256_mul_ps(wg, _mm256_loadu_ps(x1 + 8 * g)));
      a2 = _mm256_add_ps(a2, _mm256_mul_ps(wg, _mm256_loadu_ps(x2 + 8 * g)));
      a3 = _mm256_add_ps(a3, _mm256_mul_ps(wg, _mm256_loadu_ps(x3 + 8 * g)));
    }
    alignas(32) float lanes[4][8];
    _mm256_store_ps(lanes[0], a0);
    _mm256_store_ps(lanes[1], a1);
    _mm256_store_ps(lanes[2], a2);
    _mm256_store_ps(lanes[3], a3);
    for (int k = 0; k < 4; ++k) out[j + k] = SumLanes(lanes[k], bias);
  }
  for (; j < count; ++j) out[j] = DotRowsAvx(w, x + static_cast<size_t>(j) * stride, groups, bias);
}

float DotRowsPortable(const float* w, const float* x, int groups, float bias) {
  float lanes[8] = {};
  for (int g = 0; g < groups; ++g) {
    for (int l = 0; l < 8; ++l) {
      // Storing through a volatile forces the product to be rounded to float before the addition,
      // so the compiler cannot merge the two steps.
      volatile float product = w[8 * g + l] * x[8 * g + l];  // no fused multiply-add
      lanes[l] = lanes[l] + product;
    }
  }
  return SumLanes(lanes, bias);
}

__attribute__((target("avx"))) void RectifyRowsAvx(const float* bottom, float* top, int groups) {
  const __m256 zero = _mm256_setzero_ps();
  // Zero must stay the second operand: max_ps returns the second one when either is NaN or both
  // are zeros, so swapping them would let NaN through.
  for (int g = 0; g < groups; ++g) _mm256_storeu_ps(top + 8 * g, _mm256_max_ps(_mm256_loadu_ps(bottom + 8 * g), zero));
}

void RectifyRowsPortable(const float* bottom, float* top, int groups) {
  // max_ps(value, 0) gives 0 for -0 and NaN, as the vector form does.
  for (int i = 0; i < 8 * groups; ++i) top[i] = bottom[i] > 0.0f ? bottom[i] : 0.0f;
}

}  // namespace

// The processor is asked once, on the first call. The result is a reference to the static itself,
// so an assignment switches every later kernel call in the process.
bool& UseVectorKernels() {
  static bool vector = __builtin_cpu_supports("avx");
  return vector;
}

float DotRows(const float* weights, const float* column, int groups, float bias) {
  return UseVectorKernels() ? DotRowsAvx(weights, column, groups, bias)
                            : DotRowsPortable(weights, column, groups, bias);
}

void DotRowsMany(const float* weights, const float* columns, int stride, int count, int groups, float bias,
                 float* out) {
  // The switch is read once per call, so all columns of a batch go through the same form.
  if (UseVectorKernels()) {
    DotRowsManyAvx(weights, columns, stride, count, groups, bias, out);
    return;
  }
  for (int j = 0; j < count; ++j)
    out[j] = DotRowsPortable(weights, columns + static_cast<size_t>(j) * stride, groups, bias);
}

void RectifyRows(const float* bottom, float* top, int groups) {
  if (UseVectorKernels())
    RectifyRowsAvx(bottom, top, groups);
  else
    RectifyRowsPortable(bottom, top, groups);
}

}  // namespace caffe
