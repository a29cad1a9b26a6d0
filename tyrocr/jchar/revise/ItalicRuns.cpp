/*
 * Re-reads slanted text: stretches of a chain the classifier was unsure of are read again upright,
 * and a new reading replaces the old records only when its distances are better. ReadItalicRuns
 * walks the chain, with IsSureChar marking where runs stop, and passes each run's rectangle to
 * RecogItalicRun. MeanDistance scores both readings, a lower value being better. A losing reading
 * is freed and the chain keeps its records there.
 */
#include "jchar/revise/ItalicRuns.h"

#include <algorithm>
#include <new>

#include "velko/core/TYRException.h"

using namespace revise;

namespace {
bool IsStop(char16_t c) { return c == 0x3001 || c == 0x3002 || c == u',' || c == u'.'; }
// Caps the long side at three times the short one, so a thin stroke allows only a small gap: 4 by
// 30 gives 12, not 30.
int Side(const _TYRCandInf* r) {
  const int lo = std::min(r->Width(), r->Height()), hi = std::max(r->Width(), r->Height());
  return std::min(hi, 3 * lo);
}
void FreeChain(_TYRCandInf* chain) {
  if (chain != nullptr) ITYRCandInfBase::Destroy(chain);
}
}  // namespace

// The limit depends on the code: at distance 840 a "1" is sure, but an ordinary letter is not. A
// slash and the listed kana are unsure at any distance.
bool IsSureChar(const _TYRCandInf* r) {
  const char16_t c = Code(r);
  if (c == u'/' || IsOneOf(c, u"しっつへゃやノハヘマメャヤー")) return false;
  const int limit = IsStop(c) ? 880 : c == u'1' ? 860 : 810;
  return r->GetValue(0) < limit;
}

// The end record is excluded. With nothing to count the result is 32767, so an empty reading
// loses.
int MeanDistance(const _TYRCandInf* first, const _TYRCandInf* end, int mode) {
  long sum = 0;
  int count = 0;
  for (const _TYRCandInf* r = first; r != nullptr && r != end; r = Next(r)) {
    const char16_t c = Code(r);
    int v = r->GetValue(0);
    if (mode == 0) {
      if (r->Width() <= 0 || IsOneOf(c, u"\n -ー一")) continue;
      if (c == 0x3078 || c == 0x30D8) v += 50;
    } else if (mode == 1 && c == u',' && Prev(r) != nullptr && Prev(r)->GetValue(0) < 860) {
      v -= 100;
    }
    sum += v;
    ++count;
  }
  return count > 0 ? static_cast<int>(sum / count) : 32767;
}

_TYRCandInf* RecogItalicRun(IItalicReader& reader, const TYR::ITYRRect& runRect, const _TYRCandInf* first,
                            const _TYRCandInf* end) {
  const int slant = runRect.Height() * 35 / 100;
  _TYRCandInf* chain = reader.ReadUpright(runRect, slant);
  if (chain == nullptr) return nullptr;
  const int mean = MeanDistance(chain, nullptr, 0);
  if (mean > 880 || mean >= MeanDistance(first, end, 1)) {
    FreeChain(chain);
    return nullptr;
  }
  for (_TYRCandInf* r = chain; r != nullptr; r = Next(r)) {
    r->DeleteCand(u'/');
    r->inf = static_cast<uint16_t>(r->inf | kItalicReadBit);
  }
  return chain;
}

_TYRCandInf* ReadItalicRuns(bool& italic, int minCharSize, IItalicReader& reader, _TYRCandInf* chain,
                            bool* outOfMemory) {
  if (!italic) return chain;
  italic = false;
  try {
    _TYRCandInf* runFirst = nullptr;
    for (_TYRCandInf* r = chain; r != nullptr;) {
      if (IsSureChar(r)) {
        runFirst = nullptr;
        r = Next(r);
        continue;
      }
      // Remembers unsure records below 810, such as a slash, so that they join a run once a worse
      // record follows.
      if (runFirst == nullptr) runFirst = r;
      if (r->GetValue(0) < 810) {
        r = Next(r);
        continue;
      }
      // Collect the run from its first record.
      TYR::ITYRRect rect;
      long sum = 0;
      int count = 0;
      _TYRCandInf* last = nullptr;
      _TYRCandInf* x = runFirst;
      for (; x != nullptr && !x->IsCR() && x->Width() > 0 && !IsSureChar(x); x = Next(x)) {
        if (last != nullptr) {
          int allowed = (Side(last) + Side(x)) / 2;
          // Two poor neighbours may stand further apart: sides of 12 and 30 allow 21, doubled to
          // 42, or 63 beside a stop.
          if (last->GetValue(0) > 840 && x->GetValue(0) > 840)
            allowed *= IsStop(Code(last)) || IsStop(Code(x)) ? 3 : 2;
          if (x->Left() - last->Right() > allowed) break;
          rect += *x;
        } else {
          rect = *x;
        }
        sum += x->GetValue(0);
        ++count;
        last = x;
      }
      _TYRCandInf* ended = x;
      _TYRCandInf* first = runFirst;
      runFirst = nullptr;
      if (count > 0) {
        if (rect.Top() > 0) rect.Set2(rect.Left(), rect.Top() - 1, rect.Right(), rect.Bottom());
        if (rect.Width() >= minCharSize || rect.Height() >= minCharSize) {
          _TYRCandInf* reading = nullptr;
          try {
            reading = RecogItalicRun(reader, rect, first, Next(last));
            if (reading != nullptr && DropTrailingLineFeed(reading) && reading != nullptr &&
                sum / count >= MeanDistance(reading, nullptr, 2)) {
              // The reading's coordinates are relative to the run's rectangle, so they are shifted
              // before joining the chain.
              for (_TYRCandInf* y = reading; y != nullptr; y = Next(y))
                y->Set(y->Left() + rect.Left(), y->Top() + rect.Top(), y->Width(), y->Height());
              chain = ReplaceRun(chain, first, last, reading);
              // The chain now holds these records; clearing the pointer keeps FreeChain from
              // destroying them.
              reading = nullptr;
            }
          } catch (const TYR::ITYRException&) {
            NoteMemoryFailure(outOfMemory);
          } catch (const std::bad_alloc&) {
            NoteMemoryFailure(outOfMemory);
          }
          FreeChain(reading);
          if (outOfMemory != nullptr && *outOfMemory) break;
        }
      }
      if (ended == nullptr) break;
      // Continues from a record outside the replaced run.
      r = Next(ended);
    }
  } catch (const TYR::ITYRException&) {
    // The chain keeps the runs replaced so far: the area's text stays.
    NoteMemoryFailure(outOfMemory);
  }
  return chain;
}
