// Rendered lines read through the whole driver with the printed-character
// classifier: the test dictionary holds the line's own characters
// rendered in IPA Gothic (training font); the lines are rendered in IPA
// Mincho (read font, never used for the dictionary) at 10.5 and 12 points
// for 300 dpi. The controller cuts the area into its line, the line
// recogniser makes and reads the candidate records and decides the path,
// and the result is a chain of records with their line rectangle ending in
// a line end. The full dictionary and accuracy over held-out pages are not
// part of this. Skips when ImageMagick or the fonts are missing.
#include <gtest/gtest.h>

#include "charseg_fixture.h"
#include "jchar/char/tests/RenderedGlyphs.h"
#include "jchar/charseg/RecogLineStr.h"
#include "velko/cand/TYRCandInf.h"
#include "velko/cand/TYRFreeCandInf.h"
#include "velko/core/ITYRConst.h"
#include "velko/testing/EngineTest.h"

namespace {
using namespace rendered;

class RenderedLine : public EngineThreadTest, public TrainedClassifier {
 protected:
  void TearDown() override {
    ocr_.reset();
    core_.reset();
    EngineThreadTest::TearDown();
  }
};

// The glyphs set in one horizontal line of cells `px` wide, from (40, px).
MonoPage SetLine(const std::vector<Glyph>& glyphs, int px) {
  MonoPage page(80 + kChars * px, 3 * px);
  for (int c = 0; c < kChars; ++c) {
    const Glyph& g = glyphs[c];
    const int x0 = 40 + c * px + (px - g.w) / 2, y0 = px + (px - g.h) / 2;
    for (int y = 0; y < g.h; ++y)
      for (int x = 0; x < g.w; ++x)
        if (g.px[y * g.w + x]) page.Set(x0 + x, y0 + y);
  }
  return page;
}

std::string Utf8(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) {
    if (c < 0x80) out += static_cast<char>(c);
    else if (c < 0x800) out += static_cast<char>(0xC0 | (c >> 6)), out += static_cast<char>(0x80 | (c & 0x3F));
    else
      out += static_cast<char>(0xE0 | (c >> 12)), out += static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
          out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

}  // namespace

TEST_F(RenderedLine, MinchoLineReadWithGothicDictionary) {
  if (!Train(ITYRConst::m_nMaxCharSize)) GTEST_SKIP() << "ImageMagick or the IPA Gothic font is missing";
  for (const int px : {44, 50}) {  // 10.5 and 12 points at 300 dpi
    SCOPED_TRACE(px);
    const std::vector<Glyph> glyphs = Render(kHeldOutFont, px);
    if (glyphs.size() != kChars) GTEST_SKIP() << "the IPA Mincho font is missing";
    MonoPage page = SetLine(glyphs, px);
    RecordFactory factory;
    TYRJCharSegJP seg(4752, core_.get(), nullptr, &factory, ITYRConst::m_nMaxCharSize, 0, 0);
    seg.SetDPI(300);
    const TYR::ITYRRect area(0, 0, page.im.width, page.im.height);
    seg.InitPartCharRecog(&page.im, &area, true, nullptr);
    int progress = 0, characters = 0, steps = 0;
    while (progress >= 0 && steps++ < 10) characters += seg.PartCharRecog(&progress);
    EXPECT_EQ(progress, -1);
    EXPECT_EQ(characters, kChars);
    TYR::tagITYRCandInf* chain = seg.TermPartCharRecog(true, 0);
    ASSERT_NE(chain, nullptr);
    std::u16string read;
    TYR::tagITYRCandInf* last = chain;
    int left = 1 << 30, right = 0, top = 1 << 30, bottom = 0;
    for (TYR::tagITYRCandInf* c = chain; c != nullptr; c = c->next) {
      last = c;
      if (c->IsCR()) continue;
      read += c->GetCode(0);
      left = std::min(left, c->Left()), right = std::max(right, c->Right());
      top = std::min(top, c->Top()), bottom = std::max(bottom, c->Bottom());
    }
    // The test dictionary knows only the line's 19 characters from another
    // font: one look-alike (語 and 読 share their left half) may go astray.
    ASSERT_EQ(read.size(), std::u16string(kText).size()) << Utf8(read);
    int wrong = 0;
    for (size_t i = 0; i < read.size(); ++i) wrong += read[i] != kText[i];
    EXPECT_LE(wrong, 1) << Utf8(read);
    EXPECT_TRUE(last->IsCR());
    // Every record carries the line's rectangle, the line end included.
    for (TYR::tagITYRCandInf* c = chain; c != nullptr; c = c->next) {
      EXPECT_EQ(c->lineRect.x, left);
      EXPECT_EQ(c->lineRect.width, right - left);
      EXPECT_EQ(c->lineRect.y, top);
      EXPECT_EQ(c->lineRect.height, bottom - top);
    }
    TYR2FreeCandInf(chain);
  }
}

TEST_F(RenderedLine, OneCharacterAndOneLineOfAnArea) {
  if (!Train(ITYRConst::m_nMaxCharSize)) GTEST_SKIP() << "ImageMagick or the IPA Gothic font is missing";
  const std::vector<Glyph> glyphs = Render(kHeldOutFont, 50);
  if (glyphs.size() != kChars) GTEST_SKIP() << "the IPA Mincho font is missing";
  MonoPage page = SetLine(glyphs, 50);
  RecordFactory factory;
  TYRJCharSegJP seg(4752, core_.get(), nullptr, &factory, ITYRConst::m_nMaxCharSize, 0, 0);
  seg.SetDPI(300);
  // One character: the cell of the fourth glyph, shrunk to its ink.
  const TYR::ITYRRect cell(40 + 3 * 50, 0, 40 + 4 * 50, page.im.height);
  TYR::tagITYRCandInf* one = seg.RecogOne(&page.im, &cell);
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->GetCode(0), kText[3]);
  EXPECT_GT(one->Left(), cell.Left());
  EXPECT_LT(one->Right(), cell.Right());
  delete one;
  // A blank area reads nothing.
  const TYR::ITYRRect blank(0, 0, 30, 30);
  EXPECT_EQ(seg.RecogLine(&page.im, &blank, true), nullptr);
  // The whole area as one line.
  const TYR::ITYRRect area(0, 0, page.im.width, page.im.height);
  TYR::tagITYRCandInf* line = seg.RecogLine(&page.im, &area, true);
  ASSERT_NE(line, nullptr);
  std::u16string read;
  for (const TYR::tagITYRCandInf* c = line; c != nullptr; c = c->next)
    if (!c->IsCR()) read += c->GetCode(0);
  EXPECT_EQ(read.size(), std::u16string(kText).size()) << Utf8(read);
  TYR2FreeCandInf(line);
}
