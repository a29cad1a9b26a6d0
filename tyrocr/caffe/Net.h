// caffe::Net: the fixed digit network (two convolutions with max pooling,
// two inner products with a rectifier between them, min-max scaling) over
// the floats of the digit network weight file "ferun_jp.dic". It scores a
// 28 x 28 image of one hand-written character against the ten digits: the
// caller writes the image into InputBlob, runs Forward and reads ten scores
// (index = digit; best 1, worst 0) from the output blob.
//
// The weight file has no header: the eight weight and bias blobs of the
// layers in order, each row padded to a multiple of eight floats (offsets
// below), 1,725,920 bytes; anything behind them is ignored. The weight
// blobs point into the caller's bytes, which must outlive the network.
#pragma once
#include <cstddef>
#include <vector>
#include "caffe/Blob.h"
#include "caffe/Layer.h"
#include "platform/export.h"
#include "velko/core/TYRObject.h"

namespace caffe {

class DLL_EXPORT INet {
 public:
  virtual ~INet();
  virtual Blob* Forward() = 0;
  virtual Blob* InputBlob() = 0;
  virtual Blob* OutputBlob() = 0;
};

// Byte offsets of the blobs in the weight file and its size.
struct NetWeightLayout {
  static constexpr size_t kConv1Weights = 0;
  static constexpr size_t kConv1Bias = 2560;
  static constexpr size_t kConv2Weights = 2656;
  static constexpr size_t kConv2Bias = 103456;
  static constexpr size_t kIp1Weights = 103680;
  static constexpr size_t kIp1Bias = 1703680;
  static constexpr size_t kIp2Weights = 1705696;
  static constexpr size_t kIp2Bias = 1725856;
  static constexpr size_t kFileSize = 1725920;
  static constexpr size_t kFloats = kFileSize / 4;
};

class DLL_EXPORT Net : public INet, public TYRObject {
 public:
  static constexpr int kLayers = 8;

  // Builds the network over weights that the caller vouches for (at least
  // kFileSize bytes, float-aligned).
  explicit Net(const void* weights);
  // Builds the network over a weight file of `size` bytes in memory: a file
  // shorter than kFileSize, a pointer not aligned for floats or a weight that
  // is not a finite float is refused with TYRException 512 before anything
  // is built.
  Net(const void* weights, size_t size);
  ~Net() override;
  Net(const Net&) = delete;
  Net& operator=(const Net&) = delete;

  Blob* Forward() override;
  Blob* InputBlob() override { return m_pInput; }
  Blob* OutputBlob() override { return m_pOutput; }

  // Writes every weight blob of every layer, padding included, as it lies in
  // memory: the weight file again. A file that cannot be written raises
  // TYRException 512 (a null path 2).
  void Serialize(const char* path) override;

  // Whether `size` bytes at `weights` make a usable weight file.
  static bool IsUsableWeightFile(const void* weights, size_t size);

  Layer* GetLayer(int t) const { return m_layers[t]; }
  Blob* Bottom(int t) const { return m_bottoms[t]; }
  Blob* Top(int t) const { return m_tops[t]; }
  const std::vector<Blob*>& OwnedBlobs() const { return m_blobs; }

 private:
  void Init(const float* weights);
  void Destroy();

  std::vector<Layer*> m_layers;
  std::vector<Blob*> m_blobs;
  std::vector<Blob*> m_bottoms;
  std::vector<Blob*> m_tops;
  Blob* m_pInput = nullptr;
  Blob* m_pOutput = nullptr;
};

}  // namespace caffe
