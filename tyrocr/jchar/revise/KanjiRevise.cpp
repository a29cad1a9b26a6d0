/*
 * Corrects kanji by going back to their image through the reader. One pass reads squarish kanji
 * again into a scratch record and copies the result over unless the old code is to be kept. The
 * other compares each kanji with the marked ones of the same chain and takes over the code of the
 * first that matches in size, mesh and periphery.
 */
#include "jchar/revise/KanjiRevise.h"

#include <cstdlib>

#include "velko/core/MemoryFailure.h"
#include "velko/core/TYRException.h"

using namespace revise;

namespace {

int SumOfDifferences(const unsigned char* a, const unsigned char* b, int n) {
  int sum = 0;
  for (int i = 0; i < n; ++i) sum += std::abs(a[i] - b[i]);
  return sum;
}

// Whether the old code stands among the new candidates of rank 2 on that
// are tied with rank 2 and within 10 of the new first value.
bool OldCodeTied(const ITYRCandInfBase& fresh, char16_t old) {
  // With new values 300, 305, 305, 320 the second and third ranks are searched and the fourth ends
  // the loop. With 300, 312 nothing is searched, as the gap of 12 is over 10.
  const int v0 = fresh.GetValue(0), v1 = fresh.GetValue(1);
  for (int i = 1; i < TYR::tagITYRCandInf::kCands; ++i) {
    if (fresh.GetCode(i) == 0 || fresh.GetValue(i) != v1 || fresh.GetValue(i) - v0 > 10) break;
    if (fresh.GetCode(i) == old) return true;
  }
  return false;
}

// Whether r may take the code x of a look-alike record.
bool MayTake(const _TYRCandInf* r, char16_t x) {
  if (x == u'一') return false;
  if (!IsOneOf(x, u"入人普級")) return true;
  // These codes need support from r's own candidates, within 5 % of its first value: for a first
  // value of 400 a candidate at 419 counts and one at 420 does not.
  const long limit = static_cast<long>(r->GetValue(0)) * 105 / 100;
  for (int i = 0; i < TYR::tagITYRCandInf::kCands && r->GetCode(i) != 0; ++i)
    if (r->GetCode(i) == x && r->GetValue(i) < limit) return true;
  return false;
}

bool IsDigitLike(char16_t c) { return IsDigit(c) || (c >= u'０' && c <= u'９'); }

}  // namespace

void RecogSquareKanji(IKanjiReader& reader, _TYRCandInf* chain) {
  _TYRCandInf scratch;
  try {
    for (_TYRCandInf* r = chain; r != nullptr; r = Next(r)) {
      const int w = r->Width(), h = r->Height();
      if (r->IsFix() || h <= 4 || w <= 4 || Code(r) < 0x4E00) continue;
      const int ratio = h * 100 / w;
      if (ratio < 70 || ratio > 120) continue;
      const bool wasFull = reader.SetFullSearch(true);
      scratch.ResetClean();
      *static_cast<TYR::ITYRRect*>(&scratch) = *r;
      // A reading that fails must not stop the walk; full search still has to be put back below
      // before the next record.
      try {
        reader.Recog(scratch, w);
      } catch (const TYR::ITYRException&) {
        TYRRethrowMemoryFailure();  // a kanji left unread for want of memory fails the reading
      }
      const char16_t old = Code(r);
      const bool keep = reader.HasMainDictionary() && (reader.GetCharClass(scratch.GetCode(0)) & kClassKanji2) != 0 &&
                        (reader.GetCharClass(old) & kClassKanji1) != 0 && OldCodeTied(scratch, old);
      // A reading that gave nothing leaves the record as it was.
      if (!keep && scratch.GetCode(0) != 0) r->SetTo(scratch);
      reader.SetFullSearch(wasFull);
    }
  } catch (...) {
    reader.SetFullSearch(false);
    TYRRethrowMemoryFailure();
  }
}

void ReviseKanjiByLookAlike(const ReviseEnv& env, IKanjiReader& reader, _TYRCandInf* chain) {
  unsigned char rMesh[49], rPeri[64], sMesh[49], sPeri[64];
  for (_TYRCandInf* r = chain; r != nullptr; r = Next(r)) {
    const char16_t c = Code(r);
    const int rw = r->Width(), rh = r->Height();
    if (c < 0x4E00 || r->IsFix() || rw <= 0 || rh <= 0) continue;
    // After a number 人 counts people (三人), so it is left as read.
    if (c == u'人') {
      const char16_t before = Code(Prev(r));
      if (IsDigitLike(before) || IsOneOf(before, u"一七三九二五八六十四")) continue;
    }
    // The record's own features are computed at the first marked kanji of its size and reused for
    // the later ones.
    bool haveOwn = false;
    for (_TYRCandInf* s = chain; s != nullptr; s = Next(s)) {
      if ((s->inf & kPostMark) == 0 || Code(s) < 0x4E00) continue;
      // Whole-number percentages: at a width of 40, a difference of 2 gives 5 and passes, while 3
      // gives 7 and fails.
      if (std::abs(rw - s->Width()) * 100 / rw > 5 || std::abs(rh - s->Height()) * 100 / rh > 5) continue;
      if (!haveOwn) {
        reader.MeshFeature(*r, rMesh);
        reader.PeriFeature(*r, rPeri);
        haveOwn = true;
      }
      reader.MeshFeature(*s, sMesh);
      if (SumOfDifferences(rMesh, sMesh, 49) >= 1550) continue;
      reader.PeriFeature(*s, sPeri);
      if (SumOfDifferences(rPeri, sPeri, 64) < 1100 && MayTake(r, Code(s))) {
        r->ChangeCode(Code(s), env.dic);
        break;
      }
    }
  }
}
