// The grid of one page: rows of cells between horizontal and vertical
// grid lines, built from the page's region records, with the border
// segments that separate cells, the text lines placed in them and the
// ruled lines of the page's tables. The table owns everything it made and
// lives for one page's grid rebuild.
#pragma once
#include <cstdint>
#include <vector>

#include "grid/grid_element.h"
#include "grid/grid_vector.h"
#include "grid/str_line.h"
#include "zq/apl_regn.h"

struct TYR_TABLECTL;

namespace zqcnv::grid {

class ITYRETd : public ITYRERect2 {
 public:
  virtual int GetRowSpan() const = 0;
  virtual int GetColSpan() const = 0;
  virtual TYREStrLine* GetContent() const = 0;
};

// One grid cell. Its borders (top, right, bottom, left) belong to the
// grid lines; its content is the first of a chain of text lines it owns.
class TYRETd : public ITYRETd, public TYREList2 {
 public:
  enum Side { kTop = 0, kRight = 1, kBottom = 2, kLeft = 3 };
  static constexpr int32_t kNoColour = -1;

  TYRETd();
  ~TYRETd() override { TYREList2::DeleteChain(content); }
  int GetRowSpan() const override { return rowSpan; }
  int GetColSpan() const override { return colSpan; }
  TYREStrLine* GetContent() const override { return content; }
  TYRETd* NextCell() const { return static_cast<TYRETd*>(GetNext()); }

  int32_t bgColor = kNoColour;  // bytes b0, b1, b2 packed as b0 * 65536 + b1 * 256 + b2
  TmpEBorder* borders[4] = {nullptr, nullptr, nullptr, nullptr};
  char faceName[128] = {};      // Shift-JIS
  int32_t rowSpan = 1;
  int32_t colSpan = 1;
  TYREStrLine* content = nullptr;
};

class ITYRETr : public ITYRERect2 {
 public:
  virtual int GetCellCount() const = 0;
  virtual TYRETd* GetCell(int i) const = 0;
};

class TYRETr : public ITYRETr, public TYREList2 {
 public:
  ~TYRETr() override { TYREList2::DeleteChain(firstCell); }
  int GetCellCount() const override { return cellCount; }
  TYRETd* GetCell(int i) const override;
  TYRETr* NextRow() const { return static_cast<TYRETr*>(GetNext()); }

  int32_t cellCount = 0;
  TYRETd* firstCell = nullptr;
};

class ITYRETableH : public ITYRERect2 {
 public:
  virtual int GetColCount() const = 0;
  virtual int GetRowCount() const = 0;
  virtual TYRETr* GetRow(int i) const = 0;
};

// The grid. Construction runs the whole rebuild of the region list; it
// throws the integer 0 when memory runs out or the grid would exceed the
// bounds below.
class TYRETable : public ITYRETableH, public TYREObject {
 public:
  // Bounds of one page's grid: cells, and steps of the placement and
  // colour passes. A page that needs more fails instead of exhausting the
  // process.
  static constexpr int64_t kMaxCells = 250000;
  static constexpr int64_t kMaxWork = 100000000;

  explicit TYRETable(const _APL_REGN* regions);
  ~TYRETable() override;

  int GetColCount() const override { return m_cols; }
  int GetRowCount() const override { return m_rows; }
  TYRETr* GetRow(int i) const override;
  virtual void ImportTableResult(const TYR_TABLECTL& table);
  virtual void MergeCells();
  virtual void BuildGrid();
  virtual void BuildFromRegions(const _APL_REGN* regions);

  int Pitch() const { return m_pitch; }
  int RuledLineCount() const { return m_ruledCount; }
  TYRELine2* RuledLines() const { return m_ruled; }
  TmpEMatrix* HorizontalLines() const { return m_hLines; }
  TmpEMatrix* VerticalLines() const { return m_vLines; }
  // The cell at row r, column c (no walk).
  TYRETd* Cell(int r, int c) const { return m_cells[static_cast<size_t>(r) * m_cols + c]; }
  // The boundary lists as the grid was built from them.
  const IEVector2<int>& XList() const { return m_x; }
  const IEVector2<int>& YList() const { return m_y; }

 private:
  void CollectRows(_TYR_CandInf* chain, int regionTop, bool hasTop, int fontSize);
  void CollectColumn(_TYR_CandInf* chain, int fontSize);
  void CollectTableCells(const _APL_REGN& region, const TYR_TABLECTL& table);
  void CollectBlock(const _APL_REGN& region);
  void PlaceRegion(const _APL_REGN& region);
  void PlaceLines(const _TYR_CandInf* chain, int x);
  void PlaceTableText(const _APL_TABLE& block, const TYR_TABLECTL& table, int fontSize);
  void PlaceBlock(const _APL_REGN& region, const _TYR_CandInf* chain);
  void PlaceColumns(const _TYR_CandInf* chain, int r0, int r1, int c0, int c1);
  void CollectColumnEdges(const _TYR_CandInf* chain);
  void CopyCellColours(const _APL_TABLE& block, const TYR_TABLECTL& table);
  void FinalPass();
  void Release();
  int SizePitch(int empty) const;
  void Spend(int64_t steps);

  TYRELine2* m_ruled = nullptr;
  int32_t m_ruledCount = 0;
  int32_t m_pitch = 0;
  int32_t m_rows = 0;
  int32_t m_cols = 0;
  TYRETr* m_firstRow = nullptr;
  TmpEMatrix* m_hLines = nullptr;
  TmpEMatrix* m_vLines = nullptr;

  IEVector2<int> m_x{64, true};
  IEVector2<int> m_y{64, true};
  IEVector2<int> m_sizes{512, true};
  std::vector<TYRETd*> m_cells;  // row by row
  int64_t m_work = 0;
};

}  // namespace zqcnv::grid
