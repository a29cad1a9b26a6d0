/*
 * Settles look-alike characters in one walk over the non-blank records, choosing a replacement
 * from the neighbours' codes, the first candidate's value, the record's proportions and the
 * thickness of its line. A replacement is written only if the environment accepts it as a target.
 * The settled code becomes the previous character for the next record, so an early correction
 * steers the later ones and the walk must run in chain order.
 */
#include "jchar/revise/LatinContext.h"

using namespace revise;

namespace {
bool IsKataOrBar(char16_t c) { return IsKataLike(c); }

// Whether the classifier offered X or x for the record at any rank. A bold
// J read poorly before a letter is still a J when X never came up: its
// other readings are strokes and hooks ("JPEG", "Java" read "XPEG", "Xava").
bool OffersX(const _TYRCandInf* r) { return r->IsNominated(u'X') >= 0 || r->IsNominated(u'x') >= 0; }
}  // namespace

// Two passes: the first finds the mean size across the line, the second averages the edges of the
// records large enough against it. The far edge is the right or bottom one, the near edge the left
// or top. With a mean of 30 in a horizontal line, a height of 16 counts for the far edge, but the
// near edge needs 24.
void CalcLineBand(const _TYRCandInf* first, bool vertical, int& farOut, int& nearOut) {
  farOut = nearOut = 0;
  long sizeSum = 0;
  int sizeCount = 0;
  for (const _TYRCandInf* r = first; r != nullptr && !r->IsCR(); r = Next(r)) {
    if (r->Width() > 5 && r->Height() > 5) {
      sizeSum += vertical ? r->Width() : r->Height();
      ++sizeCount;
    }
  }
  if (sizeCount == 0) return;
  const long mean = sizeSum / sizeCount;
  long farSum = 0, nearSum = 0;
  int farCount = 0, nearCount = 0;
  for (const _TYRCandInf* r = first; r != nullptr && !r->IsCR(); r = Next(r)) {
    const int across = vertical ? r->Width() : r->Height();
    const int along = vertical ? r->Height() : r->Width();
    if (along <= 5 || 2 * across <= mean) continue;
    farSum += vertical ? r->Right() : r->Bottom();
    ++farCount;
    const bool nearOk = vertical ? 3 * across >= 2 * mean : 10 * across >= 8 * mean;
    if (nearOk) {
      nearSum += vertical ? r->Left() : r->Top();
      ++nearCount;
    }
  }
  // A record counted for the near edge was counted for the far one first, so past this test
  // neither divisor is zero.
  if (nearCount == 0) return;
  farOut = static_cast<int>(farSum / farCount);
  nearOut = static_cast<int>(nearSum / nearCount);
}

bool IsCounterWord(char16_t code) {
  return code != 0 && IsOneOf(code, u"年兆万丈ヵヶこコ丁人個億千円冊分台号巻町本時度日月条枚段章畳百秒等項頭");
}

void ReviseLatinContext(const ReviseEnv& env, _TYRCandInf* chain, bool vertical) {
  _TYRCandInf* r = NonSpaceFrom(chain);
  if (r == nullptr) return;
  int farB = 0, nearB = 0;
  CalcLineBand(r, vertical, farB, nearB);
  int thickness = farB - nearB;
  char16_t p = 0;
  for (; r != nullptr; r = NonSpaceFrom(Next(r))) {
    const char16_t c = Code(r);
    if (r->IsCR()) {
      CalcLineBand(NonSpaceFrom(Next(r)), vertical, farB, nearB);
      thickness = farB - nearB;
      // The previous code is kept over the line feed, so a line's first character is still judged
      // by the last one of the line before.
      continue;
    }
    const _TYRCandInf* after = Next(r);
    const char16_t n = Code(NonSpaceFrom(Next(r)));
    // This is the very next record, blanks included, whereas n skips them; a rule that tests a1
    // for a letter needs one directly adjacent.
    const char16_t a1 = Code(after);
    const int across = vertical ? r->Width() : r->Height();
    const int along = vertical ? r->Height() : r->Width();
    // Elongation from -100 to 100, positive when the record is longer along the line than across
    // it. A record 20 along and 30 across gives -20, just enough for the bracket rule of ハ in
    // vertical text.
    const int a = along + across != 0 ? (along - across) * 100 / (along + across) : 0;
    const int v0 = r->GetValue(0);
    const bool kp = IsKataOrBar(p), kn = IsKataOrBar(n);
    char16_t x = 0;
    if (IsOneOf(c, u"‥djt√グ")) {
      if (across < 6 && along < 6) x = u',';
    } else if (c == u',') {
      if (vertical && thickness < 3 * across && a < -13) x = u'「';
    } else if (c == u'/' || c == u'ノ') {
      if (IsLatin(n) && v0 > 800) x = u'y';
    } else if (c == u'0' || c == u'。') {
      if (IsLatin(p) && IsLatin(n)) x = u'o';
    } else if (IsOneOf(c, u"17?")) {
      if (IsLatin(p) && IsLatin(n) && v0 > 925) x = (r->GetCode(1) == u'I' || r->GetCode(1) == u'l') ? r->GetCode(1) : u't';
    } else if (c == u'8') {
      if (IsLatin(n) && v0 > 950) x = u's';
    } else if (c == u'9') {
      if (IsLatin(a1) && v0 > 920) x = u'q';
    } else if (IsOneOf(c, u"Iil")) {
      if (after != nullptr && (IsDigit(p) || IsDigit(n)) && !IsOneOf(a1, u",.、")) x = u'1';
    } else if (c == u'J') {
      if (IsLatin(n) && v0 > 950 && OffersX(r)) x = u'X';
    } else if (c == u'L') {
      if (vertical && a < -5) x = u'」';
    } else if (c == u'O' || c == u'o') {
      if (after != nullptr && IsDigit(p) && !IsOneOf(a1, u",.、")) x = u'0';
    } else if (c == u'S') {
      if (IsDigit(p) && IsDigit(n) && !IsDigit(r->GetCode(1))) x = u'8';
    } else if (c == u'Z' || c == u'z') {
      // Two codes down turns Z into X and z into x, so the case is kept.
      if (v0 > 950) x = static_cast<char16_t>(c - 2);
    } else if (c == u'ひ') {
      if (IsLatin(n) && v0 > 950) x = u'v';
    } else if (c == u'む') {
      if (IsLatin(n) && v0 > 940) x = u'u';
    } else if (c == u'タ' || c == u'夕') {
      x = !kp && !kn ? u'夕' : u'タ';
    } else if (c == u'ト' || c == u'卜') {
      x = !kp && !kn ? u'卜' : u'ト';
    } else if (c == u'ニ' || c == u'二') {
      if (kp && kn) x = u'ニ';
      else if (!kp && !kn) x = u'二';
      else x = IsCounterWord(n) ? u'二' : u'ニ';
    } else if (c == u'ハ' || c == u'八') {
      if (vertical && a <= -20) x = u'(';
      else x = !kp && !kn ? u'八' : u'ハ';
    } else if (c == u'ロ' || c == u'□' || c == u'口') {
      x = !kp && !kn ? u'口' : u'ロ';
    } else if (c == u'力') {
      // Katakana is needed on both sides here, while for the look-alikes around it one side is
      // enough.
      x = kp && kn ? u'カ' : u'力';
    } else if (c == u'工') {
      x = !kp && !kn ? u'工' : u'エ';
    } else if (c == u'叶' || c == u'月') {
      if (r->GetCode(1) == u'B' && v0 > 940) x = u'B';
    }
    char16_t taken = c;
    if (x != 0 && IsTarget(env, x)) {
      taken = x;
      // The new code gets a tenth less than the old value, 900 becoming 810. When the rule
      // confirms the code already there, nothing is written.
      if (x != c) r->SetNth(0, x, static_cast<uint16_t>(v0 * 90 / 100));
    }
    p = taken;
  }
}
