// Test support: digit network weight files made in memory, in the exact
// layout of the network (rows padded to eight floats), with a deterministic
// generator, and the padding floats of each blob.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

#include "caffe/Net.h"

namespace caffe_test {

using caffe::NetWeightLayout;

// One blob of the file: its offset in floats, rows, used and padded floats
// per row.
struct BlobRows {
  size_t offset;
  int rows, used, padded;
};
inline const std::vector<BlobRows>& FileBlobs() {
  static const std::vector<BlobRows> blobs = {
      {NetWeightLayout::kConv1Weights / 4, 20, 25, 32}, {NetWeightLayout::kConv1Bias / 4, 1, 20, 24},
      {NetWeightLayout::kConv2Weights / 4, 50, 500, 504}, {NetWeightLayout::kConv2Bias / 4, 1, 50, 56},
      {NetWeightLayout::kIp1Weights / 4, 500, 800, 800}, {NetWeightLayout::kIp1Bias / 4, 1, 500, 504},
      {NetWeightLayout::kIp2Weights / 4, 10, 500, 504}, {NetWeightLayout::kIp2Bias / 4, 1, 10, 16},
  };
  return blobs;
}

// A 32-byte aligned float buffer of the file's size (plus `extra` floats).
struct WeightFile {
  explicit WeightFile(size_t extra = 0) : floats(NetWeightLayout::kFloats + extra) {
    data = static_cast<float*>(std::aligned_alloc(32, (floats * 4 + 31) / 32 * 32));
    for (size_t i = 0; i < floats; ++i) data[i] = 0.0f;
  }
  ~WeightFile() { std::free(data); }
  WeightFile(const WeightFile&) = delete;
  WeightFile& operator=(const WeightFile&) = delete;
  size_t Bytes() const { return floats * 4; }
  // Sets every used float with f(blob, row, column); padding untouched.
  void ForEachUsed(const std::function<float(int, int, int)>& f) {
    const auto& blobs = FileBlobs();
    for (int b = 0; b < static_cast<int>(blobs.size()); ++b)
      for (int r = 0; r < blobs[b].rows; ++r)
        for (int c = 0; c < blobs[b].used; ++c) data[blobs[b].offset + r * blobs[b].padded + c] = f(b, r, c);
  }
  void ForEachPadding(const std::function<float()>& f) {
    for (const BlobRows& b : FileBlobs())
      for (int r = 0; r < b.rows; ++r)
        for (int c = b.used; c < b.padded; ++c) data[b.offset + r * b.padded + c] = f();
  }
  float& At(int blob, int row, int column) {
    const BlobRows& b = FileBlobs()[blob];
    return data[b.offset + static_cast<size_t>(row) * b.padded + column];
  }
  float* data;
  size_t floats;
};

// A small deterministic generator (xorshift) of floats in [-scale, scale).
struct Random {
  uint32_t state;
  explicit Random(uint32_t seed) : state(seed ? seed : 1) {}
  uint32_t Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
  float Uniform(float scale) { return (static_cast<float>(Next() >> 8) / 16777216.0f * 2.0f - 1.0f) * scale; }
};

// Random weights of a trained-looking size: each layer's weights scaled by
// 1 / sqrt(inputs), biases small.
inline void FillRandom(WeightFile& file, uint32_t seed) {
  Random random(seed);
  static const float scale[8] = {0.2f, 0.05f, 0.045f, 0.05f, 0.035f, 0.05f, 0.045f, 0.05f};
  file.ForEachUsed([&](int b, int, int) { return random.Uniform(scale[b]); });
}

}  // namespace caffe_test
