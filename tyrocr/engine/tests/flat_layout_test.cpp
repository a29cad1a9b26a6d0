// A layout result of two regions: its flat copy, attached to the engine
// regions and released with them, and the region template dump of that copy.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/TYRFlatRecords.h"
#include "engine/tests/engine_fixture.h"
#include "jchar/layout/LayoutTemplateDump.h"
#include "jchar/layout/TYRLayout.h"
#include "jchar/layout/TYRRegn.h"
#include "velko/testing/MonoPage.h"
#include "velko/tools/tools.h"

using namespace enginetest;

namespace {

std::vector<unsigned char> ReadAndRemove(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::vector<unsigned char> d((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::remove(path.c_str());
  return d;
}

class FlatLayout : public EngineTest {
 protected:
  // Two text blocks far apart: one horizontal line, one vertical column.
  TYR::tagTYRRegn* TwoRegions() {
    for (int x = 40; x < 400; x += 48) page.Fill(x, 40, 36, 40);
    for (int y = 300; y < 700; y += 48) page.Fill(600, y, 40, 36);
    TYRLayout lay(TYR_LAYOUT_AUTO, false, 100);
    TYR::tagTYRRegn* out = nullptr;
    lay.RecogLayout(300, page.im, TYR::ITYRRect(0, 0, page.im.width, page.im.height), &out, nullptr);
    return out;
  }
  MonoPage page{800, 800};
};

}  // namespace

TEST_F(FlatLayout, FlatCopyOfATwoRegionLayoutAndItsTemplate) {
  TYR::tagTYRRegn* regions = TwoRegions();
  ASSERT_NE(regions, nullptr);
  ASSERT_NE(regions->next, nullptr);
  ASSERT_EQ(regions->next->next, nullptr);
  EXPECT_EQ(regions->flat, nullptr);  // nothing attached when made

  _TYR_REGN* flat = TYRMakeFlatRegions(handle, regions);
  ASSERT_NE(flat, nullptr);
  int n = 0;
  for (const TYR::tagTYRRegn* r = regions; r != nullptr; r = r->next, ++n) {
    SCOPED_TRACE(n);
    auto* f = static_cast<const _TYR_REGN*>(r->flat);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f, n == 0 ? flat : flat->next);
    EXPECT_EQ(f->kind, r->kind);
    EXPECT_EQ(f->rect->x, r->Left());
    EXPECT_EQ(f->rect->y, r->Top());
    EXPECT_EQ(f->rect->width, r->Width());
    EXPECT_EQ(f->rect->height, r->Height());
  }
  EXPECT_EQ(flat->next->next, nullptr);
  // One line of each direction, so both direction codes are written.
  EXPECT_EQ(flat->kind + flat->next->kind, 1);

  ASSERT_EQ(DebugTyrSaveTemplate0(flat, "-flattest", 7), 2);
  auto d = ReadAndRemove(std::string(tools::GetHomePath()) + "0007-flattest.lay");
  ASSERT_EQ(d.size(), 5u + 2 * 100);
  EXPECT_EQ(d[0] | d[1] << 8, 2);
  EXPECT_EQ(std::string(d.begin() + 2, d.begin() + 5), "RZV");
  auto word = [&](int e, int off) { return static_cast<int16_t>(d[5 + e * 100 + off] | d[5 + e * 100 + off + 1] << 8); };
  n = 0;
  for (const _TYR_REGN* f = flat; f != nullptr; f = f->next, ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(word(n, 0), f->rect->x);
    EXPECT_EQ(word(n, 2), f->rect->y);
    EXPECT_EQ(word(n, 4), f->rect->width);
    EXPECT_EQ(word(n, 6), f->rect->height);
    for (int off = 8; off < 20; ++off) EXPECT_EQ(d[5 + n * 100 + off], 0);
    ASSERT_TRUE(f->kind == 0 || f->kind == 1) << f->kind;
    // Text is type 1 in both blocks; the first block gives the direction
    // by kind, the second gives 2 for vertical text and 1 for the rest.
    EXPECT_EQ(word(n, 20), 1);
    EXPECT_EQ(word(n, 60), 1);
    EXPECT_EQ(word(n, 32), f->kind == 0 ? 1 : 2);
    EXPECT_EQ(word(n, 72), f->kind == 1 ? 2 : 1);
  }

  // The form without a number counts on from call to call.
  const std::string home = tools::GetHomePath();
  std::vector<int> numbers;
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(DebugTyrSaveTemplate0(flat, "-flatcount"), 2);
    for (int k = 0; k < 10000; ++k) {
      char name[32];
      std::snprintf(name, sizeof name, "%04d", k);
      std::ifstream probe(home + name + "-flatcount.lay");
      if (probe) {
        numbers.push_back(k);
        probe.close();
        std::remove((home + name + "-flatcount.lay").c_str());
        break;
      }
    }
  }
  ASSERT_EQ(numbers.size(), 2u);
  EXPECT_EQ(numbers[1], numbers[0] + 1);

  // Nothing is written for a null list, a null or unsafe suffix.
  EXPECT_EQ(DebugTyrSaveTemplate0(nullptr, "-flattest", 1), -1);
  EXPECT_EQ(DebugTyrSaveTemplate0(flat, nullptr, 1), -1);
  EXPECT_EQ(DebugTyrSaveTemplate0(flat, "/../x", 1), -1);

  // A second flat copy replaces the first; both go with the engine list
  // (the leak check of the sanitizer build sees any block left behind).
  ASSERT_NE(TYRMakeFlatRegions(handle, regions), nullptr);
  TYR2FreeRegionInf(regions);
}
