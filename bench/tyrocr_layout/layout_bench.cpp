// Layout analysis of an A4 page at 300 dpi (2480 x 3508) of horizontal
// Japanese text (10.5 points, IPA Gothic, rendered with FreeType) in two
// columns with a ruled line and a picture block; reports pages per second.
#include <vector>

#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include "jchar/layout/TYRLayout.h"
#include "jchar/layout/TYRRegn.h"
#include "velko/core/TYRException.h"
#include "velko/core/VelkoInit.h"
#include "velko/geometry/ITYRRect.h"

namespace {
constexpr int kWidth = 2480;
constexpr int kHeight = 3508;
constexpr int kStride = (kWidth + 31) / 32 * 4;
const char* const kFont = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
const char32_t kText[] = U"文字認識の技術は紙の書類を電子化するために広く使われている。画像から行と段落を見つけ、読む順序を決める。";

void SetPixel(std::vector<unsigned char>& bits, int x, int y) {
  if (x >= 0 && x < kWidth && y >= 0 && y < kHeight)
    bits[static_cast<size_t>(y) * kStride + x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
}

std::vector<unsigned char> RenderPage() {
  std::vector<unsigned char> bits(static_cast<size_t>(kStride) * kHeight, 0);
  FT_Library lib;
  FT_Face face;
  if (FT_Init_FreeType(&lib) != 0 || FT_New_Face(lib, kFont, 0, &face) != 0) return bits;
  FT_Set_Pixel_Sizes(face, 0, 44);
  const size_t len = sizeof(kText) / sizeof(kText[0]) - 1;
  size_t k = 0;
  const int columns[2][2] = {{200, 1180}, {1300, 2280}};
  for (const auto& col : columns)
    for (int base = 900; base < kHeight - 250; base += 72) {
      for (int pen = col[0]; pen < col[1] - 44;) {
        if (FT_Load_Char(face, kText[k++ % len], FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) continue;
        const FT_Bitmap& bm = face->glyph->bitmap;
        for (unsigned r = 0; r < bm.rows; ++r)
          for (unsigned c = 0; c < bm.width; ++c)
            if (bm.buffer[r * bm.pitch + c / 8] & (0x80 >> (c % 8)))
              SetPixel(bits, pen + face->glyph->bitmap_left + static_cast<int>(c),
                       base - face->glyph->bitmap_top + static_cast<int>(r));
        pen += static_cast<int>(face->glyph->advance.x >> 6);
      }
    }
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  // A picture block and a ruled line above the text.
  for (int y = 250; y < 700; ++y)
    for (int x = 200; x < 1100; ++x)
      if ((x * 7 + y * 3) % 5 != 0) SetPixel(bits, x, y);
  for (int y = 780; y < 786; ++y)
    for (int x = 200; x < 2280; ++x) SetPixel(bits, x, y);
  return bits;
}

void BM_LayoutA4TextPage(benchmark::State& state) {
  TYRInitVelko(nullptr, nullptr, 0, 0);
  std::vector<unsigned char> bits = RenderPage();
  tagTYR_IMAGE image;
  image.bits = bits.data();
  image.width = kWidth;
  image.height = kHeight;
  image.bytesPerRow = kStride;
  TYRLayout lay(TYR_LAYOUT_AUTO, false, 100);
  const TYR::ITYRRect area(0, 0, kWidth, kHeight);
  int regions = 0;
  for (auto _ : state) {
    TYR::tagTYRRegn* out = nullptr;
    try {
      lay.RecogLayout(300, image, area, &out, nullptr);
    } catch (const TYRWarning&) {
    }
    regions = 0;
    for (TYR::tagTYRRegn* r = out; r; r = r->next) ++regions;
    TYR2FreeRegionInf(out);
  }
  state.counters["regions"] = regions;
  state.counters["pages/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  TYRTermVelko();
}
BENCHMARK(BM_LayoutA4TextPage)->Unit(benchmark::kMillisecond);
}  // namespace
