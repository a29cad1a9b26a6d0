// Japanese line rules: the answers of the Japanese line recogniser at the
// decision points of the line recognition (queue marks, voiced marks as
// boxes of their own, readings that need a second look, the weighing of two
// readings of a group, and badly read vertical stretches).
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "jchar/charseg/JPLookAlikeStep.h"
#include "jchar/charseg/RecogLineStrJP.h"

namespace {

bool OneOf(char16_t c, std::initializer_list<char16_t> set) { return std::find(set.begin(), set.end(), c) != set.end(); }

constexpr std::initializer_list<char16_t> kKanaLikeMarks = {0x309B, 0x309C, 0x00B0, 0x30FC, 0x2015,
                                                            0x2010, 0x4E00, 0x5DE5, 0x516B, 0x5915};
constexpr std::initializer_list<char16_t> kBothPunct = {0x002C, 0x002E, 0x00B7, 0x309B, 0x309C, 0x2018, 0x2019,
                                                        0x201C, 0x201D, 0x00B0, 0x2032, 0x2033};
constexpr std::initializer_list<char16_t> kHorPunct = {0x003A, 0x003B, 0x003F, 0x0021, 0x2015, 0x2010,
                                                       0x002F, 0x005C, 0x2225, 0x007C, 0x002D};
constexpr std::initializer_list<char16_t> kLineSymbols = {0x00AF, 0x005F, 0x2018, 0x30FC, 0x2015, 0x2010, 0x002D,
                                                          0x4E00, 0x0025, 0x0048, 0x004C, 0x65E7, 0x25A1, 0x53E3,
                                                          0x21D4, 0x221E, 0x5E25, 0x03A0, 0x2225};
constexpr std::initializer_list<char16_t> kStrictChars = {0x30FC, 0x2015, 0x201C, 0x201D, 0x002D, 0x4E00, 0x3044,
                                                          0x306B, 0x306F, 0x30C3, 0x30CF, 0x30D0, 0x30D1, 0x2026};
constexpr std::initializer_list<char16_t> kDashes = {0x002D, 0x005F, 0x2010, 0x2015, 0x30FC, 0x4E00};
constexpr std::initializer_list<char16_t> kVerBars = {0x007B, 0x007D, 0x3010, 0x3011, 0x4E00};

using Rec = RecogLineStr::Rec;

char16_t Code(const Rec* r) { return r->GetCode(0); }
int Value(const Rec* r) { return r->GetValue(0); }
// A kanji or kana (the middle dot excluded).
bool IsKanjiOrKana(char16_t c) { return c >= 0x4E00 || (c >= 0x3041 && c <= 0x30F6 && c != 0x30FB); }
// The end (exclusive) of the pieces X[k..] that cover exactly the boxes of
// s, at least two of them and none a Latin letter or digit; 0 when they do
// not.
int NonLatinPiecesEnd(RecogLineStr::Rec** x, int nX, int k, const RecogLineStr::Rec* s) {
  int t = k;
  for (; t < nX && RecogLineStr::NextIndex(x[t]) <= RecogLineStr::NextIndex(s); ++t)
    if ((x[t]->inf & 0x0004) != 0) return 0;
  return t - k >= 2 && RecogLineStr::NextIndex(x[t - 1]) == RecogLineStr::NextIndex(s) ? t : 0;
}

bool IsLatinLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool IsDigitCode(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= 0xFF10 && c <= 0xFF19); }
// The squared signs of units: the Latin ones (from pA and mm to cc and km)
// and the katakana words (from アパート to ワット, among them キロ, ミリ,
// ドル and リットル).
bool IsUnitSign(char16_t c) { return (c >= 0x3380 && c <= 0x33DF) || (c >= 0x3300 && c <= 0x3357); }
// The value of a record the classifier could not read.
constexpr int kUnreadable = 1200;

}  // namespace

bool RecogLineStrJP::IsStrokeCode(char16_t c) { return OneOf(c, {0x0021, 0x0031, 0x0049, 0x0069, 0x006C, 0x007C}); }

bool RecogLineStrJP::IsStrokeRecord(const Rec* r) {
  if (IsStrokeCode(Code(r))) return true;
  return Code(r) == u't' && r->GetCode(1) == u'1' && r->GetValue(1) - r->GetValue(0) < 10;
}

int RecogLineStrJP::PopRecogQueue(Rec** r, int* box) {
  const int status = GetRecogQueue(r, box);
  const char16_t c = Code(*r);
  if ((c >= 0x30A2 && c <= 0x30F3) || OneOf(c, kKanaLikeMarks)) (*r)->inf |= 0x0020;
  return status;
}

// Box b + 1 exists and is an upper small mark too.
bool RecogLineStrJP::NextIsMark(int b) const {
  const _BSBOX* next = b + 1 < static_cast<int>(m_BaseBox.size()) ? m_BaseBox[b + 1] : nullptr;
  return next != nullptr && (next->flags & BSBOX_UPPERMARK) != 0;
}

// The run of upper small marks that ends at b follows the body from curBox.
bool RecogLineStrJP::TrailingMarks(int b) const {
  const int first = m_nCurBox;
  int i = b;
  while (i >= first && (m_BaseBox[i]->flags & BSBOX_UPPERMARK) != 0) --i;
  if (i < first || i == b) return false;
  if (NextIsMark(b)) return false;
  auto span = [this](int from, int to, int* w, int* h) {
    int top = m_BaseBox[from]->top, bottom = m_BaseBox[from]->bottom;
    for (int k = from; k <= to; ++k) top = std::min<int>(top, m_BaseBox[k]->top), bottom = std::max<int>(bottom, m_BaseBox[k]->bottom);
    *w = m_BaseBox[to]->right - m_BaseBox[from]->left + 1;
    *h = bottom - top + 1;
  };
  int bodyW, bodyH, runW, runH;
  span(first, i, &bodyW, &bodyH);
  span(i + 1, b, &runW, &runH);
  const int gap = std::max(0, m_BaseBox[i + 1]->left - m_BaseBox[i]->right - 1);
  return runW * runH * 15 / 10 < bodyW * bodyH && runW >= gap;
}

// The run of upper small marks from curBox comes before the body ending at b.
bool RecogLineStrJP::LeadingMarks(int b) const {
  const int first = m_nCurBox;
  int i = first;
  while (i <= b && (m_BaseBox[i]->flags & BSBOX_UPPERMARK) != 0) ++i;
  if (i == first || i == b + 1) return false;
  if (NextIsMark(b)) return false;
  auto span = [this](int from, int to, int* w, int* h) {
    int left = m_BaseBox[from]->left, right = m_BaseBox[from]->right;
    for (int k = from; k <= to; ++k) left = std::min<int>(left, m_BaseBox[k]->left), right = std::max<int>(right, m_BaseBox[k]->right);
    *w = right - left + 1;
    *h = m_BaseBox[to]->bottom - m_BaseBox[from]->top + 1;
  };
  int bodyW, bodyH, runW, runH;
  span(i, b, &bodyW, &bodyH);
  span(first, i - 1, &runW, &runH);
  // A horizontal distance, although the line runs downwards.
  const int gap = std::max(0, m_BaseBox[i]->left - m_BaseBox[i - 1]->right - 1);
  return runW * runH * 15 / 10 < bodyW * bodyH && runH >= gap;
}

bool RecogLineStrJP::IsPunctBox(int b) {
  if (b <= m_nCurBox || b >= static_cast<int>(m_BaseBox.size()) || m_BaseBox[b] == nullptr) return false;
  return m_bHorizontal ? TrailingMarks(b) : LeadingMarks(b);
}

bool RecogLineStrJP::ArePunctBoxes(bool* first, int a, int b) {
  const bool f = IsPunctBox(a);
  if (first != nullptr) *first = f;
  return IsPunctBox(b);
}

// A mark standing apart (a worn full stop read as a speck) is left out of
// the mean: it tells nothing of the characters around it.
void RecogLineStrJP::ReviseVerPath(Rec** path) {
  int n = 0, counted = 0;
  int64_t sum = 0;
  for (; path[n] != nullptr; ++n) {
    if (GapBeforeMark(path, n) > 0) continue;
    const char16_t c = Code(path[n]);
    const bool floored = OneOf(c, {0x002D, 0x0031, 0x004F, 0x005C, 0x006F, 0x007E, 0x00B7, 0x2010, 0x2025, 0x2203,
                                   0x25CB, 0x3043, 0x30E7, 0x30E8});
    sum += floored ? std::max(850, Value(path[n])) : Value(path[n]);
    ++counted;
  }
  if (counted < 3) return;
  if (sum / counted < (counted >= 10 ? 860 : 900)) return;
  for (int k = 0; k < n; ++k) path[k]->SetCenterOfRect(0x0300);
}

bool RecogLineStrJP::NeedsRecheck(Rec* r) {
  if (m_nLang != 1) return false;
  const char16_t c = Code(r);
  const int w = r->Width(), h = r->Height();
  if (m_bHorizontal) {
    if (OneOf(c, {0x0021, 0x0028, 0x0029, 0x002E, 0x002F, 0x0031, 0x0049, 0x0069, 0x006C, 0x006D, 0x0072, 0x007B,
                  0x007C, 0x007D, 0x3006, 0x300E, 0x3050, 0x3057, 0x306B, 0x30AB, 0x30BE, 0x30CE, 0x5BB3, 0x5DDD}))
      return true;
    if (OneOf(c, {0x30C8, 0x535C, 0x76EE}) && h < w) return true;
  } else if (OneOf(c, {0x3054, 0x30E8, 0x4E09, 0x4E00, 0x4E8C, 0x58EB, 0x65E6})) {
    return true;
  }
  if (c >= 0x4E00 && w < h * 7 / 10) return true;
  return c == u'1' && w > h / 2;
}

bool RecogLineStrJP::IsLineSymbol(Rec* r) { return m_bHorizontal && OneOf(Code(r), kLineSymbols); }
bool RecogLineStrJP::IsStrictChar(Rec* r) { return m_bHorizontal && OneOf(Code(r), kStrictChars); }
bool RecogLineStrJP::IsHorPunct(Rec* r) { return OneOf(Code(r), kBothPunct) || OneOf(Code(r), kHorPunct); }
bool RecogLineStrJP::IsVerPunct(Rec* r) { return OneOf(Code(r), kBothPunct); }

bool RecogLineStrJP::OverlapsPrev(Rec** p, int k) const {
  if (k == 0) return false;
  const Rec* y = p[k - 1];
  const Rec* x = p[k];
  if (m_bHorizontal) return Code(y) != 0x3059 && y->Right() >= x->Left();
  return y->Bottom() >= x->Top() && (y->Height() > 1.2 * x->Height() || y->Height() < 0.8 * x->Height());
}

int RecogLineStrJP::CharPenalty(Rec** p, int n, int k) const {
  const Rec* r = p[k];
  const char16_t c = Code(r);
  const int v = Value(r);
  const char16_t prev = k > 0 ? Code(p[k - 1]) : 0;
  const char16_t next = k + 1 < n ? Code(p[k + 1]) : 0;
  const bool ovNext = k + 1 < n && OverlapsPrev(p, k + 1);
  const bool ovThis = k >= 2 && OverlapsPrev(p, k);
  const bool ov = ovNext || ovThis;
  if (m_bHorizontal) {
    const bool dash = OneOf(c, kDashes);
    // A dash that overlaps a neighbour is raised to 950; a poorer one keeps
    // its value (the lift must not turn into a reward).
    if (dash && ov && v < 950) return 950 - v;
    if (dash && v < 845) return 845 - v;
    if (OneOf(c, {0x002C, 0x3001, 0x3002}) && !ov) {
      if (v > 900) return -60;
      if (v > 840) return 840 - v;
    }
    // A small mark that overlaps a neighbour is raised to 1000. The
    // ideographic comma and full stop count among them (they stand apart in
    // cells of their own): the tick of a ト split off read as 、 and the
    // pieces beat the whole character.
    if (OneOf(c, {0x002E, 0x003A, 0x003B, 0x00B7, 0x2010, 0x2019, 0x3001, 0x3002}) && ov && v < 1000) return 1000 - v;
    if (IsStrokeCode(c)) {
      if (ovNext && v < 920) return 60;
      if (v < 800) return 800 - v;
    }
    if (c >= 0x4E00) {
      if (OneOf(c, {0x53E3, 0x56DE, 0x5915, 0x5927, 0x529B, 0x535C, 0x5B57, 0x5E74, 0x65E5, 0x6708, 0x7528, 0x767D,
                    0x76EE, 0x81EA}))
        return 0;
      if (OneOf(c, {0x4E59, 0x4EA5, 0x820C, 0x5BF8, 0x5DF1, 0x53EC, 0x540F, 0x53CD}))
        return r->Width() < r->Height() * 80 / 100 ? 100 : 0;
      return r->Width() <= r->Height() * 66 / 100 ? 100 : 0;
    }
    if (c == u'/' && next == 0x2018 && v < 1000) return 1000 - v;
    // A squared unit sign (mm, cc, km, ミリ, ドル) stands after a number;
    // anywhere else it is letters or kana run together (m, co, in; a kana
    // and the comma after it) and counts as unreadable.
    if (IsUnitSign(c) && !IsDigitCode(prev) && v < kUnreadable) return kUnreadable - v;
    return 0;
  }
  if (OneOf(c, kVerBars) && v < 950 && (OneOf(prev, {0x4E00, 0x4E8C, 0x30CB, 0x3054, 0x003D}) ||
                                        OneOf(next, {0x4E00, 0x4E8C, 0x30CB, 0x3054, 0x003D})))
    return 950 - v;
  if (v < 1000 && (c == u'.' || c == 0x3002)) return next == 0x30CF ? 1000 - v : 0;
  if (v < 1000 && c == 0x30CF) return (prev == 0x3002 || prev == u'.') ? 1000 - v : 0;
  if (OneOf(c, kVerBars) && v < 845) return ovNext ? 950 - v : 845 - v;
  if (OneOf(c, {0x007B, 0x007D, 0x2025, 0x3010, 0x3011, 0x4E00})) return ovNext && v < 950 ? 950 - v : 0;
  return 0;
}

int RecogLineStrJP::PairPenalty(Rec** x, int k, Rec** y, int m) const {
  const Rec* a = x[k];
  const Rec* b = x[k + 1];
  const Rec* s = y[m];
  if (NextIndex(s) != NextIndex(b)) return 0;
  const char16_t ca = Code(a), cb = Code(b), cs = Code(s);
  if (!m_bHorizontal) {
    if (a->Top() == s->Top() && cs == 0x4E8C && ca == 0x4E00 && cb == 0x4E00 && b->Width() != 0 &&
        a->Width() * 100 / b->Width() >= 96)
      return 951 - Value(s);
    return 0;
  }
  if (a->Left() != s->Left()) return 0;
  const bool ov = OverlapsPrev(x, k + 1);
  int result = 0;
  bool hit = true;
  if (OneOf(cs, {0x0030, 0x004F, 0x006F, 0x25CB, 0x3007}) && ov && OneOf(ca, {0x0028, 0x003C, 0x007B, 0x3008, 0x300A, 0x304F}) &&
      OneOf(cb, {0x0029, 0x003E, 0x007D, 0x3009, 0x300B}))
    result = -70;
  else if (cs == u'1' && cb == u'L' && OneOf(ca, {0x003A, 0x30CB, 0x4E8C}) && ov)
    result = -20;
  else if (cs == 0x30B3)
    result = -20;
  else if (OneOf(cs, {0x0048, 0x65E5, 0x6708}) && !ov && IsStrokeRecord(a) && IsStrokeRecord(b))
    result = 40;
  else if (OneOf(cs, {0x004A, 0x30C8, 0x30C9, 0x535C}) && !ov)
    result = 70;
  else if (cs == u'L' && !ov)
    result = 100;
  else if ((cs == u'W' || cs == u'w') && OneOf(ca, {0x0056, 0x0076, 0x2228}) && OneOf(cb, {0x0056, 0x0076, 0x2228}))
    result = -80;
  else if (cs == u'n' && ov && IsStrokeCode(ca) && IsStrokeCode(cb))
    result = -100;
  else if (cs == 0x201C && ca == 0x2018 && cb == 0x2018)
    result = -50;
  else if (cs == 0x201D && ca == 0x2019 && cb == 0x2019)
    result = -50;
  else if (cs == 0x306B && cb == 0x3053 && (OneOf(ca, {0x300E, 0x007B, 0x300C, 0x3010}) || IsStrokeCode(ca)))
    result = -70;
  else if (cs == 0x306F && cb == 0x307E && IsStrokeCode(ca))
    result = -30;
  else if (OneOf(cs, {0x308A, 0x30EA}) && OneOf(cb, {0x004A, 0x006A, 0x30CE, 0x4E3F}) && a->Width() != 0 &&
           a->Height() / a->Width() > 2)
    result = -120;
  else if (cs == 0x30C4 && ca == 0x0060 && cb == 0x30BD)
    result = -40;
  else if (cs == 0x30D0 && IsStrokeRecord(b) && a->Top() > b->Top() + static_cast<int>(0.7 * b->Height()) &&
           a->Bottom() < b->Bottom() + static_cast<int>(0.3 * b->Height()))
    result = 30;
  else if (cs == 0x30CF)
    result = 30;
  else if (cs == 0x30EB && ca == 0x30CE && cb == 0x30EC)
    result = -60;
  else if (cs == 0x52A0 && (ca == 0x529B || ca == 0x30AB) && OneOf(cb, {0x25A1, 0x30ED, 0x53E3}))
    result = -70;
  else if (cs == 0x76EE && !ov && s->Height() < s->Width())
    result = 100;
  else
    hit = false;
  if (hit) return result;
  if (ca == u'f' && !IsLatinLetter(cb)) return -50;
  return 0;
}

// The pieces X[k..] that end with s are a stem read as a stroke code and
// one small box above the lower third that touches it: the stem and tick
// of a ト whose wedge-ended stem came apart from its tick. A "1" and a ヽ
// set as characters of their own stand apart.
bool RecogLineStrJP::IsStemAndTick(Rec** x, int nX, int k, const Rec* s) const {
  if (k + 1 >= nX || NextIndex(x[k + 1]) != NextIndex(s)) return false;
  const Rec* stem = x[k];
  const Rec* tick = x[k + 1];
  const bool small = tick->Width() * 2 <= s->Height() && tick->Height() * 2 <= s->Height();
  return IsStrokeCode(Code(stem)) && small && tick->GetCenter() > 33 && stem->Right() >= tick->Left();
}

// A full-width character broken by a worn or thin print falls apart into
// narrow strokes that read as half-width letters, digits and marks (日 as
// "ll", 工 as "1二", the stem and tick of ト as "l、"), and the mean of such
// pieces can be lower than the whole character's value. Where the pieces
// X[k..] cover exactly the boxes of the single reading s = Y[m] (same left
// edge, same end), s is a kanji or kana read within kWholeReadingBound,
// and every piece is narrow or a tick, no piece counts better than the
// whole character (its value with the pair penalty that favours the
// pieces), and equal counts go to the whole: a character is not beaten by
// its own strokes. A whole read above that bound, up to kMixedPiecesBound,
// is held the same when its pieces cannot be a Latin run: one at least is
// no Latin letter or digit, and every Latin letter or digit among them is
// a stroke code (ト as "1ヽ" at low resolution, 工 as "l:"). A stem and
// a tick touching it hold a whole read up to kStemAndTickBound (a small
// or bold ト read poorly as a whole).
// - A narrow piece is one marked half-width, or one at most a third as
//   wide as the whole or as itself is high (the stem of a Mincho ト at low
//   resolution is wider than a third of the whole): a stroke code
//   (l I i | !, not the digit one), or any other reading but a small box
//   (a stem may read as an arrow). A Latin letter or digit that is no
//   stroke code is narrow only when it is a letter marked half-width
//   beside a stroke code ("IH" for 旧; not "PC", nor "10").
// - A tick is a punctuation-sized box above the lower third of the line,
//   punctuation-sized meaning marked so, or a piece that is not narrow and
//   at most half the whole's height in width and height (a tick split off
//   is not always marked). A punctuation-sized box in the lower third is a
//   comma or full stop of its own.
// - One wide piece may stand among strokes (pieces of a stroke code, or
//   thin and taller than half the whole, and no Latin letter or digit) when
//   the whole is a kanji (日 as "El" or "lヨ", 工 as "l:"): it touches or
//   overlaps a neighbouring piece, as the parts of one character do while
//   two characters stand apart, and it reads as no kanji of its own but
//   the bars 一 二 三 ("1日" is not 旧).
// Pieces next to a Latin letter or digit may be a Latin run and keep the
// plain comparison. At least one piece is narrow. A piece counts with the
// bonus its path gives it. The result is added to X's sum.
int RecogLineStrJP::PiecesPenalty(Rec** x, int nX, int k, Rec** y, int m) const {
  if (!m_bHorizontal || k + 1 >= nX) return 0;
  const Rec* s = y[m];
  const char16_t cs = Code(s);
  const bool kanjiOrKana = IsKanjiOrKana(cs);
  const int bound = IsStemAndTick(x, nX, k, s) ? kStemAndTickBound : kMixedPiecesBound;
  if (!kanjiOrKana || Value(s) > bound || x[k]->Left() != s->Left()) return 0;
  if (k > 0 && (x[k - 1]->inf & 0x0004) != 0) return 0;
  const int whole = std::max(740, Value(s)) + std::max(0, PairPenalty(x, k, y, m));
  bool strokeAmong = false, latinRun = true, otherLatin = false;
  for (int t = k; t < nX && NextIndex(x[t]) <= NextIndex(s); ++t) {
    const bool strokeCode = IsStrokeCode(Code(x[t]));
    const bool latin = (x[t]->inf & 0x0004) != 0;
    strokeAmong = strokeAmong || strokeCode;
    latinRun = latinRun && latin;
    otherLatin = otherLatin || (latin && !strokeCode);
  }
  if (Value(s) > kWholeReadingBound && (latinRun || otherLatin)) return 0;
  int penalty = 1;
  bool anyNarrow = false, wide = false, othersStrokes = true;
  for (int t = k; t < nX; ++t) {
    const Rec* piece = x[t];
    const char16_t c = Code(piece);
    if (NextIndex(piece) > NextIndex(s)) return 0;
    const bool latinOrDigit = (piece->inf & 0x0004) != 0;
    const bool thinShape = piece->Width() * 3 <= s->Width() || piece->Width() * 3 <= piece->Height();
    const bool letter = latinOrDigit && !IsStrokeCode(c) && ((c >= u'0' && c <= u'9') || !strokeAmong);
    const bool smallBox = piece->Width() * 2 <= s->Height() && piece->Height() * 2 <= s->Height();
    const bool narrow = !letter && (piece->IsHankaku() ||
                                    (thinShape && (IsStrokeCode(c) ? c != u'1' : !latinOrDigit && !smallBox)));
    const bool punctSized = (piece->inf & 0x0040) != 0 || (!narrow && smallBox);
    if (punctSized && piece->GetCenter() <= 33) return 0;
    const bool stroke = IsStrokeCode(c) || (!latinOrDigit && thinShape && piece->Height() * 2 > s->Height());
    if (!narrow && !punctSized) {
      const bool touchesPrev = t > k && x[t - 1]->Right() >= piece->Left();
      const bool touchesNext = NextIndex(piece) < NextIndex(s) && t + 1 < nX && piece->Right() >= x[t + 1]->Left();
      const bool kanjiOfItsOwn = c >= 0x4E00 && !OneOf(c, {0x4E00, 0x4E8C, 0x4E09});
      if (cs < 0x4E00 || wide || !othersStrokes || !(touchesPrev || touchesNext) || kanjiOfItsOwn) return 0;
      wide = true;
    } else {
      if (wide && !stroke) return 0;
      othersStrokes = othersStrokes && stroke;
    }
    anyNarrow = anyNarrow || narrow;
    // A piece counts with the bonus its path would give it (a good comma
    // standing apart is rewarded): the bonus must not lift it over the whole.
    const int counted = std::max(740, Value(piece)) + std::min(0, CharPenalty(x, nX, t));
    penalty += std::max(0, whole - counted);
    if (NextIndex(piece) == NextIndex(s)) {
      const bool latinAfter = t + 1 < nX && (x[t + 1]->inf & 0x0004) != 0;
      return t > k && anyNarrow && !latinAfter ? penalty : 0;
    }
  }
  return 0;
}

// A speck of a worn scan beside a character's body: the body, read as
// something else, still offers the kanji that it and the speck read as one
// box (a worn 工 read as "·L" down a vertical line, its upper bar left as a
// speck; a speck before 仁 read as "¯仁"). The speck is tiny against that
// kanji (its shorter side at most a seventh of the kanji's longer side, its
// longer side a third of it; the marks ・ 、 。 are larger) and touches
// the body along the line or lies one pixel from it. Then, in either
// direction, no piece counts better than the kanji, whatever the kanji's
// value: the body's own candidate is the evidence. A body read as the
// kanji itself, or offering it only far behind, keeps the plain comparison.
int RecogLineStrJP::SpeckPiecesPenalty(Rec** x, int nX, int k, Rec** y, int m) const {
  if (k + 1 >= nX) return 0;
  const Rec* s = y[m];
  const char16_t cs = Code(s);
  if (cs < 0x4E00) return 0;
  if (m_bHorizontal ? x[k]->Left() != s->Left() : x[k]->Top() != s->Top()) return 0;
  const int extent = std::max(s->Width(), s->Height());
  auto speck = [&](const Rec* r) {
    const int shorter = std::min(r->Width(), r->Height()), longer = std::max(r->Width(), r->Height());
    return shorter * 7 <= extent && longer * 3 <= extent;
  };
  // Pixels between a and b along the line (negative: they overlap).
  auto gap = [&](const Rec* a, const Rec* b) {
    return m_bHorizontal ? b->Left() - a->Right() - 1 : b->Top() - a->Bottom() - 1;
  };
  const Rec* body = nullptr;
  int t = k;
  for (; t < nX && NextIndex(x[t]) <= NextIndex(s); ++t) {
    if (speck(x[t])) continue;
    if (body != nullptr) return 0;
    body = x[t];
  }
  if (body == nullptr || t == k + 1 || NextIndex(x[t - 1]) != NextIndex(s)) return 0;
  for (int i = k; i + 1 < t; ++i)
    if (gap(x[i], x[i + 1]) > 1) return 0;
  if (Code(body) == cs) return 0;
  const int p = body->IsNominated(cs);
  if (p <= 0 || body->GetValue(p) - Value(body) > kSpeckBodyMargin) return 0;
  return NoPieceBetterThanWhole(x, nX, k, t, y, m);
}

// A worn full stop or comma falls apart into the arcs and specks of its
// ring or its tail, read as smaller marks (a full stop as "、◯" or ".⊃"),
// and two poor readings can beat the whole mark's one. Where the pieces
// X[k..] cover exactly the box of the single reading s = Y[m], s reads
// the full stop or the comma, its box is at most two fifths of the line's
// character size both ways and stands in the lowest third of the line
// (where no two marks of a horizontal line share so small a box), and no
// piece is a Latin letter or digit, no piece counts better than the mark.
int RecogLineStrJP::MarkPiecesPenalty(Rec** x, int nX, int k, Rec** y, int m) const {
  const int size = m_nCharHeight;
  const Rec* s = y[m];
  if (!m_bHorizontal || k + 1 >= nX || size <= 0 || !OneOf(Code(s), {0x3001, 0x3002})) return 0;
  if (x[k]->Left() != s->Left() || s->Width() * 5 > size * 2 || s->Height() * 5 > size * 2 || s->GetCenter() > 33)
    return 0;
  const int t = NonLatinPiecesEnd(x, nX, k, s);
  return t == 0 ? 0 : NoPieceBetterThanWhole(x, nX, k, t, y, m);
}

// Full-width Japanese set solid puts one character in each cell of the
// line's grid, so two pieces that share a cell are one character worn
// apart (作 as "イ乍", 子 as "了一"), whatever they read as; only Latin
// letters and digits, set half-width, stand two to a cell. Where the
// pieces X[k..] cover exactly the box of the single reading s = Y[m], s
// reads a kanji or kana, is at least half a cell wide and lies in one cell
// of a grid found near it, and no piece is a Latin letter or digit, no
// piece counts better than the whole.
int RecogLineStrJP::CellPiecesPenalty(Rec** x, int nX, int k, Rec** y, int m) {
  const Rec* s = y[m];
  if (!m_bHorizontal || k + 1 >= nX || !IsKanjiOrKana(Code(s)) || Value(s) > kMixedPiecesBound ||
      x[k]->Left() != s->Left())
    return 0;
  const int t = NonLatinPiecesEnd(x, nX, k, s);
  if (t == 0) return 0;
  const CellGrid& grid = GridNear((s->Left() + s->Right()) / 2);
  if (!grid.found || s->Width() * 2 < grid.pitch || grid.Straddle(s->Left(), s->Right()) > 0) return 0;
  return NoPieceBetterThanWhole(x, nX, k, t, y, m);
}

int RecogLineStrJP::SpeckMarkOrCellPenalty(Rec** x, int nX, int k, Rec** y, int m) {
  if (const int speck = SpeckPiecesPenalty(x, nX, k, y, m)) return speck;
  if (const int mark = MarkPiecesPenalty(x, nX, k, y, m)) return mark;
  return CellPiecesPenalty(x, nX, k, y, m);
}

// 1 plus what each piece X[from..to) counts better than the whole Y[m]
// (its value with the pair penalty that favours the pieces); a piece counts
// with the bonus its path gives it.
int RecogLineStrJP::NoPieceBetterThanWhole(Rec** x, int nX, int from, int to, Rec** y, int m) const {
  const int whole = std::max(740, Value(y[m])) + std::max(0, PairPenalty(x, from, y, m));
  int penalty = 1;
  for (int i = from; i < to; ++i)
    penalty += std::max(0, whole - (std::max(740, Value(x[i])) + std::min(0, CharPenalty(x, nX, i))));
  return penalty;
}

// A kanji worn down to the sides of its box: Mincho's thin bars vanish
// from a worn scan and 日 falls apart into its two uprights, read "11",
// "ll", "IF", "F]" or "l」". The whole box reads as a Latin letter (日 as
// H) and offers the kanji only behind it, so neither the pieces rule nor
// the word list can restore it. Where the pieces X[k..] cover exactly the
// boxes of the single reading s = Y[m] and every piece is an upright or a
// side of a box (the stroke codes, E F L [ ] 「 」), the record before them
// is a kanji or kana, the record after them no Latin letter or digit and
// the pieces stand in no number (no number prefix before, no counter
// after), and s reads a kanji, or offers one within kSpeckBodyMargin of its
// first reading, at most kMixedPiecesBound: s is made to read that kanji
// at the value of its first reading (the candidates before it move down one
// place), and no piece counts better than it. The result is added to X's
// sum.
int RecogLineStrJP::WornBoxPiecesPenalty(Rec** x, int nX, int k, Rec** y, int m) const {
  if (!m_bHorizontal || k == 0 || k + 1 >= nX) return 0;
  Rec* s = y[m];
  if (x[k]->Left() != s->Left()) return 0;
  const char16_t before = Code(x[k - 1]);
  const bool japaneseBefore = lookalike::IsKanji(before) || (before >= 0x3041 && before <= 0x30F6);
  if (!japaneseBefore || lookalike::IsNumberPrefix(before)) return 0;
  int t = k;
  for (; t < nX && NextIndex(x[t]) <= NextIndex(s); ++t) {
    const char16_t c = Code(x[t]);
    if (!IsStrokeCode(c) && !OneOf(c, {u'E', u'F', u'L', u'[', u']', 0x300C, 0x300D})) return 0;
  }
  if (t - k < 2 || NextIndex(x[t - 1]) != NextIndex(s)) return 0;
  if (t < nX && ((x[t]->inf & 0x0004) != 0 || lookalike::IsCounter(Code(x[t])))) return 0;
  int p = 0;
  while (p < TYR::tagITYRCandInf::kCands && s->GetCode(p) != 0 && !lookalike::IsKanji(s->GetCode(p))) ++p;
  if (p == TYR::tagITYRCandInf::kCands || !lookalike::IsKanji(s->GetCode(p))) return 0;
  const int kanjiValue = s->GetValue(p);
  if (kanjiValue > kMixedPiecesBound || kanjiValue - Value(s) > kSpeckBodyMargin) return 0;
  if (p > 0) {
    TYR::tagTYRNominee kanji = s->cand[p];
    kanji.value = static_cast<uint16_t>(Value(s));
    for (int q = p; q > 0; --q) s->cand[q] = s->cand[q - 1];
    s->cand[0] = kanji;
  }
  return NoPieceBetterThanWhole(x, nX, k, t, y, m);
}

// A mark of its own: a box small across and along the line (at most half
// the line's character size each way) in the third of the line where the
// comma and the full stop stand, with a white gap of at least an eighth of
// the character size before it, after a record that is no such small box
// (the halves of a broken ring are one mark). The gap in pixels, 0 when
// record k is no mark apart; *size the character size it was measured by.
int RecogLineStrJP::GapBeforeMark(Rec** p, int k, int* size) const {
  if (k == 0) return 0;
  const Rec* x = p[k];
  const Rec* prev = p[k - 1];
  const int s = std::max(m_bHorizontal ? m_nCharHeight : m_nCharWidth, m_bHorizontal ? prev->Height() : prev->Width());
  auto small = [s](const Rec* r) { return r->Width() * 2 <= s && r->Height() * 2 <= s; };
  if (s <= 0 || !small(x) || small(prev) || x->GetCenter() > 33) return 0;
  const int gap = m_bHorizontal ? x->Left() - prev->Right() - 1 : x->Top() - prev->Bottom() - 1;
  if (gap * 8 < s || gap < 2) return 0;
  if (size != nullptr) *size = s;
  return gap;
}

bool RecogLineStrJP::IsUnreadSpeck(const Rec* x) const {
  const int s = m_bHorizontal ? m_nCharHeight : m_nCharWidth;
  return Code(x) == 0 && x->Width() * 2 <= s && x->Height() * 2 <= s;
}

// Two readings of the same boxes are weighed over the stretch where they
// differ. Each side costs how far its records read, on average over their
// extent along the line, from a clean reading (740), with its character,
// pair and pieces penalties spread over its records, times its number of
// characters to the power 3/4. A plain mean over the records (power 0)
// lets a character worn into pieces win through its pieces (a speck beside
// a stroke reads well and lowers the mean) and counts a tiny speck as much
// as a whole character; the full count (power 1) goes too far the other
// way and reads two poorly read neighbours, a letter pair or a character
// and its comma, as one. So every extra cut costs, and a record weighs by
// the share of the stretch it covers. A cut seen on the page costs
// nothing: a comma or full stop standing apart after a white gap counts as
// no character of its own, and the other side, if it reads across that
// gap, pays for it. Nor does a speck that reads as nothing count (it
// leaves no character in the text; it costs its value over its extent).
bool RecogLineStrJP::IsBetterPath(Rec** a, int nA, Rec** b, int nB) {
  if (nA == 0) return true;
  struct Side {
    int64_t penalty = 0;   // penalties that do not belong to one record
    int64_t weighted = 0;  // record values times their extents
    int64_t extent = 0;
    int64_t count = 0;
    int64_t uncounted = 0;  // marks standing apart, unread specks: no characters
    int last = -2;          // the index of the record taken last
    // The cuts before the marks apart: the records on either side and what
    // a reading that goes across the cut pays.
    struct Cut {
      const Rec* before;
      const Rec* mark;
      int cost;
    };
    std::vector<Cut> cuts;
    bool kanjiFree = true;
    // count^(3/4) x (weighted mean - clean reading + penalty / count); a
    // side without a record of its own costs its penalties alone.
    double Cost() const {
      if (extent == 0) return static_cast<double>(penalty);
      const double n = static_cast<double>(std::max<int64_t>(1, count - uncounted));
      return std::pow(n, 0.75) * (static_cast<double>(weighted) / extent - kCleanReading + penalty / n);
    }
  } A, B;
  int i = 0, j = 0;
  auto take = [&](Rec** path, int n, int& k, Side& side) {
    Rec* x = path[k];
    if (Code(x) > 0x4E00) side.kanjiFree = false;
    // (the cut before the first record of a stretch is both sides' own; a
    // speck the classifier reads as nothing is dropped from the text)
    int size = 0;
    const int gap = side.last == k - 1 ? GapBeforeMark(path, k, &size) : 0;
    int v = Value(x) + CharPenalty(path, n, k);
    if (OverlapsPrev(path, k)) v += 69;
    if (m_bHorizontal && Value(x) > kReadsWell) {
      const CellGrid& grid = GridNear((x->Left() + x->Right()) / 2);
      const double depth = grid.Straddle(x->Left(), x->Right());
      if (grid.found && depth >= kStraddleShare * grid.pitch)
        side.penalty += static_cast<int64_t>(kStraddleCost * depth / grid.pitch);
    }
    const int w = std::max(1, m_bHorizontal ? x->Width() : x->Height());
    side.weighted += static_cast<int64_t>(v) * w;
    side.extent += w;
    ++side.count;
    if (gap > 0) side.cuts.push_back({path[k - 1], path[k], gap * kGapCost / size});
    if (gap > 0 || IsUnreadSpeck(x)) ++side.uncounted;
    side.last = k;
    ++k;
  };
  while (i < nA && j < nB) {
    if (a[i] == b[j]) {
      if (Code(a[i]) > 0x4E00) A.kanjiFree = B.kanjiFree = false;
      ++i, ++j;
      continue;
    }
    for (Rec* x : {a[i], b[j]}) {
      if (x->cand[0].value < 740) x->cand[0].value = 740;
      if (Code(x) == 0) x->cand[0].value = 1200;
    }
    if (i + 1 < nA) B.penalty += PairPenalty(a, i, b, j);
    if (j + 1 < nB) A.penalty += PairPenalty(b, j, a, i);
    const int piecesA = PiecesPenalty(a, nA, i, b, j), piecesB = PiecesPenalty(b, nB, j, a, i);
    const int wornA = piecesA != 0 ? 0 : WornBoxPiecesPenalty(a, nA, i, b, j);
    const int wornB = piecesB != 0 ? 0 : WornBoxPiecesPenalty(b, nB, j, a, i);
    A.penalty += piecesA != 0 ? piecesA : wornA != 0 ? wornA : SpeckMarkOrCellPenalty(a, nA, i, b, j);
    B.penalty += piecesB != 0 ? piecesB : wornB != 0 ? wornB : SpeckMarkOrCellPenalty(b, nB, j, a, i);
    if (NextIndex(a[i]) < NextIndex(b[j])) take(a, nA, i, A);
    else take(b, nB, j, B);
  }
  if (i < nA) take(a, nA, i, A);
  if (j < nB) take(b, nB, j, B);
  // A record of one side that goes across the other side's cut before a
  // mark apart reads a gap seen on the page as the inside of a character.
  auto across = [this](const Side& cutter, Rec** path, int n, Side& other) {
    for (const Side::Cut& c : cutter.cuts)
      for (int k = 0; k < n; ++k) {
        const Rec* x = path[k];
        const bool spans = m_bHorizontal ? x->Left() <= c.before->Right() && x->Right() >= c.mark->Left()
                                         : x->Top() <= c.before->Bottom() && x->Bottom() >= c.mark->Top();
        if (spans) other.penalty += c.cost;
      }
  };
  across(A, b, nB, B);
  across(B, a, nA, A);
  if (B.kanjiFree && !A.kanjiFree && nB >= 5) B.penalty -= 10 * nB;
  if (A.kanjiFree && !B.kanjiFree && nA >= 5) A.penalty -= 10 * nA;
  return A.Cost() > B.Cost();
}
