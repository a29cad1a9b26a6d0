// Recognises the ruled-line structure of a 10 x 20 table on an A4 page at
// 300 dpi (2480 x 3508), with a few character-sized blocks in every cell,
// and reports tables per second.
#include <vector>

#include <benchmark/benchmark.h>

#include "jchar/table/ITYRTableEngine.h"
#include "velko/core/VelkoInit.h"

namespace {
constexpr int kWidth = 2480;
constexpr int kHeight = 3508;
// Rows are padded to 32 bits: 2480 pixels need 310 bytes and take 312.
constexpr int kStride = (kWidth + 31) / 32 * 4;

// Sets pixels to 1, the leftmost in the high bit: x = 190 is mask 0x02 of byte 23. Nothing is
// clipped, so the rectangle must lie within the page.
void Fill(std::vector<unsigned char>& bits, int x, int y, int w, int h) {
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i) bits[static_cast<size_t>(j) * kStride + i / 8] |= 0x80 >> (i % 8);
}

std::vector<unsigned char> Page() {
  std::vector<unsigned char> bits(static_cast<size_t>(kStride) * kHeight, 0);
  const int x0 = 190, y0 = 300, cw = 210, ch = 140;
  // The extra 3 pixels carry each rule across the thickness of the last crossing one, closing the
  // bottom right corner.
  for (int r = 0; r <= 20; ++r) Fill(bits, x0, y0 + r * ch, 10 * cw + 3, 3);
  for (int c = 0; c <= 10; ++c) Fill(bits, x0 + c * cw, y0, 3, 20 * ch + 3);
  for (int r = 0; r < 20; ++r)
    for (int c = 0; c < 10; ++c)
      for (int k = 0; k < 4; ++k) Fill(bits, x0 + c * cw + 20 + k * 40, y0 + r * ch + 50, 30, 36);
  return bits;
}

void BM_RecogTblStructure(benchmark::State& state) {
  TYRInitVelko(nullptr, nullptr, 0, 0);
  std::vector<unsigned char> bits = Page();
  TYR::tagTYR_IMAGE im;
  // The image only points into bits, which must stay alive and unresized through the loop.
  im.bits = bits.data();
  im.width = kWidth;
  im.height = kHeight;
  im.bytesPerRow = kStride;
  ITYRTableEngine* engine = ITYRTableEngine::Create(nullptr);
  TYR::ITYRRect area;
  area.Set2(150, 250, 2350, 3200);
  int cells = 0;
  for (auto _ : state) {
    TYR_TABLECTL* t = engine->RecogTblStructure(im, area, 300);
    // Restarted every pass, so the counter shows one table's cells and not a running sum.
    cells = 0;
    for (int i = 0; i < t->hLines->count; ++i)
      for (int k = 0; k < t->hLines->line[i]->count; ++k) cells += t->hLines->line[i]->seg[k]->cell != nullptr;
    engine->FreeTblInf(t);
  }
  state.counters["cells"] = cells;  // 200 when the table is read right
  delete engine;
  TYRTermVelko();
}
BENCHMARK(BM_RecogTblStructure)->Unit(benchmark::kMillisecond);
}  // namespace
