// Page recognition of the recognising engines: the page turned upright on
// request, divided into regions, and every region read in layout order
// (text areas line by line, tables cell by cell, pictures searched for text
// with engine mode flag 2) into one candidate chain or one line list. A
// region that fails costs only that region; the progress call-back can stop
// the pass after any region and what was read so far is returned.
#include <cstdio>
#include <functional>

#include "engine/EngineFaults.h"
#include "engine/IEngineFamily.h"
#include "engine/ResultXML.h"
#include "engine/TYRCandLine.h"
#include "jchar/layout/TYRRegn.h"
#include "velko/cand/TYRCandInf.h"
#include "velko/cand/TYRFreeCandInf.h"
#include "velko/core/MemoryFailure.h"
#include "velko/core/TYRException.h"
#include "velko/debug/ITYRDebug.h"
#include "velko/image/ITYRImage.h"
#include "velko/text/ITYRUnicode.h"

namespace {
// Indexed by region kind 0 to 5, so kind 3 prints "Tbl". Other kinds lie outside the array, and
// RecognizePage checks the range before it looks here.
constexpr const char* kTraceKinds[] = {"Hor\n", "Ver\n", "Pic\n", "Tbl\n", "Fig\n", "Lin\n"};

// Frees a region list at the end of a scope.
struct RegionList {
  TYR::tagTYRRegn* head = nullptr;
  ~RegionList() { TYR2FreeRegionInf(head); }
};

// Puts the call-back in place for one call and takes it out again.
struct CallBackScope {
  // A reference to the engine's own slot. The destructor writes null and not the earlier value, so
  // two scopes on one slot must not nest: the inner one would take the outer one's call-back away.
  TYRProgressCallback& slot;
  CallBackScope(TYRProgressCallback& s, TYRProgressCallback cb) : slot(s) { slot = cb; }
  ~CallBackScope() { slot = nullptr; }
};

_TYRCandInf* AsRecords(TYR::tagITYRCandInf* chain) { return dynamic_cast<_TYRCandInf*>(chain); }

// Deletes a line list with its characters.
void DeleteLines(IListElm* line) {
  // The link is read before the delete, since it goes with the element. Every element must really
  // be a TYRCandLine, because the cast is not checked.
  while (line != nullptr) {
    IListElm* next = line->GetNext();
    delete static_cast<TYRCandLine*>(line);
    line = next;
  }
}

// Keeps ASCII and turns every other UTF-16 unit into one '?', so a surrogate pair gives two. A
// null text gives an empty string.
std::string Narrow(const char16_t* text) {
  std::string out;
  for (; text != nullptr && *text != 0; ++text) out += *text < 0x80 ? static_cast<char>(*text) : '?';
  return out;
}
}  // namespace

IEngineRcg::~IEngineRcg() = default;

tagTYRRotateDirection IEngineRcg::RotateAuto(bool) { TYRThrowUnsupported(u"TYREngine::RotateAuto"); }

tagTYRRotateDirection IEngineRcg::RotateAuto(bool turn, TYRProgressCallback progress) {
  CallBackScope scope(m_pCallBack, progress);
  // Clears a stop left over from an earlier call, which would otherwise still be set after this
  // one.
  m_bCancel = false;
  return RotateAuto(turn);
}

// True means go on, which is also the answer without a call-back. A call-back that returns 0 sets
// m_bCancel, and RecognizePage looks at that flag after each region.
bool IEngineRcg::CheckCallBack() {
  if (m_pCallBack == nullptr || m_pCallBack(0, 0, nullptr) != 0) return true;
  m_bCancel = true;
  return false;
}

ITYRCandLine* IEngineRcg::RecogWithoutLayout(const TYR::ITYRRect* rect, bool horizontal) {
  if (ITYRDebug* log = TYRLoggerAbove(2)) log->FLog("RWLayout(%d)\n", horizontal ? 1 : 0);
  // Uses the call-back in the member slot, which RecognizePage has filled when it calls this for
  // its line list.
  TYR::tagITYRCandInf* chain = RecogPartImage(rect, horizontal, m_pCallBack);
  if (chain == nullptr) return nullptr;
  IListElm* lines = nullptr;
  CutIntoLines(&lines, chain, horizontal ? 0 : 1);
  return dynamic_cast<ITYRCandLine*>(static_cast<TYRCandLine*>(lines));
}

TYR::tagITYRCandInf* IEngineRcg::Recognize(const TYR::ITYRRect* rect, bool rotate, tagTYRRotateDirection* dir,
                                           TYRProgressCallback progress) {
  _TYRCandInf* chain = nullptr;
  RecognizePage(rect, rotate, dir, progress, false, &chain, nullptr);
  if (ITYRDebug* log = TYRLoggerAbove(3)) log->FLog("LayLine:\n");
  return chain;
}

ITYRCandLine* IEngineRcg::RecogWithLayout(const TYR::ITYRRect* rect, bool rotate, tagTYRRotateDirection* dir,
                                          TYRProgressCallback progress) {
  // Must start as null: RecognizePage takes a null here as the sign that no line has been kept
  // yet.
  IListElm* first = nullptr;
  RecognizePage(rect, rotate, dir, progress, true, nullptr, &first);
  if (ITYRDebug* log = TYRLoggerAbove(3)) log->FLog("LayLine:\n");
  return first != nullptr ? static_cast<TYRCandLine*>(first) : nullptr;
}

// Shared body of Recognize and RecogWithLayout. With lines set, each region's result gathers as a
// line list in firstLine, otherwise as a record chain handed to chainOut at the end. Results first
// collect per region and join the page's only once the region has ended without an error.
void IEngineRcg::RecognizePage(const TYR::ITYRRect* rect, bool rotate, tagTYRRotateDirection* dir,
                               TYRProgressCallback progress, bool lines, _TYRCandInf** chainOut,
                               IListElm** firstLine) {
  const bool trace = IsEngineMode1();
  auto both = [&](const char* text) {
    std::fputs(text, stdout);
    std::fputs(text, stderr);
  };
  if (ITYRDebug* log = TYRLoggerAbove(1)) log->FLog(",RTm, 04, IEO::Recognize, 0, %lld\n", 0LL);
  if (dir != nullptr) *dir = TYR_ROTATE_NONE;
  ITYRImage10* image = CheckImage(u"image is not inited(IEngineORG::Recognize)",
                                  u"image is not Seted(IEngineORG::Recognize)");
  // A copy, so turning the area with the page leaves the caller's rectangle as it was. Without a
  // rectangle the whole image is read.
  TYR::ITYRRect area(0, 0, image->Width(), image->Height());
  if (rect != nullptr) area.Set(*rect);
  CallBackScope scope(m_pCallBack, progress);
  m_bCancel = false;

  if (rotate) {
    // Taken before RotateAuto turns the image, because the area is rotated within the old extents:
    // a 1000 by 2000 page turned by 90 degrees already measures 2000 by 1000 afterwards.
    const int oldWidth = image->Width(), oldHeight = image->Height();
    tagTYRRotateDirection direction = TYR_ROTATE_NONE;
    try {
      direction = RotateAuto(true);
    } catch (const TYRWarning&) {
      direction = TYR_ROTATE_NONE;  // no clear orientation: read the page as it is
    } catch (const TYR::ITYRException& e) {
      // 525 is the number ITYRRotateAuto::Judge throws when the call-back stops the trials.
      if (e.No() == 525) m_bCancel = true;
      throw;
    }
    if (dir != nullptr) *dir = direction;
    ITYRDebug* log = GetDebug();
    const bool keepArea = log != nullptr && (log->GetLevel() & 0x1000) != 0;
    if (direction != TYR_ROTATE_NONE && !keepArea) area.Rotate(direction, oldWidth, oldHeight);
  }
  if (trace) std::printf("\n");

  RegionList regions;
  // Comes after the turn, so the region coordinates belong to the upright image.
  RecogLayout(area, &regions.head);

  _TYRCandInf* chain = nullptr;
  IListElm* lastLine = nullptr;
  // One region's result, joined to the page's only when the region ends
  // without an error.
  _TYRCandInf* regionChain = nullptr;
  IListElm* regionLines = nullptr;
  auto addChain = [&](TYR::tagITYRCandInf* more) {
    if (_TYRCandInf* records = AsRecords(more))
      regionChain = static_cast<_TYRCandInf*>(IListElm::Append(regionChain, records));
  };
  auto addLines = [&](IListElm* more) {
    if (more != nullptr) regionLines = IListElm::Append(regionLines, more);
  };
  // Both pointers go back to null so that the next region starts empty and nothing is freed twice.
  auto dropRegion = [&] {
    TYR2FreeCandInf(regionChain);
    regionChain = nullptr;
    DeleteLines(regionLines);
    regionLines = nullptr;
  };
  // Hands the region's records and lines to the page. The region pointers are cleared without
  // freeing, as the page now owns the elements; lastLine moves to the new tail, where the next
  // region's lines are joined.
  auto keepRegion = [&] {
    if (regionChain != nullptr) chain = static_cast<_TYRCandInf*>(IListElm::Append(chain, regionChain));
    if (regionLines != nullptr) {
      if (firstLine != nullptr && *firstLine == nullptr) *firstLine = regionLines;
      if (lastLine != nullptr) lastLine->Append(regionLines);
      lastLine = regionLines->GetTail();
    }
    regionChain = nullptr;
    regionLines = nullptr;
  };
  const int smallLimit = 15;  // width or height at most this is skipped
  auto readText = [&](const TYR::ITYRRect& r, bool horizontal) {
    if (lines)
      addLines(dynamic_cast<TYRCandLine*>(RecogWithoutLayout(&r, horizontal)));
    else
      addChain(RecogPartImage(&r, horizontal, progress));
  };
  auto traceError = [&](const TYR::ITYRException& e) {
    if (!trace) return;
    char text[512];
    std::snprintf(text, sizeof text, "Error : 0, %s(%d)\n", Narrow(e.ToString()).c_str(), e.No());
    both(text);
  };

  IResultXML* writer = m_pResultXML;
  // True between OpenRegion and CloseRegion, so that the error paths close only a region that was
  // opened.
  bool regionOpen = false;
  // What was read goes when the call fails.
  auto abandon = [&] {
    if (regionOpen) writer->CloseRegion();
    TYR2FreeCandInf(chain);
    if (firstLine != nullptr) {
      DeleteLines(*firstLine);
      *firstLine = nullptr;
    }
  };
  try {
    int number = 0;
    for (TYR::tagTYRRegn* r = regions.head; r != nullptr; r = r->next) {
      ++number;
      if (writer != nullptr && writer->IsReady()) {
        writer->OpenRegion(r, r->kind);
        regionOpen = true;
      }
      if (ITYRDebug* log = TYRLoggerAbove(1))
        log->FLog("Lyt,%d,%d,%d,%d,%d\n", r->kind, r->Left(), r->Top(), r->Right(), r->Bottom());
      if (trace)
        std::printf("Area(%2d), (%4d, %4d)-(%4d, %4d), ", number, r->Left(), r->Top(), r->Right(), r->Bottom());
      // One short side is enough: a region 200 wide and 15 high is skipped, one 16 high is read. A
      // skipped region is still opened and closed in the result writer.
      const bool small = r->Width() <= smallLimit || r->Height() <= smallLimit;
      if (small && trace) std::printf("Small Area\n");
      if (!small) {
        if (trace) {
          if (r->kind >= 0 && r->kind <= 5)
            std::printf("%s", kTraceKinds[r->kind]);
          else
            std::printf("Error : Layout(%d)\n", r->kind);
        }
        int kind = r->kind;
        // Either flag bit makes the region a picture whatever its low bits say: 0x81 becomes 2.
        // The trace above still prints the unmapped kind.
        if ((kind & 0x80) != 0 || (kind & 0x100) != 0) kind = 2;
        try {
          if (kind == 0 || kind == 1) {
            if (ITYRDebug* log = TYRLoggerAbove(2)) log->FLog("Text Area\n");
            readText(*r, kind == 0);
          } else if (kind == 3) {
            if (ITYRDebug* log = TYRLoggerAbove(1)) log->FLog("Table Area\n");
            if (lines)
              addLines(TableProcToLine(r, false));
            else
              addChain(TableProc(r, false));
          } else if ((kind == 2 || kind == 4) && IsEngineMode2() && r->Width() > 25 && r->Height() > 25) {
            if (ITYRDebug* log = TYRLoggerAbove(1)) log->FLog("Image Area\n");
            // A list of its own for each picture, freed when this branch is left, also by an
            // exception.
            RegionList inner;
            try {
              RecogLayout(*r, &inner.head);
              if (ITYRDebug* log = TYRLoggerAbove(1)) log->FLog("TYR2LayoutRecog2\n");
              for (TYR::tagTYRRegn* s = inner.head; s != nullptr; s = s->next) {
                if (ITYRDebug* log = TYRLoggerAbove(1))
                  log->FLog("Layout2 : %d(%d,%d)(%d,%d)\n", s->kind, s->Left(), s->Top(), s->Right(), s->Bottom());
                // Only text areas inside a picture are read. Tables and pictures found there are
                // passed over, so the search goes one level deep.
                if ((s->kind == 0 || s->kind == 1) && s->Width() > smallLimit && s->Height() > smallLimit) {
                  if (ITYRDebug* log = TYRLoggerAbove(1)) log->FLog("Text Area - 2\n");
                  readText(*s, s->kind == 0);
                }
              }
            } catch (const TYR::ITYRException&) {
              // Other errors end only the search of this picture; text already read from its
              // earlier areas stays in the region's result and is kept below.
              TYRRethrowMemoryFailure();
            }
          } else if (kind != 2 && kind != 4 && kind != 5) {
            if (ITYRDebug* log = TYRLoggerAbove(2)) log->FLog("Other Area\n");
          }
          keepRegion();
        } catch (const TYR::ITYRException& e) {
          traceError(e);
          // Dropped before the rethrow below can leave the block, since the page's result does not
          // hold these records yet and abandon would miss them.
          dropRegion();
          TYRRethrowMemoryFailure();  // a region left unread for want of memory fails the page
        } catch (...) {
          dropRegion();
          throw;
        }
      }
      if (regionOpen) {
        // Cleared before the call, so that if CloseRegion throws, the handlers below do not close
        // the same region again.
        regionOpen = false;
        writer->CloseRegion();
      }
      // Tested after keepRegion, so the region during which the stop came still counts.
      if (m_bCancel) break;
    }
  } catch (const TYR::ITYRException& e) {
    // Error number 1 discards the whole page and reaches the caller. Any other number ends the
    // loop, and the regions kept so far are returned as a normal result.
    if (e.No() == 1) {
      abandon();
      throw;
    }
    // From the result writer: the page ends with what was read.
    if (regionOpen) writer->CloseRegion();
    traceError(e);
  } catch (...) {
    abandon();
    throw;
  }
  if (trace && rotate) std::printf("Rotation : %d\n", dir != nullptr ? static_cast<int>(*dir) : 0);
  if (ITYRDebug* log = TYRLoggerAbove(1)) log->FLog(",RTm, 04, IEO::Recognize, 1, %lld\n", 0LL);
  // Written only when the call returns normally, unlike firstLine, which fills as regions are kept
  // and is reset by abandon.
  if (chainOut != nullptr) *chainOut = chain;
}
