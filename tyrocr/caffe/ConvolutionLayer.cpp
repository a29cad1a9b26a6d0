// Convolution as a matrix product: the 5 x 5 windows of the bottom are
// expanded into rows of a column buffer (allocated once in Reshape), each
// output is the dot product of a weight row and a column row plus the bias.
#include <cstring>
#include "caffe/DotKernel.h"
#include "caffe/Layer.h"
#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"

namespace caffe {

ConvolutionLayer::ConvolutionLayer(int kernel, int stride, int pad, int outputs)
    : m_nKernel(kernel), m_nStride(stride), m_nPad(pad), m_nOutputs(outputs), m_nOutputs2(outputs) {}

ConvolutionLayer::~ConvolutionLayer() {
  if (m_pColumns != nullptr) GetMemory()->MemAlignedFree(m_pColumns);
}

void ConvolutionLayer::Reshape(Blob* bottom, Blob* top) {
  const int k = m_nKernel;
  if (k != 5 || bottom->Height() < k || bottom->Width() < k || m_blobs.size() != 2)
    TYR_THROW(2, u"caffe::ConvolutionLayer::Reshape");
  m_nBottomN = bottom->Num();
  m_nBottomC = bottom->Channels();
  m_nBottomH = bottom->Height();
  m_nBottomW = bottom->Width();
  m_nK = k * k * m_nBottomC;
  m_nKpad = Blob::PaddedLength(m_nK);
  m_nM = (m_nBottomH - k + 1) * (m_nBottomW - k + 1);
  // The weight rows must hold the padded window of every input channel.
  if (m_blobs[0]->Stride() != m_nKpad || m_blobs[0]->Num() != m_nOutputs || m_blobs[1]->Count() < m_nOutputs)
    TYR_THROW(2, u"caffe::ConvolutionLayer::Reshape - 2");
  if (m_pColumns != nullptr) GetMemory()->MemAlignedFree(m_pColumns);
  m_pColumns = nullptr;
  const unsigned bytes = static_cast<unsigned>(m_nM) * static_cast<unsigned>(m_nKpad) * sizeof(float);
  m_pColumns = static_cast<float*>(GetMemory()->MemAlignedAlloc(bytes));
  std::memset(m_pColumns, 0, bytes);
  top->Reshape(m_nBottomN, m_nOutputs, m_nBottomH - k + 1, m_nBottomW - k + 1);
}

void ConvolutionLayer::Forward(Blob* bottom, Blob* top) {
  const int outH = m_nBottomH - 4, outW = m_nBottomW - 4;
  const float* in = bottom->Data();
  for (int y = 0; y < outH; ++y) {
    for (int x = 0; x < outW; ++x) {
      float* column = m_pColumns + static_cast<size_t>(y * outW + x) * m_nKpad;
      for (int c = 0; c < m_nBottomC; ++c) {
        for (int ky = 0; ky < 5; ++ky) {
          const float* src = in + (c * m_nBottomH + y + ky) * m_nBottomW + x;
          for (int kx = 0; kx < 5; ++kx) column[c * 25 + ky * 5 + kx] = src[kx];
        }
      }
    }
  }
  const Blob& weights = *m_blobs[0];
  const float* bias = m_blobs[1]->Data();
  float* out = top->Data();
  const int groups = m_nKpad / 8;
  for (int i = 0; i < m_nOutputs; ++i)
    DotRowsMany(weights.Data() + static_cast<size_t>(i) * weights.Stride(), m_pColumns, m_nKpad, m_nM, groups, bias[i],
                out + static_cast<size_t>(i) * m_nM);
}

}  // namespace caffe
