// The stepwise segmentation of one area as the cell recognition and the
// skew detector drive it: the area is bound and cut into lines with their
// base boxes and slope; each step moves to the next line segment. Reading
// the characters of the lines is the line recogniser's work; until it
// joins, the steps yield no character records.
#include "jchar/charseg/TYRJCharSeg.h"
#include "velko/core/TYRException.h"

void TYRJCharSeg::InitPartCharRecog(const TYR::tagTYR_IMAGE* image, const TYR::ITYRRect* area, bool horizontal,
                                    _OUTBOX* boxes) {
  if (image == nullptr || image->bits == nullptr || area == nullptr)
    throw TYRException(2, u"TYRJCharSeg::InitPartCharRecog", __FILE__, __LINE__);
  FreeLines(&m_LineSet);
  m_OutBoxes.FreeAll();
  // The speck test may smear the area in place; the pixels come back when
  // the recognition ends.
  BindImage(const_cast<TYR::tagTYR_IMAGE*>(image), *area, horizontal);
  m_bInProgress = true;
  m_nLastRecord = 0;
  m_nStepLine = 0;
  try {
    if (boxes == nullptr) {
      if (SegmentByLabels(&m_LineSet, false) != 0)
        throw TYRException(2, u"TYRJCharSeg::InitPartCharRecog-2", __FILE__, __LINE__);
      if (m_LineSet.first == nullptr) throw TYRWarning(514, u"TYRJCharSeg::InitPartCharRecog", __FILE__, __LINE__);
    } else {
      SegmentInCell(&m_LineSet, boxes);
      if (m_LineSet.first == nullptr)
        throw TYRExceptionJump(514, u"TYRJCharSeg::InitPartCharRecog-3", __FILE__, __LINE__);
    }
  } catch (...) {
    FreeLines(&m_LineSet);
    m_OutBoxes.FreeAll();
    UnbindImage();
    throw;
  }
}

void TYRJCharSeg::PartCharRecog(int* line) {
  if (!m_bInProgress || m_LineSet.current == nullptr) {
    *line = -1;
    return;
  }
  *line = m_nStepLine++;
  SetNextLine(&m_LineSet);
}

TYR::tagITYRCandInf* TYRJCharSeg::TermPartCharRecog(bool build, int postMode) {
  FreeLines(&m_LineSet);
  m_OutBoxes.FreeAll();
  UnbindImage();
  m_nLastRecord = -1;
  return nullptr;
}

void TYRJCharSeg::SetCandLineRect(TYR::tagITYRCandInf* chain, bool horizontal, const TYR::ITYRRect* area) {}

