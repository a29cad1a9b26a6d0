// The inner loops of the digit network: dot products of padded float rows in
// eight single-precision lanes and the rectifier over groups of eight floats.
// The 256-bit vector form runs where the processor offers it; the portable
// form gives bit-for-bit the same results (the same lane order, single
// precision products and sums without fused multiply-add, the lanes summed
// in double precision).
#pragma once
#include "platform/export.h"

namespace caffe {

// ((lane 0 + lane 1) + ... + lane 7) + bias, the lanes summed and the bias
// added in double precision and rounded once to single precision. groups is
// the number of eight-float groups of both rows.
float DotRows(const float* weights, const float* column, int groups, float bias);
// out[j] = DotRows(weights, columns + j x stride, groups, bias) for j below
// count, bit for bit; the vector form reads each group of the weight row
// once for four columns.
void DotRowsMany(const float* weights, const float* columns, int stride, int count, int groups, float bias,
                 float* out);
// top = max(bottom, 0) over groups of eight floats (may be in place).
void RectifyRows(const float* bottom, float* top, int groups);

// Whether the kernels use 256-bit vector instructions: true when the
// processor has them. Tests switch it off to compare the portable kernels.
DLL_EXPORT bool& UseVectorKernels();

}  // namespace caffe
