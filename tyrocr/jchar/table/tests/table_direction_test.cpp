// Writing direction of a cell from its boxes.
#include <vector>

#include "jchar/table/TableDirection.h"
#include "table_fixture.h"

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
