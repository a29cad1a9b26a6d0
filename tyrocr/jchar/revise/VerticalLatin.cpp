/*
 * Walks a vertical result, gathers neighbouring marked records into one box with their mean value,
 * and has the reader turn and read that box. A reading that passes the test against this mean is
 * mapped back to the page and spliced into the chain; otherwise the old records stay. The alphabet
 * pushed before the walk is popped on each way out after it.
 */
#include "jchar/revise/VerticalLatin.h"

#include "jchar/revise/EnglishRuns.h"
#include "jchar/revise/VerticalDigits.h"
#include <new>

#include "velko/core/TYRException.h"

using namespace revise;

namespace {
bool IsMarked(const _TYRCandInf* r) { return r->GetCenterOfRect() == kEngRunMark; }

// The controller's own reading: one line, its mean at most the run's.
bool AcceptOwn(_TYRCandInf*& reading, int threshold) {
  if (!DropTrailingLineFeed(reading) || reading == nullptr) return false;
  long sum = 0;
  int count = 0;
  for (const _TYRCandInf* r = reading; r != nullptr; r = Next(r)) {
    sum += r->GetValue(0);
    ++count;
  }
  // Lower is better and a tie passes: 900 and 901 average to 900 in integer division, which meets
  // a threshold of 900.
  return sum / count <= threshold;
}
}  // namespace

// Turned x runs down the page and turned y runs leftwards from the cut's right edge, so width and
// height swap. With left 100, top 50, width 20, a record at (5, 3) sized 8 x 12 lands at (105, 55)
// sized 12 x 8.
void MapTurnedBack(TYR::ITYRRect& r, int left, int top, int width) {
  const int l = r.Left(), t = r.Top(), w = r.Width(), h = r.Height();
  r.Set(left + width - t - h, top + l, h, w);
}

_TYRCandInf* RecogVerticalLatinRuns(bool speedMode, uint32_t fullTargets, ILatinReader* latin, ITurnedRunReader& reader,
                                    _TYRCandInf* chain, bool* outOfMemory) {
  constexpr uint32_t kLatin = kClassSymbol1 | kClassSymbol2 | kClassDigit | kClassLatin1 | kClassLatin2;
  if (speedMode || (fullTargets & kLatin) != kLatin) return chain;
  if (latin != nullptr && !latin->IsEnable()) latin = nullptr;
  SpreadEngMark(chain);
  if (!reader.PushAlphabet()) return chain;
  try {
    for (_TYRCandInf* r = chain; r != nullptr;) {
      const char16_t c = Code(r);
      // Without a Latin engine any marked record starts a run; with one, a fixed record valued
      // below 900 starts none unless IsRunMark accepts its code.
      if (!IsMarked(r) || !(latin == nullptr || IsRunMark(c) || !r->IsFix() || r->GetValue(0) >= 900)) {
        r = Next(r);
        continue;
      }
      TYR::ITYRRect rect;
      long sum = 0;
      int count = 0;
      _TYRCandInf* last = nullptr;
      _TYRCandInf* x = r;
      for (; x != nullptr && !x->IsCR(); x = Next(x)) {
        if (x->Width() <= 0) continue;
        if (!IsMarked(x)) break;
        const char16_t xc = Code(x);
        if (latin != nullptr && xc >= 0x7A && xc != u'一' && x->IsFix() && x->GetValue(0) < 850) break;
        sum += x->GetValue(0);
        ++count;
        if (last == nullptr) rect = *x;
        else rect += *x;
        last = x;
      }
      _TYRCandInf* resume = x;
      if (last == nullptr || rect.Width() <= 0 || rect.Height() <= 0) {
        // The record that ended the run may be r itself, so stepping past it keeps the loop
        // moving.
        r = resume != nullptr ? Next(resume) : nullptr;
        continue;
      }
      rect.Set2(rect.Left() > 0 ? rect.Left() - 1 : rect.Left(), rect.Top() > 0 ? rect.Top() - 1 : rect.Top(),
                rect.Right() < reader.PageWidth() ? rect.Right() + 1 : rect.Right(),
                rect.Bottom() < reader.PageHeight() ? rect.Bottom() + 1 : rect.Bottom());
      const int threshold = static_cast<int>(sum / count);
      _TYRCandInf* reading = nullptr;
      bool accepted = false;
      if (latin != nullptr) {
        try {
          if (!reader.ReadTurned(rect, latin, reading)) break;
          accepted = reading != nullptr && IsCorrectEng(reading, threshold);
        } catch (...) {
          accepted = false;
          NoteMemoryFailure(outOfMemory);
        }
      } else {
        try {
          if (!reader.ReadTurned(rect, nullptr, reading)) break;
          accepted = reading != nullptr && AcceptOwn(reading, threshold);
        } catch (const TYR::ITYRException&) {
          accepted = false;
          NoteMemoryFailure(outOfMemory);
        } catch (const std::bad_alloc&) {
          accepted = false;
          NoteMemoryFailure(outOfMemory);
        } catch (...) {
          if (reading != nullptr) ITYRCandInfBase::Destroy(reading);
          throw;
        }
      }
      // Runs already replaced stay replaced. Without the flag pointer, a failure caught above only
      // rejects this run.
      if (outOfMemory != nullptr && *outOfMemory) {
        if (reading != nullptr) ITYRCandInfBase::Destroy(reading);
        break;
      }
      if (accepted && reading != nullptr) {
        // The offsets come from the box grown by a pixel, since that is what was cut.
        for (_TYRCandInf* y = reading; y != nullptr; y = Next(y)) MapTurnedBack(*y, rect.Left(), rect.Top(), rect.Width());
        _TYRCandInf* after = Next(last);
        chain = ReplaceRun(chain, r, last, reading);
        r = after;
      } else {
        if (reading != nullptr) ITYRCandInfBase::Destroy(reading);
        r = resume != nullptr ? Next(resume) : nullptr;
      }
    }
  } catch (...) {
    reader.PopAlphabet();
    throw;
  }
  reader.PopAlphabet();
  return chain;
}
