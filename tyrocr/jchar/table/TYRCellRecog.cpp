// Cell recognition: the cell's rectangle, its characters labelled between
// its ruled lines, its writing direction, and the segmenter over them.
#include "jchar/table/TYRCellRecog.h"

#include <algorithm>
#include <memory>

#include "jchar/table/TableDirection.h"
#include "velko/cand/TYRFreeCandInf.h"
#include "velko/core/TYRException.h"
#include "velko/debug/ITYRDebug.h"
#include "velko/image/ITYRImage.h"

// Turns one cell of the current table into a candidate list. RecogCell checks its input, takes the
// cell's page rectangle and calls CellCharRecogForField0, which has the table engine box the
// characters, settles an undecided direction and drives the segmenter, through RecogInCell or
// directly over the whole area. The segmenter keeps state between calls: InitPartCharRecog, then
// PartCharRecog until progress is -1, then TermPartCharRecog. The page image must be set
// beforehand, by RecogCell or SetImage.
ITYRCellSegmenter::~ITYRCellSegmenter() = default;

namespace {
constexpr const char* kCellJap = "jchar\\table\\Cell_jap";

// At level 4 and above with image saving on: the cell's characters as a
// debug image. A debug image that cannot be made is skipped.
void SaveCellImage(IMem* mem, const TYR::tagTYR_IMAGE* image, const TYR::ITYRRect& area) {
  auto* log = static_cast<ITYRDebugEx*>(TYRLoggerAbove(3));
  if (log == nullptr || (log->GetLevel() & 0x20) == 0 || image == nullptr) return;
  try {
    tagTYR_IMAGE* part = ITYRImage::GetPartBinary(mem, image, &area, 4);
    log->Save2(mem, "CelChr", part);
    ITYRImage::FreeCopy(part);
  } catch (const TYR::ITYRException&) {
  }
}
}

TYR::ITYRRect TYRCellRecog::GetCellRect(const TYR_Cell* c) const {
  const TYR_TABLECTL* t = m_pTables->GetTblInf();
  const int tx = t != nullptr ? t->x : 0, ty = t != nullptr ? t->y : 0;
  TYR::ITYRRect r;
  // Corners are relative to the table and inclusive. With ulx 10, llx 12, urx 50, lrx 49 and a
  // table at x 100, left is 110 and right is 50 + 100 + 1 = 151.
  r.Set2(std::min(c->ulx, c->llx) + tx, std::min(c->uly, c->ury) + ty, std::max(c->urx, c->lrx) + tx + 1,
         std::max(c->lly, c->lry) + ty + 1);
  return r;
}

TYR::tagITYRCandInf* TYRCellRecog::RecogInCell(_OUTBOX* boxes, const TYR::ITYRRect* area, bool horizontal,
                                              int* slope) {
  // A null chain is a bad argument (code 0 would read as success through the
  // flat interface).
  if (boxes == nullptr) throw TYRException(2, u"TYRJCharSeg::RecogInCell", kCellJap, 191);
  try {
    // Kept apart from the reading below: a jump here means no line was found, so there is nothing
    // to build.
    m_pSeg->InitPartCharRecog(m_pImage, area, horizontal, boxes);
  } catch (const TYRExceptionJump&) {
    return nullptr;
  }
  // A jump while reading ends the loop but keeps the lines read so far, which the final call
  // builds into the list. Other exceptions drop the partial result and pass on.
  try {
    for (int line = 0; line != -1;) m_pSeg->PartCharRecog(&line);
    if (slope != nullptr) *slope = m_pSeg->GetLineSlope();
  } catch (const TYRExceptionJump&) {
  } catch (...) {
    m_pSeg->TermPartCharRecog(false, 0);
    throw;
  }
  return m_pSeg->TermPartCharRecog(true, m_nPostMode);
}

TYR::tagITYRCandInf* TYRCellRecog::CellCharRecogForField0(TYR_Cell* cell, bool label, int* slope) {
  if (cell == nullptr) throw TYRException(2, u"TYRCellCharRecogForField0", kCellJap, 254);
  std::unique_ptr<ITYRLabel> labeller(ITYRLabel::CreateLabeler(m_pMem, m_pImage));
  TYR::tagITYRCandInf* list = nullptr;
  TYR::ITYRRect area;  // the characters' bounding rectangle (empty without characters)
  try {
    if (label) {
      m_pTables->LabelOneCell(cell, labeller.get());
      if (cell->boxes == kTYRCellToLabel) cell->boxes = 0;
    }
    auto* boxes = cell->boxes == kTYRCellToLabel ? nullptr : reinterpret_cast<_OUTBOX*>(cell->boxes);
    if (boxes != nullptr) {
      TyrGetBoxListRect(boxes, &area);
      // One side reaching the minimum is enough, so at 300 dpi (minimum 14) a 5 by 20 area is read
      // and a 13 by 13 one is not.
      const int m = m_pSeg->MinCharSize();
      if (area.Width() >= m || area.Height() >= m) {
        // Direction 2 means undecided. The answer is stored in the cell, where RecogCell reads it
        // afterwards.
        if (cell->direction == 2) {
          const TYR_TABLECTL* tbl = m_pTables->GetTblInf();
          cell->direction = static_cast<int16_t>(
              TestCellDirection(m_pMem, boxes, area, tbl != nullptr ? tbl->cosine : 10000, tbl != nullptr ? tbl->sine : 0));
        }
        const bool horizontal = cell->direction == 0;
        if (m_bWholeArea) {
          try {
            // Null boxes make the segmenter label the area itself; RecogInCell rejects null, so
            // the sequence is run here.
            m_pSeg->InitPartCharRecog(m_pImage, &area, horizontal, nullptr);
            for (int line = 0; line != -1;) m_pSeg->PartCharRecog(&line);
            if (slope != nullptr) *slope = m_pSeg->GetLineSlope();
            list = m_pSeg->TermPartCharRecog(true, m_nPostMode);
          } catch (const TYRExceptionJump&) {
            list = nullptr;
          } catch (...) {
            m_pSeg->TermPartCharRecog(false, 0);
            throw;
          }
        } else {
          list = RecogInCell(boxes, &area, horizontal, slope);
        }
      }
    }
  } catch (...) {
    cell->boxes = 0;
    throw;
  }
  cell->boxes = 0;
  // The list already exists and belongs to nobody else yet, so it must be freed if logging throws.
  try {
    if (ITYRDebug* log = TYRLoggerAbove(3)) log->FLog1(kCellJap, 322, "\n");
    if (area.Width() > 0) SaveCellImage(m_pMem, m_pImage, area);
  } catch (...) {
    TYR2FreeCandInf(list);
    throw;
  }
  return list;
}

TYR::tagITYRCandInf* TYRCellRecog::RecogCell(const TYR::tagTYR_IMAGE& image, TYR_Cell* cell, int* slope) {
  m_pImage = &image;
  // Cleared before the checks, so the caller reads 0 when the cell is refused or has no text.
  if (slope != nullptr) *slope = 0;
  if (cell == nullptr || cell->width < 1 || cell->height < 1) TYR_THROW(2, u"TYRCellRecog::RecogCell");
  if (m_pTables->GetTblInf() == nullptr) TYR_THROW(770, u"TYRCellRecog::RecogCell");
  const TYR::ITYRRect area = GetCellRect(cell);
  TYR::tagITYRCandInf* list = CellCharRecogForField0(cell, true, slope);
  cell->boxes = 0;
  if (list != nullptr) m_pSeg->SetCandLineRect(list, cell->direction == 0, &area);
  return list;
}
