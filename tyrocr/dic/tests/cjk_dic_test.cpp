// The shipped Chinese and Korean recognition dictionaries: each loads
// through the engine's loader from the "dictionary/" subfolder of the
// dictionary folder, names its code page, shares the first 204 classes
// (digits and Latin letters at the engine's fixed indexes) with
// char_jp.dic, maps every class code back to its own index, and the
// classifiers accept it.
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "jchar/Dictionary.h"
#include "jchar/DictionaryFormat.h"
#include "jchar/TYRDic.h"
#include "jchar/char/JOcrJP.h"
#include "velko/testing/EngineTest.h"

namespace {

// Each row drives all three tests: the name is loaded in SetUp, the language goes to TYRDic, and
// the code page and sample are compared with what the loaded tables report. The fixture holds the
// dictionary under test beside the Japanese one, which serves as the reference for the shared
// prefix.
struct Shipped {
  const char* name;
  int language;
  unsigned codePage;
  char16_t sample;  // a character of the code page's own script
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Shipped;
// without it a failing parameter prints as raw bytes.
void PrintTo(const Shipped& s, std::ostream* out) { *out << s.name; }

class ShippedCjk : public EngineThreadTest, public ::testing::WithParamInterface<Shipped> {
 protected:
  void SetUp() override {
    EngineThreadTest::SetUp();
    setenv("TYR_DICT_DIR", (std::string(std::getenv("TYR_BINARY_DIR")) + "/lib").c_str(), 1);
    dic_ = std::make_unique<Dictionary>(GetParam().name);
    ASSERT_NE(dic_->Get(nullptr), nullptr);
    jp_ = std::make_unique<Dictionary>("char_jp.dic");
    ASSERT_NE(jp_->Get(nullptr), nullptr);
  }
  void TearDown() override {
    // TearDown runs even when an assertion in SetUp has failed, so jp_ may still be null here.
    if (dic_) dic_->Release();
    if (jp_) jp_->Release();
    dic_.reset();
    jp_.reset();
    EngineThreadTest::TearDown();
  }
  std::unique_ptr<Dictionary> dic_, jp_;
};

TEST_P(ShippedCjk, SharesTheJapanesePrefixAndItsFixedIndexes) {
  for (int i = 0; i < 204; ++i) EXPECT_EQ(dic_->GetCode(i), jp_->GetCode(i)) << i;
  for (int i = 0; i < 10; ++i) EXPECT_EQ(dic_->GetIndex(static_cast<wchar_t>(u'0' + i)), 142 + i);
  // Capitals fill 152 to 177 and small letters 178 to 203, so z (178 + 25) is the last of the 204
  // shared classes.
  for (int i = 0; i < 26; ++i) {
    EXPECT_EQ(dic_->GetIndex(static_cast<wchar_t>(u'A' + i)), 152 + i);
    EXPECT_EQ(dic_->GetIndex(static_cast<wchar_t>(u'a' + i)), 178 + i);
  }
  EXPECT_EQ(dic_->GetClass(142), 0x4u);
  EXPECT_EQ(dic_->GetClass(152), 0x8u);
  EXPECT_EQ(dic_->GetClass(203), 0x10u);
}

TEST_P(ShippedCjk, EveryClassCodeLeadsBackToItsClass) {
  const int m = dic_->GetCatSize();
  // Keeps the loop below from passing on an empty table.
  ASSERT_GT(m, 2000);
  // Also proves the codes unique: two classes with one code would get the same index back, and one
  // of them would fail.
  for (int i = 0; i < m; ++i) ASSERT_EQ(dic_->GetIndex(static_cast<wchar_t>(dic_->GetCode(i))), i) << i;
  const int own = dic_->GetIndex(static_cast<wchar_t>(GetParam().sample));
  // Fatal, so that a failed lookup is never passed on to GetClass.
  ASSERT_GE(own, 204);
  EXPECT_EQ(dic_->GetClass(own), 0x10000u);
}

TEST_P(ShippedCjk, ClassifiersAcceptItsTables) {
  const JOCR_DICT_FILEHEAD_t& h = dic_->GetDictHeader()->head;
  EXPECT_EQ(h.codePage, GetParam().codePage);
  EXPECT_EQ(dic_->GetCodePage(), GetParam().codePage);
  EXPECT_EQ(h.records, h.classes);
  EXPECT_LE(h.records, 10000);
  EXPECT_EQ(dic_->GetDictHeader()->protoCount, 100);
  TYRDic core(GetParam().language, dic_.get(), nullptr);
  // Sets every class bit, among them the 0x4, 0x8, 0x10 and 0x10000 checked above.
  core.SetClass(0xFFFFFFFF);
  EXPECT_NO_THROW({ JOcr ocr(&core, 4000, 0, 190); });
  EXPECT_NO_THROW({ JOcrJP ocr(&core, 4000, 0, 190); });
}

INSTANTIATE_TEST_SUITE_P(Languages, ShippedCjk,
                         ::testing::Values(Shipped{"dictionary/vode15_1_ChineseTraditional.dic", 2, 950, u'國'},
                                           Shipped{"dictionary/vode15_1_ChineseSimplified.dic", 3, 936, u'国'},
                                           Shipped{"dictionary/vode15_1_Korean.dic", 4, 949, u'한'}),
                         [](const ::testing::TestParamInfo<Shipped>& info) {
                           // Test names allow no slashes or dots, so the path cannot serve. Any
                           // other code page falls through to Korean, and a fourth row would then
                           // clash with that name.
                           return std::string(info.param.codePage == 950   ? "Traditional"
                                              : info.param.codePage == 936 ? "Simplified"
                                                                           : "Korean");
                         });

}  // namespace
