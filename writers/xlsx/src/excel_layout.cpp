// Layout mode: every text line, vertical text region and table cell of a
// page becomes a block; the blocks' tops decide the grid's rows, their
// lefts its columns, and each block is written into the cell at its row
// and column, merged over the grid cells it covers.
#include <algorithm>
#include <deque>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "excel_convert.h"
#include "zqdocument/document.h"
#include "zqdocument/font.h"
#include "zqdocument/line.h"
#include "zqdocument/page.h"
#include "zqdocument/table.h"
#include "zqooxml/ooxml_model.h"
#include "zqooxml/ooxml_table_walk.h"
#include "zqooxmlexcel/excel_sheet.h"

namespace {

struct LayoutBlock {
  CZqDocRegionCharacter* region = nullptr;
  CZqDocRegionTableCell* sourceCell = nullptr;
  int width = 0;
  int height = 0;
  int row = 0;
  int column = 0;
  double pageLength = 0;  // pixels: how far a vertical block's column runs down the page
  int rowSpan = 1;        // grid rows its cell covers, once written
};

// How high a row must be, in ems of its largest run, for a reader to show
// the line whole: LibreOffice sets a cell's text at the top, below a
// margin of its own, in faces whose line is 1.45 em (those it takes for
// the Japanese faces), and cuts off whatever reaches past the row; the
// glyphs' feet, Latin descenders too, end above 1.35 em.
constexpr double kLineEm = 1.4;

struct Rect {
  double l = 0, t = 0, r = 0, b = 0;
};

Rect RectOf(CZqDocRegion* region) {
  Rect rc;
  region->GetRect(rc.l, rc.t, rc.r, rc.b);
  return rc;
}

// The extent of one character drawn in the font at the resolution, in
// pixels: an em square for full-width characters, half of it across for
// the half-width ones.
void GlyphExtent(char16_t code, CZqDocFont* font, int res, double* cx, double* cy) {
  const double size = font != nullptr ? font->GetFontSize() : 10.5;
  const double em = std::trunc(size / 72 * res + 0.5);
  const bool half = code < 0x100 || (code >= 0xFF61 && code <= 0xFF9F);
  *cx = half ? std::trunc(em / 2) : em;
  *cy = em;
}

CZqDocFont* FontOf(CZqDocDocument* doc, CZqDocCharacter* ch) {
  const int f = ch->GetFont() < 0 ? 0 : ch->GetFont();
  return f < doc->GetFontCount() ? doc->GetFont(f) : nullptr;
}

// Appends a character to the block line with the given box.
bool CopyCharacter(CZqDocLine* line, CZqDocCharacter* from, const Rect& box) {
  const int index = line->AddCharacter();
  CZqDocCharacter* ch = index >= 0 ? line->GetCharacter(index) : nullptr;
  if (ch == nullptr) return false;
  ch->SetCode(from->GetCode());
  ch->SetFont(from->GetFont());
  ch->SetRect(box.l, box.t, box.r, box.b);
  return true;
}

class PageLayout {
 public:
  PageLayout(CZqOOXMLExcelWorkSheet* sheet, CZqDocPage* page, CZqDocDocument* doc, uint32_t flags, float value)
      : m_sheet(sheet), m_page(page), m_doc(doc), m_flags(flags), m_value(value) {
    m_xres = page->GetXResolution() > 0 ? page->GetXResolution() : 300;
    m_yres = page->GetYResolution() > 0 ? page->GetYResolution() : 300;
    m_D = static_cast<int>(m_yres * 0.1875);
    m_W0 = static_cast<int>(m_xres * 0.8333333333333334);
  }

  int Run() {
    if (!MakeBlocks()) return 0;  // a broken model leaves the sheet without text
    Rectangles();
    std::vector<LayoutBlock*> byTop = Sorted([](const Rect& r) { return r.t; });
    Rows(byTop);
    Columns(Sorted([](const Rect& r) { return r.l; }));
    Frame();
    for (LayoutBlock* block : byTop) WriteBlock(block);
    HoldLines();
    return 0;
  }

 private:
  double PtX() const { return m_xres / 72.0; }
  double PtY() const { return m_yres / 72.0; }

  LayoutBlock* NewBlock(CZqDocRegionCharacter* region, CZqDocRegionTableCell* cell) {
    m_regions.emplace_back(region);
    m_blocks.push_back(LayoutBlock{region, cell, 0, 0, 0, 0});
    return &m_blocks.back();
  }

  bool MakeBlocks() {
    for (int i = 0; i < m_page->GetRegionCount(); ++i) {
      CZqDocRegion* region = m_page->GetRegion(i);
      if (region == nullptr) return false;
      if (region->IsTable()) {
        if (!TableBlocks(static_cast<CZqDocRegionTable*>(region))) return false;
      } else if (region->IsCharacter()) {
        auto* text = static_cast<CZqDocRegionCharacter*>(region);
        if (!(text->GetDirection() == 0 ? VerticalBlock(text) : HorizontalBlocks(text))) return false;
      }
    }
    for (LayoutBlock& b : m_blocks)
      if (b.sourceCell != nullptr) TrimBlankCharacters(b.region);
    return true;
  }

  // Lines laid out again top-down at their own sizes, then cut into one
  // block per run of vertically overlapping characters.
  bool HorizontalBlocks(CZqDocRegionCharacter* text) {
    const Rect area = RectOf(text);
    const double pt = PtX();
    std::vector<std::pair<CZqDocCharacter*, Rect>> laid;
    double y = area.t;
    bool previousEmpty = false;
    for (int l = 0; l < text->GetLineCount(); ++l) {
      CZqDocLine* line = text->GetLine(l);
      if (line == nullptr) return false;
      if (line->GetCharacterCount() == 0) {
        previousEmpty = true;
        continue;
      }
      if (previousEmpty) y = UnionTextBox(line).top;
      previousEmpty = false;
      double x = area.l, bottom = 0;
      for (int c = 0; c < line->GetCharacterCount(); ++c) {
        CZqDocCharacter* ch = line->GetCharacter(c);
        if (ch == nullptr) return false;
        double w = ch->GetWidth(), h = ch->GetHeight();
        if (w <= 0 || h <= 0) {
          GlyphExtent(ch->GetCode(), FontOf(m_doc, ch), m_yres, &w, &h);
          w += 2 * pt;
          h += 2 * pt;
        }
        const Rect box{x, y, x + w, y + h};
        laid.emplace_back(ch, box);
        x = box.r;
        bottom = std::max(bottom, box.b);
      }
      y = bottom > 0 ? bottom + pt : y + m_D;
    }
    CZqDocLine* current = nullptr;
    Rect last;
    for (const auto& [ch, box] : laid) {
      if (box.l == 0 && box.t == 0 && box.r == 0 && box.b == 0) continue;
      const bool joins = current != nullptr && (current->GetCharacterCount() == 0 || (last.b > box.t && last.t < box.b));
      if (!joins) {
        auto* region = new (std::nothrow) CZqDocRegionCharacter;
        if (region == nullptr) return false;
        region->SetDirection(text->GetDirection());
        NewBlock(region, nullptr);
        current = region->GetLine(region->AddLine());
        if (current == nullptr) return false;
      }
      if (!CopyCharacter(current, ch, box)) return false;
      last = box;
    }
    return true;
  }

  // A vertical region's lines (columns) laid out right to left, each a
  // block of its own: a spreadsheet cell stacks its text in one column,
  // and LibreOffice runs every line of a stacked cell on down that column,
  // so a block of several columns showed only the head of its first one.
  // Empty lines make no block.
  bool VerticalBlock(CZqDocRegionCharacter* text) {
    const Rect area = RectOf(text);
    const double pt = PtX();
    double x = area.r;
    bool previousEmpty = false;
    for (int l = 0; l < text->GetLineCount(); ++l) {
      CZqDocLine* line = text->GetLine(l);
      if (line == nullptr) return false;
      if (line->GetCharacterCount() == 0) {
        previousEmpty = true;
        continue;
      }
      if (previousEmpty) x = UnionTextBox(line).right;
      previousEmpty = false;
      auto* region = new (std::nothrow) CZqDocRegionCharacter;
      if (region == nullptr) return false;
      region->SetDirection(0);
      const ZqOOXMLBox printed = UnionTextBox(line);
      NewBlock(region, nullptr)->pageLength = printed.bottom - printed.top;
      CZqDocLine* out = region->GetLine(region->AddLine());
      if (out == nullptr) return false;
      double y = area.t, left = 0;
      bool anyLeft = false;
      for (int c = 0; c < line->GetCharacterCount(); ++c) {
        CZqDocCharacter* ch = line->GetCharacter(c);
        if (ch == nullptr) return false;
        double w = ch->GetWidth(), h = ch->GetHeight();
        if (w <= 0 || h <= 0) GlyphExtent(ch->GetCode(), FontOf(m_doc, ch), m_yres, &w, &h);
        const Rect box{x - w, y, x, y + h};
        if (!CopyCharacter(out, ch, box)) return false;
        if (c == 0) region->SetRect(box.l, box.t, box.r, box.b);
        y = box.b;
        left = anyLeft ? std::min(left, box.l) : box.l;
        anyLeft = true;
      }
      x = left > 0 ? left - 2 * pt : x - m_D;
    }
    return true;
  }

  bool TableBlocks(CZqDocRegionTable* table) {
    const Rect area = RectOf(table);
    const int x0 = static_cast<int>(area.l);
    const int y0 = static_cast<int>(area.t);
    const CZqOOXMLTableWalk walk(table);
    const int columns = table->GetColumns(), rows = table->GetRows();
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < columns; ++c) {
        CZqDocRegionTableCell* cell = table->GetCell(c, r);
        if (cell == nullptr) return false;
        const Rect own = RectOf(cell);
        const bool skip = (c == 0 && (own.r - own.l) <= 10 * PtX()) || !walk.IsStart(c, r);
        if (skip) continue;
        const ZqOOXMLTableArea& merged = *walk.AreaAt(c, r);
        const double x = x0 + walk.ColumnStart(c), y = y0 + walk.RowStart(r);
        if (!CellBlock(cell, x, y, table->GetColumnWidth(c), table->GetRowHeight(r), walk.Width(merged),
                       walk.Height(merged)))
          return false;
      }
    }
    return true;
  }

  // One table cell as a block of the cell's own grid size (N x G); its
  // width and height are those of the merged area it starts.
  bool CellBlock(CZqDocRegionTableCell* cell, double x, double y, int N, int G, long width, long height) {
    auto* region = new (std::nothrow) CZqDocRegionCharacter(x, y, x + N, y + G);
    if (region == nullptr) return false;
    LayoutBlock* block = NewBlock(region, cell);
    for (int l = 0; l < cell->GetLineCount(); ++l) {
      CZqDocLine* line = cell->GetLine(l);
      if (line == nullptr) return false;
      if (l > 0 || region->GetLineCount() == 0) region->AddLine();
      CZqDocLine* out = region->GetLine(region->GetLineCount() - 1);
      if (out == nullptr) return false;
      for (int i = 0; i < line->GetCharacterCount(); ++i) {
        CZqDocCharacter* ch = line->GetCharacter(i);
        if (ch == nullptr) return false;
        if (ch->GetCode() == 10 || ch->GetCode() == 13) continue;
        Rect box;
        ch->GetRect(box.l, box.t, box.r, box.b);
        if (!CopyCharacter(out, ch, box)) return false;
      }
    }
    block->width = static_cast<int>(width);
    block->height = static_cast<int>(height);
    return true;
  }

  void Rectangles() {
    for (LayoutBlock& b : m_blocks) {
      Rect rc = RectOf(b.region);
      if (rc.r - rc.l <= 0 || rc.b - rc.t <= 0) {
        const ZqOOXMLBox u = UnionRegionTextBox(b.region);
        rc = {u.left, u.top - PtY(), u.right, u.bottom + 2 * PtY()};
        b.region->SetRect(rc.l, rc.t, rc.r, rc.b);
      }
      if (b.region->GetDirection() == 0 && b.sourceCell == nullptr) {
        const ZqOOXMLBox u = UnionRegionTextBox(b.region);
        b.region->SetRect(u.left, u.top - PtY(), u.right, rc.b);
        b.width = static_cast<int>(u.right - u.left);
        // The column's length on the page: the characters laid out again
        // stand one on the other, without the space the page has between them.
        b.height = static_cast<int>(std::max(u.bottom - u.top, b.pageLength) + 3 * PtY());
      }
    }
  }

  template <typename Key>
  std::vector<LayoutBlock*> Sorted(Key key) {
    std::vector<LayoutBlock*> out;
    for (LayoutBlock& b : m_blocks) out.push_back(&b);
    std::stable_sort(out.begin(), out.end(),
                     [&](LayoutBlock* a, LayoutBlock* b) { return key(RectOf(a->region)) < key(RectOf(b->region)); });
    return out;
  }

  void Rows(const std::vector<LayoutBlock*>& byTop) {
    double lastTop = 0, lastBottom = 0;
    for (LayoutBlock* block : byTop) {
      const Rect rc = RectOf(block->region);
      const double P = std::abs(std::trunc(rc.t - lastTop + 0.5)) / m_yres * 72;
      const bool newRow = block->sourceCell != nullptr ? P > 1 : P > 10;
      if (newRow) {
        const int d = static_cast<int>(rc.t - lastBottom);
        const int q = m_D > 0 ? d / m_D : 0, J = m_D > 0 ? d % m_D : 0;
        for (int i = 0; i < q; ++i) m_rowHeights.push_back(m_D);
        if (d < m_D && d > 0) {
          if (m_rowHeights.empty()) m_rowHeights.push_back(m_D);
          m_rowHeights.back() += J;
        }
        if (d >= m_D && J > 2) m_rowHeights.back() = m_D + J;
        m_rowHeights.push_back(static_cast<int>(rc.b - rc.t));
        lastTop = rc.t;
        lastBottom = rc.b;
      } else if (m_rowHeights.empty()) {
        m_rowHeights.push_back(static_cast<int>(rc.b - rc.t));
        lastTop = rc.t;
        lastBottom = rc.b;
      }
      block->row = static_cast<int>(m_rowHeights.size()) - 1;
    }
    m_rowHeights.push_back(0);  // the grid ends with one row past the last block
  }

  void Columns(const std::vector<LayoutBlock*>& byLeft) {
    int F = 1;
    double lastLeft = 0;
    for (LayoutBlock* block : byLeft) {
      const double l = RectOf(block->region).l;
      if (std::abs(l - lastLeft) / m_xres * 72 > 10) {
        ++F;
        lastLeft = l;
      }
      block->column = F - 1;
    }
    m_colWidths.assign(static_cast<size_t>(F), 0);
    lastLeft = 0;
    size_t k = 0;
    double m = 0;
    for (LayoutBlock* block : byLeft) {
      const Rect rc = RectOf(block->region);
      if (std::abs(std::trunc(rc.l - lastLeft + 0.5)) / m_xres * 72 > 10) {
        if (k < m_colWidths.size()) m_colWidths[k] = static_cast<int>(rc.l - lastLeft);
        m = 0;
        lastLeft = rc.l;
        ++k;
      }
      m = std::max(m, rc.r - rc.l);
    }
    m_colWidths.back() = static_cast<int>(m);
  }

  void Frame() {
    const int rows = static_cast<int>(m_rowHeights.size());
    m_sheet->SetSpans(static_cast<int>(m_colWidths.size()), rows);
    for (int j = 0; j < rows; ++j) m_sheet->SetRowHeight(j + 1, m_rowHeights[static_cast<size_t>(j)], m_yres);
    for (size_t k = 0; k < m_colWidths.size(); ++k)
      if (m_colWidths[k] != 0) m_sheet->SetColWidth(static_cast<int>(k) + 1, static_cast<int>(k) + 1, m_colWidths[k], m_xres);
  }

  int ColLength(int k) const {
    const int w = k < static_cast<int>(m_colWidths.size()) ? m_colWidths[static_cast<size_t>(k)] : 0;
    return w != 0 ? w : m_W0;
  }
  int RowLength(int k) const {
    const int h = k < static_cast<int>(m_rowHeights.size()) - 1 ? m_rowHeights[static_cast<size_t>(k)] : 0;
    return h != 0 ? h : m_D;
  }

  // Grid cells a length covers from index k on, until what is left is at
  // most the threshold (points); with a limit, k stops there.
  template <typename Length>
  static int Span(double length, int k, double thresholdPt, int res, int limit, Length lengthAt) {
    int span = 1;
    double sum = 0;
    for (int guard = 0; guard < kExcelMaxColumn; ++guard) {
      sum += lengthAt(k);
      if ((length - sum) / res * 72 <= thresholdPt) break;
      if (limit >= 0 && k >= limit) break;
      ++span;
      ++k;
    }
    return span;
  }

  // How much smaller a vertical block's text is written so that its rows,
  // which span the column's height on the page, hold every character: a
  // stacked cell spends a line's height on each (a good 1.4 em in the
  // faces that stand in for the Japanese ones), where the page sets them
  // an em apart. 1 when the text fits at its size.
  double StackedScale(CZqDocRegionCharacter* region, double height) const {
    const double fixed = (m_flags & kExcelFixedFontSize) == 0 ? 0 : m_value > 0 ? m_value : 11;  // a cell's 0 is 11
    const double length = StackedLength(m_doc, region, m_yres, fixed);
    return length > height && length > 0 ? height / length : 1;
  }

  void WriteBlock(LayoutBlock* block) {
    int C = block->column + 1, R = block->row + 1;
    // A place that a cell or an earlier block's merged range holds is taken.
    while (m_sheet->GetCell(C, R) != nullptr || m_sheet->FindMergeCell(C, R) >= 0) {
      ++block->row;
      ++R;
      if (R > m_sheet->GetSpans().spanRow && !m_sheet->SetSpans(m_sheet->GetSpans().spanCol, R)) return;
    }
    CZqOOXMLExcelCell* cell = m_sheet->AddNewCell(C, R);
    if (cell == nullptr) return;
    CZqOOXMLExcelCellStyle* style = cell->GetCellStyle();
    style->SetVertical(1);
    const bool vertical = block->region->GetDirection() == 0 && block->sourceCell == nullptr;
    if (vertical) style->SetTextRotation();
    auto col = [this](int k) { return ColLength(k); };
    auto row = [this](int k) { return RowLength(k); };
    double scale = 1;
    if (vertical) {
      const int cs = Span(block->width, block->column, 2, m_xres, -1, col);
      const int rs = Span(block->height, block->row, 2, m_yres, -1, row);
      const int lastCol = block->column + cs, lastRow = block->row + rs;
      if (lastCol > static_cast<int>(m_colWidths.size())) m_colWidths.resize(static_cast<size_t>(lastCol), 0);
      if (lastRow + 1 > static_cast<int>(m_rowHeights.size())) m_rowHeights.resize(static_cast<size_t>(lastRow + 1), 0);
      m_sheet->SetSpans(std::max(m_sheet->GetSpans().spanCol, lastCol), std::max(m_sheet->GetSpans().spanRow, lastRow));
      if (cs > 1 || rs > 1) m_sheet->SetMergeCell(C, R, C + cs - 1, R + rs - 1);
      block->rowSpan = rs;
      style->SetHorizontal(1);
      double height = 0;
      for (int k = block->row; k < block->row + rs; ++k) height += RowLength(k);
      scale = StackedScale(block->region, height);
    } else if (block->sourceCell != nullptr) {
      TableCell(block, cell, C, R);
    }
    AddRegionRuns(cell, block->region, m_doc, m_yres, m_flags, m_value, scale);
    if ((m_flags & kExcelNumberCells) && block->region->GetLineCount() > 0) style->SetCellNumFmt();
  }

  // The size (points) of the largest run of a line as the cell writes it.
  double LargestRun(CZqDocLine* line) const {
    if ((m_flags & kExcelFixedFontSize) != 0) return m_value > 0 ? m_value : 11;  // a cell's 0 is 11
    double largest = 0;
    for (int i = 0; line != nullptr && i < line->GetCharacterCount(); ++i) {
      CZqDocCharacter* ch = line->GetCharacter(i);
      if (ch == nullptr) break;
      if (ch->GetCode() == 10 || ch->GetCode() == 13) continue;
      CZqDocFont* font = FontOf(m_doc, ch);
      largest = std::max(largest, font != nullptr && font->GetFontSize() > 0 ? double(font->GetFontSize()) : 11.0);
    }
    return largest;
  }

  // A row is only as high as its lines' ink, some 1.1 em, where a reader
  // sets a line higher and cuts off its foot: every row that holds the
  // lines of a block of one row is made as high as they need (kLineEm of
  // each line's largest run). The height it gains comes out of the gap row
  // under it, where there is one, so that what follows stays where it was
  // printed; merged ranges and stacked columns keep the rows they were
  // measured on.
  void HoldLines() {
    const size_t rows = m_rowHeights.size();
    std::vector<double> need(rows, 0);
    std::vector<bool> taken(rows, false);
    for (const LayoutBlock& b : m_blocks) {
      for (int k = b.row; k < b.row + b.rowSpan && k >= 0 && size_t(k) < rows; ++k) taken[size_t(k)] = true;
      const bool oneRow = b.rowSpan == 1 && !(b.region->GetDirection() == 0 && b.sourceCell == nullptr);
      if (!oneRow || b.row < 0 || size_t(b.row) >= rows) continue;
      double points = 0;
      for (int l = 0; l < b.region->GetLineCount(); ++l) points += kLineEm * LargestRun(b.region->GetLine(l));
      need[size_t(b.row)] = std::max(need[size_t(b.row)], points / 72 * m_yres);
    }
    std::vector<int> heights = m_rowHeights;
    for (size_t k = 0; k < rows; ++k) {
      const int lack = static_cast<int>(std::ceil(need[k])) - RowLength(static_cast<int>(k));
      if (lack <= 0) continue;
      heights[k] = RowLength(static_cast<int>(k)) + lack;
      if (k + 1 < rows && !taken[k + 1]) {
        const int gap = RowLength(static_cast<int>(k + 1));
        heights[k + 1] = std::max(gap - lack, 1);
      }
    }
    for (size_t k = 0; k < rows; ++k)
      if (heights[k] != m_rowHeights[k]) m_sheet->SetRowHeight(static_cast<int>(k) + 1, heights[k], m_yres);
  }

  void TableCell(LayoutBlock* block, CZqOOXMLExcelCell* cell, int C, int R) {
    CZqOOXMLExcelCellStyle* style = cell->GetCellStyle();
    style->SetChangeLine();
    auto col = [this](int k) { return ColLength(k); };
    auto row = [this](int k) { return RowLength(k); };
    const int cs = Span(block->width, block->column, 10, m_xres, static_cast<int>(m_colWidths.size()) - 1, col);
    const int rs = Span(block->height, block->row, 2, m_yres, static_cast<int>(m_rowHeights.size()) - 1, row);
    if (cs > 1 || rs > 1) m_sheet->SetMergeCell(C, R, C + cs - 1, R + rs - 1);
    block->rowSpan = rs;
    CZqDocRegionTableCell* source = block->sourceCell;
    auto side = [&](int position) {
      CZqDocRuledLine* line = source->GetRuledLine(static_cast<CZqDocRegionTableCell::RuledLinePosition>(position));
      return line != nullptr && line->GetType() == 1 ? line : nullptr;
    };
    CZqDocRuledLine* const sides[4] = {side(0), side(1), side(2), side(3)};  // left, top, right, bottom
    for (int y = R; y < R + rs; ++y) {
      for (int x = C; x < C + cs; ++x) {
        const bool left = x == C && sides[0], top = y == R && sides[1], right = x == C + cs - 1 && sides[2],
                   bottom = y == R + rs - 1 && sides[3];
        // The cells along a merged range's edges carry its borders.
        CZqOOXMLExcelCell* at = m_sheet->GetCell(x, y);
        if (at == nullptr && ((m_flags & kExcelCellColours) || left || top || right || bottom))
          at = m_sheet->AddNewCell(x, y);
        if (at == nullptr) continue;
        if (m_flags & kExcelCellColours) at->GetCellStyle()->SetCellColor(source->GetColor());
        CZqOOXMLExcelRuledLine* lines = at->GetRuledLine();
        if (left) lines->SetLeftLine(0, sides[0]->GetColor());
        if (top) lines->SetTopLine(0, sides[1]->GetColor());
        if (right) lines->SetRightLine(0, sides[2]->GetColor());
        if (bottom) lines->SetBottomLine(0, sides[3]->GetColor());
      }
    }
    double areaLeft = 0, areaTop = 0;
    for (int k = 0; k < block->column; ++k) areaLeft += m_colWidths[static_cast<size_t>(k)];
    for (int k = 0; k < block->row && k < static_cast<int>(m_rowHeights.size()); ++k)
      areaTop += m_rowHeights[static_cast<size_t>(k)];
    const ZqOOXMLBox text = UnionRegionTextBox(block->region);
    if (block->region->GetLineCount() == 1) {
      const double d = (std::trunc((block->width + 2 * areaLeft) / 2) - std::trunc((text.left + text.right) / 2)) /
                       m_xres * 72;
      style->SetHorizontal(std::abs(d) < 4 ? 0 : d < 0 ? 1 : 2);
    }
    const double e = (std::trunc((block->height + 2 * areaTop) / 2) - std::trunc((text.top + text.bottom) / 2)) /
                     m_yres * 72;
    style->SetVertical(std::abs(e) < 10 ? 0 : e > 0 ? 1 : 2);
  }

  CZqOOXMLExcelWorkSheet* m_sheet;
  CZqDocPage* m_page;
  CZqDocDocument* m_doc;
  uint32_t m_flags;
  float m_value;
  int m_xres, m_yres, m_D, m_W0;
  std::vector<std::unique_ptr<CZqDocRegionCharacter>> m_regions;  // the blocks' text, owned for the page
  std::deque<LayoutBlock> m_blocks;  // stable addresses while blocks are added
  std::vector<int> m_rowHeights;
  std::vector<int> m_colWidths;
};

}  // namespace

int ConvertLayoutPage(CZqOOXMLExcelWorkSheet* sheet, CZqDocPage* page, CZqDocDocument* doc, uint32_t flags,
                      float value) {
  if (sheet == nullptr || page == nullptr || doc == nullptr) return 0;
  // The grid holds the whole page, its margins included: printed without
  // margins of its own, the sheet keeps to the page, and what stands near
  // the page's foot (a stacked cell that a page break would cut) stays on
  // it.
  sheet->SetMargin(0, 0, 0, 0, 0, 0);
  sheet->SetFitToPageWidth();
  PageLayout layout(sheet, page, doc, flags, value);
  return layout.Run();
}
