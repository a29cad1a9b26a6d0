// The digit network over weight files made in the test: its layout, writing
// it back, the padding rule, the score range, hand-set weights whose scores
// follow by hand, the portable kernels against the vector ones, and the
// refusal of unusable weight files.
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "caffe/DotKernel.h"
#include "caffe/Net.h"
#include "caffe/tests/WeightFile.h"
#include "velko/core/TYRException.h"
#include "velko/testing/EngineTest.h"

namespace {

using caffe::Net;
using caffe::NetWeightLayout;
using caffe_test::FillRandom;
using caffe_test::Random;
using caffe_test::WeightFile;

class NetTest : public EngineThreadTest {
 protected:
  static std::array<float, 10> Scores(Net& net, const std::vector<float>& input) {
    std::memcpy(net.InputBlob()->Data(), input.data(), 784 * sizeof(float));
    const float* out = net.Forward()->Data();
    std::array<float, 10> s;
    std::copy(out, out + 10, s.begin());
    return s;
  }
  static std::vector<float> RandomInput(uint32_t seed) {
    Random random(seed);
    std::vector<float> in(784);
    for (float& v : in) v = (random.Next() & 3) == 0 ? 0.99609375f : 0.0f;
    return in;
  }
  std::string TempPath(const char* name) { return ::testing::TempDir() + name; }
};

TEST_F(NetTest, ShapesAndWeightOffsetsFollowTheTable) {
  WeightFile file;
  EXPECT_EQ(file.Bytes(), 1725920u);
  Net net(file.data, file.Bytes());
  ASSERT_EQ(net.OwnedBlobs().size(), 8u);
  EXPECT_EQ(net.InputBlob(), net.OwnedBlobs()[0]);
  EXPECT_EQ(net.Top(5), net.Bottom(5));
  EXPECT_EQ(net.OutputBlob(), net.Top(7));
  struct Shape {
    int c, h, w, stride;
  };
  const Shape tops[8] = {{20, 24, 24, 11520}, {20, 12, 12, 2880}, {50, 8, 8, 3200}, {50, 4, 4, 800},
                         {500, 1, 1, 504},    {500, 1, 1, 504},   {10, 1, 1, 16},   {10, 1, 1, 16}};
  for (int t = 0; t < 8; ++t) {
    const caffe::Blob* top = net.Top(t);
    EXPECT_EQ(top->Num(), 1) << t;
    EXPECT_EQ(top->Channels(), tops[t].c) << t;
    EXPECT_EQ(top->Height(), tops[t].h) << t;
    EXPECT_EQ(top->Width(), tops[t].w) << t;
    EXPECT_EQ(top->Stride(), tops[t].stride) << t;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(top->Data()) % 32, 0u) << t;
  }
  // Each weight blob points at its offset in the file and spans its bytes.
  const size_t offsets[8] = {0, 2560, 2656, 103456, 103680, 1703680, 1705696, 1725856};
  const size_t bytes[8] = {2560, 96, 100800, 224, 1600000, 2016, 20160, 64};
  int index = 0;
  for (int t = 0; t < 8; ++t) {
    for (const caffe::Blob* blob : net.GetLayer(t)->Blobs()) {
      ASSERT_LT(index, 8);
      EXPECT_EQ(reinterpret_cast<const char*>(blob->Data()) - reinterpret_cast<const char*>(file.data),
                static_cast<ptrdiff_t>(offsets[index]))
          << index;
      EXPECT_EQ(blob->Length() * 4u, bytes[index]) << index;
      EXPECT_FALSE(blob->OwnsData());
      ++index;
    }
  }
  EXPECT_EQ(index, 8);
  EXPECT_EQ(offsets[7] + bytes[7], NetWeightLayout::kFileSize);
}

TEST_F(NetTest, SerializeWritesTheWeightFileBackByteForByte) {
  WeightFile file(5);  // bytes behind the file are ignored and not written
  FillRandom(file, 7);
  Random random(99);
  file.ForEachPadding([&] { return random.Uniform(3.0f); });
  for (size_t i = NetWeightLayout::kFloats; i < file.floats; ++i) file.data[i] = 42.0f;
  Net net(file.data, file.Bytes());
  const std::string path = TempPath("ferun_written.dic");
  net.Serialize(path.c_str());
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(written.size(), NetWeightLayout::kFileSize);
  EXPECT_EQ(std::memcmp(written.data(), file.data, NetWeightLayout::kFileSize), 0);
  std::remove(path.c_str());

  try {
    net.Serialize((TempPath("no-such-folder/") + "x.dic").c_str());
    ADD_FAILURE() << "an unwritable path was accepted";
  } catch (const TYRException& e) {
    EXPECT_EQ(e.No(), 512);
  }
}

TEST_F(NetTest, PaddingValuesDoNotChangeScores) {
  WeightFile plain, padded;
  FillRandom(plain, 11);
  FillRandom(padded, 11);
  Random random(5);
  padded.ForEachPadding([&] { return random.Uniform(1e6f); });
  Net a(plain.data, plain.Bytes()), b(padded.data, padded.Bytes());
  for (uint32_t seed : {1u, 2u, 3u}) {
    const auto input = RandomInput(seed);
    const auto sa = Scores(a, input), sb = Scores(b, input);
    EXPECT_EQ(std::memcmp(sa.data(), sb.data(), sizeof sa), 0) << seed;
  }
}

TEST_F(NetTest, BestScoresOneAndWorstZero) {
  WeightFile file;
  FillRandom(file, 3);
  Net net(file.data, file.Bytes());
  for (uint32_t seed : {0u, 21u, 22u, 23u}) {
    const auto input = seed == 0 ? std::vector<float>(784, 0.0f) : RandomInput(seed);
    const auto s = Scores(net, input);
    EXPECT_EQ(*std::max_element(s.begin(), s.end()), 1.0f) << seed;
    EXPECT_EQ(*std::min_element(s.begin(), s.end()), 0.0f) << seed;
    // The output blob's padding stays 0.
    for (int i = 10; i < 16; ++i) EXPECT_EQ(net.OutputBlob()->Data()[i], 0.0f);
  }
}

// Hand-set weights that pass one pixel through both convolutions (tap (0,0)
// of channel 0), so that after both poolings hidden unit d is the maximum of
// the 4 x 4 input block (4 (d / 4), 4 (d % 4)); the first inner product
// subtracts 0.25, the rectifier cuts below 0 and the second passes unit d to
// digit d. Digit d's score is then max(v_d - 0.25, 0) scaled by min and max.
TEST_F(NetTest, HandSetWeightsGiveScoresWorkedOutByHand) {
  WeightFile file;
  file.At(0, 0, 0) = 1.0f;     // conv 1: output 0 = input (y, x)
  file.At(2, 0, 0) = 1.0f;     // conv 2: output 0 = channel 0 (y, x)
  for (int d = 0; d < 10; ++d) {
    file.At(4, d, (d / 4) * 4 + d % 4) = 1.0f;  // ip 1: channel 0, pooled (d / 4, d % 4)
    file.At(5, 0, d) = -0.25f;
    file.At(6, d, d) = 1.0f;
  }
  Net net(file.data, file.Bytes());
  const float v[10] = {0.5f, 0.1f, 1.0f, 0.75f, 0.25f, 0.0f, 0.625f, 0.375f, 0.875f, 0.3125f};
  std::vector<float> input(784, 0.0f);
  for (int d = 0; d < 10; ++d) {
    // One pixel of the block carries the value; the block's other pixels
    // hold less, so the maxima pick it.
    const int y0 = 4 * (d / 4), x0 = 4 * (d % 4);
    input[(y0 + 3) * 28 + x0 + 2] = v[d];
    input[y0 * 28 + x0] = v[d] / 2;
  }
  input[27 * 28 + 27] = 5.0f;  // outside the first convolution's reach
  const auto s = Scores(net, input);
  for (int d = 0; d < 10; ++d) {
    const double hidden = std::max(v[d] - 0.25, 0.0);
    EXPECT_EQ(s[d], static_cast<float>(hidden / 0.75)) << d;
  }
}

TEST_F(NetTest, TenEqualOutputsAllScoreOne) {
  WeightFile file;
  FillRandom(file, 4);
  for (int d = 0; d < 10; ++d) {
    for (int k = 0; k < 500; ++k) file.At(6, d, k) = 0.0f;
    file.At(7, 0, d) = 0.5f;
  }
  Net net(file.data, file.Bytes());
  const auto s = Scores(net, RandomInput(8));
  for (int d = 0; d < 10; ++d) EXPECT_EQ(s[d], 1.0f) << d;
}

TEST_F(NetTest, PortableKernelsGiveTheVectorResultsBitForBit) {
  if (!__builtin_cpu_supports("avx")) GTEST_SKIP() << "no 256-bit vector unit";
  WeightFile file;
  FillRandom(file, 17);
  Net net(file.data, file.Bytes());
  for (uint32_t seed : {31u, 32u}) {
    const auto input = RandomInput(seed);
    std::vector<std::vector<float>> layers[2];
    for (int pass = 0; pass < 2; ++pass) {
      caffe::UseVectorKernels() = pass == 0;
      Scores(net, input);
      for (int t = 0; t < 8; ++t)
        layers[pass].emplace_back(net.Top(t)->Data(), net.Top(t)->Data() + net.Top(t)->Length());
    }
    caffe::UseVectorKernels() = true;
    for (int t = 0; t < 8; ++t)
      EXPECT_EQ(std::memcmp(layers[0][t].data(), layers[1][t].data(), layers[0][t].size() * 4), 0) << t;
  }
}

// Many columns against one weight row give each column's own dot product
// bit for bit, with either kernels, also for counts that are no multiple of
// the four columns the vector form takes at a time.
TEST_F(NetTest, DotRowsOfManyColumnsAreThoseOfEachColumn) {
  uint32_t state = 5;
  const auto random = [&state](size_t n) {
    std::vector<float> v(n);
    for (float& f : v) {
      state = state * 1664525u + 1013904223u;
      f = static_cast<float>(state >> 8 & 0xFFFF) / 32768.0f - 1.0f;
    }
    return v;
  };
  const std::vector<float> weights = random(24), columns = random(7 * 32);
  const bool was = caffe::UseVectorKernels();
  for (bool vector : {true, false}) {
    if (vector && !__builtin_cpu_supports("avx")) continue;
    caffe::UseVectorKernels() = vector;
    for (int count : {7, 4, 3, 0}) {
      std::vector<float> many(7, -99.0f);
      caffe::DotRowsMany(weights.data(), columns.data(), 32, count, 3, 0.25f, many.data());
      for (int j = 0; j < 7; ++j) {
        const float one = j < count ? caffe::DotRows(weights.data(), columns.data() + 32 * j, 3, 0.25f) : -99.0f;
        EXPECT_EQ(std::memcmp(&many[j], &one, 4), 0) << "vector " << vector << " count " << count << " column " << j;
      }
    }
  }
  caffe::UseVectorKernels() = was;
}

TEST_F(NetTest, UnusableWeightFilesAreRefused) {
  WeightFile file(1);
  FillRandom(file, 2);
  struct Case {
    const char* what;
    const void* data;
    size_t size;
    size_t poison;  // float set to a non-finite value (0: none)
  };
  const Case cases[] = {
      {"null", nullptr, NetWeightLayout::kFileSize, 0},
      {"one byte short", file.data, NetWeightLayout::kFileSize - 1, 0},
      {"empty", file.data, 0, 0},
      {"not float-aligned", reinterpret_cast<const char*>(file.data) + 1, NetWeightLayout::kFileSize, 0},
      {"NaN in a padding float", file.data, NetWeightLayout::kFileSize, NetWeightLayout::kConv1Bias / 4 + 21},
      {"infinite last bias", file.data, NetWeightLayout::kFileSize, NetWeightLayout::kFloats - 7},
  };
  for (const Case& c : cases) {
    const float saved = c.poison ? file.data[c.poison] : 0.0f;
    if (c.poison) file.data[c.poison] = c.poison % 2 ? NAN : INFINITY;
    try {
      Net net(c.data, c.size);
      ADD_FAILURE() << c.what << " was accepted";
    } catch (const TYRException& e) {
      EXPECT_EQ(e.No(), 512) << c.what;
    }
    if (c.poison) file.data[c.poison] = saved;
  }
  // A non-finite float behind the file is no part of it.
  file.data[NetWeightLayout::kFloats] = NAN;
  EXPECT_NO_THROW(Net(file.data, file.Bytes()));
}

}  // namespace
