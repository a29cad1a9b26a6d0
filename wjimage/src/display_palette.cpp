// The library's 256-colour display palette: the twenty fixed colours, the
// 6x6x6 colour cube without its corners and a grey ramp.
#include <new>
#include "dib_internal.h"

// Fills all 256 entries: 10 low fixed colours, 216 - 8 = 208 cube colours, 28 greys and 10 high
// fixed colours. A change to one group must be balanced in another, as put does not check its
// index. The caller releases the result with DeleteWjPalette; null means no memory.
HPALETTE CreateDisplayPalette() {
  auto* pal = new (std::nothrow) WjPalette{};
  if (!pal) return nullptr;
  pal->palVersion = 0x300;
  pal->palNumEntries = 256;
  static const BYTE kLow[10][3] = {{0, 0, 0},       {0x80, 0, 0},       {0, 0x80, 0},       {0x80, 0x80, 0},
                                   {0, 0, 0x80},    {0x80, 0, 0x80},    {0, 0x80, 0x80},    {0xC0, 0xC0, 0xC0},
                                   {0xC0, 0xDC, 0xC0}, {0xA6, 0xCA, 0xF0}};
  static const BYTE kHigh[10][3] = {{0xFF, 0xFB, 0xF0}, {0xA0, 0xA0, 0xA4}, {0x80, 0x80, 0x80}, {0xFF, 0, 0},
                                    {0, 0xFF, 0},       {0xFF, 0xFF, 0},    {0, 0, 0xFF},       {0xFF, 0, 0xFF},
                                    {0, 0xFF, 0xFF},    {0xFF, 0xFF, 0xFF}};
  int n = 0;
  auto put = [&](BYTE r, BYTE g, BYTE b) { pal->palPalEntry[n++] = PALETTEENTRY{r, g, b, 0}; };
  for (auto& c : kLow) put(c[0], c[1], c[2]);
  static const BYTE kLevels[6] = {0x00, 0x33, 0x66, 0x99, 0xCC, 0xFF};
  auto edge = [](BYTE v) { return v == 0 || v == 0xFF; };
  for (BYTE r : kLevels)
    for (BYTE g : kLevels)
      for (BYTE b : kLevels)
        if (!(edge(r) && edge(g) && edge(b))) put(r, g, b);
  // The greys run from 9 to 252 in steps of 9; black and white are fixed colours.
  for (int i = 1; i <= 28; ++i) put(static_cast<BYTE>(9 * i), static_cast<BYTE>(9 * i), static_cast<BYTE>(9 * i));
  for (auto& c : kHigh) put(c[0], c[1], c[2]);
  return pal;
}

void DeleteWjPalette(HPALETTE palette) { delete palette; }
