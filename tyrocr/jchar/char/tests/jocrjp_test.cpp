// The Japanese classifier's single-character rules on drawn characters whose
// first candidate the test dictionary decides: bars by their aspect, a dot
// that is a dash, voiced marks in the top-right corner, and fixed
// replacements; and its variants of the search (pair table, boosts).
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "jchar/Dictionary.h"
#include "jchar/TYRDic.h"
#include "jchar/char/JOcrJP.h"
#include "jchar/char/tests/ClassifierDic.h"
#include "velko/core/TYRException.h"
#include "velko/testing/EngineTest.h"
#include "velko/testing/MonoPage.h"
#include "velko/text/TYRSjis.h"

namespace {

constexpr uint32_t kHidden = 0x2;  // a class the tests leave out of the mask

class OpenJOcrJP : public JOcrJP {
 public:
  using JOcrJP::JOcrJP;
  using JOcrJP::SetPairTable;
};

class JOcrJPTest : public EngineThreadTest {
 protected:
  void TearDown() override {
    ocr_.reset();
    core_.reset();
    EngineThreadTest::TearDown();
  }
  // A dictionary whose records 20.. carry the codes given, the first of
  // them the best (distance 200), the second at 200 + gap; records 9 and 10
  // (the voiced-mark references) are kept out of the search.
  void Make(std::vector<char16_t> codes, int gap = 400) {
    clsdic::Dic d;
    for (size_t i = 0; i < codes.size(); ++i) {
      clsdic::Record& r = d.records[20 + i];
      r.code = codes[i];
      r.bits = codes[i] < 0x80 ? 0x1 : 0x100;
      r.constant = static_cast<uint16_t>(i == 0 ? 100 : i == 1 ? 100 + gap / 2 : 20000);
    }
    d.records[9].bits = d.records[10].bits = kHidden;
    d.records[9].constant = 100;
    d.records[10].constant = 200;
    bytes_ = clsdic::Build(d);
    dic_ = std::make_unique<Dictionary>(bytes_.data(), static_cast<uint32_t>(bytes_.size()));
    core_ = std::make_unique<TYRDic>(1, dic_.get(), nullptr);
    core_->SetClass(~kHidden);
    ocr_ = std::make_unique<OpenJOcrJP>(core_.get(), 4000, 0, 190);
    ocr_->SetFullSearch(true);
  }
  ITYRCandInfBase Read(MonoPage& page, int w, int h, int ref) {
    ITYRCandInfBase cand(TYR::ITYRRect(10, 10, 10 + w, 10 + h));
    cand.SetCenterOfRect(0x7800);  // no ranked candidate yet
    EXPECT_TRUE(ocr_->Recog(&cand, &page.im, ref, IJOcr::kNoPosition));
    return cand;
  }
  ITYRCandInfBase ReadBox(int w, int h, int ref) {
    MonoPage page(300, 300);
    page.Fill(10, 10, w, h);
    return Read(page, w, h, ref);
  }
  std::vector<uint8_t> bytes_;
  std::unique_ptr<Dictionary> dic_;
  std::unique_ptr<TYRDic> core_;
  std::unique_ptr<OpenJOcrJP> ocr_;
};

TEST_F(JOcrJPTest, DashAtTwoHeights) {
  Make({u'-', 0x4E00});
  // Aspect 55: the flat-bar test says dash.
  const ITYRCandInfBase low = ReadBox(100, 55, 100);
  EXPECT_EQ(low.GetRankedChar(), u'-');
  EXPECT_NE(low.GetCenterOfRect() & 0x8000, 0);  // bars are always marked
  // Aspect 58: left alone.
  const ITYRCandInfBase high = ReadBox(100, 58, 100);
  EXPECT_EQ(high.GetCenterCand(), 15);
  EXPECT_EQ(high.cand[0].code, u'-');
}

TEST_F(JOcrJPTest, FlatDotBecomesDash) {
  Make({u'.', u',', u'-'});
  const ITYRCandInfBase cand = ReadBox(100, 20, 100);
  EXPECT_EQ(cand.GetRankedChar(), u'-');
}

TEST_F(JOcrJPTest, FixedReplacementsAndShapes) {
  Make({0x59F6, 0x4E00, 0x59CB});
  EXPECT_EQ(ReadBox(60, 60, 60).GetRankedChar(), 0x59CB);

  // A V whose top strokes are as wide as its middle ones: the logical-or
  // sign joins the candidates and V is chosen.
  Make({u'V', 0x4E00, 0x2228});
  MonoPage page(300, 300);
  page.Fill(10, 10, 6, 60);
  page.Fill(40, 10, 6, 60);
  const ITYRCandInfBase v = Read(page, 36, 60, 60);
  EXPECT_EQ(v.GetRankedChar(), u'V');
  EXPECT_GE(v.IsNominated(0x2228), 0);
}

// A 40 x 60 frame, three pixels thick, with `bars` inner horizontal bars.
MonoPage Frame(int bars) {
  MonoPage page(300, 300);
  page.Fill(10, 10, 40, 3);
  page.Fill(10, 67, 40, 3);
  page.Fill(10, 10, 3, 60);
  page.Fill(47, 10, 3, 60);
  for (int i = 1; i <= bars; ++i) page.Fill(10, 10 + i * 60 / (bars + 1), 40, 3);
  return page;
}

TEST_F(JOcrJPTest, BoxStrokesCountTheBars) {
  Make({0x76EE, 0x65E5, 0x53E3});
  const char16_t expected[3] = {0x53E3, 0x65E5, 0x76EE};
  for (int bars = 0; bars < 3; ++bars) {
    MonoPage page = Frame(bars);
    EXPECT_EQ(Read(page, 40, 60, 60).GetRankedChar(), expected[bars]) << bars;
  }
}

TEST_F(JOcrJPTest, SizeRulesOfSingleCodes) {
  struct Case {
    std::vector<char16_t> codes;
    int w, h, ref;
    bool horizontal;
    char16_t ranked;
  } cases[] = {
      {{0x25CF, 0x4E00, 0xB7}, 20, 20, 60, true, 0xB7},       // a small black circle is a middle dot
      {{0x25CF, 0x4E00, 0xB7}, 40, 40, 60, true, 0x25CF},
      {{0x30A8, 0x5DE5}, 40, 40, 100, true, 0x30A8},          // small: katakana
      {{0x30A8, 0x5DE5}, 40, 40, 45, true, 0x5DE5},           // 89 % of the line: kanji
      {{0x535C, 0x30C8}, 40, 40, 100, true, 0x30C8},
      {{u'-', 0x4E00, 0xB7}, 20, 20, 100, false, 0xB7},       // a small bar in vertical writing
      {{u'#', 0x4E95}, 90, 90, 100, true, 0x4E95},
  };
  for (const Case& c : cases) {
    Make(c.codes);
    core_->ExchgPartOfDct(c.horizontal);
    EXPECT_EQ(ReadBox(c.w, c.h, c.ref).GetRankedChar(), c.ranked) << std::hex << int{c.codes[0]} << " " << c.w;
  }
}

// は-like: a stroke on the left, a bar across, and a mark in the corner.
MonoPage Ha(bool ring) {
  MonoPage page(300, 300);
  page.Fill(10, 10, 6, 60);   // left stroke
  page.Fill(22, 30, 30, 4);   // bar
  page.Fill(40, 22, 4, 48);   // right stroke
  if (ring) {
    page.Fill(54, 13, 12, 2);  // a 12 x 12 ring, two pixels thick
    page.Fill(54, 23, 12, 2);
    page.Fill(54, 13, 2, 12);
    page.Fill(64, 13, 2, 12);
  } else {
    page.Fill(56, 13, 2, 8);  // two short strokes
    page.Fill(61, 13, 2, 8);
  }
  return page;
}

TEST_F(JOcrJPTest, VoicedMarkCorner) {
  Make({0x306F, 0x3070, 0x3071}, 20);
  MonoPage ring = Ha(true);
  EXPECT_EQ(Read(ring, 60, 60, 60).GetRankedChar(), 0x3071);
  // Two strokes: closer to record 9 than record 10 less 30: dakuten.
  MonoPage strokes = Ha(false);
  EXPECT_EQ(Read(strokes, 60, 60, 60).GetRankedChar(), 0x3070);
  // A second candidate 41 or more behind: the test does not decide.
  Make({0x306F, 0x3070, 0x3071}, 42);
  MonoPage again = Ha(true);
  EXPECT_EQ(Read(again, 60, 60, 60).GetCenterCand(), 15);
}

TEST_F(JOcrJPTest, SecondLevelKanjiGoOnToTheNextPass) {
  // Five prototypes at the square's own peripheral vector (ranked 0..4)
  // hold records 20..24; a sixth, farther one (rank 5) holds record 25,
  // the nearest record, which only the second pass gathers.
  clsdic::Dic d;
  d.centres.assign(6, {});
  d.centres[5].fill(2000);
  for (int i = 0; i < 6; ++i) d.members.push_back({static_cast<uint16_t>(20 + i)});
  d.records[20].code = 0x9B31;  // a second-level kanji
  d.records[20].constant = 100;
  d.records[25].constant = 50;
  ASSERT_GE(TYRSjis::ToSjis(0x9B31), 0x989Fu);
  bytes_ = clsdic::Build(d);
  dic_ = std::make_unique<Dictionary>(bytes_.data(), static_cast<uint32_t>(bytes_.size()));
  core_ = std::make_unique<TYRDic>(1, dic_.get(), nullptr);
  core_->SetClass(0xFFFFFFFF);
  MonoPage page(300, 300);
  page.Fill(10, 10, 90, 90);
  {
    JOcr general(core_.get(), 4000, 0, 190);
    ITYRCandInfBase cand(TYR::ITYRRect(10, 10, 100, 100));
    general.Recog(&cand, &page.im, 90, IJOcr::kNoPosition);
    EXPECT_EQ(cand.cand[0].code, 0x9B31);  // stops after the first pass
  }
  ocr_ = std::make_unique<OpenJOcrJP>(core_.get(), 4000, 0, 190);
  ITYRCandInfBase cand(TYR::ITYRRect(10, 10, 100, 100));
  ocr_->Recog(&cand, &page.im, 90, IJOcr::kNoPosition);
  EXPECT_EQ(cand.cand[0].code, d.records[25].code);
  EXPECT_EQ(cand.cand[1].code, 0x9B31);
}

TEST_F(JOcrJPTest, PairTableJoinsTheFineQueue) {
  Make({0x4E01, 0x4E02});
  JOcrPair pairs[] = {{20, 300}, {-1, 0}};
  EXPECT_THROW(ocr_->SetPairTable(pairs), TYRException);  // beyond the records
  int queue[260] = {20};
  int32_t cache[260] = {};
  cache[20] = -1;
  JOcrPair fits[] = {{20, 33}, {21, 34}, {-1, 0}};
  ocr_->SetPairTable(fits);
  EXPECT_EQ(ocr_->AddRelatedCands(queue, 1, cache), 2);
  EXPECT_EQ(queue[1], 33);
  EXPECT_EQ(cache[33], -1);
}

}  // namespace
