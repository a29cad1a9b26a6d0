// Grid construction: the column and row boundaries of every region of a
// page, the grid lines, rows and cells made from them, and the final pass
// that clears the builder's marks.
#include <algorithm>
#include <cstring>

#include "grid/grid_stats.h"
#include "grid/grid_table.h"
#include "grid/table_records.h"
#include "jchar/table/TYRTableRecords.h"

namespace zqcnv::grid {
namespace {

// "ＭＳ Ｐゴシック" in code page 932.
constexpr char kDefaultCellFace[] = "\x82\x6c\x82\x72\x20\x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e";

bool IsSpecial(uint16_t code) { return code == 10 || code == 32 || code == TYREChar2::kFullWidthSpace; }

// The box of the chain's first record that has one.
const _TYR_CandInf* FirstBoxed(const _TYR_CandInf* chain) {
  for (const _TYR_CandInf* r = chain; r != nullptr; r = r->next)
    if (r->height != 0) return r;
  return nullptr;
}

void CopyBox(_TYR_CandInf* to, const _TYR_CandInf* from) {
  if (from == nullptr) return;
  to->x = from->x;
  to->y = from->y;
  to->width = from->width;
  to->height = from->height;
}

int64_t Distance(int a, int b) { return std::abs(int64_t{a} - b); }

}  // namespace

TYRETd::TYRETd() { std::memcpy(faceName, kDefaultCellFace, sizeof kDefaultCellFace); }

TYRETd* TYRETr::GetCell(int i) const {
  TYREList2* n = firstCell;
  for (; n != nullptr && i > 0; --i) n = n->GetNext();
  return i == 0 ? static_cast<TYRETd*>(n) : nullptr;
}

TYRETable::TYRETable(const _APL_REGN* regions) {
  try {
    BuildFromRegions(regions);
    FinalPass();
  } catch (...) {
    Release();
    throw;
  }
}

TYRETable::~TYRETable() { Release(); }

void TYRETable::Release() {
  TYREList2::DeleteChain(m_firstRow);
  TYREList2::DeleteChain(m_hLines);
  TYREList2::DeleteChain(m_vLines);
  TYREList2::DeleteChain(m_ruled);
  m_firstRow = nullptr;
  m_hLines = m_vLines = nullptr;
  m_ruled = nullptr;
}

TYRETr* TYRETable::GetRow(int i) const {
  TYREList2* n = m_firstRow;
  for (; n != nullptr && i > 0; --i) n = n->GetNext();
  return i == 0 ? static_cast<TYRETr*>(n) : nullptr;
}

void TYRETable::Spend(int64_t steps) {
  m_work += steps;
  if (m_work > kMaxWork) throw int{0};
}

int TYRETable::SizePitch(int empty) const {
  if (m_sizes.Size() == 0) return empty;
  return TrimmedMean(&m_sizes[0], m_sizes.Size());
}

void TYRETable::BuildFromRegions(const _APL_REGN* regions) {
  // Text and tables take part with what was recognised in them; pictures
  // and figures by their rectangles alone (the driver's own records carry
  // no data for them), so that the rows of a picture are its own and never
  // swallow the text lines above and below it.
  auto takesPart = [](const _APL_REGN* r) {
    const int kind = r->attr.kind;
    if (kind == APL_KIND_PICTURE || kind == APL_KIND_FIGURE) return true;
    return r->recogPr != nullptr && (kind == APL_KIND_TEXT || kind == APL_KIND_TABLE || kind == 5);
  };
  // 1. The area, and the boundaries of every table.
  for (const _APL_REGN* r = regions; r != nullptr; r = r->next) {
    Spend(1);
    if (!takesPart(r)) continue;
    UniteXYWH(r->rect.x, r->rect.y, r->rect.width, r->rect.height);
    if (r->attr.kind != APL_KIND_TABLE) continue;
    const auto& table = *static_cast<const TYR_TABLECTL*>(r->recogPr);
    ForEachLine(table.vLines, [&](int, const _TYR_lineTable& line) { m_x.Append(line.position + table.x); });
    ForEachLine(table.hLines, [&](int, const _TYR_lineTable& line) {
      const int y = line.position + table.y;
      Spend(m_y.Size());
      if (!m_y.Contains(y)) m_y.Append(y);
    });
  }
  // 2. Row and column boundaries of the text, the tables' cell text and
  // the blocks.
  for (const _APL_REGN* r = regions; r != nullptr; r = r->next) {
    if (!takesPart(r)) continue;
    const bool vertical = r->attr.direction == 2;
    auto* chain = static_cast<_TYR_CandInf*>(r->recogPr);
    if (r->attr.kind == APL_KIND_TABLE) {
      if (r->extInf.tablePr != nullptr)
        CollectTableCells(*r, *static_cast<const TYR_TABLECTL*>(r->recogPr));
    } else if ((r->attr.kind == APL_KIND_TEXT || r->attr.kind == 5) && !vertical) {
      CollectRows(chain, r->rect.y, true, r->dispAttr.fontSize);
      m_x.Append(r->rect.x);
    } else {
      if (r->attr.kind == APL_KIND_TEXT || r->attr.kind == 5) {
        CollectColumn(chain, r->dispAttr.fontSize);
        CollectColumnEdges(chain);  // each column of text its own grid column
      }
      CollectBlock(*r);
    }
  }
  // 3. The area's right and bottom; at least two boundaries each way.
  m_pitch = SizePitch(0);
  const int bottom = GetBottom();
  const int near = m_y.FindNearest(bottom);
  if (near < 0 || 4 * Distance(m_y[near], bottom) > 3 * int64_t{m_pitch}) m_y.Append(bottom);
  if (m_y.Size() == 0) {
    m_y.Append(0);
    m_y.Append(1);
  } else if (m_y.Size() == 1) {
    m_y.Append(m_y[0] == 0 ? 1 : 0);
  }
  m_x.Append(GetRight());
  if (m_x.Size() == 1) m_x.Append(m_x[0] + std::max(m_pitch, 10));
  // 4. The grid.
  BuildGrid();
  m_x.SetGrowable(false);
  m_y.SetGrowable(false);
  // 5. Content, marks, ruled lines and colours.
  for (const _APL_REGN* r = regions; r != nullptr; r = r->next)
    if (takesPart(r)) PlaceRegion(*r);
  // 6. Cells that nothing separates become one.
  if (m_rows > 0 && m_cols > 0) MergeCells();
}

void TYRETable::CollectRows(_TYR_CandInf* chain, int regionTop, bool hasTop, int fontSize) {
  IEVector2<int> found(64, true);
  m_y.Sort();
  const _TYR_CandInf* lastBox = FirstBoxed(chain);
  int lineMax = 0, lineBottom = 0, boxed = 0;
  int previousReused = -1;
  bool lastAdded = false;
  int64_t heightSum = 0;
  int lines = 0;
  for (_TYR_CandInf* r = chain; r != nullptr; r = r->next) {
    Spend(1);
    const uint16_t code = r->cand[0].code;
    if (r->height != 0) {
      r->fontSize = fontSize;
      const int s = std::max(r->width, r->height);
      m_sizes.Append(s);
      const int b = r->y + (r->height + s + 1) / 2;
      lineBottom = boxed == 0 ? b : std::max(lineBottom, b);
      lineMax = std::max(lineMax, s);
      ++boxed;
      lastBox = r;
      lastAdded = false;
    } else if (!IsSpecial(code)) {
      r->fontSize = fontSize;
      CopyBox(r, lastBox);
    }
    if (code != 10 || boxed == 0) continue;
    // A newline closes the line: its bottom reuses a boundary near enough,
    // unless the line before reused that one.
    const int near = m_y.FindNearest(lineBottom);
    if (near >= 0 && 3 * Distance(m_y[near], lineBottom) <= 2 * int64_t{lineMax} && near != previousReused) {
      previousReused = near;
      lastAdded = false;
    } else {
      found.Append(lineBottom);
      previousReused = -1;
      lastAdded = true;
    }
    heightSum += lineMax;
    ++lines;
    lineMax = lineBottom = boxed = 0;
  }
  if (lastAdded) found.Truncate(found.Size() - 1);  // the last line's own bottom is no boundary
  if (boxed > 0) {
    heightSum += lineMax;
    ++lines;
  }
  if (hasTop && lines > 0) {
    const int64_t mean = (heightSum + lines / 2) / lines;
    const int near = m_y.FindNearest(regionTop);
    if (near < 0 || 3 * Distance(m_y[near], regionTop) > 2 * mean) found.Append(regionTop);
  }
  m_y.AppendVector(found);
}

void TYRETable::CollectColumn(_TYR_CandInf* chain, int fontSize) {
  const _TYR_CandInf* lastBox = FirstBoxed(chain);
  for (_TYR_CandInf* r = chain; r != nullptr; r = r->next) {
    Spend(1);
    const bool hasBox = r->height != 0;
    if (hasBox && r->y > 0) m_sizes.Append(std::max(r->width, r->height));
    if (fontSize < 0) continue;
    if (hasBox) {
      r->fontSize = fontSize;
      lastBox = r;
    } else if (!IsSpecial(r->cand[0].code)) {
      r->fontSize = fontSize;
      CopyBox(r, lastBox);
    }
  }
}

void TYRETable::CollectBlock(const _APL_REGN& region) {
  const int x = region.rect.x, y = region.rect.y;
  m_x.Append(x);
  m_x.Append(x + region.rect.width);
  m_y.Sort();
  const int64_t pitch = SizePitch(5);
  for (const int v : {y, y + region.rect.height}) {
    const int near = m_y.FindNearest(v);
    if (near < 0 || 4 * Distance(m_y[near], v) > 3 * pitch) m_y.Append(v);
  }
}

void TYRETable::BuildGrid() {
  // Columns: clusters of the x boundaries; rows: the distinct y ones.
  m_x.Sort();
  const std::vector<int> centres = ClusterCentres(&m_x[0], m_x.Size(), m_pitch);
  m_x.Assign(centres.data(), static_cast<int>(centres.size()));
  m_y.Sort();
  m_y.Unique();
  const int nx = m_x.Size(), ny = m_y.Size();
  if (int64_t{nx} * ny > kMaxCells) throw int{0};
  m_rows = ny - 1;
  m_cols = nx - 1;

  auto makeLines = [](const IEVector2<int>& at, int segments) {
    TmpEMatrix* first = nullptr;
    TmpEMatrix* last = nullptr;
    std::vector<TmpEMatrix*> lines;
    for (int i = 0; i < at.Size(); ++i) {
      auto* line = new TmpEMatrix;
      if (line == nullptr) {
        TYREList2::DeleteChain(first);
        throw int{0};
      }
      line->coordinate = at[i];
      for (int s = 0; s < segments; ++s) line->At(s).SetWidth(0);
      line->SetGrowable(false);
      if (last != nullptr) last->InsertChainAfter(line);
      else first = line;
      last = line;
      lines.push_back(line);
    }
    return std::pair{first, lines};
  };
  auto [hFirst, hLines] = makeLines(m_y, nx);
  m_hLines = hFirst;
  auto [vFirst, vLines] = makeLines(m_x, ny);
  m_vLines = vFirst;

  m_cells.assign(static_cast<size_t>(std::max(m_rows, 0)) * std::max(m_cols, 0), nullptr);
  TYRETr* lastRow = nullptr;
  for (int r = 0; r < m_rows; ++r) {
    auto* row = new TYRETr;
    if (row == nullptr) throw int{0};
    if (lastRow != nullptr) lastRow->InsertChainAfter(row);
    else m_firstRow = row;
    lastRow = row;
    TYRETd* lastCell = nullptr;
    for (int c = 0; c < m_cols; ++c) {
      auto* cell = new TYRETd;
      if (cell == nullptr) throw int{0};
      cell->SetRect(m_x[c], m_y[r], m_x[c + 1], m_y[r + 1]);
      cell->borders[TYRETd::kTop] = &(*hLines[r])[c];
      cell->borders[TYRETd::kRight] = &(*vLines[c + 1])[r];
      cell->borders[TYRETd::kBottom] = &(*hLines[r + 1])[c];
      cell->borders[TYRETd::kLeft] = &(*vLines[c])[r];
      if (lastCell != nullptr) lastCell->InsertChainAfter(cell);
      else row->firstCell = cell;
      lastCell = cell;
      ++row->cellCount;
      m_cells[static_cast<size_t>(r) * m_cols + c] = cell;
    }
    row->SetRect(m_cols > 0 ? m_x[0] : 0, m_y[r], m_cols > 0 ? m_x[m_cols] : 0, m_y[r + 1]);
  }
  // Every row starts separated from the row above.
  for (int r = 0; r < m_rows; ++r)
    for (int c = 0; c < m_cols; ++c) Mark((*hLines[r])[c]);
}

void TYRETable::FinalPass() {
  // Marks go; a placeholder segment separated cells but is not drawn.
  for (TmpEMatrix* family : {m_hLines, m_vLines}) {
    for (TmpEMatrix* line = family; line != nullptr; line = line->NextLine()) {
      for (int i = 0; i < line->Size(); ++i) {
        TmpEBorder& b = (*line)[i];
        const int kind = b.GetKind() & ~ITYREStyle::kMark;
        b.SetKind(kind == ITYREStyle::kPlaceholder ? 0 : kind);
      }
    }
  }
  for (int r = 0; r < m_rows; ++r) {
    for (int c = 0; c < m_cols; ++c) {
      TYRETd* cell = Cell(r, c);
      TYREStrLine* first = cell->content;
      if (first == nullptr) continue;
      cell->SetHorizontal(first->Rect().IsHorizontal());
      for (TYREStrLine* line = first->NextLine(); line != nullptr; line = line->NextLine()) {
        TYREChar2* chars = line->GetFirstChar();
        if (chars == nullptr) continue;
        line->SetChars(nullptr);
        if (TYREChar2* own = first->GetFirstChar()) own->AppendChain(chars);
        else first->SetChars(chars);
      }
    }
  }
}

}  // namespace zqcnv::grid
