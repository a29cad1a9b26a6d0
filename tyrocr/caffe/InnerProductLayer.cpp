// Inner product over the padded sample of the bottom blob.
#include "caffe/DotKernel.h"
#include "caffe/Layer.h"
#include "velko/core/TYRException.h"

namespace caffe {

void InnerProductLayer::Reshape(Blob* bottom, Blob* top) {
  if (m_blobs.size() != 2) TYR_THROW(2, u"caffe::InnerProductLayer::Reshape");
  m_nK = bottom->Stride();
  m_nOutputs = m_blobs[1]->Count();
  // Each weight row must be as long as the padded input sample.
  if (m_blobs[0]->Num() < m_nOutputs || m_blobs[0]->Stride() != m_nK)
    TYR_THROW(2, u"caffe::InnerProductLayer::Reshape - 2");
  top->Reshape(1, m_nOutputs, 1, 1);
}

void InnerProductLayer::Forward(Blob* bottom, Blob* top) {
  const Blob& weights = *m_blobs[0];
  const float* bias = m_blobs[1]->Data();
  float* out = top->Data();
  for (int i = 0; i < m_nOutputs; ++i)
    out[i] = DotRows(weights.Data() + static_cast<size_t>(i) * weights.Stride(), bottom->Data(), m_nK / 8, bias[i]);
}

}  // namespace caffe
