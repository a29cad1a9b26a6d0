// Model to records: region records, candidate chains, tables with their
// cell records and ruled lines, list ownership and the memory listener.
#include <gtest/gtest.h>

#include <set>
#include <type_traits>

#include "jchar/table/TYRTableRecords.h"
#include "platform/codepage.h"
#include "zqaplrgn/zq_aplrgn.h"
#include "zqdocument/document.h"
#include "zqdocument/figure.h"
#include "zqdocument/font.h"
#include "zqdocument/image.h"
#include "zqdocument/line.h"
#include "zqdocument/page.h"
#include "zqdocument/table.h"

namespace {

// A text region with one line per string; characters 10 pixels wide.
CZqDocRegionCharacter* AddText(CZqDocPage* page, std::vector<std::u16string> lines, int font) {
  auto* region = new CZqDocRegionCharacter(0, 0, 100, 100);
  int y = 0;
  for (const std::u16string& text : lines) {
    // Each string gets a line of its own, even an empty one, which then holds no characters.
    CZqDocLine* line = region->GetLine(region->AddLine());
    int x = 0;
    for (char16_t ch : text) {
      CZqDocCharacter* c = line->GetCharacter(line->AddCharacter());
      c->SetCode(ch);
      c->SetFont(font);
      // Boxes are 12 high and lines start 20 apart, so {"ab", "c"} gives a at (0, 0)-(10, 12), b
      // at (10, 0)-(20, 12) and c at (0, 20)-(10, 32).
      c->SetRect(x, y, x + 10, y + 12);
      x += 10;
    }
    y += 20;
  }
  page->AddRegion(region);
  return region;
}

// Follows the next pointers and takes the first candidate of each record. A null chain gives an
// empty vector.
std::vector<uint16_t> Codes(const _TYR_CandInf* c) {
  std::vector<uint16_t> out;
  for (; c; c = c->next) out.push_back(c->cand[0].code);
  return out;
}

class ToRgn : public ::testing::Test {
 protected:
  void SetUp() override {
    page = doc.AddPage(0);
    page->SetPageWidth(500);
    page->SetPageHeight(700);
    page->SetXResolution(200);
    page->SetYResolution(300);
    // This is font 0, the index most tests pass to AddText. Its size of 10.5 comes back in the
    // records as 105, in tenths of a point.
    doc.AddFont(new CZqDocFont("Arial", 10.5f, 0, 0x0000FF, 1, 0, 0, 1, ZqDocFontAlign{}));
  }
  CZqDocDocument doc;
  CZqDocPage* page = nullptr;
  CZqAplrgn conv;
};

TEST_F(ToRgn, TextBecomesAChainWithLineFeedsAndLineBoxes) {
  CZqDocRegionCharacter* text = AddText(page, {u"ab", u"c"}, 0);
  // Both spacings have a fraction so that the checks below show it is cut off: 2.7 becomes 2 and
  // 5.2 becomes 5.
  text->SetCharSpace(2.7f);
  text->SetLineSpace(5.2f);
  ASSERT_EQ(conv.ZqDocToAplrgn(&doc, 0), 0);
  _APL_REGN* r = conv.GetAplrgn(0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->attr.kind, APL_KIND_TEXT);
  EXPECT_EQ(r->attr.direction, 1);
  EXPECT_EQ(r->attr.attrWord, 1);
  EXPECT_EQ(r->attr.charSettings[0], 2);
  EXPECT_EQ(r->attr.charSettings[6], 2);
  EXPECT_EQ(r->xRes, 200);
  EXPECT_EQ(r->yRes, 300);
  auto* chain = static_cast<_TYR_CandInf*>(r->recogPr);
  // The line feed, code 10, stands between the lines only; none follows the last one.
  EXPECT_EQ(Codes(chain), (std::vector<uint16_t>{'a', 'b', 10, 'c'}));
  EXPECT_EQ(chain->flags, 0x8000);
  EXPECT_EQ(chain->color, 0x0000FFu);
  EXPECT_EQ(chain->fontSize, 105);
  EXPECT_EQ(chain->effects, 0xAu);
  EXPECT_EQ(chain->next->x, 10);
  EXPECT_EQ(chain->next->width, 10);
  // The second box is the line's: "ab" spans 20 pixels, "c" lies 20 lower.
  EXPECT_EQ(chain->width2, 20);
  // Three steps from a pass b and the line feed and reach c.
  _TYR_CandInf* c = chain->next->next->next;
  EXPECT_EQ(c->y2, 20);
  EXPECT_EQ(c->width2, 10);
  EXPECT_EQ(r->dispAttr.charSpacing, 2);
  EXPECT_EQ(r->dispAttr.lineSpacing, 5);
  EXPECT_EQ(r->dispAttr.fontSize, 105);
  EXPECT_EQ(r->next, nullptr);
}

TEST_F(ToRgn, CodesInTheAnsiCodePage) {
  // The tab and 0x7F each come out as a space (32), while あ keeps both bytes of its code, 0x82A0,
  // in a single record.
  AddText(page, {u"\tあ\x7F"}, 0);
  ASSERT_EQ(conv.ZqDocToAplrgn(&doc, 0), 0);
  auto* chain = static_cast<_TYR_CandInf*>(conv.GetAplrgn(0)->recogPr);
  EXPECT_EQ(Codes(chain), (std::vector<uint16_t>{32, 0x82A0, 32}));
}

TEST_F(ToRgn, CharacterWithoutFontHasEmptyFontFields) {
  // Index -1 means no font, so colour, size, face name and effects must all be zero rather than
  // taken from font 0.
  AddText(page, {u"x"}, -1);
  ASSERT_EQ(conv.ZqDocToAplrgn(&doc, 0), 0);
  _APL_REGN* r = conv.GetAplrgn(0);
  auto* c = static_cast<_TYR_CandInf*>(r->recogPr);
  EXPECT_EQ(c->color, 0u);
  EXPECT_EQ(c->fontSize, 0);
  EXPECT_EQ(c->faceName[0], 0);
  EXPECT_EQ(c->effects, 0u);
  EXPECT_EQ(r->dispAttr.fontSize, 0);
}

TEST_F(ToRgn, EdgesAtThePageBorderMoveInside) {
  // The right edge equals the page width and the bottom lies past the page height of 700. They
  // move to 499 and 699, which leaves a width of 399 and a height of 499.
  page->AddRegion(new CZqDocRegionImage(100, 200, 500, 800));
  auto* figure = new CZqDocRegionFigure(1, 2, 3, 4);
  // The figure has an operator, so the null data pointer below does not come from an empty figure.
  figure->LineTo(5, 5);
  page->AddRegion(figure);
  ASSERT_EQ(conv.ZqDocToAplrgn(&doc, 0), 0);
  _APL_REGN* r = conv.GetAplrgn(0);
  EXPECT_EQ(r->rect.width, 500 - 1 - 100);
  EXPECT_EQ(r->rect.height, 700 - 1 - 200);
  EXPECT_EQ(r->attr.kind, APL_KIND_PICTURE);
  // A figure becomes a picture record with no data.
  EXPECT_EQ(r->next->attr.kind, APL_KIND_PICTURE);
  EXPECT_EQ(r->next->extInf.ptr, nullptr);
  EXPECT_EQ(r->next->recogPr, nullptr);
}

TEST_F(ToRgn, EmptyFirstLineKeepsItsLineFeedInTheChain) {
  AddText(page, {u"", u"z"}, 0);
  ASSERT_EQ(conv.ZqDocToAplrgn(&doc, 0), 0);
  EXPECT_EQ(Codes(static_cast<_TYR_CandInf*>(conv.GetAplrgn(0)->recogPr)), (std::vector<uint16_t>{10, 'z'}));
}

// Counts the blocks it hands out and can refuse the n-th request.
struct CountingMemory : CZqAplrgnMemoryListener {
  void* newAPL_REGN() override { return Take(sizeof(_APL_REGN)); }
  void deleteAPL_REGN(_APL_REGN* r) override { Give(r); }
  void* AllocMemory(long bytes) override { return Take(static_cast<size_t>(bytes)); }
  void FreeMemory(void* p) override { Give(p); }
  void* Take(size_t n) {
    // The count goes up before the comparison, so failAt 1 refuses the first request and 0 refuses
    // none. A refused request is counted but never enters the live set.
    if (++requests == failAt) return nullptr;
    void* p = ::operator new(n ? n : 1);
    live.insert(p);
    return p;
  }
  void Give(void* p) {
    // A failed ASSERT returns from Give at once, so a pointer that is not in the set is reported
    // and never reaches operator delete. A null pointer fails in the same way.
    ASSERT_EQ(live.erase(p), 1u) << "freed twice or not ours";
    ::operator delete(p);
  }
  std::set<void*> live;
  int requests = 0;
  int failAt = 0;
};

// A 2 x 2 table whose cell (0, 0) joins its right neighbour, with text.
CZqDocRegionTable* AddTable(CZqDocPage* page) {
  auto* t = new CZqDocRegionTable(10, 20, 110, 60);
  t->SetColumns(2);
  t->SetRows(2);
  for (int c = 0; c < 2; ++c) t->SetColumnWidth(c, 50);
  for (int r = 0; r < 2; ++r) t->SetRowHeight(r, 20);
  for (int c = 0; c < 2; ++c) {
    // Cells are addressed as (column, row). Cell (1, 1) gets (60, 40)-(110, 60), the lower right
    // quarter of the table.
    for (int r = 0; r < 2; ++r) t->GetCell(c, r)->SetRect(10 + 50 * c, 20 + 20 * r, 60 + 50 * c, 40 + 20 * r);
  }
  // Only the left cell carries the merge; the rectangle of its right neighbour stays as set above,
  // 50 wide.
  t->GetCell(0, 0)->SetUnionRight(1);
  t->GetCell(0, 0)->GetRuledLine(CZqDocRegionTableCell::Top)->SetWidth(3);
  t->GetCell(0, 0)->SetColor(0x0080FF);
  t->GetCell(0, 1)->SetText("q", 0);
  page->AddRegion(t);
  return t;
}

TEST_F(ToRgn, TableWithAMergeGivesJoinedCellsAndOneTopSegment) {
  AddTable(page);
  ASSERT_EQ(conv.ZqDocToAplrgn(&doc, 0), 0);
  _APL_REGN* r = conv.GetAplrgn(0);
  EXPECT_EQ(r->attr.kind, APL_KIND_TABLE);
  _APL_TABLE* block = r->extInf.tablePr;
  ASSERT_EQ(block->rows, 2);
  ASSERT_EQ(block->columns, 2);
  // Cell records lie row by row, so cell (column, row) is at row * 2 + column: index 1 is (1, 0)
  // and index 2 is (0, 1).
  const _APL_CELL& c00 = block->cellPr[0];
  EXPECT_EQ(c00.rect.x, 10);
  EXPECT_EQ(c00.rect.width, 100);
  EXPECT_EQ(c00.rect.height, 20);
  EXPECT_EQ(c00.dispAttr.lineWidth[0], 3);
  // The model colour 0x0080FF has red in its low byte; the record has red in the high one, so the
  // outer bytes change places.
  EXPECT_EQ(c00.dispAttr.bgColor, 0xFF8000u);
  EXPECT_EQ(c00.attr.kind, APL_KIND_TABLE);
  // The cell hidden by the merge keeps its place in the array, with zero width and kind 0, so the
  // indexes of later cells do not shift.
  const _APL_CELL& c10 = block->cellPr[1];
  EXPECT_EQ(c10.rect.width, 0);
  EXPECT_EQ(c10.attr.kind, 0);
  const _APL_CELL& c01 = block->cellPr[2];
  EXPECT_EQ(Codes(c01.recogPr), (std::vector<uint16_t>{'q'}));
  EXPECT_EQ(c01.dispAttr.fontSize, 105);

  auto* ctl = static_cast<TYR_TABLECTL*>(r->recogPr);
  // Two columns need three vertical rules and two rows three horizontal ones, outer edges
  // included.
  ASSERT_EQ(ctl->vLines->count, 3);
  ASSERT_EQ(ctl->hLines->count, 3);
  _TYR_lineTable* top = ctl->hLines->line[0];
  EXPECT_EQ(top->position, 20);
  ASSERT_EQ(top->count, 1);
  EXPECT_EQ(top->seg[0]->x1, 10);
  EXPECT_EQ(top->seg[0]->x2, 110);
  EXPECT_EQ(top->seg[0]->thickness, 3);
  // The segment over the merged cells runs between the outer vertical rules and passes over the
  // middle one.
  EXPECT_EQ(top->seg[0]->startLine, ctl->vLines->line[0]);
  EXPECT_EQ(top->seg[0]->endLine, ctl->vLines->line[2]);
  TYR_Cell* box = top->seg[0]->cell;
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->width, 100);
  EXPECT_EQ(box->ulx, 12);  // inset by (3 + 1) / 2
  // The lower edge of the row is at 40, so the inset is 2 here as well.
  EXPECT_EQ(box->lry, 38);
  // The middle vertical rule has no segment in the merged first row.
  EXPECT_EQ(ctl->vLines->line[1]->count, 1);
  EXPECT_EQ(ctl->vLines->line[1]->seg[0]->y1, 40);
  // The cell's chain and its box's chain are one chain.
  EXPECT_EQ(ctl->hLines->line[1]->seg[0]->cell->candidates, c01.recogPr);
}

TEST_F(ToRgn, EveryBlockGoesThroughTheListenerAndComesBack) {
  AddTable(page);
  AddText(page, {u"ab", u"c"}, 0);
  CountingMemory memory;
  // The listener is a local and dies before the fixture's converter, so no list may be left by the
  // end of the test. InitAplrgn and the failed runs below see to that.
  conv.AddMemoryListener(&memory);
  ASSERT_EQ(conv.ZqDocToAplrgn(&doc, 0), 0);
  // The same page makes the same requests on each run, so refusing each number from 1 to this
  // total covers every allocation.
  const int total = memory.requests;
  EXPECT_GT(memory.live.size(), 20u);
  conv.InitAplrgn();
  EXPECT_TRUE(memory.live.empty());
  // A refusal at any point fails the page and frees what was made.
  for (int n = 1; n <= total; ++n) {
    memory.requests = 0;
    memory.failAt = n;
    EXPECT_EQ(conv.ZqDocToAplrgn(&doc, 0), 1) << n;
    EXPECT_EQ(conv.GetAplrgn(0), nullptr);
    EXPECT_TRUE(memory.live.empty()) << n;
  }
}

TEST_F(ToRgn, DetachedListOutlivesTheConverter) {
  AddText(page, {u"ab"}, 0);
  _APL_REGN* list = nullptr;
  {
    CZqAplrgn owner;
    ASSERT_EQ(owner.ZqDocToAplrgn(&doc, 0), 0);
    // With 1 the caller takes over the list, so it stays valid when owner goes out of scope; with
    // 0 it stays with the converter.
    list = owner.GetAplrgn(1);
  }
  EXPECT_EQ(Codes(static_cast<_TYR_CandInf*>(list->recogPr)), (std::vector<uint16_t>{'a', 'b'}));
  // A converter that did not make the list can free it. The call takes the pointer's address and
  // sets it to null.
  conv.FreeAplrgn(&list);
  EXPECT_EQ(list, nullptr);
  // Handed back with 0, the converter frees it again (ASan sees leaks).
  CZqAplrgn other;
  ASSERT_EQ(other.ZqDocToAplrgn(&doc, 0), 0);
  other.GetAplrgn(1);
  EXPECT_NE(other.GetAplrgn(0), nullptr);
}

// A converter owns its list alone: it cannot be copied, so no list is
// freed by two converters.
static_assert(!std::is_copy_constructible_v<CZqAplrgn> && !std::is_copy_assignable_v<CZqAplrgn>);

TEST_F(ToRgn, OversizedTableIsRefused) {
  auto* t = new CZqDocRegionTable(0, 0, 10, 10);
  t->SetColumns(200);
  t->SetRows(1);
  page->AddRegion(t);
  // A table that is too large fails the whole page with 1 and leaves no list, just as a refused
  // allocation does.
  EXPECT_EQ(conv.ZqDocToAplrgn(&doc, 0), 1);
  EXPECT_EQ(conv.GetAplrgn(0), nullptr);
}

}  // namespace
