// Table records to a model table: grid, merges, ruled lines, colours, text.
#include <gtest/gtest.h>

#include "record_builder.h"
#include "zqaplrgn/zq_aplrgn.h"
#include "zqdocument/document.h"
#include "zqdocument/line.h"
#include "zqdocument/page.h"
#include "zqdocument/table.h"

namespace {

class TableToDoc : public ::testing::Test {
 protected:
  CZqDocRegionTable* Convert(_TYR_ConvInf* info = nullptr) {
    // Converts from the first record the builder made, so a test adds its table first and finds it
    // as region 0.
    EXPECT_EQ(conv.AplrgnToZqDoc(0, &doc, rb.First(), CSize(1000, 1000), info, 0), 0);
    return dynamic_cast<CZqDocRegionTable*>(doc.GetPage(0)->GetRegion(0));
  }
  static std::vector<double> Rect(CZqDocRegion* r) {
    double l, t, rt, b;
    r->GetRect(l, t, rt, b);
    return {l, t, rt, b};
  }

  RecordBuilder rb;
  CZqDocDocument doc;
  CZqAplrgn conv;
};

TEST_F(TableToDoc, RulesGiveTheGridAndCellRectangles) {
  _APL_REGN* r = rb.Region(APL_KIND_TABLE, 100, 50, 250, 30);
  // Three vertical and two horizontal rules make two columns and one row: 300 - 100 = 200, 350 -
  // 300 = 50 and 80 - 50 = 30.
  r->recogPr = rb.Structure({100, 300, 350}, {50, 80});
  CZqDocRegionTable* t = Convert();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->GetColumns(), 2);
  EXPECT_EQ(t->GetRows(), 1);
  EXPECT_EQ(t->GetColumnWidth(0), 200);
  EXPECT_EQ(t->GetColumnWidth(1), 50);
  EXPECT_EQ(t->GetRowHeight(0), 30);
  EXPECT_EQ(Rect(t->GetCell(1, 0)), (std::vector<double>{300, 50, 350, 80}));
  // Boxes 2 pixels inside their own cell lines join nothing.
  EXPECT_FALSE(t->GetCell(0, 0)->IsUnionRight());
  EXPECT_FALSE(t->GetCell(0, 0)->IsUnionBottom());
}

TEST_F(TableToDoc, BoxesOverSeveralCellsMakeMerges) {
  _APL_REGN* r = rb.Region(APL_KIND_TABLE, 0, 0, 300, 100);
  TYR_TABLECTL* ctl = rb.Structure({100, 300, 350}, {50, 80, 120});
  // The box of cell (0, 0) spans both columns of the first row.
  TYR_Cell* box = ctl->hLines->line[0]->seg[0]->cell;
  // The box ended at 298, 2 pixels inside the rule at 300. At 348 it crosses that rule and stops 2
  // short of the next, which joins the cell to its right neighbour.
  box->urx = box->lrx = 348;
  // The box of cell (1, 0) spans both rows of the second column.
  TYR_Cell* box2 = ctl->hLines->line[0]->seg[1]->cell;
  // The same downwards: 118 lies past the rule at 80 and 2 short of the one at 120.
  box2->lly = box2->lry = 118;
  r->recogPr = ctl;
  CZqDocRegionTable* t = Convert();
  EXPECT_TRUE(t->GetCell(0, 0)->IsUnionRight());
  EXPECT_FALSE(t->GetCell(0, 0)->IsUnionBottom());
  EXPECT_TRUE(t->GetCell(1, 0)->IsUnionBottom());
  EXPECT_FALSE(t->GetCell(1, 0)->IsUnionRight());
  // Cell (0, 1) still has its own box within its lines, so the merges around it must not spread to
  // it.
  EXPECT_FALSE(t->GetCell(0, 1)->IsUnionRight());
  EXPECT_FALSE(t->GetCell(0, 1)->IsUnionBottom());
}

TEST_F(TableToDoc, RecordWithoutStructureIsOneCell) {
  // The builder zeroes the record, so it has neither a structure nor a cell block.
  rb.Region(APL_KIND_TABLE, 0, 0, 30, 30);
  CZqDocRegionTable* t = Convert();
  EXPECT_EQ(t->GetRows(), 1);
  EXPECT_EQ(t->GetColumns(), 1);
}

TEST_F(TableToDoc, BrokenStructureIsOneCell) {
  _APL_REGN* r = rb.Region(APL_KIND_TABLE, 0, 0, 30, 30);
  TYR_TABLECTL* ctl = rb.Structure({0, 10}, {0, 10});
  // The list still has just two rules filled in. The count has to be checked before the rules are
  // followed, and the table then falls back to one cell.
  ctl->vLines->count = 300;  // more rules than a list holds
  r->recogPr = ctl;
  EXPECT_EQ(Convert()->GetColumns(), 1);
}

TEST_F(TableToDoc, RuleWidthsTypesAndColoursFromTheCellRecords) {
  _APL_REGN* r = rb.Region(APL_KIND_TABLE, 0, 0, 200, 100);
  r->recogPr = rb.Structure({0, 100, 200}, {0, 50});
  _APL_TABLE* block = rb.Block(2, 1);
  r->extInf.tablePr = block;
  // Sides are indexed top, bottom, left, right in the line arrays.
  _APL_DISPATTR& d = block->cellPr[0].dispAttr;
  d.lineType[0] = 100;  // top: no line
  d.lineType[1] = 3;    // bottom: a line
  d.lineWidth[1] = 4;
  // In the model red is the low byte, so 0xFF8000 is expected back as 0x0080FF.
  d.lineColor[2] = 0xFF8000;  // left, 0x00RRGGBB
  d.bgColor = 0xFF8000;
  block->cellPr[1].attr.direction = 2;
  block->cellPr[1].dispAttr.bgColor = 0x123456;

  struct Case {
    uint32_t option2;
    // The background of the cell record is taken over with option2 at 0x2; with 0 the cell is
    // white.
    COLORREF cell0;
  } cases[] = {{0x2, 0x0080FF}, {0x0, 0xFFFFFF}};
  for (const Case& c : cases) {
    // Each case gets a new document, so page 0 holds only its own table. The record is shared, so
    // a conversion must leave it unchanged for the next.
    CZqDocDocument d2;
    _TYR_ConvInf info{};
    info.option2 = c.option2;
    ASSERT_EQ(conv.AplrgnToZqDoc(0, &d2, r, CSize(1000, 1000), &info, 0), 0);
    auto* t = dynamic_cast<CZqDocRegionTable*>(d2.GetPage(0)->GetRegion(0));
    CZqDocRegionTableCell* cell = t->GetCell(0, 0);
    EXPECT_EQ(cell->GetRuledLine(CZqDocRegionTableCell::Top)->GetType(), CZqDocRuledLine::None);
    EXPECT_EQ(cell->GetRuledLine(CZqDocRegionTableCell::Bottom)->GetType(), CZqDocRuledLine::Solid);
    EXPECT_EQ(cell->GetRuledLine(CZqDocRegionTableCell::Bottom)->GetWidth(), 4);
    EXPECT_EQ(cell->GetRuledLine(CZqDocRegionTableCell::Left)->GetColor(), 0x0080FFu);
    EXPECT_EQ(cell->GetColor(), c.cell0) << c.option2;
    // Direction 2 of the record is 0 in the model, while direction 1 stays 1.
    EXPECT_EQ(t->GetCell(1, 0)->GetDirection(), 0);
    EXPECT_EQ(cell->GetDirection(), 1);
  }
}

TEST_F(TableToDoc, InvisibleSegmentsClearTheSidesOfTheirCells) {
  _APL_REGN* r = rb.Region(APL_KIND_TABLE, 0, 0, 200, 100);
  TYR_TABLECTL* ctl = rb.Structure({0, 100, 200}, {0, 50});
  // The cell block below has every side drawn, so a missing right side of the first cell can only
  // come from this segment.
  ctl->vLines->line[1]->seg[0]->kind = 0;  // between the two cells
  r->recogPr = ctl;
  r->extInf.tablePr = rb.Block(2, 1);
  CZqDocRegionTable* t = Convert();
  EXPECT_EQ(t->GetCell(0, 0)->GetRuledLine(CZqDocRegionTableCell::Right)->GetType(), CZqDocRuledLine::None);
  EXPECT_EQ(t->GetCell(0, 0)->GetRuledLine(CZqDocRegionTableCell::Left)->GetType(), CZqDocRuledLine::None);
  EXPECT_EQ(t->GetCell(1, 0)->GetRuledLine(CZqDocRegionTableCell::Left)->GetType(), CZqDocRuledLine::Solid);
}

TEST_F(TableToDoc, CellTextEndsWithoutAnEmptyLine) {
  _APL_REGN* r = rb.Region(APL_KIND_TABLE, 0, 0, 200, 100);
  r->recogPr = rb.Structure({0, 100}, {0, 50});
  _APL_TABLE* block = rb.Block(1, 1);
  // The last line feed ends the second line and opens no third. Line feeds are not stored as
  // characters either, so the lines hold 2 and 1.
  block->cellPr[0].recogPr = rb.Chain("ab\nc\n");
  r->extInf.tablePr = block;
  CZqDocRegionTableCell* cell = Convert()->GetCell(0, 0);
  ASSERT_EQ(cell->GetLineCount(), 2);
  EXPECT_EQ(cell->GetLine(0)->GetCharacterCount(), 2);
  EXPECT_EQ(cell->GetLine(1)->GetCharacterCount(), 1);
}

TEST_F(TableToDoc, BlockOfAnotherGridIsNotRead) {
  _APL_REGN* r = rb.Region(APL_KIND_TABLE, 0, 0, 200, 100);
  r->recogPr = rb.Structure({0, 100, 200}, {0, 50});
  _APL_TABLE* block = rb.Block(1, 1);  // one cell for a grid of two
  // This acts as a marker: if the block were read, the top of cell (0, 0) would be None. The Solid
  // line below shows that the whole block is passed over, not just the cell it lacks.
  block->cellPr[0].dispAttr.lineType[0] = 0;
  r->extInf.tablePr = block;
  CZqDocRegionTable* t = Convert();
  // The rules alone decide the grid; the block's own column count does not narrow it.
  EXPECT_EQ(t->GetColumns(), 2);
  EXPECT_EQ(t->GetCell(0, 0)->GetRuledLine(CZqDocRegionTableCell::Top)->GetType(), CZqDocRuledLine::Solid);
}

}  // namespace
