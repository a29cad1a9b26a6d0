// The recognition operations of the controller: an area is bound and cut
// into lines, each step reads one line segment into the record table, and
// the end collects the recognised path of the table into the result chain
// (with each record's line rectangle). A whole area read as one line and a
// single character have forms of their own.
#include <algorithm>
#include <memory>

#include "jchar/char/IJOcr.h"
#include "jchar/charseg/ResultServicesJP.h"
#include "jchar/charseg/TYRJCharSeg.h"
#include "preproc/mono/RowHelpers.h"
#include "velko/cand/TYRCandInf.h"
#include "velko/cand/TYRFreeCandInf.h"
#include "velko/core/MemoryFailure.h"
#include "velko/core/TYRException.h"

namespace {

// Links b after a in a result chain (engine records keep their list links
// in step with next).
void Append(TYR::tagITYRCandInf* a, TYR::tagITYRCandInf* b) {
  auto* la = dynamic_cast<_TYRCandInf*>(a);
  auto* lb = dynamic_cast<_TYRCandInf*>(b);
  if (la != nullptr && lb != nullptr) la->AddNext(lb);
  else a->next = b;
}

// Clears the old links before a record joins the result, so that none leads back to its former
// neighbours.
void Unlink(TYR::tagITYRCandInf* r) {
  if (auto* l = dynamic_cast<_TYRCandInf*>(r); l != nullptr) l->Null();
  r->next = nullptr;
}

}  // namespace

// Binds the image, cuts the area into lines and hands both to the line recogniser. Given boxes are
// used as they come; without them the area is labelled. The argument checks stand before the try,
// so a bad call leaves an earlier recognition untouched, while a later failure undoes the binding
// and is passed on.
void TYRJCharSeg::CharRecog_lineSeg(const TYR::tagTYR_IMAGE* image, const TYR::ITYRRect* area, bool horizontal,
                                    _OUTBOX* boxes, bool singleLine) {
  if (image == nullptr || image->bits == nullptr || area == nullptr)
    throw TYRException(2, u"TYRJCharSeg::CharRecog_lineSeg", __FILE__, __LINE__);
  if (area->Width() < 1 || area->Height() < 1) throw TYRException(2, u"negative width(height)", __FILE__, __LINE__);
  try {
    // A recognition that was not ended is discarded first, with its lines, records and binding.
    if (m_LineSet.first != nullptr || m_pImage != nullptr) TermPartCharRecog(false, false);
    // The speck test may smear the area in place; the pixels come back when
    // the recognition ends.
    BindImage(const_cast<TYR::tagTYR_IMAGE*>(image), *area, horizontal);
    if (m_pDic != nullptr) m_pDic->ExchgPartOfDct(horizontal);
    // Both sides must be too small; a long, thin area goes on.
    if (m_Area.Width() < m_nMinCharSize && m_Area.Height() < m_nMinCharSize)
      throw TYRWarning(514, u"recognized area is too small", __FILE__, __LINE__);
    if (boxes != nullptr) {
      SegmentInCell(&m_LineSet, boxes);
      if (m_LineSet.first == nullptr) throw TYRExceptionJump(0, u"", __FILE__, __LINE__);
    } else {
      const int rc = SegmentByLabels(&m_LineSet, singleLine);
      if (rc != 0) throw TYRException(rc, u"", __FILE__, __LINE__);
      if (m_LineSet.first == nullptr) throw TYRWarning(514, u"TYRJCharSeg::CharRecog_lineSeg", __FILE__, __LINE__);
    }
  } catch (...) {
    TermPartCharRecog(false, true);
    UnbindImage();
    throw;
  }
  m_pLineRecognizer->SetImage(m_pImage, m_nDpi);
  m_pLineRecognizer->SetArea(&m_Area);
  m_pLineRecognizer->SetOutBoxes(&m_OutBoxes);
}

// Must come before the first PartCharRecog. m_nLastRecord is the index after the last record read,
// m_nLineStart its value where the current line began.
void TYRJCharSeg::InitPartCharRecog(const TYR::tagTYR_IMAGE* image, const TYR::ITYRRect* area, bool horizontal,
                                    _OUTBOX* boxes) {
  CharRecog_lineSeg(image, area, horizontal, boxes, false);
  m_nLastRecord = m_nLineStart = 0;
  m_bInProgress = true;
}

// Each call reads one line segment, stores the new record count in progress and moves to the next
// segment. Progress becomes -1 with the last segment, yet the return value still gives that
// segment's characters. Calling again after that raises 2.
int TYRJCharSeg::PartCharRecog(int* progress) {
  if (m_pImage == nullptr) throw TYRException(18, u"TYRJCharSeg::PartCharRecog", __FILE__, __LINE__);
  if (!m_bInProgress) throw TYRException(2, u"TYRJCharSeg::PartCharRecog", __FILE__, __LINE__);
  RecogLineStr* rs = m_pLineRecognizer;
  if (m_pCandFactory == nullptr) {
    // Without a candidate factory the steps only walk the lines (the skew
    // measure and tools that need the lines alone).
    SetNextLine(&m_LineSet);
    *progress = m_LineSet.current != nullptr ? m_nLastRecord : -1;
    if (m_LineSet.current == nullptr) m_bInProgress = false;
    return 0;
  }
  const int before = m_nLastRecord;
  int characters = 0;
  // Ends the recognition after the last segment; the records stay in the table until
  // TermPartCharRecog collects them.
  auto finish = [&](int n) {
    rs->ReviseRest(n);
    *progress = -1;
    m_bInProgress = false;
  };
  try {
    int n;
    try {
      n = rs->Recog(&characters, &m_LineSet, m_nLastRecord);
    } catch (const TYRExceptionJump& jump) {
      // An inconsistent segment is left out; the segments and lines around
      // it stay, and a line whose earlier segments were read keeps its line
      // end (else it would run into the next line).
      if (jump.No() != 516) throw;
      // Removes what the failed segment had already written, so the next one starts at the same
      // index.
      rs->ClearFrom(m_nLastRecord);
      characters = 0;
      n = m_nLastRecord;
      // A line end is due only if the failed segment was the last of its line and the line has
      // records before it.
      if (m_LineSet.current != nullptr && m_LineSet.current->nextSeg == nullptr && n > m_nLineStart)
        n = rs->AddLineEnd(n);
    }
    // Thrown before m_nLastRecord moves, so the handler below drops the segment that overfilled
    // the table.
    if (n >= m_nRecordCapacity) throw TYRExceptionJump(518, u"TYRJCharSeg::CreateCandJob-2", __FILE__, __LINE__);
    m_nLastRecord = n;
    *progress = n;
    const bool newLine = SetNextLine(&m_LineSet);
    if (newLine) m_nLineStart = n;
    // A new line needs one more free record: with a capacity of 100, n = 99 passes the check above
    // but stops here. m_nLastRecord is already n, so the segment just read is kept.
    if (newLine && n + 1 >= m_nRecordCapacity)
      throw TYRExceptionJump(518, u"TYRJCharSeg::SetNextLine", __FILE__, __LINE__);
    if (m_LineSet.current == nullptr) finish(n);
    if (n == before) return 0;
    return characters;
  } catch (const TYRExceptionJump&) {
    // A full table: the lines read so far are the result.
    rs->ClearFrom(m_nLastRecord);
    *progress = -1;
    m_bInProgress = false;
    return characters;
  } catch (...) {
    rs->ClearFrom(m_nLastRecord);  // the records of the line that was being read
    *progress = -1;
    m_bInProgress = false;
    throw;
  }
}

// Ends a recognition and leaves the controller ready for another. Without keep, without an image
// or with no recognition started it only discards and returns null; otherwise the caller owns the
// returned chain. The lines are freed in either case.
TYR::tagITYRCandInf* TYRJCharSeg::TermPartCharRecog(bool keep, int correct) {
  FreeLines(&m_LineSet);
  if (m_pImage == nullptr || m_nLastRecord < 0 || !keep) {
    m_pLineRecognizer->Reset();
    m_OutBoxes.FreeAll();
    UnbindImage();
    m_nLastRecord = -1;
    return nullptr;
  }
  TYR::tagITYRCandInf* chain = nullptr;
  bool memory = false;  // the result could not be had for want of memory
  try {
    chain = MakeResult(m_nLastRecord, correct != 0);
  } catch (const TYR::ITYRException& e) {
    chain = nullptr;
    // Error 1 is only noted here and thrown at the end, after the table, the boxes and the binding
    // are released. Other engine errors just give a null result.
    memory = e.No() == 1;
  }
  if (chain != nullptr) {
    try {
      SetCandLineRect(chain, m_bHorizontal, &m_Area);
    } catch (const TYR::ITYRException& e) {
      // Any other engine error leaves the chain valid, though its line rectangles may be missing.
      if (e.No() == 1) {
        TYR2FreeCandInf(chain);
        chain = nullptr;
        memory = true;
      }
    }
  }
  m_pLineRecognizer->Reset();
  m_OutBoxes.FreeAll();
  UnbindImage();
  m_nLastRecord = -1;
  if (memory) throw TYRException(1);
  return chain;
}

TYR::tagITYRCandInf* TYRJCharSeg::MakeResult(int lastRecord, bool correct) {
  (void)correct;
  // The conversion takes the records out of the table, so the reset that follows does not touch
  // the chain.
  TYR::tagITYRCandInf* chain = CandInfConv(m_pLineRecognizer, lastRecord);
  m_pLineRecognizer->Reset();
  m_OutBoxes.FreeAll();
  return MakeResultOf(chain);
}

// Takes over the chain and returns it, perhaps with another head, since deleting classes can
// remove the first record. Half-width marking runs for horizontal text alone.
TYR::tagITYRCandInf* TYRJCharSeg::MakeResultOf(TYR::tagITYRCandInf* chain) {
  if (chain == nullptr) return nullptr;
  try {
    if (m_bHorizontal)
      if (auto* first = dynamic_cast<_TYRCandInf*>(chain); first != nullptr) MarkHalfWidth(first);
    ClearCandMarks(chain);
    if (m_pDic != nullptr) chain = m_pDic->DeleteNotSpecifiedClass(chain);
  } catch (...) {
    try {
      // If this call throws, the chain is freed and error 1 reported. If it returns, the failure
      // is dropped and the chain goes back as far as it was processed.
      TYRRethrowMemoryFailure();
    } catch (...) {
      TYR2FreeCandInf(chain);
      throw TYRException(1);
    }
  }
  return chain;
}

// Converts like the base form, then passes the chain to CorrectResult with the Japanese services.
// A chain whose head is not a _TYRCandInf takes the plain way through MakeResultOf.
TYR::tagITYRCandInf* TYRJCharSegJP::MakeResult(int lastRecord, bool correct) {
  TYR::tagITYRCandInf* converted = CandInfConv(m_pLineRecognizer, lastRecord);
  m_pLineRecognizer->Reset();
  m_OutBoxes.FreeAll();
  if (converted == nullptr) return nullptr;
  auto* chain = dynamic_cast<_TYRCandInf*>(converted);
  if (chain == nullptr) return TYRJCharSeg::MakeResultOf(converted);
  std::unique_ptr<JPResultServices> services;
  try {
    services = std::make_unique<JPResultServices>(*this);
  } catch (...) {
    TYR2FreeCandInf(chain);  // the records left the table already
    throw;
  }
  return CorrectResult(*services, chain, correct);
}

// Follows the recognised path from record 0 by each record's next index and links those records
// into a chain. Their table slots are set to null, so ownership passes to the chain; records off
// the path stay in the table. No records give null, and an end index beyond the table raises 516.
TYR::tagITYRCandInf* TYRJCharSeg::CandInfConv(RecogLineStr* rs, int lastRecord) {
  if (rs == nullptr || rs->Capacity() <= 0 || lastRecord >= rs->TableSize())
    throw TYRExceptionJump(516, u"TYRJCharSeg::CandInfConv", __FILE__, __LINE__);
  if (lastRecord <= 0) return nullptr;
  TYR::tagITYRCandInf* head = nullptr;
  TYR::tagITYRCandInf* tail = nullptr;
  bool complete = false;
  for (int at = 0;;) {
    RecogLineStr::Rec* r = rs->Record(at);
    if (r == nullptr) break;
    rs->Record(at) = nullptr;
    RecogLineStr::Rec* alt = RecogLineStr::Alt(r);
    RecogLineStr::SetAlt(r, nullptr);
    // The alternatives of a chosen record are not part of the result; the follower is read before
    // each one is deleted.
    while (alt != nullptr) {
      RecogLineStr::Rec* following = RecogLineStr::Alt(alt);
      RecogLineStr::SetAlt(alt, nullptr);
      alt->ResetClean();
      delete alt;
      alt = following;
    }
    const int next = RecogLineStr::NextIndex(r);
    Unlink(r);
    if (tail == nullptr) head = r;
    else Append(tail, r);
    tail = r;
    // An index that does not advance would loop for ever, so it ends the path just as one at or
    // past lastRecord does. With lastRecord = 5, record 4 pointing to 5 is a complete path.
    if (next <= at || next >= lastRecord) {
      complete = true;
      break;
    }
    at = next;
  }
  if (head == nullptr) return nullptr;
  // Applies to a path cut short by an empty slot. A last record with a code gets a new line end
  // after it; one without a code is itself turned into the line end.
  if (!complete && !tail->IsCR()) {
    // The chain always ends with a line end.
    if (tail->GetCode(0) != 0) {
      TYR::tagITYRCandInf* cr = nullptr;
      try {
        cr = rs->CandFactory()->Create(char16_t{10});
      } catch (...) {
        TYR2FreeCandInf(head);  // the records left the table already
        throw;
      }
      Unlink(cr);
      Append(tail, cr);
      tail = cr;
    }
    for (auto& c : tail->cand) c.Set(0, 0);
    tail->Set2(0, 0, 0, 0);
    tail->inf = 0;
    tail->lineRect = _TYR_RECT{};
    tail->cand[0].Set(10, 0);
  }
  return head;
}

void TYRJCharSeg::SetCandLineRect(TYR::tagITYRCandInf* chain, bool horizontal, const TYR::ITYRRect* area) {
  StampLineRects(chain, horizontal, area);
}

// Joins the rectangles of a line's records and writes the result to each record of that line, the
// line end included. Records without width do not widen it, and a line of nothing else keeps the
// line rectangles it had.
void TYRJCharSeg::StampLineRects(TYR::tagITYRCandInf* chain, bool horizontal, const TYR::ITYRRect* area) {
  TYR::tagITYRCandInf* lineStart = chain;
  TYR::ITYRRect u;
  bool any = false;
  auto write = [&](TYR::tagITYRCandInf* stop) {
    if (any && lineStart != nullptr) {
      // A leading space counts as part of the line, so the rectangle is drawn out to the start of
      // the area.
      if (lineStart->IsSpace() && area != nullptr) {
        if (horizontal) u.Set2(area->Left(), u.Top(), u.Right(), u.Bottom());
        else u.Set2(u.Left(), area->Top(), u.Right(), u.Bottom());
      }
      // Stored as left, top, width and height: characters at 10 to 20 and 25 to 40 give left 10
      // and width 30.
      const _TYR_RECT lr{static_cast<int16_t>(u.Left()), static_cast<int16_t>(u.Top()),
                         static_cast<int16_t>(u.Width()), static_cast<int16_t>(u.Height())};
      for (TYR::tagITYRCandInf* c = lineStart; c != stop; c = c->next) c->lineRect = lr;
    }
    u.Set2(0, 0, 0, 0);
    any = false;
  };
  for (TYR::tagITYRCandInf* c = chain; c != nullptr; c = c->next) {
    if (c->Width() > 0) {
      if (!any) u.Set2(c->Left(), c->Top(), c->Right(), c->Bottom());
      else u.Set2(std::min(u.Left(), c->Left()), std::min(u.Top(), c->Top()), std::max(u.Right(), c->Right()),
                  std::max(u.Bottom(), c->Bottom()));
      any = true;
    }
    if (c->IsCR()) {
      write(c->next);
      lineStart = c->next;
    }
  }
  // Covers a last line without a line end; after a final line end nothing is pending and this does
  // nothing.
  write(nullptr);
}

void TYRJCharSeg::ClearCandMarks(TYR::tagITYRCandInf* chain) {
  for (TYR::tagITYRCandInf* c = chain; c != nullptr; c = c->next) c->inf &= static_cast<uint16_t>(~1u);
}

// Reads the whole area as one line in a single call. Returns null when nothing was read, when the
// area is too small or has no lines (514), and on any TYRExceptionJump; other engine errors are
// passed on after the outer binding is restored.
TYR::tagITYRCandInf* TYRJCharSeg::RecogLine(const TYR::tagTYR_IMAGE* image, const TYR::ITYRRect* area,
                                            bool horizontal) {
  if (image == nullptr) throw TYRException(18, u"TYRJCharSeg::PartCharRecog", __FILE__, __LINE__);
  // The binding of an outer stepwise recognition is kept aside.
  tagTYR_IMAGE* savedImage = m_pImage;
  const bool savedSmeared = m_bSmeared;
  std::vector<uint8_t> savedSmear;
  savedSmear.swap(m_SmearSave);
  // With the smear flag cleared, KeepAreaRows saves the rows of this area instead of taking the
  // outer ones as already kept.
  m_pImage = nullptr, m_bSmeared = false;
  auto restore = [&]() {
    m_pImage = savedImage, m_bSmeared = savedSmeared;
    m_SmearSave.swap(savedSmear);
  };
  TYR::tagITYRCandInf* chain = nullptr;
  try {
    CharRecog_lineSeg(image, area, horizontal, nullptr, true);
    int characters = 0;
    const int n = m_pLineRecognizer->Recog(&characters, &m_LineSet, 0);
    if (n >= m_nRecordCapacity) throw TYRExceptionJump(518, u"TYRJCharSeg::CreateCandJob-2", __FILE__, __LINE__);
    if (n == 0) {
      TermPartCharRecog(false, true);
    } else {
      m_pLineRecognizer->ReviseRest(n);
      m_nLastRecord = n;
      chain = TermPartCharRecog(true, true);
    }
  } catch (const TYRExceptionJump&) {
    TermPartCharRecog(false, true);
  } catch (const TYR::ITYRException& e) {
    TermPartCharRecog(false, true);
    if (e.No() != 514) {
      restore();
      throw;
    }
  }
  restore();
  return chain;
}

// Reads one character without cutting lines. The area is clipped to the image, and a null area
// means the whole image. Without m_pOcr the record comes back with its rectangle alone; error 514
// gives null.
TYR::tagITYRCandInf* TYRJCharSeg::RecogOne(const TYR::tagTYR_IMAGE* image, const TYR::ITYRRect* area) {
  if (image == nullptr) throw TYRException(18, u"TYRJCharSeg::RecogOne", __FILE__, __LINE__);
  TYR::ITYRRect rect(0, 0, image->width, image->height);
  if (area != nullptr)
    rect.Set2(std::max(0, area->Left()), std::max(0, area->Top()), std::min(image->width, area->Right()),
              std::min(image->height, area->Bottom()));
  TyrGetCircumRect(image, &rect);
  auto* r = static_cast<RecogLineStr::Rec*>(m_pCandFactory->Create());
  r->Set2(rect.Left(), rect.Top(), rect.Right(), rect.Bottom());
  if (m_pOcr == nullptr) return r;
  try {
    m_pOcr->Recog(r, image, std::max(rect.Width(), rect.Height()), IJOcr::kNoPosition);
    // Bits 11 to 14 hold a candidate index: 0x1000 gives 2. Four bits reach 15, so the index is
    // checked against kCands before use.
    const int c = (r->GetCenterOfRect() >> 11) & 0xF;
    if (c < TYR::tagITYRCandInf::kCands && r->GetCode(c) != 0) r->ChangeCode(r->GetCode(c), m_pDic);
  } catch (const TYR::ITYRException& e) {
    // The record belongs to this method until it is returned, so each failure path deletes it.
    delete r;
    if (e.No() == 514) return nullptr;
    throw;
  } catch (...) {
    delete r;
    throw;
  }
  return r;
}
