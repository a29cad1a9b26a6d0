// Area, line and character recognition of the native engine: one text area
// read line by line through the segmenter's partial recognition (whole, or
// step by step for the caller; on a straight copy when the page is skewed),
// one line, one character, and one cell of the current table. Every chain
// handed out is in page coordinates, carries its text attributes and
// belongs to the caller (FreeCandInf).
#include <algorithm>

#include "engine/EngineFaults.h"
#include "engine/IEngineFamily.h"
#include "engine/ResultXML.h"
#include "jchar/charseg/TYRJCharSeg.h"
#include "jchar/table/ITYRTableEngine.h"
#include "jchar/table/TYRCellRecog.h"
#include "preproc/velkocs/IVelkoCs.h"
#include "velko/cand/TYRCandInf.h"
#include "velko/cand/TYRFreeCandInf.h"
#include "velko/core/MemoryFailure.h"
#include "velko/core/TYRException.h"
#include "velko/debug/ITYRDebug.h"
#include "velko/image/ITYRImage.h"

namespace {
constexpr int kPostProcess = 1;  // the segmenter's post-processing of a finished area

// The result is null for an empty chain and also for records of another type. Callers therefore
// return the original chain on null, so that such records are not lost.
_TYRCandInf* Records(TYR::tagITYRCandInf* chain) { return dynamic_cast<_TYRCandInf*>(chain); }

// Writes every record of a chain to the result file; engine errors there
// cost nothing.
void WriteRecords(IResultXML* writer, TYR::tagITYRCandInf* chain) {
  if (writer == nullptr || !writer->IsReady()) return;
  try {
    for (TYR::tagITYRCandInf* r = chain; r != nullptr; r = r->next) writer->Put(r);
  } catch (const TYR::ITYRException&) {
  }
}

// Ends a partial recognition that failed; its own failure is of no use.
void Abandon(ITYRCellSegmenter* seg) {
  // Records that the termination still returns are freed. Exceptions are swallowed here so that
  // the caller's following throw passes on the error that caused the failure.
  try {
    TYR2FreeCandInf(seg->TermPartCharRecog(false, 0));
  } catch (...) {
  }
}
}  // namespace

// Null means the whole page. On a page of 1000 by 800, a rectangle from (-20, 10) to (1200, 300)
// becomes (0, 10) to (1000, 300). If less than one pixel is left either way, the call throws with
// the given operation name.
TYR::ITYRRect IEngineORG::ClipToPage(const TYR::ITYRRect* rect, const char16_t* operation) const {
  TYR::ITYRRect area(0, 0, m_pImage->Width(), m_pImage->Height());
  if (rect != nullptr) {
    area.Set2(std::max(rect->Left(), 0), std::max(rect->Top(), 0), std::min(rect->Right(), m_pImage->Width()),
              std::min(rect->Bottom(), m_pImage->Height()));
    if (area.Width() < 1 || area.Height() < 1) TYR_THROW(2, operation);
  }
  return area;
}

// A null m_pPartCopy also serves as the mark that no stepwise recognition is open, so the pointer
// must be cleared with the copy.
void IEngineORG::FreePartCopy() {
  ITYRImage::FreeCopy(m_pPartCopy);
  m_pPartCopy = nullptr;
}

// Takes over the chain and returns it finished. Coordinates are converted first, because area is
// in original page coordinates and the attributes are looked up there.
TYR::tagITYRCandInf* IEngineORG::FinishChain(TYR::tagITYRCandInf* chain, const TYR::ITYRRect& area, bool horizontal,
                                             int slope) {
  _TYRCandInf* records = Records(chain);
  if (records == nullptr) return chain;
  m_pImage->ToOrg(records);
  try {
    // If this throws, the assignment does not happen and records still points to the chain, which
    // is then returned without attributes or, when memory ran out, freed before the rethrow.
    records = SetAttribute(records, area, false, horizontal, slope);
  } catch (const TYR::ITYRException& e) {
    // The reading stands without its attributes, unless memory ran out.
    if (e.No() == 1) {
      TYR2FreeCandInf(records);
      throw;
    }
  } catch (...) {
    TYR2FreeCandInf(records);
    throw;
  }
  // Written last, so the result file receives the final coordinates and attributes.
  WriteRecords(m_pResultXML, records);
  return records;
}

// Maps the area from the original page to the resized page and, when the page is skewed, on to the
// straightened one. The caller must free the returned clone with FreeCopy and needs angle, width
// and height to map the results back.
TYR::tagTYR_IMAGE* IEngineORG::SegmenterCopy(ITYRImage10* image, const TYR::ITYRRect& area, TYR::ITYRRect* mapped,
                                              double* angle, int* width, int* height) {
  // The page's skew as its layout measured it; an area read without a
  // layout of the page is read as it lies.
  *angle = m_straight.Angle(image);
  const TYR::tagTYR_IMAGE* resized = image->GetResizedImage();
  *mapped = area;
  image->FromOrg(mapped);
  *width = resized->width;
  *height = resized->height;
  const TYR::tagTYR_IMAGE* straight = *angle != 0 ? m_straight.Copy(GetMemory(), image, resized) : nullptr;
  // With no straight copy the angle is reset to 0, which tells the callers to skip the step back
  // through StraightFrame::ToPage.
  if (straight == nullptr) {
    *angle = 0;
    return ITYRImage::CloneImage(GetMemory(), resized);
  }
  *mapped = engine::StraightFrame::ToStraight(*mapped, *angle, *width, *height);
  return ITYRImage::CloneImage(GetMemory(), straight);
}

// Runs a whole recognition in one call: clip, copy, initialise, step, terminate, then map the
// records back. The temporary copy is freed on every path once the segmenter is done with it.
TYR::tagITYRCandInf* IEngineORG::RecogPartImage(const TYR::ITYRRect* rect, bool horizontal,
                                                TYRProgressCallback progress) {
  ITYRImage10* image = CheckImage(u"image is not inited(IEngineORG::RecogPartImage)",
                                  u"image is not Seted(IEngineORG::RecogPartImage)");
  CheckRecogniser();
  const TYR::ITYRRect area = ClipToPage(rect, u"IEngineORG::RecogPartImage");
  if (IVelkoCs* cs = image->GetVelko()) cs->AddToHead(&area, 1, true);
  m_bCancel = false;
  TYR::ITYRRect mapped;
  double angle = 0;
  int width = 0, height = 0;
  TYR::tagTYR_IMAGE* copy = SegmenterCopy(image, area, &mapped, &angle, &width, &height);
  try {
    m_pPartSeg->InitPartCharRecog(copy, &mapped, horizontal, nullptr);
    try {
      // The segmenter advances state itself, and -1 says that no steps are left.
      for (int state = 0; state != -1;) {
        m_pPartSeg->PartCharRecog(&state);
        // A callback result of 0 stops the reading early. Control still reaches the termination
        // below, so what has been read so far is returned and not dropped.
        if (progress != nullptr && progress(0, 0, nullptr) == 0) {
          m_bCancel = true;
          break;
        }
      }
    } catch (...) {
      // The recognition is ended before the outer handlers free the copy it was started on.
      Abandon(m_pPartSeg);
      throw;
    }
  } catch (const TYRWarning&) {
    // A warning counts as nothing to read and gives null, while any other exception reaches the
    // caller.
    ITYRImage::FreeCopy(copy);
    return nullptr;
  } catch (...) {
    ITYRImage::FreeCopy(copy);
    throw;
  }
  TYR::tagITYRCandInf* chain = nullptr;
  int slope = 0;
  try {
    // The slope is fetched while the recognition is still open, before the termination ends it.
    slope = m_pPartSeg->GetLineSlope();
    chain = m_pPartSeg->TermPartCharRecog(true, kPostProcess);
  } catch (CSEHException& e) {
    e.EventLog(false, __FILE__, __LINE__);
  } catch (...) {
    try {
      TYRRethrowMemoryFailure();  // no result for want of memory is a failure, not an empty reading
    } catch (...) {
      ITYRImage::FreeCopy(copy);
      throw;
    }
  }
  ITYRImage::FreeCopy(copy);
  // This undoes the mapping of SegmenterCopy in reverse order: from straight to resized here, then
  // from resized to original inside FinishChain.
  if (angle != 0) engine::StraightFrame::ToPage(chain, angle, width, height);
  return FinishChain(chain, area, horizontal, slope);
}

// Opens a stepwise recognition: call PartCharRecog until its state is -1, then TermPartCharRecog
// for the records. Unlike RecogPartImage, it does not accept a null rectangle.
void IEngineORG::InitPartCharRecog(const TYR::ITYRRect* rect, bool horizontal) {
  ITYRImage10* image = CheckImage(u"image is not inited(IEngineORG::InitPartCharRecog)",
                                  u"image is not Seted(IEngineORG::InitPartCharRecog)");
  CheckRecogniser();
  if (rect == nullptr) TYR_THROW(2, u"IEngineORG::InitPartCharRecog-0");
  const TYR::ITYRRect area = ClipToPage(rect, u"IEngineORG::InitPartCharRecog-1");
  // A run that was never terminated is abandoned first, and only then is the copy it was reading
  // freed.
  if (m_pPartCopy != nullptr) {
    Abandon(m_pPartSeg);
    FreePartCopy();
  }
  if (IVelkoCs* cs = image->GetVelko()) cs->AddToHead(&area, 1, true);
  try {
    TYR::ITYRRect mapped;
    m_pPartCopy = SegmenterCopy(image, area, &mapped, &m_dPartAngle, &m_nPartWidth, &m_nPartHeight);
    // The area and direction are kept because TermPartCharRecog is given neither and needs both to
    // finish the chain.
    m_PartArea = area;
    m_bPartHorizontal = horizontal;
    m_pPartSeg->InitPartCharRecog(m_pPartCopy, &mapped, horizontal, nullptr);
  } catch (...) {
    FreePartCopy();
    throw;
  }
}

void IEngineORG::PartCharRecog(int* state) {
  CheckImage(u"image is not inited(IEngineORG::PartCharRecog)", u"image is not Seted(IEngineORG::PartCharRecog)");
  // A state of -1 marks the end, so passing it in again is refused.
  if (state == nullptr || *state < 0) TYR_THROW(2, u"IEngineORG::PartCharRecog");
  CheckRecogniser();
  if (m_pPartCopy == nullptr) TYR_THROW(18, u"IEngineORG::PartCharRecog");
  try {
    m_pPartSeg->PartCharRecog(state);
  } catch (const TYR::ITYRException& e) {
    // The copy is kept after an error, so the caller can still close the run with
    // TermPartCharRecog.
    if (ITYRDebug* log = TYRLoggerAbove(1)) log->FLog("IEngineORG::PartCharRecog : %d\n", e.No());
    throw;
  }
}

TYR::tagITYRCandInf* IEngineORG::TermPartCharRecog(bool flag) {
  CheckImage(u"image is not inited(IEngineORG::TermPartCharRecog)",
             u"image is not Seted(IEngineORG::TermPartCharRecog)");
  CheckRecogniser();
  if (m_pPartCopy == nullptr) return nullptr;  // nothing was started
  TYR::tagITYRCandInf* chain = nullptr;
  int slope = 0;
  try {
    slope = m_pPartSeg->GetLineSlope();
    chain = m_pPartSeg->TermPartCharRecog(flag, kPostProcess);
  } catch (const TYR::ITYRException& e) {
    // Error 1 is rethrown after the copy is freed. With other engine errors chain stays null, and
    // the caller gets null.
    if (e.No() == 1) {  // no result for want of memory is a failure, not an empty reading
      FreePartCopy();
      throw;
    }
  } catch (...) {
    FreePartCopy();
    throw;
  }
  FreePartCopy();
  if (m_dPartAngle != 0) engine::StraightFrame::ToPage(chain, m_dPartAngle, m_nPartWidth, m_nPartHeight);
  return FinishChain(chain, m_PartArea, m_bPartHorizontal, slope);
}

// Reads the resized page directly, without a clone or straightening, so a skewed line is read as
// it lies. The records get a colour but do not go through FinishChain.
TYR::tagITYRCandInf* IEngineORG::RecogLine(const TYR::ITYRRect* rect, bool horizontal) {
  ITYRImage10* image = CheckImage(u"image is not inited(IEngineORG::RecogLine)",
                                  u"image is not Seted(IEngineORG::RecogLine)");
  CheckRecogniser();
  const TYR::ITYRRect area = ClipToPage(rect, u"IEngineORG::RecogLine");
  auto* resized = const_cast<TYR::tagTYR_IMAGE*>(image->GetResizedImage());
  TYR::ITYRRect mapped = area;
  image->FromOrg(&mapped);
  TYR::tagITYRCandInf* chain = nullptr;
  try {
    m_pPartSeg->InitPartCharRecog(resized, &mapped, horizontal, nullptr);
    try {
      for (int state = 0; state != -1;) m_pPartSeg->PartCharRecog(&state);
    } catch (...) {
      Abandon(m_pPartSeg);
      throw;
    }
    chain = m_pPartSeg->TermPartCharRecog(true, kPostProcess);
  } catch (const TYR::ITYRException& e) {
    // Error 514 is treated as an empty line and not as a failure.
    if (e.No() == 514) return nullptr;
    throw;
  }
  _TYRCandInf* records = Records(chain);
  if (records == nullptr) return chain;
  try {
    image->ToOrg(records);
    // Every record of the line gets its colour.
    for (_TYRCandInf* r = records; r != nullptr; r = r->GetNextCand()) {
      if (r->IsCR()) continue;
      const bool reverse = image->IsReverseRect(*r);
      unsigned colour = 0;
      // When no colour can be measured, white is assumed for reversed text and black otherwise,
      // before SnapColor adjusts the value.
      if (!ColourInRect(this, r, &colour, 0)) colour = reverse ? 0xFFFFFF : 0;
      r->clr = static_cast<int32_t>(SnapColor(colour, reverse));
    }
  } catch (...) {
    TYR2FreeCandInf(records);
    throw;
  }
  return records;
}

TYR::tagITYRCandInf* IEngineORG::RecogOne(const TYR::ITYRRect* rect) {
  _TYRCandInf* records = Records(RecogLine(rect, true));
  if (records == nullptr) return nullptr;
  // The first character; the rest is not asked for.
  _TYRCandInf* first = records;
  while (first != nullptr && first->IsCR()) first = first->GetNextCand();
  if (first == nullptr) {
    TYR2FreeCandInf(records);
    return nullptr;
  }
  // The head of the remainder must be chosen before RemoveMe cuts the links. If line feeds precede
  // the character, the old head still leads everything else; if the character is the head itself,
  // the remainder starts at its successor.
  IListElm* rest = first == records ? first->GetNext() : records;
  first->RemoveMe();
  TYR2FreeCandInf(static_cast<_TYRCandInf*>(rest));
  return first;
}

// Cell corners are relative to the table origin, and the far edges get 1 added. With left corners
// at 10, right corners at 49 and the table at x 100, the rectangle runs from 110 to 150.
TYR::ITYRRect IEngineORG::GetCellRect(const TYR_Cell* cell) const {
  const TYR_TABLECTL* t = GetTblInf();
  const int tx = t != nullptr ? t->x : 0, ty = t != nullptr ? t->y : 0;
  TYR::ITYRRect r;
  r.Set2(std::min(cell->ulx, cell->llx) + tx, std::min(cell->uly, cell->ury) + ty,
         std::max(cell->urx, cell->lrx) + tx + 1, std::max(cell->lly, cell->lry) + ty + 1);
  return r;
}

TYR::tagITYRCandInf* IEngineORG::RecogCell(const TYR::tagTYR_IMAGE& image, TYR_Cell* cell, int* value) {
  CheckRecogniser();
  InitTable();
  TYRCellRecog recogniser(GetMemory(), m_pTable, m_pPartSeg);
  recogniser.SetCellPostMode(GetCellPostMode());
  // Only the address is stored, so the pointer is good only as long as the caller's image lives.
  m_pCellImage = &image;
  return recogniser.RecogCell(image, cell, value);
}

TYR::tagITYRCandInf* IEngineORG::RecogCell(TYR_Cell* cell) {
  if (m_pImage == nullptr) TYR_THROW(17, u"image is not inited(IEngineORG::RecogCell)");
  CheckImage(u"", u"image is not Seted(IEngineORG::RecogCell)");
  if (cell == nullptr) TYR_THROW(2, u"IEngineORG::RecogCell");
  InitTable();
  const TYR::ITYRRect rect = GetCellRect(cell);
  int value = 0;
  // The lambda reads the cell on the copy it is given and fills value on the way, so
  // PlaceCellRecords can only run after this call.
  TYR::tagITYRCandInf* chain = ReadPageCopy(m_pCellImage, u"IEngineORG::RecogCell", [&](TYR::tagTYR_IMAGE& copy) {
    return RecogCell(copy, cell, &value);
  });
  _TYRCandInf* records = Records(chain);
  if (records == nullptr) return chain;
  records = PlaceCellRecords(cell, rect, records, value);
  WriteRecords(m_pResultXML, records);
  return records;
}
