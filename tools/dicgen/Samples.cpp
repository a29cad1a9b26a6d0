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
          {"/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf", 0, true},
          {"/usr/share/fonts/opentype/ipaexfont-gothic/ipaexg.ttf", 0},
          {"/usr/share/fonts/opentype/ipaexfont-mincho/ipaexm.ttf", 0, true},
          {"/usr/share/fonts/truetype/vlgothic/VL-Gothic-Regular.ttf", 0},
          {"/usr/share/fonts/truetype/horai-umefont/ume-tgo4.ttf", 0},
          {"/usr/share/fonts/truetype/horai-umefont/ume-tmo3.ttf", 0, true},
          {"/usr/share/fonts/truetype/hanazono/HanaMinA.ttf", 0, true},
          {"/usr/share/fonts/truetype/ipamj/ipamjm.ttf", 0, true},
          {"/usr/share/fonts/opentype/mplus/Mplus1-Regular.otf", 0},
          {"/usr/share/fonts/opentype/mplus/Mplus2-Regular.otf", 0},
          {"/usr/share/fonts/truetype/konatu/Konatu.ttf", 0}};
}

std::vector<FontSpec> WideTrainingFonts() {
  std::vector<FontSpec> fonts = TrainingFonts();
  // Umefont's other Gothic weight (O5), its S kanji and its S Mincho.
  const std::string ume = "/usr/share/fonts/truetype/horai-umefont/";
  fonts.push_back({ume + "ume-tgo5.ttf", 0});
  fonts.push_back({ume + "ume-tgs4.ttf", 0});
  fonts.push_back({ume + "ume-tms3.ttf", 0, true});
  // Every further weight of M+ 1, thin to black, sharing the place of about
  // one face (M+ 2 draws the same kanji).
  const std::string mplus = "/usr/share/fonts/opentype/mplus/Mplus1-";
  for (const char* weight : {"Thin", "ExtraLight", "Light", "Medium", "SemiBold", "Bold", "ExtraBold", "Black"}) {
    FontSpec f{mplus + weight + ".otf", 0};
    f.share = 0.15;
    fonts.push_back(f);
  }
  // Only the kanji: the kana, signs, digits and Latin letters keep the
  // first faces. So the faces that add other kana only (M+ 2's further
  // weights, MigMix, Umefont's C kana) add nothing; Migu draws as MigMix,
  // Takao as IPAfont (the same outlines), and IPAfont's proportional faces
  // and VL PGothic differ from their fixed-pitch twins only in widths.
  for (size_t f = TrainingFonts().size(); f < fonts.size(); ++f) fonts[f].kanjiOnly = true;
  return fonts;
}

// Face 0 of the Debian collections is the Japanese one.
std::vector<FontSpec> HeldOutFonts() {
  return {{"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 0},
          {"/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc", 0}};
}

std::vector<FontSpec> TrainingFonts(const std::string& set) {
  const std::string noto = "/usr/share/fonts/opentype/noto/";
  const std::string arphic = "/usr/share/fonts/truetype/arphic";
  // Collection faces: Noto CJK 1 KR, 2 SC, 3 TC; AR PL 0 CN, 2 TW.
  if (set == "sc")
    return {{noto + "NotoSansCJK-Regular.ttc", 2}, {noto + "NotoSerifCJK-Regular.ttc", 2},
            {noto + "NotoSansCJK-Bold.ttc", 2},    {arphic + "/uming.ttc", 0},
            {arphic + "/ukai.ttc", 0},             {arphic + "-gbsn00lp/gbsn00lp.ttf", 0},
            {"/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf", 0}};
  if (set == "tc")
    return {{noto + "NotoSansCJK-Regular.ttc", 3}, {noto + "NotoSerifCJK-Regular.ttc", 3},
            {noto + "NotoSansCJK-Bold.ttc", 3},    {arphic + "/uming.ttc", 2},
            {arphic + "/ukai.ttc", 2},             {arphic + "-bsmi00lp/bsmi00lp.ttf", 0},
            {"/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf", 0}};
  if (set == "kr")
    return {{noto + "NotoSansCJK-Regular.ttc", 1},
            {noto + "NotoSerifCJK-Regular.ttc", 1},
            {noto + "NotoSansCJK-Bold.ttc", 1},
            {"/usr/share/fonts/truetype/nanum/NanumGothic.ttf", 0},
            {"/usr/share/fonts/truetype/nanum/NanumMyeongjo.ttf", 0},
            {"/usr/share/fonts/truetype/nanum/NanumMyeongjoBold.ttf", 0},
            {"/usr/share/fonts/truetype/nanum/NanumBarunGothic.ttf", 0},
            {"/usr/share/fonts/truetype/nanum/NanumSquareR.ttf", 0},
            {noto + "NotoSerifCJK-Bold.ttc", 1},
            {"/usr/share/fonts/truetype/baekmuk/batang.ttf", 0},
            {"/usr/share/fonts/truetype/baekmuk/dotum.ttf", 0},
            {"/usr/share/fonts/truetype/baekmuk/gulim.ttf", 0}};
  return TrainingFonts();
}

std::vector<FontSpec> HeldOutFonts(const std::string& set) {
  if (set == "sc" || set == "tc")
    return {{"/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc", 0}, {"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", 0}};
  if (set == "kr")
    return {{"/usr/share/fonts/truetype/unfonts-core/UnDotum.ttf", 0},
            {"/usr/share/fonts/truetype/unfonts-core/UnBatang.ttf", 0}};
  return HeldOutFonts();
}

char16_t RenderCode(const ClassEntry& e) { return e.code; }

}  // namespace dicgen
