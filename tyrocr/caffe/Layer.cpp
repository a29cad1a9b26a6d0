// Layers of the digit network without weights, and the base's ownership.
#include "caffe/Layer.h"

#include <algorithm>
#include "caffe/DotKernel.h"
#include "velko/core/TYRException.h"

namespace caffe {

// Frees the weight blobs a layer was given and implements the weightless layers: 2 x 2 max
// pooling, rectifying and min-max scaling. Reshape must run before Forward, because it shapes the
// top blob and, for pooling, stores the sizes the loops run over. Forward then only moves floats
// from bottom to top.
Layer::~Layer() {
  for (Blob* blob : m_blobs) delete blob;
}

PoolingLayer::PoolingLayer(int kernel, int stride, int pad) : m_nKernel(kernel), m_nStride(stride), m_nPad(pad) {}

void PoolingLayer::Reshape(Blob* bottom, Blob* top) {
  if (bottom->Height() < 2 || bottom->Width() < 2) TYR_THROW(2, u"caffe::PoolingLayer::Reshape");
  m_nBottomC = bottom->Channels();
  m_nBottomH = bottom->Height();
  m_nBottomW = bottom->Width();
  // Rounds down: 24 rows give 12 and 5 rows give 2, so an odd last row is not read.
  m_nOutH = (m_nBottomH - 2) / 2 + 1;
  m_nOutW = (m_nBottomW - 2) / 2 + 1;
  top->Reshape(bottom->Num(), m_nBottomC, m_nOutH, m_nOutW);
}

void PoolingLayer::Forward(Blob* bottom, Blob* top) {
  const float* in = bottom->Data();
  float* out = top->Data();
  for (int c = 0; c < m_nBottomC; ++c) {
    const float* plane = in + c * m_nBottomH * m_nBottomW;
    for (int y = 0; y < m_nOutH; ++y) {
      const float* row0 = plane + 2 * y * m_nBottomW;
      const float* row1 = row0 + m_nBottomW;
      for (int x = 0; x < m_nOutW; ++x) {
        const float upper = std::max(row0[2 * x], row0[2 * x + 1]);
        const float lower = std::max(row1[2 * x], row1[2 * x + 1]);
        *out++ = std::max(upper, lower);
      }
    }
  }
}

// The network passes one blob as bottom and top here, so the shape is already right.
void ReLULayer::Reshape(Blob*, Blob*) {}

void ReLULayer::Forward(Blob* bottom, Blob* top) {
  // Rounds up to whole groups of eight: 500 values take 63 groups, 504 floats with padding.
  RectifyRows(bottom->Data(), top->Data(), (bottom->Count() + 7) / 8);
}

void SoftmaxLayer::Reshape(Blob* bottom, Blob* top) {
  top->Reshape(bottom->Num(), bottom->Channels(), bottom->Height(), bottom->Width());
}

// Min-max scaling. Ten equal values (nothing to scale by) all score 1, so
// that they keep the order of their indexes.
void SoftmaxLayer::Forward(Blob* bottom, Blob* top) {
  const float* in = bottom->Data();
  float* out = top->Data();
  const int count = bottom->Count();
  if (count == 0) return;
  float maximum = in[0], minimum = in[0];
  for (int i = 0; i < count; ++i) {
    if (!(maximum > in[i])) maximum = in[i];
    if (!(in[i] > minimum)) minimum = in[i];
  }
  // In double, the difference of two finite floats cannot overflow, as 3e38 minus -3e38 would in
  // float.
  const double range = static_cast<double>(maximum) - minimum;
  for (int i = 0; i < count; ++i)
    out[i] = range > 0 ? static_cast<float>((static_cast<double>(in[i]) - minimum) / range) : 1.0f;
}

}  // namespace caffe
