// Text regions whose lines differ clearly in size become one record for
// each run of lines of one size; chains made by hand at 300 dpi.
#include <gtest/gtest.h>

#include <vector>

#include "region_list.h"
#include "text_fixture.h"

namespace {

constexpr int kDpi = 300;
constexpr uint16_t kHon = 0x967B;  // 本: 88 percent of the em in IPA Gothic, top to bottom and across

// A line of `count` 本 at `points` from (x, y), or a column down from it;
// each line ends with a line end.
void AddLine(std::vector<zqtest::CharSpec>* chars, int count, double points, int x, int y, bool vertical = false) {
  const int em = int(points * kDpi / 72), ink = em * 88 / 100;
  for (int i = 0; i < count; ++i)
    chars->push_back({kHon, vertical ? x : x + i * em, vertical ? y + i * em : y, ink, ink});
  chars->push_back({0x0A, 0, 0, 0, 0});
}

struct Piece {
  int from, to;  // across the lines, pixels
  int tenths;
  int lines;
};

// The records from `region` on that the split made of it.
std::vector<Piece> Pieces(_APL_REGN* region, const _APL_REGN* after, bool vertical) {
  std::vector<Piece> pieces;
  for (const _APL_REGN* r = region; r != after; r = r->next) {
    int lines = 0;
    for (auto* c = static_cast<const _TYR_CandInf*>(r->recogPr); c != nullptr; c = c->next) lines += c->cand[0].code == 0x0A;
    pieces.push_back({vertical ? r->rect.x : r->rect.y, vertical ? r->rect.x + r->rect.width : r->rect.y + r->rect.height,
                      r->dispAttr.fontSize, lines});
  }
  return pieces;
}

void FreePieces(_APL_REGN* region, const _APL_REGN* after) {
  for (_APL_REGN* r = region->next; r != after;) {
    _APL_REGN* next = r->next;
    zqcnv::FreeGlobal(r);
    r = next;
  }
  region->next = const_cast<_APL_REGN*>(after);
}

TEST(SizeSplit, AHeadingOverTheBodyBecomesARecordOfItsOwn) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, double>> lines;  // characters and size of each line, down the region
    std::vector<int> runs;                      // lines in each record made
  } cases[] = {
      {"a heading over two lines of body", {{6, 16}, {20, 11}, {20, 11}}, {1, 2}},
      {"a heading between two bodies", {{20, 11}, {5, 16}, {20, 11}}, {1, 1, 1}},
      {"lines a tenth apart stay together", {{20, 12}, {20, 11}, {20, 11.5}}, {3}},
      {"a note a fifth smaller under the body", {{20, 11}, {18, 11}, {14, 9}}, {2, 1}},
      {"a note an eighth under two lines of body", {{18, 15.5}, {18, 15.5}, {15, 13.6}}, {2, 1}},
      {"a line an eighth under one line stays", {{18, 15.5}, {15, 13.6}}, {2}},
      {"a lone large character starts no run", {{20, 11}, {1, 20}, {20, 11}}, {3}},
      {"one line", {{6, 16}}, {1}},
  };
  for (const Case& c : cases) {
    std::vector<zqtest::CharSpec> chars;
    int y = 100;
    for (const auto& [count, points] : c.lines) {
      AddLine(&chars, count, points, 100, y);
      y += int(points * kDpi / 72 * 1.4);
    }
    zqtest::PageRecords records;
    _APL_REGN* region = records.Text(90, 90, 2000, y - 80, kDpi, 110, records.Chain(chars));
    _APL_REGN* after = records.Text(90, 3000, 100, 100, kDpi, 110, nullptr);
    zqcnv::SplitBySize(region);
    const std::vector<Piece> pieces = Pieces(region, after, false);
    ASSERT_EQ(pieces.size(), c.runs.size()) << c.what;
    size_t line = 0;
    for (size_t k = 0; k < pieces.size(); ++k) {
      EXPECT_EQ(pieces[k].lines, c.runs[k]) << c.what;
      // Each record has the size of its lines and its part of the region,
      // the parts one after the other from the region's top to its foot.
      if (c.runs.size() > 1) EXPECT_NEAR(pieces[k].tenths, c.lines[line].second * 10, 6) << c.what;
      EXPECT_EQ(pieces[k].from, k == 0 ? 90 : pieces[k - 1].to) << c.what;
      line += c.runs[k];
    }
    EXPECT_EQ(pieces.back().to, y + 10) << c.what;
    FreePieces(region, after);
  }
}

// A chain whose last line has no line end: each record's chain ends the
// same way.
TEST(SizeSplit, EachRecordEndsItsChainAsTheRegionDid) {
  std::vector<zqtest::CharSpec> chars;
  AddLine(&chars, 6, 16, 100, 100);
  AddLine(&chars, 20, 11, 100, 200);
  chars.pop_back();
  zqtest::PageRecords records;
  _APL_REGN* region = records.Text(90, 90, 2000, 200, kDpi, 110, records.Chain(chars));
  zqcnv::SplitBySize(region);
  ASSERT_NE(region->next, nullptr);
  for (const _APL_REGN* r : {region, region->next}) {
    const auto* c = static_cast<const _TYR_CandInf*>(r->recogPr);
    while (c->next != nullptr) c = c->next;
    EXPECT_EQ(c->cand[0].code, kHon);
  }
  FreePieces(region, nullptr);
}

// Vertical columns run from the right: the heading's column is the
// rightmost record.
TEST(SizeSplit, AVerticalHeadingColumnBecomesARecordOfItsOwn) {
  std::vector<zqtest::CharSpec> chars;
  AddLine(&chars, 5, 16, 900, 100, true);
  AddLine(&chars, 15, 11, 800, 100, true);
  AddLine(&chars, 15, 11, 720, 100, true);
  zqtest::PageRecords records;
  _APL_REGN* region = records.Text(700, 90, 300, 900, kDpi, 110, records.Chain(chars), true);
  zqcnv::SplitBySize(region);
  const std::vector<Piece> pieces = Pieces(region, nullptr, true);
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0].lines, 1);
  EXPECT_NEAR(pieces[0].tenths, 160, 6);
  EXPECT_EQ(pieces[0].to, 1000);
  EXPECT_EQ(pieces[1].lines, 2);
  EXPECT_NEAR(pieces[1].tenths, 110, 6);
  EXPECT_EQ(pieces[1].from, 700);
  EXPECT_EQ(pieces[1].to, pieces[0].from);
  EXPECT_GT(pieces[0].from, 800 + 40);  // between the columns
  EXPECT_LT(pieces[0].from, 900);
  FreePieces(region, nullptr);
}

}  // namespace
