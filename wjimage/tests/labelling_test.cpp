#include <gtest/gtest.h>
#include <set>
#include "processing_fixture.h"

using namespace wjtest;

namespace {
// Exposes the run table the labelling leaves in the object.
class LabelDib : public CDIB {
 public:
  size_t Runs() const { return GlobalSize(GlobalHandle(m_hLabel[0])) / 4; }
  const int32_t* Table(int k) const { return static_cast<const int32_t*>(m_hLabel[k]); }
  // Label of the run covering (x, stored row), 0 when none.
  int LabelAt(long x, long row) const {
    for (size_t k = 0; k < Runs(); ++k)
      if (Table(1)[k] == row && Table(0)[k] <= x && x <= Table(2)[k]) return Table(3)[k];
    return 0;
  }
  std::set<int> Labels() const { return std::set<int>(Table(3), Table(3) + Runs()); }
  void SetRegion(int x, int y, int w, int h) {
    m_rcRgn[0] = x;
    m_rcRgn[1] = y;
    m_rcRgn[2] = w;
    m_rcRgn[3] = h;
  }
};

// Components of '#' pixels under 8-connectivity, as the sets of their pixels.
std::vector<std::set<std::pair<int, int>>> FloodComponents(const std::vector<std::string>& rows) {
  int h = static_cast<int>(rows.size()), w = static_cast<int>(rows[0].size());
  std::vector<std::vector<int>> seen(h, std::vector<int>(w, 0));
  std::vector<std::set<std::pair<int, int>>> out;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (rows[y][x] != '#' || seen[y][x]) continue;
      std::set<std::pair<int, int>> comp;
      std::vector<std::pair<int, int>> stack{{x, y}};
      seen[y][x] = 1;
      while (!stack.empty()) {
        auto [cx, cy] = stack.back();
        stack.pop_back();
        comp.insert({cx, cy});
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            int nx = cx + dx, ny = cy + dy;
            if (nx < 0 || ny < 0 || nx >= w || ny >= h || rows[ny][nx] != '#' || seen[ny][nx]) continue;
            seen[ny][nx] = 1;
            stack.push_back({nx, ny});
          }
      }
      out.push_back(comp);
    }
  return out;
}
}  // namespace

TEST(Labelling, StrokesJoinedAlternatelyAtBottomAndTopAreOneShape) {
  // Three strokes: the first two joined at the bottom, the last two at the top.
  LabelDib dib;
  BITMAPINFOHEADER* img = Mono({"#...#####", "#...#...#", "#...#...#", "#...#...#", "#####...#"});
  Hold(dib, img);
  ASSERT_EQ(dib.Labelling(img, 0, 0, 9, 5), 1);
  EXPECT_EQ(dib.Labels(), std::set<int>{1});
  EXPECT_EQ(static_cast<uint32_t>(dib.Table(4)[1]), 6u + 3u + 3u + 3u + 6u);
  EXPECT_EQ(dib.m_nLabelCount, dib.Runs());
}

TEST(Labelling, MatchesAFloodFillOnRandomImages) {
  for (unsigned seed = 1; seed <= 30; ++seed) {
    std::vector<std::string> rows;
    unsigned s = seed * 2654435761u;
    for (int y = 0; y < 23; ++y) {
      std::string r;
      for (int x = 0; x < 37; ++x) {
        s = s * 1103515245u + 12345u;
        r += (s >> 16) % 100 < 38 ? '#' : '.';
      }
      rows.push_back(r);
    }
    LabelDib dib;
    BITMAPINFOHEADER* img = Mono(rows);
    Hold(dib, img);
    ASSERT_EQ(dib.Labelling(img, 0, 0, 0, 0), 1);
    auto comps = FloodComponents(rows);
    EXPECT_EQ(dib.Labels().size(), comps.size()) << seed;
    for (const auto& comp : comps) {
      int label = dib.LabelAt(comp.begin()->first, 22 - comp.begin()->second);
      for (auto [x, y] : comp) EXPECT_EQ(dib.LabelAt(x, 22 - y), label) << seed;
      EXPECT_EQ(static_cast<size_t>(dib.Table(4)[label]), comp.size()) << seed;
    }
  }
}

TEST(Labelling, AreaAndPaletteChecks) {
  LabelDib dib;
  BITMAPINFOHEADER* img = Mono({"##..", "....", "..##"});
  Hold(dib, img);
  EXPECT_EQ(dib.Labelling(img, 2, 0, 3, 1), 0);
  EXPECT_EQ(dib.GetErrorInformation(), 3002u);
  EXPECT_EQ(dib.Labelling(img, 0, 1, 4, 3), 0);
  EXPECT_EQ(dib.Labelling(img, -1, 0, 2, 2), 0);
  EXPECT_EQ(dib.Labelling(nullptr, 0, 0, 0, 0), 0);
  EXPECT_EQ(dib.GetErrorInformation(), 3002u);
  // The top row only (stored last): one run.
  ASSERT_EQ(dib.Labelling(img, 0, 0, 4, 1), 1);
  ASSERT_EQ(dib.Runs(), 1u);
  EXPECT_EQ(dib.Table(1)[0], 2);
  EXPECT_EQ(dib.Table(2)[0], 1);
  // Entry 0 black (blue 0): the clear bits are the black ones.
  std::swap(wjimage::DibColors(img)[0], wjimage::DibColors(img)[1]);
  ASSERT_EQ(dib.Labelling(img, 0, 0, 0, 0), 1);
  EXPECT_EQ(dib.Labels().size(), 1u);
  EXPECT_EQ(static_cast<uint32_t>(dib.Table(4)[1]), 8u);
}

TEST(Despeckle, RemovesSmallShapesWithinTheRegion) {
  const std::vector<std::string> page = {"#.......", "........", "...###..", "...###..", "......#.", "#......."};
  for (int size : {0, 1, 9, 48}) {
    LabelDib dib;
    Hold(dib, Mono(page));
    ASSERT_EQ(dib.DespeckleDIB(size), 1);
    auto rows = Rows(dib.GetOrgDIBPtr());
    int black = 0;
    for (auto& r : rows) black += static_cast<int>(std::count(r.begin(), r.end(), '#'));
    // Specks of one pixel, the block (with its corner neighbour) of seven.
    int expect = size == 0 ? 9 : size < 7 ? 7 : 0;
    EXPECT_EQ(black, expect) << size;
  }
  // Only the region's lower left quarter is cleaned.
  LabelDib part;
  Hold(part, Mono(page));
  part.SetRegion(0, 3, 4, 3);
  ASSERT_EQ(part.DespeckleDIB(48), 1);
  EXPECT_EQ(Rows(part.GetOrgDIBPtr()),
            (std::vector<std::string>{"#.......", "........", "...###..", "....##..", "......#.", "........"}));
  part.SetRegion(6, 0, 4, 2);
  EXPECT_EQ(part.DespeckleDIB(1), 0);
  EXPECT_EQ(part.GetErrorInformation(), 3002u);
  CDIB grey;
  Hold(grey, MakeImage(8, 4, 4));
  EXPECT_EQ(grey.DespeckleDIB(3), 0);
  EXPECT_EQ(grey.GetErrorInformation(), 2001u);
}

TEST(Despeckle, LargeShapesAreCountedInFull) {
  // 300 x 300 black pixels: more than a 16-bit count holds.
  LabelDib dib;
  std::vector<std::string> rows(300, std::string(300, '#'));
  Hold(dib, Mono(rows));
  ASSERT_EQ(dib.DespeckleDIB(100), 1);
  EXPECT_EQ(BlackShare(dib.GetOrgDIBPtr()), 1.0);
  EXPECT_EQ(static_cast<uint32_t>(dib.Table(4)[1]), 90000u);
}

TEST(DelNoise, ClearsSmallClustersAndTheirBoxes) {
  CDIB dib;
  Hold(dib, Mono({"##.......", "##.......", "....###..", ".........", "......#..", ".......#.", "#.#......"}));
  ASSERT_EQ(dib.DelNoiseDIB(2), 1);
  // The 2 x 2 square and the single pixels go (corner contact does not
  // join: the diagonal pair is two clusters); the 3-pixel line stays.
  EXPECT_EQ(Rows(dib.GetOrgDIBPtr()),
            (std::vector<std::string>{".........", ".........", "....###..", ".........", ".........", ".........",
                                      "........."}));
  // A small cluster's box is cleared with whatever else lies in it.
  CDIB box;
  Hold(box, Mono({"#.########", "#.........", "###......."}));
  ASSERT_EQ(box.DelNoiseDIB(3), 1);
  EXPECT_EQ(Rows(box.GetOrgDIBPtr()), (std::vector<std::string>{"...#######", "..........", ".........."}));
  CDIB grey;
  Hold(grey, MakeImage(24, 4, 4));
  EXPECT_EQ(grey.DelNoiseDIB(2), 0);
  EXPECT_EQ(grey.GetErrorInformation(), 2001u);
}

TEST(DelNoise, RowsWithManyRunsOnAWidePage) {
  // 10000 pixels wide, every other pixel set: 5000 runs a row, each alone.
  std::vector<std::string> rows(3, std::string(10000, '.'));
  for (int x = 0; x < 10000; x += 2) rows[0][x] = '#';
  rows[2].replace(100, 3, "###");
  CDIB dib;
  Hold(dib, Mono(rows));
  ASSERT_EQ(dib.DelNoiseDIB(1), 1);
  auto out = Rows(dib.GetOrgDIBPtr());
  EXPECT_EQ(out[0], std::string(10000, '.'));
  EXPECT_EQ(out[2], rows[2]);
}
