// caffe::Net: building the fixed network over the weight file, running it
// and writing the weights back.
#include "caffe/Net.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include "velko/core/TYRException.h"

namespace caffe {

// Builds a chain of eight layers from a constant table and runs it. Init walks the weight floats
// once, giving each layer blobs that point into them, and shapes each top blob from the one
// before, so Forward only has to call the layers in order. The network owns its layers and
// activation blobs, the layers own their weight blobs, and Destroy frees both.
INet::~INet() = default;

namespace {

// One row of the network table: the layer kind and, for layers with weights,
// the shape of the weight blob (channels, num, height, width) and the width
// of the bias blob.
enum class Kind { kConvolution, kPooling, kInnerProduct, kReLU, kScaling };
struct LayerSpec {
  Kind kind;
  int outputs;
  int channels, num, height, width;
  int biasWidth;
};
// Each inner product's width must match the top before it: 800 is 50 channels of 4 x 4.
constexpr LayerSpec kTable[Net::kLayers] = {
    {Kind::kConvolution, 20, 1, 20, 5, 5, 20},   {Kind::kPooling, 0, 0, 0, 0, 0, 0},
    {Kind::kConvolution, 50, 20, 50, 5, 5, 50},  {Kind::kPooling, 0, 0, 0, 0, 0, 0},
    {Kind::kInnerProduct, 500, 1, 500, 1, 800, 500}, {Kind::kReLU, 0, 0, 0, 0, 0, 0},
    {Kind::kInnerProduct, 10, 1, 10, 1, 500, 10}, {Kind::kScaling, 0, 0, 0, 0, 0, 0},
};

Layer* MakeLayer(const LayerSpec& spec) {
  switch (spec.kind) {
    case Kind::kConvolution: return new ConvolutionLayer(5, 1, 0, spec.outputs);
    case Kind::kPooling: return new PoolingLayer(2, 2, 0);
    case Kind::kInnerProduct: return new InnerProductLayer();
    case Kind::kReLU: return new ReLULayer();
    case Kind::kScaling: break;
  }
  return new SoftmaxLayer();
}

}  // namespace

Net::Net(const void* weights) {
  try {
    Init(static_cast<const float*>(weights));
  } catch (...) {
    // The destructor does not run when a constructor throws, so a half-built network is freed
    // here.
    Destroy();
    throw;
  }
}

Net::Net(const void* weights, size_t size) {
  if (!IsUsableWeightFile(weights, size)) TYR_THROW(512, u"caffe::Net::Net");
  try {
    Init(static_cast<const float*>(weights));
  } catch (...) {
    Destroy();
    throw;
  }
}

Net::~Net() { Destroy(); }

bool Net::IsUsableWeightFile(const void* weights, size_t size) {
  if (weights == nullptr || size < NetWeightLayout::kFileSize) return false;
  if (reinterpret_cast<uintptr_t>(weights) % alignof(float) != 0) return false;
  const float* floats = static_cast<const float*>(weights);
  // Padding floats are checked too, but nothing behind kFloats is.
  for (size_t i = 0; i < NetWeightLayout::kFloats; ++i)
    if (!std::isfinite(floats[i])) return false;
  return true;
}

void Net::Destroy() {
  for (Blob* blob : m_blobs) delete blob;
  for (Layer* layer : m_layers) delete layer;
  m_blobs.clear();
  m_layers.clear();
  m_bottoms.clear();
  m_tops.clear();
  m_pInput = m_pOutput = nullptr;
}

void Net::Init(const float* weights) {
  // With room reserved, the later push_back calls cannot throw and leak a pointer just released or
  // created. Eight blobs suffice: the input and seven tops, as the rectifier adds none.
  m_layers.reserve(kLayers);
  m_blobs.reserve(kLayers);
  m_bottoms.reserve(kLayers);
  m_tops.reserve(kLayers);
  m_pInput = new Blob();
  m_blobs.push_back(m_pInput);
  Blob* current = m_pInput;
  const float* read = weights;
  for (int t = 0; t < kLayers; ++t) {
    const LayerSpec& spec = kTable[t];
    std::unique_ptr<Layer> layer(MakeLayer(spec));
    if (spec.num != 0) {
      std::unique_ptr<Blob> w(new Blob(spec.channels, read, spec.num, spec.height, spec.width));
      // Length counts padding: the first weights are 20 rows of 32 floats, so their bias starts at
      // float 640, byte 2560.
      read += w->Length();
      layer->AddBlob(w.get());  // the layer's list may fail to grow: held until it holds it
      w.release();
      std::unique_ptr<Blob> b(new Blob(1, read, 1, 1, spec.biasWidth));
      read += b->Length();
      layer->AddBlob(b.get());
      b.release();
    }
    m_layers.push_back(layer.release());
    m_bottoms.push_back(current);
    // The rectifier works in place: its top is its bottom, and current stays unchanged.
    if (spec.kind != Kind::kReLU) {
      m_blobs.push_back(Blob::Empty());
      current = m_blobs.back();
    }
    m_tops.push_back(current);
    // Must follow AddBlob, since the inner product's Reshape throws unless it finds two blobs.
    m_layers[t]->Reshape(m_bottoms[t], m_tops[t]);
  }
  m_pOutput = current;
}

Blob* Net::Forward() {
  for (int t = 0; t < kLayers; ++t) m_layers[t]->Forward(m_bottoms[t], m_tops[t]);
  return m_pOutput;
}

void Net::Serialize(const char* path) {
  if (path == nullptr) TYR_THROW(2, u"caffe::Net::Serialize");
  FILE* f = std::fopen(path, "wb");
  if (f == nullptr) TYR_THROW(512, u"caffe::Net::Serialize - 2");
  bool ok = true;
  for (Layer* layer : m_layers)
    for (Blob* blob : layer->Blobs())
      ok = ok && std::fwrite(blob->Data(), sizeof(float), blob->Length(), f) == static_cast<size_t>(blob->Length());
  // Closing comes first in the condition, so the file is closed even after a failed write, and an
  // error in flushing buffered data is also reported.
  if (std::fclose(f) != 0 || !ok) TYR_THROW(512, u"caffe::Net::Serialize - 3");
}

}  // namespace caffe
