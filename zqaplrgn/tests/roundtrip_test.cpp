// Records made by hand go to a model page and back to records with the same
// rectangles, kinds, text and cells.
#include <gtest/gtest.h>

#include "record_builder.h"
#include "zqaplrgn/zq_aplrgn.h"
#include "zqdocument/document.h"
#include "zqdocument/page.h"

namespace {

// A null chain gives an empty string, so cells without text compare equal as well.
std::string Text(const _TYR_CandInf* c) {
  std::u16string s;
  for (; c; c = c->next) s.push_back(platform::Cp932CodeToUnicode(c->cand[0].code));
  return platform::Utf16ToUtf8(s);
}

TEST(RoundTrip, RecordsModelRecords) {
  RecordBuilder rb;
  _APL_REGN* text = rb.Region(APL_KIND_TEXT, 10, 20, 200, 40);
  text->recogPr = rb.Chain("表AB\nC", 10, 20, "", 105);
  _APL_REGN* vertical = rb.Region(APL_KIND_TEXT, 300, 20, 30, 200);
  // The builder sets direction 1, so only this record shows that another direction survives the
  // trip.
  vertical->attr.direction = 2;
  vertical->recogPr = rb.Chain("縦", 300, 20, "", 105);
  rb.Region(APL_KIND_PICTURE, 400, 500, 60, 70);
  _APL_REGN* table = rb.Region(APL_KIND_TABLE, 50, 600, 300, 80);
  // The rules make columns 100 and 200 wide and two rows 40 high.
  table->recogPr = rb.Structure({50, 150, 350}, {600, 640, 680});
  _APL_TABLE* block = rb.Block(2, 2);
  block->cellPr[1].recogPr = rb.Chain("x\ny", 160, 610, "", 90);
  // Clears the right side of cell (0, 1) alone. Its neighbour keeps a drawn left side on the same
  // edge, so the comparison below also shows that each cell keeps its own sides.
  block->cellPr[2].dispAttr.lineType[3] = 0;
  table->extInf.tablePr = block;

  CZqDocDocument doc;
  CZqAplrgn in;
  ASSERT_EQ(in.AplrgnToZqDoc(0, &doc, rb.First(), CSize(1000, 1000), nullptr, 0), 0);
  CZqAplrgn out;
  ASSERT_EQ(out.ZqDocToAplrgn(&doc, 0), 0);

  const _APL_REGN* a = rb.First();
  const _APL_REGN* b = out.GetAplrgn(0);
  // The loop stops at the end of the shorter list; the two null checks after it prove that both
  // lists have the same length.
  for (; a && b; a = a->next, b = b->next) {
    EXPECT_EQ(std::vector<int>({a->rect.x, a->rect.y, a->rect.width, a->rect.height}),
              std::vector<int>({b->rect.x, b->rect.y, b->rect.width, b->rect.height}));
    EXPECT_EQ(a->attr.kind, b->attr.kind);
    EXPECT_EQ(a->attr.direction, b->attr.direction);
    EXPECT_EQ(a->xRes, b->xRes);
    if (a->attr.kind == APL_KIND_TEXT) {
      EXPECT_EQ(Text(static_cast<_TYR_CandInf*>(a->recogPr)), Text(static_cast<_TYR_CandInf*>(b->recogPr)));
      EXPECT_EQ(static_cast<_TYR_CandInf*>(b->recogPr)->fontSize, 105);  // 10.5 points kept whole
    }
  }
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(b, nullptr);

  // The table was added fourth, hence three steps.
  const _APL_REGN* t = out.GetAplrgn(0)->next->next->next;
  const _APL_TABLE* back = t->extInf.tablePr;
  ASSERT_EQ(back->rows, 2);
  ASSERT_EQ(back->columns, 2);
  for (int i = 0; i < 4; ++i) {
    const _APL_CELL& c = back->cellPr[i];
    // The builder leaves the cell rectangles at zero, so these sizes can only come from the rules.
    // Odd indexes are the second column, 350 - 150 = 200 wide.
    EXPECT_EQ(c.rect.width, i % 2 ? 200 : 100) << i;
    EXPECT_EQ(c.rect.height, 40) << i;
    EXPECT_EQ(Text(c.recogPr), Text(block->cellPr[i].recogPr)) << i;
    for (int s = 0; s < 4; ++s) EXPECT_EQ(c.dispAttr.lineType[s], block->cellPr[i].dispAttr.lineType[s]) << i;
  }
  // The rules come back at the cell edges.
  auto* ctl = static_cast<const TYR_TABLECTL*>(t->recogPr);
  ASSERT_EQ(ctl->vLines->count, 3);
  EXPECT_EQ(ctl->vLines->line[1]->position, 150);
  EXPECT_EQ(ctl->hLines->line[2]->position, 680);
}

}  // namespace
