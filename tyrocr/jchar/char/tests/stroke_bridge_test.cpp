// Worn thin strokes: the bridging of a rectangle's broken strokes on small
// drawings, and the classifier's second look that reads a character whose
// stroke wore into pieces from the bridged copy.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "jchar/Dictionary.h"
#include "jchar/TYRDic.h"
#include "jchar/char/CharFeatures.h"
#include "jchar/char/JOcr.h"
#include "jchar/char/StrokeBridge.h"
#include "jchar/char/tests/ClassifierDic.h"
#include "velko/testing/EngineTest.h"
#include "velko/testing/MonoPage.h"

namespace {

// A drawing at (3, 2) of a page: '#' black, '+' white that the bridge must
// blacken, anything else white.
struct Drawing {
  MonoPage page{64, 48};
  TYR::ITYRRect rect;
  explicit Drawing(const std::vector<std::string>& rows)
      : rect(3, 2, 3 + static_cast<int>(rows[0].size()), 2 + static_cast<int>(rows.size())) {
    for (size_t y = 0; y < rows.size(); ++y)
      for (size_t x = 0; x < rows[y].size(); ++x)
        if (rows[y][x] == '#') page.Set(3 + static_cast<int>(x), 2 + static_cast<int>(y));
  }
};

TEST(StrokeBridge, JoinsTheEndsOfABrokenStrokeOnly) {
  struct Case {
    const char* what;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"a bar with a gap of five", {"......................", "..#####+++++#####.....", "......................"}},
      {"a gap of six stays", {"......................", "..#####......#####....", "......................"}},
      {"a slanted stroke",
       {"##........", ".##.......", "..#.......", "...+......", "....+.....", ".....#....", "......##..",
        ".......##."}},
      {"two parallel bars stay apart", {"..........", ".######...", "..........", ".######...", ".........."}},
      {"a dot joins the nearest piece", {"........", ".#####..", "......+.", ".......#", "........"}},
      {"a bent stroke in one piece stays", {".......", ".####..", "....#..", "....#..", "......."}},
  };
  StrokeBridge bridge(40);
  for (const Case& c : cases) {
    Drawing d(c.rows);
    std::vector<unsigned char> out(static_cast<size_t>(bridge.OutBytes()));
    tagTYR_IMAGE mended;
    mended.bits = out.data();
    const int added = bridge.Mend(d.page.im, d.rect, 5, &mended);
    int expected = 0;
    for (const std::string& row : c.rows) expected += static_cast<int>(std::count(row.begin(), row.end(), '+'));
    EXPECT_EQ(added, expected) << c.what;
    if (added == 0) continue;
    EXPECT_EQ(mended.width, d.rect.Width());
    EXPECT_EQ(mended.height, d.rect.Height());
    for (size_t y = 0; y < c.rows.size(); ++y)
      for (size_t x = 0; x < c.rows[y].size(); ++x) {
        const bool black = (out[y * mended.bytesPerRow + x / 8] & (0x80 >> (x % 8))) != 0;
        EXPECT_EQ(black, c.rows[y][x] != '.') << c.what << " at " << x << "," << y;
      }
  }
  // The source is left as it was, and a rectangle over the limit is left
  // alone.
  Drawing d({"#####.....#####"});
  const std::vector<unsigned char> before = d.page.bits;
  std::vector<unsigned char> out(static_cast<size_t>(bridge.OutBytes()));
  tagTYR_IMAGE mended;
  mended.bits = out.data();
  EXPECT_EQ(bridge.Mend(d.page.im, d.rect, 5, &mended), 5);
  EXPECT_EQ(d.page.bits, before);
  StrokeBridge small(8);
  EXPECT_EQ(small.Mend(d.page.im, d.rect, 5, &mended), 0);
}

TEST(StrokeBridge, StrokeWidthIsTheShorterRunThroughEachPixel) {
  struct Case {
    const char* what;
    std::vector<std::string> rows;
    int width16;
  };
  const Case cases[] = {
      {"a 1-pixel bar", {".......", ".#####.", "......."}, 16},
      {"a 3-pixel bar", {"..........", "##########", "##########", "##########"}, 48},
      {"a 1-pixel bar beside a 3-pixel one", {"#.###", "#.###", "#.###", "#.###"}, 40},
      {"nothing black", {".....", "....."}, 0},
  };
  StrokeBridge bridge(40);
  for (const Case& c : cases) {
    Drawing d(c.rows);
    EXPECT_EQ(bridge.StrokeWidth16(d.page.im, d.rect), c.width16) << c.what;
  }
}

// A square of side 28 whose 1-pixel top bar wore into short pieces reads as
// the square, not as the open box its pieces are nearer to; with sides
// three pixels thick its strokes are not thin, and it is not looked at again.
class SecondLookTest : public EngineThreadTest {
 protected:
  void TearDown() override {
    ocr_.reset();
    core_.reset();
    EngineThreadTest::TearDown();
  }
  static void Square(MonoPage* page, bool top, bool wornTop, int side) {
    for (int i = 0; i < 28; ++i) {
      for (int t = 0; t < side; ++t) page->Set(10 + t, 10 + i), page->Set(37 - t, 10 + i), page->Set(10 + i, 37 - t);
      // The worn bar: pieces of 2 pixels with gaps of 4 between.
      if (top && (!wornTop || i % 6 < 2)) page->Set(10 + i, 10);
    }
  }
  // The classifier over two records, the square and the open box drawn
  // with sides `side` pixels thick.
  void Make(int side) {
    clsdic::Dic d;
    for (int k = 0; k < 2; ++k) {
      MonoPage page(64, 64);
      Square(&page, k == 0, false, side);
      clsdic::Record& r = d.records[k];
      unsigned char mesh[64] = {};
      CalcMeshFeat49(&page.im, &box_, mesh);
      for (int i = 0; i < 49; ++i) r.mesh[i] = mesh[i];
      r.code = k == 0 ? kSquare : kOpen;
      r.constant = 0;
      r.meanWeight = 8192;  // distances large enough that the worn square reads poorly
    }
    ocr_.reset();
    core_.reset();
    bytes_ = clsdic::Build(d);
    dic_ = std::make_unique<Dictionary>(bytes_.data(), static_cast<uint32_t>(bytes_.size()));
    core_ = std::make_unique<TYRDic>(1, dic_.get(), nullptr);
    core_->SetClass(0xFFFFFFFF);
    ocr_ = std::make_unique<JOcr>(core_.get(), 4000, 0, 190);
    ocr_->SetFullSearch(true);
  }
  static constexpr char16_t kSquare = 0x53E3, kOpen = 0x51F5;
  const TYR::ITYRRect box_{10, 10, 38, 38};
  std::vector<uint8_t> bytes_;
  std::unique_ptr<Dictionary> dic_;
  std::unique_ptr<TYRDic> core_;
  std::unique_ptr<JOcr> ocr_;
};

TEST_F(SecondLookTest, ABrokenThinStrokeReadsFromTheBridgedCopy) {
  for (int side : {1, 3}) {
    Make(side);
    // The worn square as it is lies nearer the open box, and reads poorly.
    MonoPage worn(64, 64);
    Square(&worn, true, true, side);
    unsigned char wornMesh[64] = {};
    CalcMeshFeat49(&worn.im, &box_, wornMesh);
    const unsigned toSquare = ocr_->FineDist(wornMesh, 0), toOpen = ocr_->FineDist(wornMesh, 1);
    ASSERT_LT(toOpen, toSquare) << side;
    ASSERT_GT(toOpen, 900u) << side;

    ITYRCandInfBase cand(box_);
    ocr_->Recog(&cand, &worn.im, 28, IJOcr::kNoPosition);
    if (side == 1) {
      EXPECT_EQ(cand.cand[0].code, kSquare);
      EXPECT_LT(cand.cand[0].value, toOpen);
      EXPECT_EQ(cand.cand[1].code, kOpen);
    } else {
      EXPECT_EQ(cand.cand[0].code, kOpen);
      EXPECT_EQ(cand.cand[0].value, toOpen);
    }
  }
  // A character of another size than the line's is not looked at again.
  Make(1);
  MonoPage worn(64, 64);
  Square(&worn, true, true, 1);
  ITYRCandInfBase small(box_);
  ocr_->Recog(&small, &worn.im, 56, IJOcr::kNoPosition);
  EXPECT_EQ(small.cand[0].code, kOpen);
}

}  // namespace
