// The contour-direction classifier: outline tracing, the bounding box, the
// direction histogram, the failure codes of the feature extraction, the fix
// rule, and the chain-dictionary reading of the Japanese classifier.
#include <cstdio>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "jchar/Dictionary.h"
#include "jchar/DictionaryZul.h"
#include "jchar/TYRDic.h"
#include "jchar/char/ChainDicRecog.h"
#include "jchar/char/JOcrJP.h"
#include "jchar/char/TYRSmart.h"
#include "jchar/char/tests/ClassifierDic.h"
#include "jchar/tests/DicBuilder.h"
#include "velko/testing/EngineTest.h"
#include "velko/testing/MonoPage.h"

namespace {

// The four black cells give four points, the start repeated as the fifth and the separator as the
// sixth entry, hence a count of 6. The square sits inside the frame of zeros that the tracer
// requires.
TEST(TYRSmart, TwoByTwoSquareIsOneOutlineOfFivePoints) {
  std::vector<int32_t> m(4 * 4, 0);
  m[1 * 4 + 1] = m[1 * 4 + 2] = m[2 * 4 + 1] = m[2 * 4 + 2] = 1;
  auto store = std::make_unique<TYRSmart>();
  int count = 0;
  ASSERT_EQ(bdfl8(m.data(), 4, 4, store.get(), &count, 5000), 0);
  ASSERT_EQ(count, 6);
  EXPECT_EQ(store->x[0], 1);
  EXPECT_EQ(store->y[0], 1);
  EXPECT_EQ(store->x[4], 1);  // back at the start
  EXPECT_EQ(store->y[4], 1);
  EXPECT_EQ(store->x[5], -1);
  EXPECT_EQ(store->y[5], -1);
  // The limit is checked before every store.
  std::vector<int32_t> again(16, 0);
  // These are the same four cells, since 1 * 4 + 1 = 5 and 2 * 4 + 2 = 10. A fresh matrix is
  // needed because the first trace left its marks in m.
  again[5] = again[6] = again[9] = again[10] = 1;
  EXPECT_EQ(bdfl8(again.data(), 4, 4, store.get(), &count, 3), -1);
  // The three entries that fit stay counted after the failure, so a caller has to test the return
  // value and not the count.
  EXPECT_EQ(count, 3);
}

TEST(TYRSmart, BoundingBoxOfNonZeroCells) {
  std::vector<int32_t> m(6 * 5, 0);
  int l = 7, r = 7, t = 7, b = 7;
  EXPECT_EQ(nsizeb(m.data(), 6, 5, &l, &r, &t, &b), 900);
  EXPECT_EQ(l + r + t + b, 28);  // untouched
  m[1 * 6 + 3] = 1;
  // A negative cell counts as ink too: this one alone sets left to 1 and bottom to 3, while the
  // cell above sets right to 3 and top to 1.
  m[3 * 6 + 1] = -3;
  EXPECT_EQ(nsizeb(m.data(), 6, 5, &l, &r, &t, &b), 0);
  EXPECT_EQ(l, 1);
  EXPECT_EQ(r, 3);
  EXPECT_EQ(t, 1);
  EXPECT_EQ(b, 3);
}

TEST(TYRSmart, HistogramOfAStraightRun) {
  // A horizontal outline going east: every step (2, 0) is direction 0,
  // which plane 0 counts twice.
  auto store = std::make_unique<TYRSmart>();
  for (int i = 0; i < 5; ++i) store->x[i] = 2 + i, store->y[i] = 3;
  store->x[5] = store->y[5] = -1;
  // The grid has 2 * 7 - 1 = 13 cells a side, so one plane is 169 cells. Filling with -1 makes the
  // exact sums below fail if any cell is left unwritten.
  std::vector<int32_t> hist(8 * 13 * 13, -1);
  std::vector<double> features(392, -1);
  ASSERT_EQ(fex16to8(store.get(), 6, features.data(), 14, 14, hist.data(), 7), 0);
  int total = 0;
  for (int i = 0; i < 13 * 13; ++i) total += hist[i];
  // Five points form the pairs 0-2, 1-3 and 2-4, and each pair adds 2 to plane 0, giving 6.
  EXPECT_EQ(total, 2 * 3);  // three steps of points i, i + 2
  for (int p = 1; p < 8; ++p)
    for (int i = 0; i < 13 * 13; ++i) EXPECT_EQ(hist[p * 169 + i], 0);
  double sum = 0;
  for (int i = 0; i < 49; ++i) sum += features[i];
  EXPECT_GT(sum, 0);
}

TEST(ChainDicRecog, FixRuleBoundary) {
  // The compared numbers are the gap times 1000 and the first value times 37: (3110 - 2999) * 1000
  // = 111,000 against 2999 * 37 = 110,963. The second candidate must therefore lie more than 3.7 %
  // of the first value behind it.
  EXPECT_TRUE(ChainDicRecog::IsSure(2999, 3110));   // 111,000 > 110,963
  EXPECT_FALSE(ChainDicRecog::IsSure(2999, 3109));  // 110,000
  EXPECT_TRUE(ChainDicRecog::IsSure(2999, 0));
  // A second value of 0 stands for no second candidate, which is enough at 2999 but not from 3000
  // on.
  EXPECT_FALSE(ChainDicRecog::IsSure(3000, 0));
  // Values wider than 16 bits are clamped, never wrapped.
  EXPECT_EQ(ChainDicRecog::ToValue(65536), 65535);
  // Wrapping to 16 bits would turn 70000 into 4464, a far better distance than the real one.
  EXPECT_EQ(ChainDicRecog::ToValue(70000), 65535);
  EXPECT_EQ(ChainDicRecog::ToValue(65535), 65535);
  EXPECT_EQ(ChainDicRecog::ToValue(-5), 0);
}

class ChainTest : public EngineThreadTest {
 protected:
  void SetUp() override {
    EngineThreadTest::SetUp();
    mainBytes_ = clsdic::Build(clsdic::Dic());
    // The dictionary gets a pointer to the bytes, so they live in a member declared before main_
    // and are destroyed after it.
    main_ = std::make_unique<Dictionary>(mainBytes_.data(), static_cast<uint32_t>(mainBytes_.size()));
    dictest::ZulDic z;
    z.d = 392;
    z.k = 4;
    z.l = 2;
    const std::vector<uint8_t> bytes = dictest::BuildZul(z);
    // The stream reads straight from the local vector, so it must be closed before SetUp returns.
    // Read mode keeps the const_cast from leading to writes.
    FILE* f = fmemopen(const_cast<uint8_t*>(bytes.data()), bytes.size(), "rb");
    zul_ = std::make_unique<DictionaryZul>("chain.dic");
    int size = 0;
    zul_->LoadStream(f, &size);
    std::fclose(f);
    core_ = std::make_unique<TYRDic>(1, main_.get(), zul_.get());
    core_->SetClass(0xFFFFFFFF);
  }
  void TearDown() override {
    // core_ was built from raw pointers to main_ and zul_, so it goes first; those two last until
    // the fixture itself is destroyed.
    core_.reset();
    EngineThreadTest::TearDown();
  }
  std::vector<uint8_t> mainBytes_;
  std::unique_ptr<Dictionary> main_;
  std::unique_ptr<DictionaryZul> zul_;
  std::unique_ptr<TYRDic> core_;
};

TEST_F(ChainTest, SpecksAndEmptyBoxesLeaveTheRecord) {
  std::unique_ptr<ChainDicRecog> chain(new ChainDicRecog(core_.get(), 0));
  MonoPage page(64, 64);
  page.Set(20, 20);
  ITYRCandInfBase cand(TYR::ITYRRect(10, 10, 30, 30));
  // The preset candidate shows whether a refused character still overwrites the record.
  cand.cand[0].Set(0x41, 5);
  EXPECT_EQ(chain->Recognize(&cand, &page.im, 63, 0), -4);
  ITYRCandInfBase white(TYR::ITYRRect(40, 40, 60, 60));
  white.cand[0].Set(0x41, 5);
  EXPECT_EQ(chain->Recognize(&white, &page.im, 63, 0), -2);
  EXPECT_EQ(cand.cand[0].code, 0x41);
  EXPECT_EQ(white.cand[0].value, 5);
}

TEST_F(ChainTest, ReadsACharacterIntoTheRecord) {
  std::unique_ptr<ChainDicRecog> chain(new ChainDicRecog(core_.get(), 0));
  MonoPage page(64, 64);
  // Two bars sharing a corner draw an L over 12 to 25 both ways, inside the box with a white
  // margin.
  page.Fill(12, 12, 14, 3);
  page.Fill(12, 12, 3, 14);
  ITYRCandInfBase cand(TYR::ITYRRect(10, 10, 30, 30));
  ASSERT_EQ(chain->Recognize(&cand, &page.im, 63, 0), 0);
  int used = 0;
  while (used < 10 && cand.cand[used].code != 0) ++used;
  EXPECT_GE(used, 1);
  EXPECT_LE(used, 3);  // the statistical dictionary has three classes
  // The round trip from code to index and back holds only for codes that the main dictionary
  // contains.
  for (int i = 0; i < used; ++i) EXPECT_EQ(cand.cand[i].code, main_->GetCode(main_->GetIndex(cand.cand[i].code)));
  EXPECT_EQ(cand.IsFix(), ChainDicRecog::IsSure(cand.cand[0].value, cand.cand[1].value));

  core_->SetClass(0);  // no class enabled: ten empty candidates, fixed
  ITYRCandInfBase none(TYR::ITYRRect(10, 10, 30, 30));
  ASSERT_EQ(chain->Recognize(&none, &page.im, 63, 0), 0);
  for (const auto& c : none.cand) EXPECT_EQ(c.code + c.value, 0);
  EXPECT_TRUE(none.IsFix());
}

TEST_F(ChainTest, RefusedShapesLeaveTheCoarseWinnerAtZero) {
  // A wide box admits only wide characters; the test dictionary's kanji
  // are all refused, so the coarse winner is output alone with value 0.
  std::unique_ptr<ChainDicRecog> chain(new ChainDicRecog(core_.get(), 0));
  MonoPage page(100, 64);
  page.Fill(10, 20, 60, 6);
  ITYRCandInfBase cand(TYR::ITYRRect(10, 20, 70, 30));
  ASSERT_EQ(chain->Recognize(&cand, &page.im, 63, 0), 0);
  EXPECT_GE(main_->GetIndex(cand.cand[0].code), 0);
  EXPECT_LT(main_->GetIndex(cand.cand[0].code), 3);
  // Value 0 with an empty second candidate also satisfies the fix rule, which agrees with the
  // record being fixed.
  EXPECT_EQ(cand.cand[0].value, 0);
  EXPECT_EQ(cand.cand[1].code, 0);
  EXPECT_TRUE(cand.IsFix());
}

TEST_F(ChainTest, JapaneseClassifierReadsSmallBoxesAsDots) {
  std::unique_ptr<JOcrJP> ocr(new JOcrJP(core_.get(), 4000, 0, 190));
  MonoPage page(64, 64);
  page.Fill(10, 10, 3, 3);
  ITYRCandInfBase cand(TYR::ITYRRect(10, 10, 13, 13));
  EXPECT_EQ(ocr->RecogByChainDic(&cand, &page.im, 30, 20), 0);
  EXPECT_EQ(cand.cand[0].code, u'.');
  EXPECT_EQ(cand.cand[0].value, 100);
  // Only the copied image header gets width 0, so the page itself keeps its size.
  tagTYR_IMAGE empty = page.im;
  empty.width = 0;
  EXPECT_EQ(ocr->RecogByChainDic(&cand, &empty, 30, 20), -1);
}

}  // namespace
