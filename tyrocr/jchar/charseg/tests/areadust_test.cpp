// Dust standing alone in an area, cleared before the area is cut into
// lines, and how dusty the area is for the line's dust test: clean, where a
// speck near a character is likelier what wear left of it, or dusty. At
// 300 dpi: characters 40 pixels square, specks 3 pixels.
#include <algorithm>
#include <array>
#include <vector>

#include "charseg_fixture.h"

namespace {

struct AreaDustSeg : TYRJCharSeg2 {
  using TYRJCharSeg2::TYRJCharSeg2;
  using TYRJCharSeg::ClearAreaDust;
  int Level() const { return m_nAreaDust; }
};

class AreaDustTest : public CharSegTest {
 protected:
  // Inks the boxes {x, y, w, h} on the page, links them as the area's
  // out-boxes and clears the area's dust; the boxes left, by their left
  // and top edges.
  std::vector<std::array<int, 2>> Clear(const std::vector<std::array<int, 4>>& spec) {
    boxes.clear();
    for (const auto& s : spec) {
      page.Fill(s[0], s[1], s[2], s[3]);
      boxes.push_back(_OUTBOX{0, 0, static_cast<int16_t>(s[0]), static_cast<int16_t>(s[1]),
                              static_cast<int16_t>(s[0] + s[2] - 1), static_cast<int16_t>(s[1] + s[3] - 1), nullptr,
                              nullptr});
    }
    for (size_t i = 0; i + 1 < boxes.size(); ++i) boxes[i].next = &boxes[i + 1];
    TYR::ITYRRect area;
    area.Set(0, 0, page.im.width, page.im.height);
    seg.BindImage(&page.im, area, true);
    std::vector<std::array<int, 2>> left;
    for (const _OUTBOX* b = seg.ClearAreaDust(&boxes[0]); b != nullptr; b = b->next) left.push_back({b->x0, b->y0});
    return left;
  }
  static bool Holds(const std::vector<std::array<int, 2>>& left, int x, int y) {
    return std::find(left.begin(), left.end(), std::array<int, 2>{x, y}) != left.end();
  }
  AreaDustSeg seg{4752, nullptr, nullptr, nullptr, 400};
  MonoPage page{600, 600};
  std::vector<_OUTBOX> boxes;
};

// Characters over the page (4.6 cm square of ink) and a speck in the open.
std::vector<std::array<int, 4>> Page() {
  std::vector<std::array<int, 4>> spec;
  for (int y : {50, 200, 350, 510})
    for (int x : {50, 200, 350, 510}) spec.push_back({x, y, 40, 40});
  spec.push_back({300, 300, 3, 3});
  return spec;
}

TEST_F(AreaDustTest, ACleanAreaLosesItsSpeckInTheOpen) {
  const auto left = Clear(Page());
  EXPECT_EQ(seg.Level(), -1);
  EXPECT_FALSE(Holds(left, 300, 300));
  EXPECT_FALSE(page.Get(301, 301));
  EXPECT_EQ(left.size(), 16u);
}

TEST_F(AreaDustTest, AFullStopAfterALetterStaysWhetherOrNotTheLetterDescends) {
  // A letter 20 wide (24 high, or 33 with a descender) and a 4-pixel mark 8
  // after it: at the letter's foot, or on the baseline of a letter that
  // descends below it, a full stop; high beside the letter, a speck. A light
  // face at a large size sets its full stop further from the letter, as far
  // as half its height: an e 37 high (16 points) keeps its stop 14 after it
  // (1.2 mm); 20 after it, or 14 after an n 24 high, the mark goes.
  struct Case {
    const char* what;
    int letterHeight, markTop, markGap;
    bool kept;
  } cases[] = {
    {"full stop at the foot of an n", 24, 460, 8, true},
    {"full stop on the baseline after a g", 33, 460, 8, true},
    {"speck high beside a g", 33, 442, 8, false},
    {"full stop 1.2 mm after a tall e", 37, 473, 14, true},
    {"speck 1.7 mm after a tall e", 37, 473, 20, false},
    {"speck 1.2 mm after a small n", 24, 460, 14, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::fill(page.bits.begin(), page.bits.end(), 0);
    auto spec = Page();
    spec.push_back({120, 440, 20, c.letterHeight});
    spec.push_back({140 + c.markGap, c.markTop, 4, 4});
    const auto left = Clear(spec);
    EXPECT_EQ(seg.Level(), -1);
    EXPECT_EQ(Holds(left, 140 + c.markGap, c.markTop), c.kept);
  }
}

TEST_F(AreaDustTest, AnAreaWithASpeckEverySquareCentimetreIsDusty) {
  // Dust: a speck in every cell of a 40-pixel grid clear of the characters
  // (over 200 specks on 21 square centimetres: very dusty).
  auto spec = Page();
  for (int y = 20; y < 600; y += 40)
    for (int x = 20; x < 600; x += 40) {
      bool clear = true;
      for (const auto& s : spec)
        clear = clear && (x + 3 + 6 < s[0] || x > s[0] + s[2] + 6 || y + 3 + 6 < s[1] || y > s[1] + s[3] + 6);
      if (clear) spec.push_back({x, y, 3, 3});
    }
  // (and a full stop 1.2 mm after a tall letter goes with the dust)
  spec.push_back({120, 440, 20, 37});
  spec.push_back({154, 473, 4, 4});
  const auto left = Clear(spec);
  EXPECT_EQ(seg.Level(), 2);
  EXPECT_EQ(left.size(), 17u);
  EXPECT_FALSE(Holds(left, 154, 473));
}

}  // namespace
