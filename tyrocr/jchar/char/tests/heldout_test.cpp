// Held-out font: a test dictionary is made from characters rendered in IPA
// Gothic (training font), and the same characters rendered in IPA Mincho
// (evaluation font, never used for the dictionary) must come back as their
// own class. The dictionary's records are the Gothic glyphs' mean mesh and
// peripheral vectors with a pure mesh distance (no eigen-projections), one
// prototype per class; the filler records that a classifier's fixed indexes
// need are far from every glyph. Skips when ImageMagick or the fonts are
// missing.
#include <algorithm>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "jchar/char/JOcrJP.h"
#include "jchar/char/tests/RenderedGlyphs.h"
#include "velko/testing/EngineTest.h"

namespace {
using namespace rendered;

class HeldOutFont : public EngineThreadTest, public TrainedClassifier {
 protected:
  void TearDown() override {
    ocr_.reset();
    core_.reset();
    EngineThreadTest::TearDown();
  }
  // How many glyphs of the font come back as their own class.
  int Correct(const std::vector<Glyph>& glyphs, std::string* misses) {
    int right = 0;
    for (int c = 0; c < kChars; ++c) {
      Drawn drawn(glyphs[c]);
      ITYRCandInfBase cand(drawn.rect);
      ocr_->Recog(&cand, &drawn.page.im, std::max(glyphs[c].w, glyphs[c].h), IJOcr::kNoPosition);
      if (cand.cand[0].code == kText[c]) ++right;
      else *misses += std::to_string(c) + " ";
    }
    return right;
  }
};

TEST_F(HeldOutFont, MinchoCharactersComeBackAsTheirOwnClass) {
  if (!Train()) GTEST_SKIP() << "ImageMagick or the IPA Gothic font is missing";
  const std::vector<Glyph> mincho = Render(kHeldOutFont, 40);
  if (mincho.size() != kChars) GTEST_SKIP() << "the IPA Mincho font is missing";
  std::string misses;
  const int searched = Correct(mincho, &misses);
  ocr_->SetFullSearch(true);
  std::string fullMisses;
  const int exhaustive = Correct(mincho, &fullMisses);
  std::printf("held-out IPA Mincho: %d of %d by the search, %d by the exhaustive search\n", searched, kChars,
              exhaustive);
  EXPECT_EQ(searched, kChars) << "missed " << misses;
  EXPECT_EQ(exhaustive, kChars) << "missed " << fullMisses;
  // The Japanese classifier (more passes, fewer first-pass candidates, its
  // rules after every search) reads them the same way.
  ocr_.reset(new JOcrJP(core_.get(), 4000, 0, 190));
  std::string jpMisses;
  EXPECT_EQ(Correct(mincho, &jpMisses), kChars) << "missed " << jpMisses;
}

}  // namespace
