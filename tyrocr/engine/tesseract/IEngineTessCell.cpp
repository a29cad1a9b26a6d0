// Cell recognition of the Tesseract engine: the characters of one cell of
// the current table are labelled between its ruled lines and the rectangle
// they cover is read by Tesseract as one block, on an unenlarged copy of
// the page. Results are in page coordinates with their line rectangles,
// text attributes and the cell's alignment.
#include <algorithm>
#include <memory>

#include "engine/EngineFaults.h"
#include "engine/tesseract/IEngineTess.h"
#include "engine/tesseract/TessBridge.h"
#include "jchar/charseg/TYRJCharSeg.h"
#include "jchar/table/ITYRTableEngine.h"
#include "jchar/table/TYRCellRecog.h"
#include "preproc/mono/TYRLabel.h"
#include "velko/cand/TYRCandInf.h"
#include "velko/cand/TYRFreeCandInf.h"
#include "velko/core/TYRException.h"
#include "velko/debug/ITYRDebug.h"
#include "velko/image/ITYRImage.h"

namespace {
// At level 4 and above with image saving on: the cell's characters.
void DumpCell(IMem* mem, const TYR::tagTYR_IMAGE* image, const TYR::ITYRRect& area) {
  ITYRDebugEx* log = engine::ImageLogger();
  if (log == nullptr || log->Level() <= 3) return;
  try {
    TYR::tagTYR_IMAGE* part = ITYRImage::GetPartBinary(mem, image, &area, 4);
    log->Save2(mem, "CelChr", part);
    ITYRImage::FreeCopy(part);
  } catch (const TYR::ITYRException&) {
  }
}
}  // namespace

TYR::ITYRRect IEngineTess::GetCellRect(const TYR_Cell* cell) const {
  return TYRCellRecog(GetMemory(), m_pTable, nullptr).GetCellRect(cell);
}

TYR::tagITYRCandInf* IEngineTess::RecogCell(TYR_Cell* cell) {
  if (m_pImage == nullptr) throw TYRException(17);
  CheckImage(u"", u"");
  if (cell == nullptr) throw TYRException(2);
  return engine::ReportingFaults([&]() -> TYR::tagITYRCandInf* {
    InitTable();
    const TYR::ITYRRect rect = GetCellRect(cell);
    int gradient = 0;
    TYR::tagITYRCandInf* chain = ReadPageCopy(m_pCellImage, u"IEngineTess::RecogCell", [&](TYR::tagTYR_IMAGE& copy) {
      return RecogCellImage(copy, cell, &gradient);
    });
    if (chain == nullptr) return nullptr;
    _TYRCandInf* records = PlaceCellRecords(cell, rect, static_cast<_TYRCandInf*>(chain), gradient);
    WriteResult(records);
    return records;
  });
}

TYR::tagITYRCandInf* IEngineTess::RecogCellImage(const TYR::tagTYR_IMAGE& image, TYR_Cell* cell, int* gradient) {
  m_pCellImage = &image;
  if (gradient != nullptr) *gradient = 0;
  if (cell == nullptr || cell->width < 1 || cell->height < 1)
    throw TYRException(2, u"IEngineTess::RecogCellImage", __FILE__, __LINE__);
  if (m_pTable == nullptr || m_pTable->GetTblInf() == nullptr)
    throw TYRException(770, u"IEngineTess::RecogCellImage", __FILE__, __LINE__);
  TYR::tagITYRCandInf* chain = CellCharRecogForField0(cell, true, gradient);
  cell->boxes = 0;
  if (chain != nullptr) {
    const TYR::ITYRRect area = GetCellRect(cell);
    TYRJCharSeg::StampLineRects(chain, cell->direction == 0, &area);
  }
  return chain;
}

TYR::tagITYRCandInf* IEngineTess::CellCharRecogForField0(TYR_Cell* cell, bool label, int*) {
  if (cell == nullptr) throw TYRException(2, u"IEngineTess::CellCharRecogForField0", __FILE__, __LINE__);
  if (m_pCellImage == nullptr || m_pTable == nullptr)
    throw TYRException(18, u"IEngineTess::CellCharRecogForField0", __FILE__, __LINE__);
  std::unique_ptr<ITYRLabel> labeller(ITYRLabel::CreateLabeler(GetMemory(), m_pCellImage));
  TYR::ITYRRect area;
  try {
    if (label) {
      m_pTable->LabelOneCell(cell, labeller.get());
      if (cell->boxes == kTYRCellToLabel) {
        cell->boxes = 0;
        return nullptr;
      }
    }
    const auto* boxes = cell->boxes == kTYRCellToLabel ? nullptr : reinterpret_cast<const _OUTBOX*>(cell->boxes);
    if (boxes == nullptr) return nullptr;
    TyrGetBoxListRect(boxes, &area);
    if (area.Width() <= 0 || area.Height() <= 0) {
      cell->boxes = 0;
      return nullptr;
    }
    // Tesseract misreads characters that touch the edge of its rectangle:
    // a margin of a quarter of the characters' height, inside the cell.
    const int margin = std::max(2, area.Height() / 4);
    const TYR::ITYRRect inner = GetCellRect(cell);
    area.Set2(std::max(area.Left() - margin, inner.Left()), std::max(area.Top() - margin, inner.Top()),
              std::min(area.Right() + margin, inner.Right()), std::min(area.Bottom() + margin, inner.Bottom()));
    // Tesseract reads the cell as horizontal text.
    if (cell->direction == 2) cell->direction = 0;
    const tess::BitImage page{m_pCellImage->bits, m_pCellImage->width, m_pCellImage->height,
                              m_pCellImage->bytesPerRow};
    if (!Tess()->UsePage(m_nDPI, tess::kPsmSingleBlock, &page))
      throw TYRException(1, u"IEngineTess::SetPixImage", __FILE__, __LINE__);
    m_pTess->SetRectangle(area.Left(), area.Top(), area.Width(), area.Height());
    RecognizeMonitored(nullptr);
    TYR::tagITYRCandInf* chain = ConvTessToTyr();
    cell->boxes = 0;
    DumpCell(GetMemory(), m_pCellImage, area);
    return chain;
  } catch (...) {
    cell->boxes = 0;
    throw;
  }
}
