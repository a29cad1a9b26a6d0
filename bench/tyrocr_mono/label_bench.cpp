// Labels an A4 page at 300 dpi (2480 x 3508) of text rendered with FreeType
// and reports pages per second.
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include "preproc/mono/TYRLabel.h"
#include "velko/core/VelkoInit.h"

namespace {
constexpr int kWidth = 2480;
constexpr int kHeight = 3508;
constexpr int kStride = (kWidth + 31) / 32 * 4;
const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A page of 10-point text (about 42 pixels a line) with 150-pixel margins.
std::vector<unsigned char> RenderPage() {
  std::vector<unsigned char> bits(static_cast<size_t>(kStride) * kHeight, 0);
  FT_Library lib;
  FT_Face face;
  if (FT_Init_FreeType(&lib) != 0 || FT_New_Face(lib, kFont, 0, &face) != 0) return bits;
  FT_Set_Pixel_Sizes(face, 0, 36);
  const char* text = "The quick brown fox jumps over the lazy dog, 0123456789; pack my box with five dozen jugs. ";
  const size_t len = std::strlen(text);
  size_t k = 0;
  for (int base = 200; base < kHeight - 150; base += 48) {
    int pen = 150;
    while (pen < kWidth - 200) {
      if (FT_Load_Char(face, static_cast<unsigned char>(text[k++ % len]), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0)
        continue;
      const FT_Bitmap& bm = face->glyph->bitmap;
      const int x0 = pen + face->glyph->bitmap_left;
      const int y0 = base - face->glyph->bitmap_top;
      for (unsigned r = 0; r < bm.rows; ++r)
        for (unsigned c = 0; c < bm.width; ++c)
          if (bm.buffer[r * bm.pitch + c / 8] & (0x80 >> (c % 8))) {
            const int x = x0 + static_cast<int>(c);
            const int y = y0 + static_cast<int>(r);
            if (x >= 0 && x < kWidth && y >= 0 && y < kHeight)
              bits[static_cast<size_t>(y) * kStride + x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
          }
      pen += static_cast<int>(face->glyph->advance.x >> 6);
    }
  }
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  return bits;
}

void BM_LabelA4TextPage(benchmark::State& state) {
  TYRInitVelko(nullptr, nullptr, 0, 0);
  std::vector<unsigned char> bits = RenderPage();
  tagTYR_IMAGE image;
  image.bits = bits.data();
  image.width = kWidth;
  image.height = kHeight;
  image.bytesPerRow = kStride;
  ITYRLabel* label = ITYRLabel::CreateLabeler(nullptr, &image);
  const TYR::ITYRRect area(0, 0, kWidth, kHeight);
  int boxes = 0;
  for (auto _ : state) {
    _OUTBOX* first = nullptr;
    label->GetRect(area, &first);
    boxes = 0;
    for (_OUTBOX* b = first; b != nullptr; b = b->next) ++boxes;
    label->DeleteAll();
    benchmark::DoNotOptimize(first);
  }
  state.counters["boxes"] = boxes;
  state.counters["pages/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  delete label;
  TYRTermVelko();
}
BENCHMARK(BM_LabelA4TextPage)->Unit(benchmark::kMillisecond);
}  // namespace
