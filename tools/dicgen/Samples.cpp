#include "Samples.h"

#include <algorithm>
#include <cmath>

#include "jchar/char/CharFeatures.h"
#include "preproc/mono/TYRRunLen.h"
#include "velko/testing/MonoPage.h"

namespace dicgen {

void ReadGlyph(const Glyph& g, TYRRunLen* runs, Sample* s) {
  MonoPage page(g.w + 8, g.h + 8);
  for (int y = 0; y < g.h; ++y)
    for (int x = 0; x < g.w; ++x)
      if (g.px[static_cast<size_t>(y) * g.w + x]) page.Set(4 + x, 4 + y);
  TYR::ITYRRect rect(4, 4, 4 + g.w, 4 + g.h);
  CalcMeshFeat49(&page.im, &rect, s->mesh);
  CalcPeriFeat64(&rect, &page.im, s->peri, runs);
  const double em = g.em;
  s->h = static_cast<int>(std::lround(g.h * 100.0 / em));
  s->w = static_cast<int>(std::lround(g.w * 100.0 / em));
  s->aspect = static_cast<int>(std::lround(g.h * 100.0 / g.w));
  const int b = g.em - g.top + 1;  // upper edge to the line's lower edge, plus one
  s->pos = static_cast<int>(std::lround((2.0 * b - g.h) * 50.0 / em));
  const int bv = g.em - g.left + 1;
  s->posV = static_cast<int>(std::lround((2.0 * bv - g.w) * 50.0 / em));
}

std::vector<FontSpec> TrainingFonts() {
  return {{"/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", 0},
          {"/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf", 0},
          {"/usr/share/fonts/opentype/ipaexfont-gothic/ipaexg.ttf", 0},
          {"/usr/share/fonts/opentype/ipaexfont-mincho/ipaexm.ttf", 0},
          {"/usr/share/fonts/truetype/vlgothic/VL-Gothic-Regular.ttf", 0},
          {"/usr/share/fonts/truetype/horai-umefont/ume-tgo4.ttf", 0},
          {"/usr/share/fonts/truetype/horai-umefont/ume-tmo3.ttf", 0},
          {"/usr/share/fonts/truetype/hanazono/HanaMinA.ttf", 0},
          {"/usr/share/fonts/truetype/ipamj/ipamjm.ttf", 0},
          {"/usr/share/fonts/opentype/mplus/Mplus1-Regular.otf", 0},
          {"/usr/share/fonts/opentype/mplus/Mplus2-Regular.otf", 0},
          {"/usr/share/fonts/truetype/konatu/Konatu.ttf", 0}};
}

// Face 0 of the Debian collections is the Japanese one.
std::vector<FontSpec> HeldOutFonts() {
  return {{"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 0},
          {"/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc", 0}};
}

char16_t RenderCode(const ClassEntry& e) { return e.code; }

}  // namespace dicgen
