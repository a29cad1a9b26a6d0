// The generated hand-written data in the engine's dictionary folder (the
// build unpacks it beside the library): hand_jp.dic loads through the
// statistical dictionary's loader with the ten digit classes and serves the
// hand-written recognizer; ferun_jp.dic builds the digit network, is written
// back byte for byte by Serialize, and reads clear digits.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "caffe/Net.h"
#include "engine/TYREngineCreator.h"
#include "jchar/DictionaryZul.h"
#include "jchar/TYRDicCore.h"
#include "jchar/smart/TYRHandDNN.h"
#include "velko/cand/TYRCandInf.h"
#include "velko/testing/EngineTest.h"
#include "velko/testing/HeapCandFactory.h"
#include "velko/testing/MonoPage.h"

namespace {

// The library folder of this build: lib/ beside the tests' bin/.
std::string DicPath(const char* name) {
  char exe[4096];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string path(exe, n > 0 ? static_cast<size_t>(n) : 0);
  path = path.substr(0, path.find_last_of('/'));
  return path.substr(0, path.find_last_of('/')) + "/lib/" + name;
}

std::vector<char> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

using Factory = HeapCandFactory;

class HandData : public EngineThreadTest {};

TEST_F(HandData, HandDictionaryLoadsWithTheTenDigits) {
  DictionaryZul zul("hand_jp.dic");
  int size = 0;
  zul.LoadDic(DicPath("hand_jp.dic").c_str(), &size);
  EXPECT_EQ(static_cast<size_t>(size), ReadAll(DicPath("hand_jp.dic")).size());
  EXPECT_EQ(zul.GetVersion(), 0);
  EXPECT_EQ(zul.GetCatSize(), 10);
  EXPECT_EQ(zul.GetD(), 392);
  for (int c = 0; c < 10; ++c) {
    EXPECT_EQ(zul.GetCode(c), u'0' + c);
    EXPECT_EQ(zul.GetIndex(static_cast<char16_t>(u'0' + c)), c);
  }
  TYRDicCore core(static_cast<tagTYRLanguageID>(1), nullptr, &zul);
  core.SetClass(0xFFFFFFFF);
  EXPECT_TRUE(core.IsMode(TYRHand::kDigitClass));
  Factory factory;
  std::unique_ptr<TYRHand> hand(new TYRHand(&core, &factory));
  // A plain bar is a one, a ring a zero.
  MonoPage page(120, 70);
  page.Fill(20, 10, 5, 45);
  for (int y = 0; y < 46; ++y)
    for (int x = 0; x < 30; ++x) {
      const double dx = (x - 14.5) / 15.0, dy = (y - 22.5) / 23.0, r = dx * dx + dy * dy;
      if (r <= 1.0 && r >= 0.55) page.Set(70 + x, 10 + y);
    }
  hand->SetImage(&page.im);
  std::unique_ptr<TYR::tagITYRCandInf> one(hand->RecogNum(TYR::ITYRRect(10, 5, 40, 60)));
  std::unique_ptr<TYR::tagITYRCandInf> zero(hand->RecogNum(TYR::ITYRRect(60, 5, 110, 60)));
  EXPECT_EQ(one->GetCode(0), u'1');
  EXPECT_EQ(zero->GetCode(0), u'0');
}

TEST_F(HandData, DigitNetworkWritesItsWeightFileBackAndReadsDigits) {
  const std::vector<char> bytes = ReadAll(DicPath("ferun_jp.dic"));
  ASSERT_EQ(bytes.size(), 1725920u);
  std::vector<float> weights(bytes.size() / 4);
  std::memcpy(weights.data(), bytes.data(), bytes.size());
  {
    caffe::Net net(weights.data(), bytes.size());
    const std::string copy = ::testing::TempDir() + "ferun_copy.dic";
    net.Serialize(copy.c_str());
    EXPECT_EQ(ReadAll(copy), bytes);
    std::remove(copy.c_str());
  }
  DictionaryZul zul("hand_jp.dic");
  zul.LoadDic(DicPath("hand_jp.dic").c_str(), nullptr);
  TYRDicCore core(static_cast<tagTYRLanguageID>(1), nullptr, &zul);
  Factory factory;
  std::unique_ptr<TYRHandDNN> dnn(new TYRHandDNN(&core, weights.data(), bytes.size(), &factory));
  MonoPage page(120, 70);
  page.Fill(20, 10, 5, 45);
  page.Fill(70, 10, 30, 5);   // a seven: a bar and a slanted stem
  for (int y = 15; y < 56; ++y) page.Fill(96 - (y - 15) * 20 / 41, y, 5, 1);
  dnn->SetImage(&page.im);
  const bool avx = TYRIsAVX();
  TYRIsAVX() = true;  // the portable kernels give the same results
  std::unique_ptr<TYR::tagITYRCandInf> one(dnn->RecogNum(TYR::ITYRRect(10, 5, 40, 60)));
  std::unique_ptr<TYR::tagITYRCandInf> seven(dnn->RecogNum(TYR::ITYRRect(60, 5, 110, 60)));
  TYRIsAVX() = avx;
  EXPECT_EQ(one->GetCode(0), u'1');
  EXPECT_EQ(seven->GetCode(0), u'7');
  EXPECT_EQ(one->GetValue(0), 1000);
}

}  // namespace
