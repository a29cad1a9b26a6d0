// A rendered line read through the line recogniser with the printed-
// character classifier: the test dictionary holds the line's own
// characters rendered in IPA Gothic (training font); the line is rendered
// in IPA Mincho (read font, never used for the dictionary). Each base box
// is made a record, recognised through the queue and decided as its own
// group; the heads of the record table then spell the line. This shows the
// path from base boxes to decided records only: the full dictionary and
// accuracy on held-out fonts are not part of it. Skips when ImageMagick or
// the fonts are missing.
#include <gtest/gtest.h>

#include "charseg_fixture.h"
#include "jchar/char/tests/RenderedGlyphs.h"
#include "jchar/charseg/RecogLineStr.h"
#include "velko/cand/TYRCandInf.h"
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

}  // namespace

TEST_F(RenderedLine, MinchoLineReadWithGothicDictionary) {
  if (!Train(ITYRConst::m_nMaxCharSize)) GTEST_SKIP() << "ImageMagick or the IPA Gothic font is missing";
  const std::vector<Glyph> glyphs = Render(kHeldOutFont, 40);
  if (glyphs.size() != kChars) GTEST_SKIP() << "the IPA Mincho font is missing";

  MonoPage page(20 + kChars * 48 + 40, 100);
  std::vector<_BSBOX> boxes;
  boxes.reserve(kChars);
  for (int c = 0; c < kChars; ++c) {
    const Glyph& g = glyphs[c];
    const int x0 = 20 + c * 48, y0 = 20 + (40 - g.h) / 2;
    for (int y = 0; y < g.h; ++y)
      for (int x = 0; x < g.w; ++x)
        if (g.px[y * g.w + x]) page.Set(x0 + x, y0 + y);
    boxes.push_back(_BSBOX{static_cast<int16_t>(x0), static_cast<int16_t>(y0), static_cast<int16_t>(x0 + g.w - 1),
                           static_cast<int16_t>(y0 + g.h - 1), 0, nullptr, nullptr});
  }
  for (int c = 0; c + 1 < kChars; ++c) boxes[c].next = &boxes[c + 1];
  TYRSegLine line{};
  line.SetBounds(20, 60);
  line.widthVal = 40, line.heightVal = 40, line.pitch = 48, line.maxExtent = 60;
  line.baseBoxes = &boxes[0];
  TYRSegLineSet set{};

  RecordFactory factory;
  RecogLineStr rs(2000 * 1000 / 4752, 1, 200, false, ocr_.get(), &factory);
  EXPECT_EQ(rs.MaxCharSize(), ITYRConst::m_nMaxCharSize - 5);
  rs.SetImage(&page.im, 300);
  rs.BindLine(&set, &line, true);
  ASSERT_EQ(rs.SetBox(line.baseBoxes), kChars);
  const int start = 3;
  for (int k = 0; k < kChars; ++k) {
    rs.SetCurBox(k);
    RecogLineStr::Rec* r = rs.MakeRecord(k, k);
    RecogLineStr::SetNextIndex(r, k);
    rs.Record(start + k) = r;
    rs.RecogAndQueue(k, r);
    RecogLineStr::Rec* taken = nullptr;
    int box = -1;
    rs.PopRecogQueue(&taken, &box);
    EXPECT_EQ(taken, r);
    EXPECT_EQ(box, k);
    rs.DecideCand(start, k);
  }
  std::u16string read;
  for (int p = start; p < start + kChars; p = RecogLineStr::NextIndex(rs.Record(p))) {
    ASSERT_NE(rs.Record(p), nullptr);
    read += rs.Record(p)->GetCode(0);
  }
  EXPECT_TRUE(read == std::u16string(kText)) << "read " << read.size() << " characters";
  rs.ClearTable();
}
