/*
 * Reads doubtful, squarish boxes of a vertical chain again as horizontal digits, and spreads the
 * Latin-run mark along a chain. Each box that passes the size and value tests goes to the reader,
 * and its reading replaces the record only if it is good enough. The reader stays narrowed from
 * PushDigits to PopDigits, which also runs when an exception leaves the loop. The marking is a
 * separate walk that needs no reader.
 */
#include "jchar/revise/VerticalDigits.h"

#include <new>

#include "jchar/CJapanese.h"
#include "velko/core/TYRException.h"

using namespace revise;

namespace {
bool IsMarked(const _TYRCandInf* r) { return r->GetCenterOfRect() == kEngRunMark; }

// A reading of at least two records, each read at most 920, with a mean of
// at most v; a trailing line feed is taken off, an inner one refuses it.
bool Acceptable(_TYRCandInf*& reading, int v) {
  if (!DropTrailingLineFeed(reading) || reading == nullptr) return false;
  long sum = 0;
  int count = 0;
  for (const _TYRCandInf* r = reading; r != nullptr; r = Next(r)) {
    if (r->GetValue(0) > 920) return false;
    sum += r->GetValue(0);
    ++count;
  }
  return count >= 2 && sum / count <= v;
}
}  // namespace

_TYRCandInf* RecogVerticalDigits(bool speedMode, uint32_t fullTargets, int minCharSize, IDigitReader& reader,
                                 _TYRCandInf* chain, bool* outOfMemory) {
  if (speedMode || (fullTargets & kClassDigit) == 0 || !reader.PushDigits()) return chain;
  try {
    for (_TYRCandInf* r = chain; r != nullptr;) {
      const char16_t c = Code(r);
      const int v0 = r->GetValue(0), v1 = r->GetValue(1);
      // U and n start 30 worse, so a value of 770 already counts as 800. The raised value is also
      // the limit for the mean of the new reading.
      const int v = v0 + (c == u'U' || c == u'n' ? 30 : 0);
      // Taken now, since ReplaceRun frees r.
      _TYRCandInf* next = Next(r);
      // From 800 to 849 the second candidate must also lie within 30 of the first.
      if (v >= 800 && r->Width() >= minCharSize && r->Height() >= minCharSize && r->Height() * 100 / r->Width() <= 120 &&
          (v >= 850 || v1 - v0 <= 30)) {
        _TYRCandInf* reading = nullptr;
        try {
          reading = reader.RecogSubImage(*r);
          if (reading != nullptr && Acceptable(reading, v)) {
            chain = ReplaceRun(chain, r, r, reading);
            // The chain holds these records now; the null keeps the Destroy below from freeing
            // them.
            reading = nullptr;
          }
        } catch (const TYR::ITYRException&) {
          NoteMemoryFailure(outOfMemory);
        } catch (const std::bad_alloc&) {
          NoteMemoryFailure(outOfMemory);
        } catch (...) {
          if (reading != nullptr) ITYRCandInfBase::Destroy(reading);
          throw;
        }
        if (reading != nullptr) ITYRCandInfBase::Destroy(reading);
        if (outOfMemory != nullptr && *outOfMemory) break;
      }
      r = next;
    }
  } catch (...) {
    reader.PopDigits();
    throw;
  }
  reader.PopDigits();
  return chain;
}

void SpreadEngMark(_TYRCandInf* chain) {
  // Start of the unbroken stretch before r that IsReviseEng accepts; it gets the mark once a
  // marked record follows. Records of zero width neither break a stretch nor receive the mark.
  _TYRCandInf* pending = nullptr;
  bool inRun = false;
  for (_TYRCandInf* r = chain; r != nullptr; r = Next(r)) {
    if (inRun) {
      if (r->Width() > 0 && !IsMarked(r)) {
        if (CJapanese::IsReviseEng(r)) r->SetCenterOfRect(kEngRunMark);
        else inRun = false;
      }
      continue;
    }
    if (IsMarked(r)) {
      for (_TYRCandInf* x = pending; x != nullptr && x != r; x = Next(x))
        if (x->Width() > 0) x->SetCenterOfRect(kEngRunMark);
      inRun = true;
      pending = nullptr;
    } else if (r->Width() > 0) {
      if (CJapanese::IsReviseEng(r)) {
        if (pending == nullptr) pending = r;
      } else {
        pending = nullptr;
      }
    }
  }
}
