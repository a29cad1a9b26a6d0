// The grid rebuild of a page into one table of the document model: the
// grid's rows and columns, text lines reaching right to the next content,
// vertical blocks merged down, ruled lines and cell colours of a table,
// and pages that must give a grid or a failure, never a hang.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "grid/grid_convert.h"
#include "grid/grid_table.h"
#include "grid_records.h"
#include "platform/codepage.h"
#include "table_builder.h"
#include "zqdocument/document.h"
#include "zqdocument/font.h"
#include "zqdocument/image.h"
#include "zqdocument/line.h"
#include "zqdocument/page.h"
#include "zqdocument/table.h"

namespace {

using zqcnv::grid::TYRETable;
using Cell = CZqDocRegionTableCell;

// A document of one page holding a text region and an image region.
class GridPage {
 public:
  GridPage() {
    CZqDocPage* page = doc.GetPage(doc.AddPage());
    page->AddRegion(new CZqDocRegionCharacter(0, 0, 10, 10));
    page->AddRegion(new CZqDocRegionImage(0, 0, 10, 10));
  }
  int Convert(_APL_REGN* regions, uint32_t option2 = 0) {
    settings.option2 = option2;
    return zqcnv::ConvertPageToGridTable(&doc, regions, 2480, 3508, &settings);
  }
  CZqDocPage* Page() { return doc.GetPage(0); }
  CZqDocRegionTable* Table() { return dynamic_cast<CZqDocRegionTable*>(Page()->GetRegion(0)); }
  // The cell's text, lines joined by newlines, as UTF-8.
  std::string Text(int column, int row) {
    Cell* cell = Table()->GetCell(column, row);
    std::u16string text;
    for (int l = 0; l < cell->GetLineCount(); ++l) {
      if (l > 0) text += u'\n';
      CZqDocLine* line = cell->GetLine(l);
      for (int i = 0; i < line->GetCharacterCount(); ++i) text += line->GetCharacter(i)->GetCode();
    }
    return platform::Utf16ToUtf8(text);
  }

  CZqDocDocument doc;
  _TYR_ConvInf settings{};
};

// The same characters placed one below the other.
void Stack(_TYR_CandInf* chain, int x, int y, int pitch) {
  for (int i = 0; chain != nullptr; chain = chain->next, ++i) chain->x = int16_t(x), chain->y = int16_t(y + i * pitch);
}

std::vector<int> Values(const zqcnv::grid::IEVector2<int>& v) { return std::vector<int>(&v[0], &v[0] + v.Size()); }

TEST(GridTableTest, APageWithoutRegionsIsOneCell) {
  TYRETable table(nullptr);
  EXPECT_EQ(Values(table.XList()), (std::vector<int>{0, 10}));
  EXPECT_EQ(Values(table.YList()), (std::vector<int>{0, 1}));

  GridPage page;
  ASSERT_EQ(page.Convert(nullptr), 0);
  ASSERT_EQ(page.Page()->GetRegionCount(), 2);  // the text went, the image stayed behind the table
  ASSERT_NE(page.Table(), nullptr);
  EXPECT_EQ(page.Table()->GetRows(), 1);
  EXPECT_EQ(page.Table()->GetColumns(), 1);
  EXPECT_TRUE(page.Page()->GetRegion(1)->IsImage());
  EXPECT_EQ(zqcnv::ConvertPageToGridTable(&page.doc, nullptr, 0, 0, nullptr), 1);
  CZqDocDocument empty;
  EXPECT_EQ(zqcnv::ConvertPageToGridTable(&empty, nullptr, 0, 0, &page.settings), 1);
}

TEST(GridTableTest, RowBoundariesOfLinesAndBlocks) {
  static int picture;  // image data: only its presence counts
  struct Case {
    const char* name;
    void (*add)(GridRecords&);
    std::vector<int> ys;
  } cases[] = {
      // Top and bottom, the area's bottom (the same) not again.
      {"an image only", [](GridRecords& r) { r.Region(APL_KIND_PICTURE, 100, 200, 300, 150, &picture); }, {200, 350}},
      // The bottom of a last line that a newline ends is no boundary.
      {"a last line ended by a newline",
       [](GridRecords& r) { r.Region(APL_KIND_TEXT, 100, 100, 100, 80, r.Chain(100, 100, {"AB", "CD"}, 20, 20, 30, true)); },
       {100, 120, 180}},
      // Both bottoms near the image's bottom 122: the first line reuses it,
      // the second may not and adds its own; the top is added.
      {"two lines near one boundary",
       [](GridRecords& r) {
         r.Region(APL_KIND_PICTURE, 0, 22, 10, 100, &picture);
         r.Region(APL_KIND_TEXT, 100, 100, 100, 40, r.Chain(100, 100, {"AB", "CD", "EF"}, 20, 20, 5));
       },
       {22, 100, 122, 125}},
      // Rules of two tables 3 pixels apart stay apart.
      {"close table rows", [](GridRecords& r) {
         static TableBuilder tables;
         r.Region(APL_KIND_TABLE, 100, 100, 50, 40, tables.Make(100, 100, {0, 50}, {0, 40}));
         r.Region(APL_KIND_TABLE, 300, 103, 50, 40, tables.Make(300, 103, {0, 50}, {0, 40}));
       },
       {100, 103, 140, 143}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GridRecords records;
    c.add(records);
    TYRETable table(records.List());
    EXPECT_EQ(Values(table.YList()), c.ys);
  }
  // A picture as the driver records it, without data, between two text
  // regions: its top and bottom are boundaries, so that the line just
  // above it keeps a row of its own instead of one down to the text below.
  GridRecords page;
  page.Region(APL_KIND_TEXT, 100, 100, 400, 50, page.Chain(100, 100, {"AB", "CD"}, 20, 20, 30));
  page.Region(APL_KIND_PICTURE, 100, 160, 600, 1400, nullptr);
  page.Region(APL_KIND_TEXT, 100, 1600, 400, 20, page.Chain(100, 1600, {"EF"}));
  EXPECT_EQ(Values(TYRETable(page.List()).YList()), (std::vector<int>{100, 120, 160, 1560, 1600, 1620}));
  GridPage converted;
  ASSERT_EQ(converted.Convert(page.List()), 0);
  CZqDocRegionTable* t = converted.Table();
  ASSERT_EQ(t->GetRows(), 5);
  EXPECT_EQ(converted.Text(0, 1), "CD");
  EXPECT_EQ(t->GetRowHeight(1), 40);
  EXPECT_EQ(converted.Text(0, 4), "EF");
  GridRecords records;
  records.Region(APL_KIND_PICTURE, 100, 200, 300, 150, &picture);
  EXPECT_EQ(Values(TYRETable(records.List()).XList()), (std::vector<int>{100, 400}));
}

TEST(GridTableTest, TextLinesReachRightUpToTheNextContent) {
  GridRecords records;
  records.Region(APL_KIND_TEXT, 100, 100, 150, 50, records.Chain(100, 100, {"AB", "CD"}));
  records.Region(APL_KIND_TEXT, 303, 200, 100, 20, records.Chain(303, 200, {"EF"}));
  records.Region(APL_KIND_TEXT, 300, 240, 100, 20, records.Chain(300, 240, {"GH"}));
  TYRETable table(records.List());
  // Lefts 3 pixels apart are one column; rows at the region tops and the
  // bottoms of the lines that a newline closes.
  EXPECT_EQ(Values(table.XList()), (std::vector<int>{100, 302, 403}));
  EXPECT_EQ(Values(table.YList()), (std::vector<int>{100, 120, 200, 240, 260}));

  GridPage page;
  ASSERT_EQ(page.Convert(records.List()), 0);
  CZqDocRegionTable* t = page.Table();
  ASSERT_EQ(t->GetRows(), 4);
  ASSERT_EQ(t->GetColumns(), 2);
  EXPECT_EQ(page.Text(0, 0), "AB");
  EXPECT_TRUE(t->GetCell(0, 0)->IsUnionRight());  // to the right edge
  EXPECT_EQ(page.Text(0, 1), "CD");
  EXPECT_TRUE(t->GetCell(0, 1)->IsUnionRight());
  EXPECT_EQ(page.Text(1, 2), "EF");
  EXPECT_FALSE(t->GetCell(0, 2)->IsUnionRight());  // content starts in the next column
  EXPECT_EQ(page.Text(1, 3), "GH");
  EXPECT_EQ(t->GetColumnWidth(0), 202);
  EXPECT_EQ(t->GetRowHeight(2), 40);
  // Every character keeps its box and a font of its size.
  CZqDocCharacter* a = t->GetCell(0, 0)->GetLine(0)->GetCharacter(0);
  double l, top, r, b;
  a->GetRect(l, top, r, b);
  EXPECT_EQ(l, 100);
  EXPECT_EQ(b, 120);
  EXPECT_FLOAT_EQ(page.doc.GetFont(a->GetFont())->GetFontSize(), 12.0f);
  EXPECT_EQ(page.doc.GetFont(a->GetFont())->GetFontColor(), COLORREF{0x00332211});
}

TEST(GridTableTest, AVerticalTextBlockIsOneCellDownItsRows) {
  GridRecords records;
  records.Region(APL_KIND_TEXT, 100, 100, 150, 90, records.Chain(100, 100, {"AB", "CD", "EF"}));
  _TYR_CandInf* column = records.Chain(0, 0, {"XYZ"});
  Stack(column, 300, 100, 30);
  records.Region(APL_KIND_TEXT, 300, 100, 40, 90, column, true);
  GridPage page;
  ASSERT_EQ(page.Convert(records.List()), 0);
  CZqDocRegionTable* t = page.Table();
  ASSERT_EQ(t->GetRows(), 3);
  ASSERT_EQ(t->GetColumns(), 2);
  EXPECT_EQ(page.Text(1, 0), "XYZ");
  EXPECT_EQ(t->GetCell(1, 0)->GetDirection(), 0);
  EXPECT_TRUE(t->GetCell(1, 0)->IsUnionBottom());
  EXPECT_TRUE(t->GetCell(1, 1)->IsUnionBottom());
  EXPECT_FALSE(t->GetCell(1, 2)->IsUnionBottom());  // the block's last row
  for (int row : {1, 2}) {  // covered: no text, no flags of their own
    EXPECT_EQ(t->GetCell(1, row)->GetLineCount(), 0);
    EXPECT_FALSE(t->GetCell(1, row)->IsUnionRight());
  }
  for (int row = 0; row < 3; ++row) EXPECT_EQ(page.Text(0, row), std::string(1, char('A' + 2 * row)) + char('B' + 2 * row));
}

// A vertical block of three columns, from the right: each column its own
// grid column and cell, merged down the block's rows and kept apart from
// its neighbours (a spreadsheet cell stacks one column).
TEST(GridTableTest, EveryColumnOfAVerticalBlockIsACellDownItsRows) {
  GridRecords records;
  records.Region(APL_KIND_TEXT, 100, 100, 150, 90, records.Chain(100, 100, {"AB", "CD", "EF"}));
  _TYR_CandInf* columns = records.Chain(0, 0, {"XYZ", "UV", "RST"});
  int column = 0, row = 0;
  for (_TYR_CandInf* r = columns; r != nullptr; r = r->next) {
    if (r->cand[0].code == 10) {
      ++column, row = 0;
      continue;
    }
    r->x = int16_t(360 - 30 * column), r->y = int16_t(100 + 30 * row++);
  }
  records.Region(APL_KIND_TEXT, 300, 100, 80, 90, columns, true);
  GridPage page;
  ASSERT_EQ(page.Convert(records.List()), 0);
  CZqDocRegionTable* t = page.Table();
  ASSERT_EQ(t->GetRows(), 3);
  ASSERT_EQ(t->GetColumns(), 4);
  const char* expected[] = {"RST", "UV", "XYZ"};  // left to right
  for (int c = 1; c <= 3; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(page.Text(c, 0), expected[c - 1]);
    EXPECT_EQ(t->GetCell(c, 0)->GetDirection(), 0);
    EXPECT_FALSE(t->GetCell(c, 0)->IsUnionRight());
    EXPECT_TRUE(t->GetCell(c, 0)->IsUnionBottom());
    EXPECT_TRUE(t->GetCell(c, 1)->IsUnionBottom());
    EXPECT_EQ(t->GetCell(c, 2)->GetLineCount(), 0);
  }
}

// A ruled 2 x 2 table at (100, 300) with cells 100 x 40, rules 3 pixels
// wide (the verticals 3, 4 and 5), text in two cells, one cell
// separator that is not drawn, a line outside the grid and cell colours.
class RuledTable {
 public:
  explicit RuledTable(GridRecords& records) {
    TYR_TABLECTL* t = builder.Make(100, 300, {0, 100, 200}, {0, 40, 80}, 3);
    for (_TYR_lineList* list : {t->hLines, t->vLines}) {
      for (int i = 0; i < list->count; ++i) {
        _TYR_lineTable* line = list->line[i];
        for (int s = 0; s < line->count; ++s) {
          TYR_line* seg = line->seg[s];
          const bool h = list == t->hLines;
          seg->x1 = h ? seg->startLine->position : line->position;
          seg->x2 = h ? seg->endLine->position : line->position;
          seg->y1 = h ? line->position : seg->startLine->position;
          seg->y2 = h ? line->position : seg->endLine->position;
        }
      }
    }
    t->hLines->line[1]->seg[1]->kind = 100;  // between the cells of column 1
    builder.AddAloneLine(t, 10, 10, 90, 10, 1, 1);
    builder.cellsInOrder[0]->candidates = records.Chain(120, 310, {"A1"});
    builder.cellsInOrder[3]->candidates = records.Chain(220, 350, {"B2"});
    for (int i = 0; i < 4; ++i) {
      _APL_CELL& c = cells[i];
      const TYR_Cell& box = *builder.cellsInOrder[i];
      c.rect = _APL_RECT16{box.x, box.y, box.width, box.height};
      c.dispAttr.fontSize = 100;
      c.dispAttr.bgColor = i == 3 ? 0x00FF8000 : 0x00FFFFFF;
    }
    block.rows = 2;
    block.columns = 2;
    block.cellPr = cells;
    block.rect = _APL_RECT16{100, 300, 200, 80};
    region = records.Region(APL_KIND_TABLE, 100, 300, 200, 80, t);
    region->extInf.tablePr = &block;
  }
  TableBuilder builder;
  _APL_CELL cells[4] = {};
  _APL_TABLE block{};
  _APL_REGN* region;
};

TEST(GridTableTest, RulesOfATableBecomeCellBordersWithTheirWidthsAndColours) {
  GridRecords records;
  RuledTable ruled(records);
  TYRETable grid(records.List());
  EXPECT_EQ(grid.RuledLineCount(), 1);
  for (uint32_t option2 : {0u, 0x2u}) {
    SCOPED_TRACE(option2);
    GridPage page;
    ASSERT_EQ(page.Convert(records.List(), option2), 0);
    CZqDocRegionTable* t = page.Table();
    ASSERT_EQ(t->GetRows(), 2);
    ASSERT_EQ(t->GetColumns(), 2);
    EXPECT_EQ(page.Text(0, 0), "A1");
    EXPECT_EQ(page.Text(1, 1), "B2");
    EXPECT_EQ(page.Text(1, 0), "");
    EXPECT_FLOAT_EQ(page.doc.GetFont(t->GetCell(0, 0)->GetLine(0)->GetCharacter(0)->GetFont())->GetFontSize(), 10.0f);
    struct Rule {
      int column, row;
      Cell::RuledLinePosition side;
      CZqDocRuledLine::RuledLineType type;
      int width;
      COLORREF colour;
    } rules[] = {
        {0, 0, Cell::Top, CZqDocRuledLine::Solid, 3, 0x2010},  // red 0x10, green 0x20
        {0, 0, Cell::Bottom, CZqDocRuledLine::Solid, 3, 0x2011},
        {0, 0, Cell::Left, CZqDocRuledLine::Solid, 3, 0},
        {1, 0, Cell::Right, CZqDocRuledLine::Solid, 5, 0},
        {1, 0, Cell::Bottom, CZqDocRuledLine::None, -1, 0},  // separates, not drawn
        {1, 1, Cell::Top, CZqDocRuledLine::None, -1, 0},
    };
    for (const Rule& r : rules) {
      SCOPED_TRACE(testing::Message() << r.column << "," << r.row << " side " << r.side);
      CZqDocRuledLine* line = t->GetCell(r.column, r.row)->GetRuledLine(r.side);
      EXPECT_EQ(line->GetType(), r.type);
      if (r.width >= 0) {
        EXPECT_EQ(line->GetWidth(), r.width);
        EXPECT_EQ(line->GetColor(), r.colour);
      }
    }
    EXPECT_FALSE(t->GetCell(1, 0)->IsUnionBottom());
    const COLORREF unset = Cell().GetColor();
    EXPECT_EQ(t->GetCell(1, 1)->GetColor(), option2 ? COLORREF{0x000080FF} : unset);
    EXPECT_EQ(t->GetCell(0, 1)->GetColor(), option2 ? COLORREF{0xFFFFFF} : unset);
  }
}

TEST(GridTableTest, BadRegionsGiveAGridOrAFailureCode) {
  static int dummy;  // image data: only its presence counts
  // Expected: 0 a grid, 1 the failure code, -1 either.
  struct Case {
    const char* name;
    int expected;
    void (*add)(GridRecords&);
  } cases[] = {
      {"overlapping text", 0, [](GridRecords& r) {
         for (int i = 0; i < 3; ++i) r.Region(APL_KIND_TEXT, 100, 100, 200, 60, r.Chain(100, 100, {"AB", "CD"}));
       }},
      {"zero, negative and extreme rectangles", 0, [](GridRecords& r) {
         r.Region(APL_KIND_PICTURE, 50, 50, 0, 0, &dummy);
         r.Region(APL_KIND_PICTURE, 400, 400, -300, -200, &dummy);
         r.Region(APL_KIND_FIGURE, -32768, -32768, 32767, 32767, &dummy);
         r.Region(APL_KIND_PICTURE, 32767, 32767, 32767, 32767, &dummy);
         r.Region(APL_KIND_TEXT, 10, 10, 0, 0, r.Chain(10, 10, {"A"}, 0, 0));
       }},
      {"boxes without height and stray newlines", 0, [](GridRecords& r) {
         r.Region(APL_KIND_TEXT, 10, 10, 100, 100, r.Chain(10, 10, {"", "", "A"}, 20, 0, 30, true));
         r.Region(APL_KIND_TEXT, 10, 200, 100, 100, r.Chain(10, 200, {"  ", ""}, 20, 20, 30, true), true);
       }},
      {"a table without lines or cells", 0, [](GridRecords& r) {
         static TYR_TABLECTL table{};
         static _APL_TABLE block{};
         r.Region(APL_KIND_TABLE, 10, 10, 100, 100, &table)->extInf.tablePr = &block;
       }},
      {"10,000 one-character regions in a 100 x 100 layout", 0, [](GridRecords& r) {
         for (int i = 0; i < 10000; ++i) {
           const int x = 20 + (i % 100) * 24, y = 20 + (i / 100) * 34;
           r.Region(APL_KIND_TEXT, x, y, 20, 20, r.Chain(x, y, {"A"}));
         }
       }},
      {"10,000 random overlapping boxes", -1, [](GridRecords& r) {
         std::mt19937 random(83);
         std::uniform_int_distribution<int> at(0, 3000), size(-20, 2000);
         for (int i = 0; i < 10000; ++i) {
           const int x = at(random), y = at(random);
           if (i % 2 == 0) r.Region(APL_KIND_PICTURE, x, y, size(random), size(random), &dummy);
           else r.Region(APL_KIND_TEXT, x, y, 40, 20, r.Chain(x, y, {"AB"}), i % 3 == 0);
         }
       }},
      {"10,000 small boxes scattered over 32,000 pixels: too many cells", 1, [](GridRecords& r) {
         for (int i = 0; i < 10000; ++i) r.Region(APL_KIND_PICTURE, i * 7919 % 32000, i * 104729 % 32000, 2, 2, &dummy);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GridRecords records;
    c.add(records);
    GridPage page;
    const int result = page.Convert(records.List());
    ASSERT_TRUE(result == 0 || result == 1);
    if (c.expected >= 0) {
      EXPECT_EQ(result, c.expected);
    }
    if (result != 0) continue;
    CZqDocRegionTable* t = page.Table();
    ASSERT_NE(t, nullptr);
    EXPECT_GE(t->GetRows(), 1);
    EXPECT_LE(int64_t{t->GetRows()} * t->GetColumns(), TYRETable::kMaxCells);
  }
}

}  // namespace
