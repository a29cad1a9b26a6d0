// Records to model: text lines and fonts, pictures through the image
// listener, figure operators, and tables with merges, lines and colours.
#include <gtest/gtest.h>

#include <string>

#include "record_builder.h"
#include "zqaplrgn/zq_aplrgn.h"
#include "zqdocument/document.h"
#include "zqdocument/figure.h"
#include "zqdocument/font.h"
#include "zqdocument/image.h"
#include "zqdocument/line.h"
#include "zqdocument/page.h"
#include "zqdocument/table.h"

namespace {

// Gathers the character codes as UTF-16 and converts the whole line to UTF-8, so expectations can
// be plain string literals, あ included.
std::string LineText(CZqDocLine* line) {
  std::u16string s;
  for (int i = 0; i < line->GetCharacterCount(); ++i) s.push_back(line->GetCharacter(i)->GetCode());
  return platform::Utf16ToUtf8(s);
}

std::vector<std::string> Lines(CZqDocRegionCharacter* region) {
  std::vector<std::string> out;
  for (int i = 0; i < region->GetLineCount(); ++i) out.push_back(LineText(region->GetLine(i)));
  return out;
}

// Gives each test a fresh record builder, document and converter, so page 0 starts out unused.
class ToDoc : public ::testing::Test {
 protected:
  // Reads the builder's first record at the time of the call, so the regions have to be built
  // before it. A result other than `expect` is reported without ending the test, and the page is
  // returned even after an expected failure, so a partial page can be examined.
  CZqDocPage* Convert(int figuresAsPictures = 0, _TYR_ConvInf* info = nullptr, int expect = 0) {
    EXPECT_EQ(conv.AplrgnToZqDoc(0, &doc, rb.First(), CSize(2480, 3508), info, figuresAsPictures), expect);
    return doc.GetPage(0);
  }
  // The index is the region's position on page 0. The cast gives null when that region has another
  // type.
  template <typename T>
  T* RegionAt(int i) {
    return dynamic_cast<T*>(doc.GetPage(0)->GetRegion(i));
  }

  RecordBuilder rb;
  CZqDocDocument doc;
  CZqAplrgn conv;
};

TEST_F(ToDoc, PageTakesTheFirstRecordsResolutionAndTheGivenSize) {
  // Only the x resolution is set, so the two axes differ and mixing them up would fail the test.
  rb.Region(APL_KIND_PICTURE, 0, 0, 10, 10)->xRes = 200;
  CZqDocPage* page = Convert();
  EXPECT_EQ(page->GetXResolution(), 200);
  EXPECT_EQ(page->GetYResolution(), 300);
  EXPECT_EQ(page->GetPageWidth(), 2480);
  EXPECT_EQ(page->GetPageHeight(), 3508);
}

TEST_F(ToDoc, LineFeedsSplitTheChainIntoLines) {
  // A carriage return ends a line just as a line feed does, so "\r\nあ" gives two empty lines
  // before あ.
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  } cases[] = {
      {"AB\nC", {"AB", "C"}},
      {"AB\n", {"AB", ""}},  // a closing line feed leaves an empty line
      {"\r\nあ", {"", "", "あ"}},
  };
  for (const Case& c : cases) {
    // Each case has its own document and builder, so region 0 of page 0 is that case's text; only
    // the converter is shared.
    CZqDocDocument d;
    RecordBuilder b;
    _APL_REGN* r = b.Region(APL_KIND_TEXT, 5, 6, 100, 20);
    r->recogPr = b.Chain(c.text);
    r->dispAttr.charSpacing = 3;
    r->dispAttr.lineSpacing = 7;
    ASSERT_EQ(conv.AplrgnToZqDoc(0, &d, r, CSize(100, 100), nullptr, 0), 0);
    auto* text = dynamic_cast<CZqDocRegionCharacter*>(d.GetPage(0)->GetRegion(0));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(Lines(text), c.lines) << c.text;
    EXPECT_EQ(text->GetCharSpace(), 3.0f);
    EXPECT_EQ(text->GetLineSpace(), 7.0f);
    double l, t, rt, bt;
    text->GetRect(l, t, rt, bt);
    // Records hold a corner and a size, the model holds edges: 5 + 100 = 105 and 6 + 20 = 26.
    EXPECT_EQ(std::vector<double>({l, t, rt, bt}), std::vector<double>({5, 6, 105, 26}));
  }
}

TEST_F(ToDoc, CharacterBoxesAndDirection) {
  _APL_REGN* r = rb.Region(APL_KIND_TEXT, 0, 0, 50, 200);
  // Record direction 2 becomes model direction 0, the same pairing the table conversion uses for
  // cells.
  r->attr.direction = 2;
  r->recogPr = rb.Chain("X", 40, 50);
  Convert();
  auto* text = RegionAt<CZqDocRegionCharacter>(0);
  EXPECT_EQ(text->GetDirection(), 0);
  double l, t, rt, bt;
  text->GetLine(0)->GetCharacter(0)->GetRect(l, t, rt, bt);
  EXPECT_EQ(std::vector<double>({l, t, rt, bt}), std::vector<double>({40, 50, 50, 62}));
}

TEST_F(ToDoc, FontsComeFromTheRecordElseTheCandidateAndAreShared) {
  // Empty record face: each candidate's face and size; equal attributes
  // share one font, the italic and struck-out ones get their own.
  _APL_REGN* r = rb.Region(APL_KIND_TEXT, 0, 0, 100, 20);
  _TYR_CandInf* chain = rb.Chain("abcd", 0, 0, "Arial", 120, 0, 0x0000FF);
  // Bit 0x2 makes the third character, c, italic; bit 0x8 below makes the fourth, d, struck out.
  chain->next->next->effects = 0x2;
  chain->next->next->next->effects = 0x8;
  r->recogPr = chain;
  // A face field without its terminator is read as 31 bytes.
  _APL_REGN* r2 = rb.Region(APL_KIND_TEXT, 0, 30, 100, 20);
  std::memset(r2->dispAttr.faceName, 'Z', sizeof r2->dispAttr.faceName);
  // Record sizes are tenths of a point, so 95 gives 9.5. This record has a face, so its size wins
  // over the candidate's 120.
  r2->dispAttr.fontSize = 95;
  r2->recogPr = rb.Chain("e", 0, 30, "Arial", 120);
  Convert();
  auto* text = RegionAt<CZqDocRegionCharacter>(0);
  CZqDocLine* line = text->GetLine(0);
  EXPECT_EQ(line->GetCharacter(0)->GetFont(), line->GetCharacter(1)->GetFont());
  CZqDocFont* plain = doc.GetFont(line->GetCharacter(0)->GetFont());
  EXPECT_EQ(plain->GetFontSize(), 12.0f);
  EXPECT_EQ(plain->GetFontColor(), 0x0000FFu);
  EXPECT_FALSE(plain->IsItalic());
  EXPECT_TRUE(doc.GetFont(line->GetCharacter(2)->GetFont())->IsItalic());
  EXPECT_TRUE(doc.GetFont(line->GetCharacter(3)->GetFont())->IsStrikeOut());
  auto* second = RegionAt<CZqDocRegionCharacter>(1);
  EXPECT_EQ(doc.GetFont(second->GetLine(0)->GetCharacter(0)->GetFont())->GetFontSize(), 9.5f);  // half points kept
  // One font shared by a and b, one each for c and d, and one for e of the second region.
  EXPECT_EQ(doc.GetFontCount(), 4);
}

struct FakeImages : CZqAplrgnImageListener {
  int SaveImage(RECT rect, CString* path) override {
    rects.push_back(rect);
    *path = ("pic" + std::to_string(rects.size()) + ".png").c_str();
    // The rectangle is stored before this test, so `failAt` counts calls from 1 and its default 0
    // fails none.
    return rects.size() == failAt ? 1 : 0;
  }
  std::vector<RECT> rects;
  size_t failAt = 0;
};

TEST_F(ToDoc, PicturesGoThroughTheImageListener) {
  rb.Region(APL_KIND_PICTURE, 10, 20, 30, 40);
  rb.Region(APL_KIND_FIGURE, 1, 2, 3, 4);  // no data, but taken as a picture
  FakeImages images;
  // Conversion calls back into this local object, so it is registered before Convert and must
  // outlive that call.
  conv.AddImageListener(&images);
  Convert(1);
  ASSERT_EQ(images.rects.size(), 2u);
  // The listener gets edges, not sizes: 10 + 30 = 40 and 20 + 40 = 60.
  EXPECT_EQ(images.rects[0].right, 40);
  EXPECT_EQ(images.rects[0].bottom, 60);
  EXPECT_EQ(RegionAt<CZqDocRegionImage>(0)->GetFilePath(), CString("pic1.png"));
  EXPECT_EQ(RegionAt<CZqDocRegionImage>(1)->GetFilePath(), CString("pic2.png"));
}

TEST_F(ToDoc, FailingImageListenerEndsThePageKeepingEarlierRegions) {
  rb.Region(APL_KIND_PICTURE, 0, 0, 10, 10);
  rb.Region(APL_KIND_PICTURE, 0, 0, 10, 10);
  rb.Region(APL_KIND_TEXT, 0, 0, 10, 10);
  FakeImages images;
  images.failAt = 2;
  conv.AddImageListener(&images);
  CZqDocPage* page = Convert(0, nullptr, 1);
  // Only the first picture stays: the one whose save failed is not kept, and the text after it is
  // not converted.
  EXPECT_EQ(page->GetRegionCount(), 1);
}

TEST_F(ToDoc, PictureWithoutListenerHasNoPath) {
  rb.Region(APL_KIND_PICTURE, 0, 0, 10, 10);
  // A missing listener is no failure: the call still returns 0 and the image region is made.
  Convert();
  EXPECT_TRUE(RegionAt<CZqDocRegionImage>(0)->GetFilePath().IsEmpty());
}

TEST_F(ToDoc, CyclicListEndsWithAFailure) {
  _APL_REGN* a = rb.Region(APL_KIND_PICTURE, 0, 0, 10, 10);
  a->next = a;
  EXPECT_EQ(conv.AplrgnToZqDoc(0, &doc, a, CSize(10, 10), nullptr, 0), 1);
  // The record is converted once, and meeting it again ends the page with result 1.
  EXPECT_EQ(doc.GetPage(0)->GetRegionCount(), 1);
  // A null record list gives the same failure result.
  EXPECT_EQ(conv.AplrgnToZqDoc(1, &doc, nullptr, CSize(10, 10), nullptr, 0), 1);
}

TEST_F(ToDoc, CyclicChainEndsAtTheRepeatedRecord) {
  _APL_REGN* r = rb.Region(APL_KIND_TEXT, 0, 0, 10, 10);
  _TYR_CandInf* chain = rb.Chain("ab");
  // The second candidate leads back to the first. Unlike a cyclic region list, this still converts
  // with result 0, and each character appears once.
  chain->next->next = chain;
  r->recogPr = chain;
  Convert();
  EXPECT_EQ(Lines(RegionAt<CZqDocRegionCharacter>(0)), std::vector<std::string>{"ab"});
}

}  // namespace
