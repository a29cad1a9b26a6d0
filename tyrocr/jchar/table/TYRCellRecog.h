// TYRCellRecog: the table operations of a recognition engine that read one
// cell: its page rectangle, its labelled characters, its writing direction
// and the segmenter's candidate list. It borrows the engine's table engine
// (whose current table holds the cell), the segmenter and the page image;
// it owns nothing and lives as long as the engine that made it.
#pragma once
#include "jchar/table/ITYRCellSegmenter.h"
#include "jchar/table/ITYRTableEngine.h"

class DLL_EXPORT TYRCellRecog {
 public:
  TYRCellRecog(IMem* mem, ITYRTableEngine* tables, ITYRCellSegmenter* segmenter)
      : m_pMem(mem), m_pTables(tables), m_pSeg(segmenter) {}

  // The cell's candidate list or null. Null or empty cell: code 2; no
  // current table: code 770. The cell's boxes field is null afterwards.
  TYR::tagITYRCandInf* RecogCell(const TYR::tagTYR_IMAGE& image, TYR_Cell* cell, int* slope);
  // The cell's rectangle on the page (right and bottom exclusive).
  TYR::ITYRRect GetCellRect(const TYR_Cell* cell) const;
  // Reads an area from its boxes (null boxes: code 2).
  TYR::tagITYRCandInf* RecogInCell(_OUTBOX* boxes, const TYR::ITYRRect* area, bool horizontal, int* slope);
  // Labels (when label) and reads a cell.
  TYR::tagITYRCandInf* CellCharRecogForField0(TYR_Cell* cell, bool label, int* slope);

  void SetImage(const TYR::tagTYR_IMAGE* image) { m_pImage = image; }
  void SetCellPostMode(int mode) { m_nPostMode = mode; }
  void SetWholeArea(bool on) { m_bWholeArea = on; }

 private:
  IMem* m_pMem;
  ITYRTableEngine* m_pTables;
  ITYRCellSegmenter* m_pSeg;
  const TYR::tagTYR_IMAGE* m_pImage = nullptr;
  int m_nPostMode = 0;
  bool m_bWholeArea = false;
};
