#include <algorithm>
#include <array>
#include <deque>
#include <memory>
#include <random>
#include <set>
#include <tuple>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "../../../velko/core/tests/thread_fixture.h"
#include "mono_fixture.h"
#include "preproc/mono/PtrQuickSort.h"
#include "preproc/mono/TYRLabel.h"
#include "preproc/mono/TYRRunLen.h"
#include "velko/core/IMem.h"
#include "velko/core/MemFaultInjection.h"
#include "velko/core/TYRException.h"

using TYR::ITYRRect;
using Runs = std::vector<int>;

namespace {
// A rectangle that lives until the end of the full expression.
struct Area {
  Area(int l, int t, int r, int b) : rect(l, t, r, b) {}
  operator const ITYRRect*() const { return &rect; }
  ITYRRect rect;
};

// Entries up to the end of `lines` lines.
Runs Take(const int16_t* p, int lines) {
  Runs out;
  while (lines > 0) {
    out.push_back(*p);
    if (*p++ == 0) --lines;
  }
  return out;
}
}  // namespace

using RunLengths = SetUpThread;

// The run objects own their buffers; a copy would free them twice.
static_assert(!std::is_copy_constructible_v<TYRRunLenA> && !std::is_copy_assignable_v<TYRRunLenA>);
static_assert(!std::is_copy_constructible_v<TYRRunLen> && !std::is_copy_assignable_v<TYRRunLen>);

TEST_F(RunLengths, RowsAndColumns) {
  TestImage img({"##..#..........", "..........#####"});
  TYRRunLen rl(15, 2);
  EXPECT_EQ(Take(rl.HoriRunlen(img.get(), Area(0, 0, 5, 1)), 1), (Runs{2, -2, 1, 0}));
  EXPECT_EQ(Take(rl.HoriRunlen(img.get(), Area(5, 0, 10, 1)), 1), (Runs{-5, 0}));
  // From x = 7: the first pixel is bit 0 of byte 0, the next bit 7 of byte 1.
  EXPECT_EQ(Take(rl.HoriRunlen(img.get(), Area(7, 1, 12, 2)), 1), (Runs{-3, 2, 0}));

  TestImage cols({"#.", "#.", ".."});
  TYRRunLen c(2, 3);
  EXPECT_EQ(Take(c.VertRunlen(cols.get(), Area(0, 0, 2, 3)), 2), (Runs{2, -1, 0, -3, 0}));
  EXPECT_EQ(c.VertRunlen(cols.get(), Area(0, 0, 2, 0)), nullptr);
  // Height 0: nothing written, the buffer still returned.
  EXPECT_NE(c.HoriRunlen(cols.get(), Area(0, 0, 2, 0)), nullptr);
  // Pixels outside the image count as white.
  EXPECT_EQ(Take(c.HoriRunlen(cols.get(), Area(-2, 0, 3, 1)), 1), (Runs{-2, 1, -2, 0}));
  // Rows without pixels are empty lines (a 0 each), not what an earlier
  // call left in the buffer.
  c.HoriRunlen(cols.get(), Area(0, 0, 2, 3));
  EXPECT_EQ(Take(c.HoriRunlen(cols.get(), Area(1, 0, 1, 3)), 3), (Runs{0, 0, 0}));
}

TEST_F(RunLengths, CapacityIsNeverPassed) {
  TestImage img(64, 4);
  img.Random(3, 50);
  TYRRunLenA small(20);
  EXPECT_THROW(small.HoriRunlen(img.get(), Area(0, 0, 64, 4)), TYRException);
}

TEST_F(RunLengths, ExportedPair) {
  TestImage img({"#.#.#.#.#.", ".........."});
  const int16_t* runs = reinterpret_cast<const int16_t*>(1);
  TYRObject* object = TYRGetRunLen(nullptr, &runs, img.get(), 0, 0, 10, 2);
  ASSERT_NE(runs, nullptr);
  EXPECT_EQ(Take(runs, 2), (Runs{1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 0, -10, 0}));
  TYRFreeRunLen(reinterpret_cast<IMem*>(object));
  TYRFreeRunLen(nullptr);
}

namespace {
struct Box {
  int x0, y0, x1, y1;
  bool operator<(const Box& o) const { return std::tie(x0, y0, x1, y1) < std::tie(o.x0, o.y0, o.x1, o.y1); }
  bool operator==(const Box& o) const = default;
};

std::vector<Box> Label(TestImage& img, const ITYRRect& area, std::vector<std::array<int, 2>>* starts = nullptr) {
  std::unique_ptr<ITYRLabel> label(ITYRLabel::CreateLabeler(nullptr, img.get()));
  _OUTBOX* boxes = nullptr;
  EXPECT_TRUE(label->GetRect(area, &boxes));
  std::vector<Box> out;
  for (_OUTBOX* b = boxes; b != nullptr; b = b->next) {
    out.push_back({b->x0, b->y0, b->x1, b->y1});
    if (starts != nullptr) starts->push_back({b->sx, b->sy});
  }
  return out;
}

// An independent 8-connected flood fill of the area.
std::vector<Box> FloodBoxes(TestImage& img, int l, int t, int r, int b) {
  std::vector<std::vector<bool>> seen(img->height, std::vector<bool>(img->width));
  std::vector<Box> boxes;
  for (int y = t; y < b; ++y)
    for (int x = l; x < r; ++x) {
      if (!img.Get(x, y) || seen[y][x]) continue;
      Box box{x, y, x, y};
      std::deque<std::array<int, 2>> todo{{x, y}};
      seen[y][x] = true;
      while (!todo.empty()) {
        auto [px, py] = todo.front();
        todo.pop_front();
        box = {std::min(box.x0, px), std::min(box.y0, py), std::max(box.x1, px), std::max(box.y1, py)};
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = px + dx, ny = py + dy;
            if (nx < l || nx >= r || ny < t || ny >= b || seen[ny][nx] || !img.Get(nx, ny)) continue;
            seen[ny][nx] = true;
            todo.push_back({nx, ny});
          }
      }
      boxes.push_back(box);
    }
  std::sort(boxes.begin(), boxes.end());
  return boxes;
}
}  // namespace

using Labelling = SetUpThread;

TEST_F(Labelling, CornerContactJoinsAGapSeparates) {
  TestImage diagonal({"#.", ".#"});
  EXPECT_EQ(Label(diagonal, ITYRRect(0, 0, 2, 2)), (std::vector<Box>{{0, 0, 1, 1}}));
  TestImage apart({"#.#"});
  EXPECT_EQ(Label(apart, ITYRRect(0, 0, 3, 1)), (std::vector<Box>{{0, 0, 0, 0}, {2, 0, 2, 0}}));
  TestImage empty(20, 5);
  EXPECT_TRUE(Label(empty, ITYRRect(0, 0, 20, 5)).empty());
}

TEST_F(Labelling, MergesKeepTheBoxMetFirst) {
  std::vector<std::array<int, 2>> starts;
  TestImage u({"#...#", "#...#", "#####"});
  EXPECT_EQ(Label(u, ITYRRect(0, 0, 5, 3), &starts), (std::vector<Box>{{0, 0, 4, 2}}));
  EXPECT_EQ(starts, (std::vector<std::array<int, 2>>{{0, 0}}));

  // The right arm is older, but the left arm is met first in the joining row.
  starts.clear();
  TestImage j({"....#", "#...#", "#####"});
  EXPECT_EQ(Label(j, ITYRRect(0, 0, 5, 3), &starts), (std::vector<Box>{{0, 0, 4, 2}}));
  EXPECT_EQ(starts, (std::vector<std::array<int, 2>>{{0, 1}}));

  // Area coordinates are image coordinates; pixels outside the area are not seen.
  TestImage part({"##..##", "......"});
  EXPECT_EQ(Label(part, ITYRRect(1, 0, 5, 2)), (std::vector<Box>{{1, 0, 1, 0}, {4, 0, 4, 0}}));
}

TEST_F(Labelling, RandomImagesMatchAFloodFill) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    TestImage img(97, 61);
    img.Random(seed, 25 + 8 * static_cast<int>(seed));
    for (const ITYRRect& area : {ITYRRect(0, 0, 97, 61), ITYRRect(5, 3, 90, 50)}) {
      std::vector<Box> got = Label(img, area);
      std::sort(got.begin(), got.end());
      EXPECT_EQ(got, FloodBoxes(img, area.Left(), area.Top(), area.Right(), area.Bottom())) << "seed " << seed;
    }
  }
}

TEST_F(Labelling, RunLimitAndRepeatedCalls) {
  // 4800 separate pixels in one row: only the first 4700 are seen.
  TestImage wide(9600, 1);
  for (int x = 0; x < 9600; x += 2) wide.Set(x, 0);
  EXPECT_EQ(Label(wide, ITYRRect(0, 0, 9600, 1)).size(), 4700u);

  MemBlk<_OUTBOX> shared;
  TestImage img({"#.#"});
  TYRLabel label(img.get(), &shared);
  _OUTBOX* first = nullptr;
  _OUTBOX* second = nullptr;
  label.GetRect(ITYRRect(0, 0, 3, 1), &first);
  label.GetRect(ITYRRect(0, 0, 3, 1), &second);
  EXPECT_NE(first, second);
  EXPECT_EQ(first->x0, 0);  // the first call's boxes are still there
  EXPECT_EQ(second->next->x0, 2);
  EXPECT_EQ(label.Width(), 3);
  label.DeleteAll();
}

// A block that cannot be allocated is the memory failure, not a jump
// (which its callers take for "no more lines").
TEST_F(Labelling, BlockArrayFailureIsTheMemoryFailure) {
  MemBlk<_OUTBOX> blocks;
  velko::InjectAllocationFailures(1);
  try {
    blocks.GetNew();
    ADD_FAILURE();
  } catch (const TYRWarning&) {
    ADD_FAILURE() << "a warning or a jump";
  } catch (const TYRException& e) {
    EXPECT_EQ(e.No(), 1);
    EXPECT_EQ(std::u16string(e.ToString()), u"MemBlk::GetBSBOX");
  }
  for (int i = 0; i < 2500; ++i) ASSERT_NE(blocks.GetNew(), nullptr);
  blocks.FreeAll();
  EXPECT_EQ(blocks.GetNew()->x0, 0);
}

namespace {
bool Before(int* const* a, int* const* b) { return **a < **b; }
}  // namespace

TEST(PtrQuickSortTest, SortsPointersByKey) {
  std::mt19937 rng(5);
  for (int n : {0, 1, 2, 3, 10, 1000}) {
    std::vector<int> keys(n);
    for (int& k : keys) k = static_cast<int>(rng() % 50);
    std::vector<int*> ptrs;
    for (int& k : keys) ptrs.push_back(&k);
    if (n > 0) PtrQuickSort(ptrs.data(), 0, n - 1, Before);
    for (int i = 1; i < n; ++i) EXPECT_LE(*ptrs[i - 1], *ptrs[i]);
  }
  // A sorted run of 100000 keeps the recursion shallow.
  std::vector<int> keys(100000);
  for (int i = 0; i < 100000; ++i) keys[i] = i % 3 == 0 ? i : 100000 - i;
  std::vector<int*> ptrs;
  for (int& k : keys) ptrs.push_back(&k);
  PtrQuickSort(ptrs.data(), 0, 99999, Before);
  EXPECT_TRUE(std::is_sorted(ptrs.begin(), ptrs.end(), [](int* a, int* b) { return *a < *b; }));
}

namespace {
bool NotAfter(int* const* a, int* const* b) { return **a <= **b; }
bool Always(int* const*, int* const*) { return true; }
}  // namespace

TEST(PtrQuickSortTest, APredicateThatIsNotStrictStaysInTheRange) {
  // Equal keys answer true both ways: the scans must stop at the range's
  // ends instead of reading past them (the sanitizer watches the array).
  for (auto before : {NotAfter, Always}) {
    for (int n : {2, 3, 17, 500}) {
      std::vector<int> keys(n, 7);
      if (n > 3) keys[n / 2] = 3;
      auto ptrs = std::make_unique<int*[]>(n);
      for (int i = 0; i < n; ++i) ptrs[i] = &keys[i];
      PtrQuickSort(ptrs.get(), 0, n - 1, before);
      std::multiset<int*> seen(ptrs.get(), ptrs.get() + n);
      for (int& k : keys) EXPECT_EQ(seen.count(&k), 1u);  // a permutation
    }
  }
}
