// Documents and pages: font and page lists, properties, page defaults and
// the region list.
#include <gtest/gtest.h>

#include "zqdocument/document.h"
#include "zqdocument/font.h"
#include "zqdocument/page.h"
#include "zqdocument/region.h"

// Pins down how documents and pages treat their lists, mostly at the edges: failed searches,
// indexes out of range, gaps and insertion beyond the ends. The document throws for a bad page or
// font index, whereas the page answers a bad region index with null or ignores it. Objects made
// with new are handed to the lists, and the tests then use the raw pointers just to check identity
// and order.
TEST(ZqDocDocument, FontListFindsTheFirstEqualFont) {
  CZqDocDocument doc;
  CZqDocFont probe;
  EXPECT_EQ(doc.FindFont(&probe), -1);
  EXPECT_EQ(doc.AddFont(new CZqDocFont), 0);
  EXPECT_EQ(doc.AddFont(new CZqDocFont), 1);  // no search for an equal font
  EXPECT_EQ(doc.FindFont(&probe), 0);
  probe.SetFontSize(12);
  EXPECT_EQ(doc.FindFont(&probe), -1);
  EXPECT_EQ(doc.GetFontCount(), 2);
}

// One page makes 0 the sole valid index, so -1 and 1 test both sides of the range. The font list
// is empty, so even 0 throws.
TEST(ZqDocDocument, IndexErrorsThrowForFontsAndPages) {
  CZqDocDocument doc;
  doc.AddPage();
  EXPECT_THROW(doc.GetPage(-1), CInvalidArgException);
  EXPECT_THROW(doc.GetPage(1), CInvalidArgException);
  EXPECT_NE(doc.GetPage(0), nullptr);
  EXPECT_THROW(doc.GetFont(0), CInvalidArgException);
}

// Adding at index 3 of an empty document grows the list to 4, with null in positions 0 to 2.
// Callers that walk the pages therefore have to expect null. A plain AddPage then appends at 4 and
// does not fill a gap.
TEST(ZqDocDocument, AddPageAtAnIndexLeavesEmptyPositions) {
  CZqDocDocument doc;
  CZqDocPage* page = doc.AddPage(3);
  ASSERT_EQ(doc.GetPageCount(), 4);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(doc.GetPage(i), nullptr);
  EXPECT_EQ(doc.GetPage(3), page);
  EXPECT_EQ(doc.AddPage(), 4);
}

TEST(ZqDocDocument, PropertiesStartEmptyAndNullClears) {
  CZqDocDocument doc;
  EXPECT_STREQ(doc.GetCreatorName(), "");
  doc.SetCreatorName("someone");
  doc.SetCompanyName("company");
  EXPECT_STREQ(doc.GetCreatorName(), "someone");
  EXPECT_STREQ(doc.GetCompanyName(), "company");
  doc.SetCreatorName(nullptr);
  EXPECT_STREQ(doc.GetCreatorName(), "");
}

TEST(ZqDocDocument, RunTimeClassNamesTheClassAndItsBase) {
  CZqDocDocument doc;
  EXPECT_STREQ(doc.GetRuntimeClass()->m_lpszClassName, "CZqDocDocument");
  EXPECT_TRUE(doc.IsKindOf(RUNTIME_CLASS(CObject)));
  CZqDocRegionCharacter text;
  EXPECT_TRUE(text.IsKindOf(RUNTIME_CLASS(CZqDocRegion)));
  EXPECT_FALSE(text.IsKindOf(RUNTIME_CLASS(CZqDocPage)));
}

TEST(ZqDocPage, NewPageDefaultsAndDirection) {
  CZqDocPage page;
  EXPECT_EQ(page.GetPageWidth(), 0);
  EXPECT_EQ(page.GetPageHeight(), 0);
  EXPECT_EQ(page.GetXResolution(), 400);
  EXPECT_EQ(page.GetYResolution(), 400);
  // The margins are combined with OR, so the result is 0 only if all four are 0.
  EXPECT_EQ(page.GetMarginLeft() | page.GetMarginTop() | page.GetMarginRight() | page.GetMarginBottom(), 0);
  EXPECT_EQ(page.GetDirection(), 0);
  EXPECT_EQ(page.GetRegionCount(), 0);
  struct {
    LONG w, h;
    int direction;
  } cases[] = {{3000, 2000, 1}, {2000, 3000, 0}, {2000, 2000, 0}};
  for (auto c : cases) {
    page.SetPageWidth(c.w);
    page.SetPageHeight(c.h);
    EXPECT_EQ(page.GetDirection(), c.direction) << c.w << "x" << c.h;
    EXPECT_EQ(page.GetPageSize().cx, c.w);
    EXPECT_EQ(page.GetPageSize().cy, c.h);
  }
}

// The list goes from a, b to front, a, b, then gets back at position 3, and middle at 2 pushes b
// and back one place on.
TEST(ZqDocPage, InsertRegionClampsTheIndex) {
  CZqDocPage page;
  auto* a = new CZqDocRegionCharacter;
  auto* b = new CZqDocRegionCharacter;
  page.AddRegion(a);
  page.AddRegion(b);
  auto* front = new CZqDocRegionCharacter;
  EXPECT_EQ(page.InsertRegion(-5, front), 0);
  auto* back = new CZqDocRegionCharacter;
  EXPECT_EQ(page.InsertRegion(7, back), 3);
  auto* middle = new CZqDocRegionCharacter;
  EXPECT_EQ(page.InsertRegion(2, middle), 2);
  CZqDocRegion* expected[] = {front, a, middle, b, back};
  ASSERT_EQ(page.GetRegionCount(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(page.GetRegion(i), expected[i]) << i;
  EXPECT_EQ(page.GetRegion(-1), nullptr);
  EXPECT_EQ(page.GetRegion(5), nullptr);
}

TEST(ZqDocPage, InsertRegionOnTwoRegionsFollowsTheExamples) {
  for (auto [index, expected] : {std::pair{-5, 0}, std::pair{7, 2}}) {
    // A new page per case keeps the starting count at two, which is why index 7 lands at 2.
    CZqDocPage page;
    page.AddRegion(new CZqDocRegionCharacter);
    page.AddRegion(new CZqDocRegionCharacter);
    auto* r = new CZqDocRegionCharacter;
    EXPECT_EQ(page.InsertRegion(index, r), expected);
    EXPECT_EQ(page.GetRegion(expected), r);
  }
}

TEST(ZqDocPage, RemoveAtRegionDeletesOnlyExistingEntries) {
  CZqDocPage page;
  page.AddRegion(new CZqDocRegionCharacter);
  auto* second = new CZqDocRegionCharacter;
  page.AddRegion(second);
  // Both calls miss the two entries, and the count below shows that neither removed anything.
  page.RemoveAtRegion(5);
  page.RemoveAtRegion(-1);
  EXPECT_EQ(page.GetRegionCount(), 2);
  page.RemoveAtRegion(0);
  ASSERT_EQ(page.GetRegionCount(), 1);
  // The second region has moved down to index 0 with its pointer unchanged.
  EXPECT_EQ(page.GetRegion(0), second);
}
