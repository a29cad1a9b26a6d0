// Writing direction of a cell from its boxes.
#include <vector>

#include "jchar/table/TableDirection.h"
#include "table_fixture.h"
#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"

namespace {

struct Cells {
  std::vector<_OUTBOX> boxes;
  void Add(int x, int y, int w, int h) {
    boxes.push_back({0, 0, static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(x + w - 1),
                     static_cast<int16_t>(y + h - 1), nullptr, nullptr});
  }
  const _OUTBOX* Chain() {
    for (size_t i = 0; i + 1 < boxes.size(); ++i) boxes[i].next = &boxes[i + 1];
    return boxes.empty() ? nullptr : &boxes[0];
  }
};

}  // namespace

TEST(CellDirection, DecidedFromTheBoxes) {
  struct Case {
    const char* name;
    int w, h;
    std::vector<std::array<int, 2>> chars;  // upper-left corners of 30 x 30 characters
    int direction;
  } cases[] = {
      {"one column of three characters", 40, 120, {{5, 5}, {5, 45}, {5, 85}}, 1},
      {"one horizontal line", 200, 50, {{10, 10}, {45, 10}, {80, 10}, {115, 10}, {150, 10}}, 0},
      {"two vertical columns", 120, 150, {{20, 10}, {20, 50}, {20, 90}, {70, 10}, {70, 50}, {70, 90}}, 1},
      {"two horizontal lines", 200, 120, {{10, 10}, {45, 10}, {80, 10}, {10, 60}, {45, 60}, {80, 60}}, 0},
      {"no box of a character's size", 200, 120, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Cells cells;
    for (auto [x, y] : c.chars) cells.Add(100 + x, 200 + y, 30, 30);
    if (c.chars.empty()) cells.Add(110, 210, 10, 10);
    TYR::ITYRRect r;
    r.Set(100, 200, c.w, c.h);
    EXPECT_EQ(TestCellDirection(nullptr, cells.Chain(), r, 10000, 0), c.direction);
  }
}

namespace {
// A memory manager whose every allocation fails as the engine's does.
class FailingMem : public IMem {
 public:
  void* MemAlloc(unsigned) override { TYR_THROW(1, u"out of memory"); }
  void* MemAllocNoInit(unsigned) override { TYR_THROW(1, u"out of memory"); }
};
}  // namespace

TEST(CellDirection, FailedProfilesAnswerHorizontal) {
  // Two columns of vertical text: 1 with its profiles, 0 without them.
  Cells cells;
  for (int x : {20, 70})
    for (int y : {10, 50, 90}) cells.Add(100 + x, 200 + y, 30, 30);
  TYR::ITYRRect r;
  r.Set(100, 200, 120, 150);
  EXPECT_EQ(TestCellDirection(nullptr, cells.Chain(), r, 10000, 0), 1);
  FailingMem failing;
  EXPECT_EQ(TestCellDirection(&failing, cells.Chain(), r, 10000, 0), 0);
  // A cell too large for its profiles answers 0 too, without allocating.
  TYR::ITYRRect huge;
  huge.Set(100, 0, 120, 0x7FFFFF00);
  EXPECT_EQ(TestCellDirection(nullptr, cells.Chain(), huge, 10000, 0), 0);
}
