// Dark bands of a 1-bit page found for their light type: a black bar with
// white letters, a table's black header row (inverted within its outline,
// so that the table's rules stay whole); no heavy glyph, no solid block
// without type, no dark part of a photograph.
#include <array>
#include <vector>

#include <gtest/gtest.h>

#include "preproc/velkocs/ReversedBands.h"
#include "velko/testing/MonoPage.h"

namespace {

// White "letters" (3-pixel strokes in a 12-pixel pitch, 24 high) cut out of
// the black rectangle x, y, w, h, 6 pixels in from its sides.
void Band(MonoPage& p, int x, int y, int w, int h) {
  p.Fill(x, y, w, h);
  for (int j = y + (h - 24) / 2; j < y + (h + 24) / 2; ++j)
    for (int i = x + 12; i < x + w - 12; ++i)
      if (i % 12 < 3 || (j == y + h / 2 && i % 12 < 9)) p.bits[static_cast<size_t>(j) * p.im.bytesPerRow + i / 8] &=
                                                       static_cast<unsigned char>(~(0x80 >> (i % 8)));
}

TEST(ReversedBands, BandsWithLightTypeAreFoundAndNothingElse) {
  struct Case {
    const char* what;
    void (*draw)(MonoPage&);
    std::vector<std::array<int, 4>> bands;  // left, top, right, bottom
  } cases[] = {
      {"a black bar with white letters", [](MonoPage& p) { Band(p, 100, 100, 600, 60); }, {{100, 100, 700, 160}}},
      {"a band down the page", [](MonoPage& p) { Band(p, 100, 100, 60, 500); }, {{100, 100, 160, 600}}},
      {"a table's header row, its rules going on under it",
       [](MonoPage& p) {
         Band(p, 100, 100, 600, 60);
         for (int x : {100, 300, 697}) p.Fill(x, 160, 3, 200);
         p.Fill(100, 357, 600, 3);
       },
       {{103, 103, 697, 157}}},
      {"a heavy glyph: a solid square with slits", [](MonoPage& p) { Band(p, 100, 100, 90, 90); }, {}},
      {"a bar too thin for type (2 mm at 300 dpi)", [](MonoPage& p) { Band(p, 100, 100, 600, 24); }, {}},
      {"a solid black bar, no type in it", [](MonoPage& p) { p.Fill(100, 100, 600, 60); }, {}},
      {"a bar in a dark photograph", [](MonoPage& p) {
         for (int y = 0; y < 400; ++y)
           for (int x = 0; x < 800; ++x)
             if ((x * 7 + y * 13) % 5 < 3) p.Set(x, y);
         Band(p, 100, 100, 600, 60);
       }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MonoPage page(800, 700);
    c.draw(page);
    std::vector<std::array<int, 4>> got;
    for (const TYR::ITYRRect& r : FindReversedBands(page.im, 300))
      got.push_back({r.Left(), r.Top(), r.Right(), r.Bottom()});
    EXPECT_EQ(got, c.bands);
  }
}

}  // namespace
