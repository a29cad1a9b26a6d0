// caffe::Layer and the five layer kinds of the digit network. A layer owns
// its weight blobs (weights first, bias second; the floats stay the weight
// file's) and computes a top blob from a bottom blob. Every computation is
// fixed to what the network needs: convolutions with a 5 x 5 window, stride
// 1 and no padding, 2 x 2 max pooling with stride 2, one sample.
#pragma once
#include <cstdint>
#include <vector>
#include "caffe/Blob.h"
#include "platform/export.h"
#include "velko/core/TYRObject.h"

namespace caffe {

class DLL_EXPORT Layer : public TYRObject {
 public:
  Layer() = default;
  ~Layer() override;
  Layer(const Layer&) = delete;
  Layer& operator=(const Layer&) = delete;

  // Shapes the top blob from the bottom blob and prepares own buffers.
  virtual void Reshape(Blob* bottom, Blob* top) = 0;
  virtual void Forward(Blob* bottom, Blob* top) = 0;

  // Takes ownership of a weight blob (appended in order).
  void AddBlob(Blob* blob) { m_blobs.push_back(blob); }
  const std::vector<Blob*>& Blobs() const { return m_blobs; }

 protected:
  std::vector<Blob*> m_blobs;
};

class DLL_EXPORT ConvolutionLayer : public Layer {
 public:
  ConvolutionLayer(int kernel, int stride, int pad, int outputs);
  ~ConvolutionLayer() override;
  void Reshape(Blob* bottom, Blob* top) override;
  void Forward(Blob* bottom, Blob* top) override;

 private:
  int32_t m_nKernel;
  int32_t m_nStride;
  int32_t m_nPad;
  int32_t m_nBottomN = 0, m_nBottomC = 0, m_nBottomH = 0, m_nBottomW = 0;
  int32_t m_nOutputs;
  int32_t m_nKpad = 0;
  float* m_pColumns = nullptr;
  int32_t m_nOutputs2;
  int32_t m_nK = 0;
  int32_t m_nM = 0;
};

class DLL_EXPORT PoolingLayer : public Layer {
 public:
  PoolingLayer(int kernel, int stride, int pad);
  void Reshape(Blob* bottom, Blob* top) override;
  void Forward(Blob* bottom, Blob* top) override;

 private:
  int32_t m_nKernel;
  int32_t m_nStride;
  int32_t m_nPad;
  int32_t m_nBottomC = 0, m_nBottomH = 0, m_nBottomW = 0;
  int32_t m_nOutH = 0, m_nOutW = 0;
};

class DLL_EXPORT InnerProductLayer : public Layer {
 public:
  void Reshape(Blob* bottom, Blob* top) override;
  void Forward(Blob* bottom, Blob* top) override;

 private:
  int32_t m_nK = 0;
  int32_t m_nOutputs = 0;
};

class DLL_EXPORT ReLULayer : public Layer {
 public:
  void Reshape(Blob* bottom, Blob* top) override;
  void Forward(Blob* bottom, Blob* top) override;
};

// Not a softmax: scales the outputs to 0 (worst) .. 1 (best).
class DLL_EXPORT SoftmaxLayer : public Layer {
 public:
  void Reshape(Blob* bottom, Blob* top) override;
  void Forward(Blob* bottom, Blob* top) override;
};

}  // namespace caffe
