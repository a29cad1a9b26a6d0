// The shipped second dictionary of the Japanese printed-character core:
// snd_jp.dic loads through the statistical dictionary's loader from the
// dictionary folder, its classes are the main dictionary's classes below
// the first level-2 kanji (the limit the Japanese classifier gives its
// statistical classifier), the classifiers accept it, and the default
// process mode, which attaches it to every Japanese engine, makes one.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "engine/IEngineFamily.h"
#include "engine/TYREngineCreator.h"
#include "jchar/Dictionary.h"
#include "jchar/DictionaryZul.h"
#include "jchar/TYRDic.h"
#include "jchar/char/ChainDicRecog.h"
#include "jchar/char/JOcrJP.h"
#include "velko/cand/ITYRCandInfBase.h"
#include "velko/testing/EngineTest.h"
#include "velko/testing/MonoPage.h"

namespace {

constexpr char16_t kFirstLevel2 = 0x5F0C;  // 弌

size_t FileSize(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  return in ? static_cast<size_t>(in.tellg()) : 0;
}

class ShippedSndJp : public EngineThreadTest {
 protected:
  void SetUp() override {
    EngineThreadTest::SetUp();
    setenv("TYR_DICT_DIR", (std::string(std::getenv("TYR_BINARY_DIR")) + "/lib").c_str(), 1);
    main_ = std::make_unique<Dictionary>("char_jp.dic");
    zul_ = std::make_unique<DictionaryZul>("snd_jp.dic");
    ASSERT_NE(main_->Get(nullptr), nullptr);
    zulSize_ = 0;
    ASSERT_NO_THROW(zul_->Get(&zulSize_));
  }
  void TearDown() override {
    zul_->Release();
    main_->Release();
    EXPECT_FALSE(zul_->IsLoaded());
    EngineThreadTest::TearDown();
  }
  std::unique_ptr<Dictionary> main_;
  std::unique_ptr<DictionaryZul> zul_;
  int zulSize_ = 0;
};

TEST_F(ShippedSndJp, LoadsWithTheMainDictionarysClassesBelowTheLevel2Kanji) {
  EXPECT_TRUE(zul_->IsLoaded());
  EXPECT_EQ(static_cast<size_t>(zulSize_), FileSize(std::string(std::getenv("TYR_BINARY_DIR")) + "/lib/snd_jp.dic"));
  EXPECT_EQ(zul_->GetVersion(), 1);
  EXPECT_EQ(zul_->GetCodePage(), 932u);
  EXPECT_EQ(zul_->GetCatSize(), main_->GetIndex(kFirstLevel2));
  EXPECT_EQ(zul_->GetCatSize(), 3410);
  EXPECT_EQ(zul_->GetD(), ChainDicRecog::kFeatures);
  EXPECT_GT(zul_->GetL(), 0);
  EXPECT_LE(zul_->GetL(), zul_->GetK());
  EXPECT_LE(zul_->GetK(), ChainDicRecog::kFeatures);
  // No codes of its own: the core's main dictionary names its classes.
  EXPECT_EQ(zul_->GetIndex(u'あ'), -1);
}

TEST_F(ShippedSndJp, ClassifiersAcceptItAndItReadsAPlainKanji) {
  TYRDic core(1, main_.get(), zul_.get());
  EXPECT_EQ(core.GetZulDic(), zul_.get());
  EXPECT_EQ(core.GetCodePage() != nullptr, true);
  EXPECT_NO_THROW({ JOcrJP ocr(&core, 4000, 0, 190); });
  ChainDicRecog recog(&core, main_->GetIndex(kFirstLevel2));
  // A square ring with its lower strokes set in, the way "口" is printed,
  // read as the re-reading by class reads a doubtful kanji.
  MonoPage page(80, 80);
  page.Fill(14, 14, 5, 44);
  page.Fill(51, 14, 5, 44);
  page.Fill(14, 14, 42, 5);
  page.Fill(19, 50, 32, 5);
  core.SetClass(0x10000);
  ITYRCandInfBase cand(TYR::ITYRRect(14, 14, 56, 58));
  ASSERT_EQ(recog.Recognize(&cand, &page.im, 44, 0), 0);
  EXPECT_EQ(cand.cand[0].code, u'口');
  EXPECT_LT(cand.cand[0].value, cand.cand[1].value);
  // The codes come from the main dictionary and stay below the limit.
  for (const auto& c : cand.cand)
    if (c.code != 0) EXPECT_LT(main_->GetIndex(c.code), 3410);
}

// The default process mode attaches the second dictionary to every
// Japanese engine: with both dictionaries in the folder one can be made.
TEST(ShippedSndJpEngine, JapaneseEngineWithTheDefaultProcessMode) {
  setenv("TYR_DICT_DIR", (std::string(std::getenv("TYR_BINARY_DIR")) + "/lib").c_str(), 1);
  tagTYRProcMode mode{};
  TYR::TYREngineCreator::GetProcessMode(mode);
  ASSERT_EQ(mode.secondDic, TYR::TYREngineCreator::c_DefaultMode.secondDic);
  ASSERT_EQ(mode.secondDic, 1);
  std::thread([] {
    TYR::TYREngineCreator creator;
    TYR::TYREngine* handle = nullptr;
    ASSERT_NO_THROW(handle = creator.GetEngine(TYR_LANG_JAPANESE, TYR_ENGINE_VERSION));
    ASSERT_NE(handle, nullptr) << TYR::TYREngineCreator::GetErrorMessage();
    auto* engine = dynamic_cast<IEngineORG*>(handle);
    ASSERT_NE(engine, nullptr);
    const auto* zul = dynamic_cast<const DictionaryZul*>(engine->GetDicCore()->GetZulDic());
    ASSERT_NE(zul, nullptr);
    EXPECT_EQ(zul->GetCatSize(), 3410);
    EXPECT_EQ(engine->GetDicCore()->GetMeshDic(), engine->GetMainDictionary());
    EXPECT_EQ(TYR::TYREngineCreator::ReleaseEngine(handle), 0);
  }).join();
}

}  // namespace
