#include "jchar/revise/NoiseLines.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "jchar/revise/NumberRuns.h"

using namespace revise;

namespace {
constexpr int kReadsWell = 900;   // a character read well, clean or worn
constexpr int kNoiseMean = 1200;  // the mean distance of a line of noise
constexpr int kNoiseLength = 8;   // its characters at most
// A line of one or two characters (a blot read alone, a shape of a
// picture) is noise when it reads poorly on average, even where one of
// them reads well.
constexpr int kFewChars = 2;
constexpr int kFewMean = 950;
// A line whose characters stand a third as high as those of the area's
// tallest line or less (their median heights, of three characters or more) is
// a row of pieces: the feet of one line's worn strokes and the heads of
// the next one's, or specks, that the cut-out took for a line between
// them. It is noise when it reads as poorly as a line of noise, however
// long.
constexpr int kSlim = 3;
// A short line reads as the area's text when its mean distance is within a
// tenth of that of the area's long lines.
constexpr int kAsTheText = 10;
// Type: a line at least 1.5 mm across (tenths of a millimetre), as a
// 6-point digit stands.
constexpr int kLeastType = 15;
// A printed mark, a full stop of 6-point type, stands 0.3 mm across at
// least (tenths of a millimetre).
constexpr int kLeastMark = 3;
// A photograph around a line: looking from the line up, down, left and
// right as far as kPictureReach, a square of kPictureWindow a side (centred
// on the line across) a third black or more (millimetres; per mille). The
// line lies on the photograph where such squares stand on three sides of it
// at least, a direction off the page counting as one (a photograph bleeds
// off the edge); type in lines leaves more of such a square white, and a
// caption, a line beside a photograph or near a black banner or a pattern
// has paper on two sides at least. A line that reads as no character at all
// (kNothingMean on average, beyond the poorest reading of worn type) with
// such a square on one side is a shape of the photograph's pale part (a
// blotch in its sky) where the photograph's grain stands around it too:
// ink within kGrainReach of it (millimetres), where paper around type on
// its own is white.
constexpr int kPictureReach = 30;
constexpr int kPictureWindow = 10;
constexpr int kPictureInk = 330;
constexpr int kPictureSides = 3;
constexpr int kNothingMean = 1500;
constexpr int kGrainReach = 3;
// A line read as no character at all, or as signs and marks only and
// poorly (kNoiseMean on average), with a tenth of the page black or more
// within kNearReach of it (millimetres; per mille) is a shape of a
// photograph too, in its pale part (a sky thresholded white) where no
// square around it is dark: type near a photograph, a banner or a pattern
// reads as some character, and a sign printed there (a postal mark under a
// black bar, a table's cross under its black header row) no worse than a
// line of one or two characters may. Read as signs at all, it is one with
// twice kNearInk black around it: a photograph rather than a bar or a
// header row lies there.
constexpr int kNearReach = 80;
constexpr int kNearInk = 100;
// Flecks of a photograph's pale part taken for a character: a box holding
// kScatterPieces pieces of black or more, kScatterDensity or more to the
// square millimetre (a 6-point kanji of many strokes, worn, holds fewer;
// a larger one far fewer). A short line read as nothing whose characters
// are such scatters for two thirds of their area or more is a shape of a
// photograph where its dark part lies near (as above), read as letters or
// not; where no piece of them holds kLooseLargest of a box's black (per
// mille), no stroke of type stands among the flecks, and the line is
// flecks wherever it lies (a label on a tint or on a map's dotted area is
// a glyph with the dots it touches, the larger piece of its box).
constexpr int kScatterPieces = 5;
constexpr int kScatterDensity = 3;
constexpr int kLooseLargest = 500;
// A sign of one character with paper as far as kGrainReach all around it
// and a square on one side kSolidInk black or more (per mille) stands by a
// bar or a header row printed solid (an arrow under a black bar on a page
// that also holds a photograph): it stays, however it reads, short of
// kNothingMean.
constexpr int kSolidInk = 950;
// A blotch of a bi-level photograph whose pale part comes out white: a
// solid patch of the picture standing alone on the paper, read as no
// character at all (a mean distance of kBlotchMean, beyond any reading of
// type found), its box kBlotchInk black or more (per mille; type's
// strokes leave most of a box white), no bar (1, 一, ー or a piece of a
// stroke fill their box as well), with paper right around it: the strips
// kRingReach wide along its sides (millimetres) under kRingInk black, where
// a piece the cut-out parted from the rest of a character touches ink.
constexpr int kBlotchMean = 1800;
constexpr int kBlotchInk = 400;
constexpr int kBlotchBar = 3;
constexpr int kRingReach = 1;
constexpr int kRingInk = 50;
// A crumb of a black mass's edge: a line of one mark (a dash, a dot) too
// small for type, a strip kRingReach wide along one of its sides
// kCrumbInk black or more (per mille): type stands apart from a bar or a
// photograph, and a rule beside a mark leaves most of such a strip white.
constexpr int kCrumbInk = 900;

// A letter, digit, kana or kanji (with 々, 〆 and 〇).
bool IsLetter(char16_t c) {
  return IsHiraLike(c) || IsKata(c) || IsKanji(c) || IsAlnum(c) || (c >= 0x3005 && c <= 0x3007) ||
         (c >= 0xFF10 && c <= 0xFF19) ||
         (c >= 0xFF21 && c <= 0xFF3A) || (c >= 0xFF41 && c <= 0xFF5A);
}

// A sign: no letter, digit, kana or kanji, nor a mark of Japanese text.
bool IsSign(char16_t c) { return !IsLetter(c) && !IsOneOf(c, u"、。，．・「」『』（）\u00B7"); }

// Whether the code is a sign that type prints small: a dot, a dash, a
// tilde, a quote or a mark of Japanese text.
bool PrintedSmall(char16_t c) {
  return !IsSign(c) || IsOneOf(c, u".,:;'`\"-_~^\u00AF\u2010\u2015\u2018\u2019\u201C\u201D\u2025\u2026\u30FC\uFF0D\uFF5E\uFFE3");
}

// The median height of the records of the line from first on (0 for under
// three of them).
int LineHeight(_TYRCandInf* first) {
  std::vector<int> heights;
  for (_TYRCandInf* r = first; r != nullptr && !r->IsCR(); r = Next(r))
    if (!r->IsSpace() && Code(r) != 0) heights.push_back(r->Height());
  if (heights.size() < 3) return 0;
  std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
  return heights[heights.size() / 2];
}

// The box of a line's characters: left, top, right and bottom (right and
// bottom past the last pixel), its characters and its largest side of one.
struct LineBox {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1, n = 0, largest = 0;
  bool mark = false;  // one character, a sign that type prints small (a dash, a dot)
};

LineBox BoxOf(_TYRCandInf* first) {
  LineBox b;
  for (_TYRCandInf* r = first; r != nullptr && !r->IsCR(); r = Next(r))
    if (!r->IsSpace() && Code(r) != 0 && r->Width() > 0 && r->Height() > 0) {
      b.left = std::min(b.left, r->Left()), b.top = std::min(b.top, r->Top());
      b.right = std::max(b.right, r->Left() + r->Width()), b.bottom = std::max(b.bottom, r->Top() + r->Height());
      b.largest = std::max({b.largest, r->Width(), r->Height()});
      ++b.n;
      b.mark = b.n == 1 && !IsLetter(Code(r)) && PrintedSmall(Code(r));
    }
  return b;
}

// The darkest of the squares of kPictureWindow a side (per mille) looking
// from the line up, down, left and right (centred on it across) as far as
// kPictureReach; -1 for a direction whose first square is off the page.
void DarkAround(IPageInk& page, const LineBox& b, int dark[4]) {
  const int dpi = std::max(1, page.Dpi());
  const int window = kPictureWindow * dpi * 10 / 254, steps = kPictureReach / kPictureWindow;
  const int midX = (b.left + b.right) / 2, midY = (b.top + b.bottom) / 2;
  const int dx[4] = {0, 0, -1, 1}, dy[4] = {-1, 1, 0, 0};
  for (int d = 0; d < 4; ++d) {
    dark[d] = -1;
    for (int i = 0; i < steps; ++i) {
      // (the square i windows away from the line's edge in direction d)
      const int x0 = dx[d] < 0 ? b.left - (i + 1) * window : dx[d] > 0 ? b.right + i * window : midX - window / 2;
      const int y0 = dy[d] < 0 ? b.top - (i + 1) * window : dy[d] > 0 ? b.bottom + i * window : midY - window / 2;
      const int ink = page.InkIn(x0, y0, x0 + window, y0 + window);
      if (ink < 0) break;
      dark[d] = std::max(dark[d], ink);
    }
  }
}

// The black share (per mille) of the strips reach millimetres wide along
// the line's top, bottom, left and right sides (-1 for one off the page).
void InkBeside(IPageInk& page, const LineBox& b, int reach, int ink[4]) {
  const int g = reach * std::max(1, page.Dpi()) * 10 / 254;
  ink[0] = page.InkIn(b.left, b.top - g, b.right, b.top), ink[1] = page.InkIn(b.left, b.bottom, b.right, b.bottom + g);
  ink[2] = page.InkIn(b.left - g, b.top, b.left, b.bottom), ink[3] = page.InkIn(b.right, b.top, b.right + g, b.bottom);
}

// Whether there is ink on the strips kGrainReach wide along the line's sides.
bool GrainAround(IPageInk& page, const LineBox& b) {
  int ink[4];
  InkBeside(page, b, kGrainReach, ink);
  return std::any_of(ink, ink + 4, [](int i) { return i > 0; });
}

// Whether the line, read with the mean distance mean, is such a blotch (a
// side off the page counts as paper).
bool IsBlotch(IPageInk& page, const LineBox& b, int mean) {
  const int w = b.right - b.left, h = b.bottom - b.top;
  if (mean < kBlotchMean || w >= kBlotchBar * h || h >= kBlotchBar * w) return false;
  if (page.InkIn(b.left, b.top, b.right, b.bottom) < kBlotchInk) return false;
  int ink[4];
  InkBeside(page, b, kRingReach, ink);
  return std::all_of(ink, ink + 4, [](int i) { return i < kRingInk; });
}

// Whether the line is such a crumb.
bool Crumb(IPageInk& page, const LineBox& b) {
  if (!b.mark || b.largest * 254 >= kLeastType * std::max(1, page.Dpi())) return false;
  int ink[4];
  InkBeside(page, b, kRingReach, ink);
  return std::any_of(ink, ink + 4, [](int i) { return i >= kCrumbInk; });
}

// How far the characters of the line from first on are scatters of flecks,
// for two thirds of their area or more: 0 not, 1 scatters, 2 loose ones
// (no piece of a character holding kLooseLargest of its black).
int Scatter(IPageInk& page, _TYRCandInf* first) {
  const int64_t dpi = std::max(1, page.Dpi());
  int64_t all = 0, flecks = 0, loose = 0;
  for (_TYRCandInf* r = first; r != nullptr && !r->IsCR(); r = Next(r)) {
    if (r->IsSpace() || Code(r) == 0 || r->Width() <= 0 || r->Height() <= 0) continue;
    const int64_t area = int64_t{r->Width()} * r->Height();
    all += area;
    const IPageInk::Pieces p = page.PiecesIn(r->Left(), r->Top(), r->Left() + r->Width(), r->Top() + r->Height());
    // (pieces to the square millimetre: count / (area * (25.4 / dpi)^2))
    if (p.count < kScatterPieces || int64_t{p.count} * dpi * dpi * 100 < kScatterDensity * area * 254 * 254) continue;
    flecks += area;
    loose += p.largest < kLooseLargest ? area : 0;
  }
  return all == 0 || 3 * flecks < 2 * all ? 0 : 3 * loose < 2 * all ? 1 : 2;
}

// Whether the line lies within a photograph's ink: a square as above dark
// on each of its four sides (a direction off the page counting as one). A
// short line there not read well on average is the photograph's shapes,
// however fairly they read; a line of type has paper on one side at least
// (a caption, a label on a picture's pale part, a sign beside a banner).
bool InPicture(IPageInk& page, const LineBox& b) {
  int dark[4];
  DarkAround(page, b, dark);
  return std::all_of(dark, dark + 4, [](int d) { return d < 0 || d >= kPictureInk; });
}

// Whether the line lies on a photograph, read with the mean distance mean
// (signs: as signs and marks only, no letter; scatter: its characters are
// scatters of flecks).
bool OnPicture(IPageInk& page, const LineBox& b, int mean, bool signs, bool scatter) {
  if (IsBlotch(page, b, mean)) return true;
  int dark[4];
  DarkAround(page, b, dark);
  int sides = 0;
  for (int d : dark) sides += d < 0 || d >= kPictureInk ? 1 : 0;
  if (sides >= kPictureSides || (mean >= kNothingMean && sides > 0 && GrainAround(page, b))) return true;
  const int near = kNearReach * std::max(1, page.Dpi()) * 10 / 254;
  const int ink = page.InkIn(b.left - near, b.top - near, b.right + near, b.bottom + near);
  // (a sign alone on paper whose dark side is solid black: a bar or a
  // header row printed above or beside it)
  const bool besideABar = b.n == 1 && *std::max_element(dark, dark + 4) >= kSolidInk && !GrainAround(page, b);
  return (mean >= kNothingMean || scatter || (signs && !besideABar && (mean >= kNoiseMean || ink >= 2 * kNearInk))) &&
         ink >= kNearInk;
}

// Whether the line (size: its extent across, or its one character's
// larger side) lies closer to the line before or after it across than a
// quarter of its size: a slice the cut-out parted from that line (the tops
// of its characters, the top bar of a sign). A line of one mark beside it
// is no line to be a slice of: the mark is the slice. (smaller: the slice
// stands no larger across than the line.)
bool SliceBeside(const LineBox& b, int size, const LineBox* before, const LineBox* after, bool smaller) {
  for (const LineBox* o : {before, after}) {
    if (o == nullptr || o->n == 0 || o->mark) continue;
    const bool alongX = std::min(b.right, o->right) > std::max(b.left, o->left);
    const bool alongY = std::min(b.bottom, o->bottom) > std::max(b.top, o->top);
    const int gapY = std::max(o->top - b.bottom, b.top - o->bottom), gapX = std::max(o->left - b.right, b.left - o->right);
    const bool smallerY = !smaller || b.bottom - b.top <= o->bottom - o->top;
    const bool smallerX = !smaller || b.right - b.left <= o->right - o->left;
    if ((alongX && smallerY && 4 * gapY < size) || (alongY && smallerX && 4 * gapX < size)) return true;
  }
  return false;
}

// Whether a short line read as nothing is no type: too small for type (its
// extent across, or its one character's larger side, under kLeastType:
// pieces of strokes, specks run together), a slice of the line beside it,
// loose scatters of flecks, or on a photograph (mean: its mean distance;
// signs: read as no letter). Type on paper stays, whatever lies near it.
bool NotType(IPageInk& page, _TYRCandInf* first, const LineBox& b, int mean, bool signs, const LineBox* before,
             const LineBox* after) {
  if (b.n == 0) return true;
  const int dpi = std::max(1, page.Dpi());
  const int size = b.n == 1 ? b.largest : std::min(b.right - b.left, b.bottom - b.top);
  if (size * 254 < kLeastType * dpi) return true;
  if (SliceBeside(b, size, before, after, false)) return true;
  const int scatter = Scatter(page, first);
  return scatter == 2 || OnPicture(page, b, mean, signs, scatter > 0);
}

// Whether the short line from first on is a row of specks on a page of dpi
// dots per inch: signs only, every character under half of kLeastType
// across (0.75 mm) and read as a sign that type prints large (a black
// circle, a lozenge: 1.5 mm in 6-point type), however well it reads; a row
// of dots, dashes or marks, which type prints that small, stays.
bool SpeckRow(_TYRCandInf* first, int dpi) {
  int n = 0;
  for (_TYRCandInf* r = first; r != nullptr && !r->IsCR(); r = Next(r)) {
    if (r->IsSpace() || Code(r) == 0) continue;
    if (PrintedSmall(Code(r)) || std::max(r->Width(), r->Height()) * 254 * 2 >= kLeastType * dpi) return false;
    ++n;
  }
  return n > 0 && n <= kNoiseLength;
}

// The record after the line feed that ends the line from first on.
_TYRCandInf* NextLine(_TYRCandInf* first) {
  while (first != nullptr && !first->IsCR()) first = Next(first);
  return first != nullptr ? Next(first) : nullptr;
}
}  // namespace

_TYRCandInf* DropNoiseLines(_TYRCandInf* chain, IPageInk* page) {
  _TYRCandInf* head = chain;
  // (every line's height first: the chain is not changed while memory is
  // still taken, so a lack of it leaves the chain whole)
  std::vector<int> heights;
  std::vector<LineBox> boxes;
  for (_TYRCandInf* first = chain; first != nullptr; first = NextLine(first)) {
    heights.push_back(LineHeight(first));
    boxes.push_back(BoxOf(first));
  }
  const int tallest = heights.empty() ? 0 : *std::max_element(heights.begin(), heights.end());
  // The mean distance of the area's long lines: where its text reads as
  // poorly as noise throughout (a black face the classifier knows little),
  // a short line that reads no worse than the rest is text.
  long longSum = 0;
  int longN = 0;
  for (_TYRCandInf* first = chain; first != nullptr; first = NextLine(first)) {
    int n = 0;
    long sum = 0;
    for (_TYRCandInf* r = first; r != nullptr && !r->IsCR(); r = Next(r))
      if (!r->IsSpace() && Code(r) != 0) ++n, sum += r->GetValue(0);
    if (n > kNoiseLength) longSum += sum, longN += n;
  }
  size_t line = 0;
  for (_TYRCandInf* first = chain; first != nullptr; ++line) {
    const int height = line < heights.size() ? heights[line] : 0;
    // (a record smaller than any printed mark, where the line holds larger
    // ones, says nothing of how the line reads: a speck read well as a dot
    // beside flecks read poorly)
    int n = 0, well = 0, specksN = 0, specksWell = 0;
    long sum = 0, specksSum = 0;
    bool signs = true, specksSigns = true;
    _TYRCandInf* end = first;
    for (_TYRCandInf* r = first; r != nullptr; r = Next(r)) {
      end = r;
      if (r->IsCR()) break;
      if (r->IsSpace() || Code(r) == 0) continue;
      const bool speck = page != nullptr && std::max(r->Width(), r->Height()) * 254 < kLeastMark * page->Dpi();
      int& count = speck ? specksN : n;
      long& total = speck ? specksSum : sum;
      ++count, total += r->GetValue(0);
      (speck ? specksWell : well) += r->GetValue(0) <= kReadsWell ? 1 : 0;
      (speck ? specksSigns : signs) &= !IsLetter(Code(r));
    }
    if (n == 0) n = specksN, sum = specksSum, well = specksWell, signs = specksSigns;
    _TYRCandInf* next = Next(end);
    const bool poor = n > 0 && sum >= static_cast<long>(kNoiseMean) * n;
    const bool likeTheText = longN > 0 && sum * kAsTheText * longN <= longSum * (kAsTheText + 1) * n;
    // (a line of signs and marks only, no letter, reads as nothing even
    // where one of them, a dot or a speck, reads well)
    const bool readAsNothing = (poor && n <= kNoiseLength && (well == 0 || signs) && !likeTheText) ||
                               (n > 0 && n <= kFewChars && sum >= static_cast<long>(kFewMean) * n);
    const bool noType = readAsNothing && (page == nullptr || line >= boxes.size() ||
                                          NotType(*page, first, boxes[line], n > 0 ? static_cast<int>(sum / n) : 0, signs,
                                                  line > 0 ? &boxes[line - 1] : nullptr,
                                                  line + 1 < boxes.size() ? &boxes[line + 1] : nullptr));
    // (a mark parted from the character beside it, the top bar of a sign,
    // goes however well it reads; so do a row of specks and a crumb)
    const bool slice = line < boxes.size() && boxes[line].mark &&
                       SliceBeside(boxes[line], boxes[line].largest, line > 0 ? &boxes[line - 1] : nullptr,
                                   line + 1 < boxes.size() ? &boxes[line + 1] : nullptr, true);
    const bool specks = page != nullptr && (SpeckRow(first, std::max(1, page->Dpi())) ||
                                            (line < boxes.size() && Crumb(*page, boxes[line])));
    // (a short line within a photograph's ink goes however fairly it reads)
    const bool inPicture = page != nullptr && line < boxes.size() && n > 0 && n <= kNoiseLength &&
                           sum > static_cast<long>(kReadsWell) * n && InPicture(*page, boxes[line]);
    if ((poor && height > 0 && height * kSlim <= tallest) || noType || slice || specks || inPicture)
      head = ReplaceRun(head, first, end, nullptr);
    first = next;
  }
  return head;
}

namespace {
constexpr int kLeastSignRun = 3;  // signs in a row that no text prints so badly

bool IsPoorSign(const _TYRCandInf* r) { return IsSign(Code(r)) && r->GetValue(0) > kReadsWell; }

// Whether the line from first on holds Latin letters or digits and no kana
// or kanji: its signs are the Latin engine's to read again.
bool IsLatinLine(const _TYRCandInf* first) {
  bool alnum = false;
  for (const _TYRCandInf* r = first; r != nullptr && !r->IsCR(); r = Next(r)) {
    const char16_t c = Code(r);
    if (IsHiraLike(c) || IsKata(c) || IsKanji(c)) return false;
    alnum = alnum || IsAlnum(c);
  }
  return alnum;
}
}  // namespace

_TYRCandInf* DropSignRuns(_TYRCandInf* chain) {
  _TYRCandInf* head = chain;
  bool latin = IsLatinLine(chain);
  for (_TYRCandInf* r = chain; r != nullptr;) {
    if (r->IsCR()) {
      r = Next(r);
      latin = IsLatinLine(r);
      continue;
    }
    if (latin || r->IsSpace() || !IsPoorSign(r)) {
      r = Next(r);
      continue;
    }
    _TYRCandInf* last = r;
    int n = 1;
    for (_TYRCandInf* q = Next(r); q != nullptr && !q->IsCR(); q = Next(q)) {
      if (q->IsSpace()) continue;
      if (!IsPoorSign(q)) break;
      last = q, ++n;
    }
    _TYRCandInf* next = Next(last);
    if (n >= kLeastSignRun && !PiecesBesideDigit(r, last)) head = ReplaceRun(head, r, last, nullptr);
    r = next;
  }
  return head;
}

namespace {
// A kana or kanji stands at least half as high or wide as the line's
// characters (a small kana); a round record of a quarter of their size
// both ways read as one, and poorly, is a speck. (A bar read as the kanji
// one or the long vowel mark may be what a faint face leaves of it.)
constexpr int kSpeckPart = 4;

// The median of the records' larger side in the line from first on (0 for
// under three of them), and the median of their middles across the line
// (the middle of their tops and bottoms in a horizontal line, of their
// left and right edges in a vertical one), twice over.
int CharacterSize(_TYRCandInf* first, bool horizontal, int* middle2) {
  std::vector<int> sizes, middles;
  for (_TYRCandInf* r = first; r != nullptr && !r->IsCR(); r = Next(r))
    if (!r->IsSpace() && Code(r) != 0) {
      sizes.push_back(std::max(r->Width(), r->Height()));
      middles.push_back(horizontal ? r->Top() + r->Bottom() : r->Left() + r->Right());
    }
  if (sizes.size() < 3) return 0;
  std::nth_element(sizes.begin(), sizes.begin() + sizes.size() / 2, sizes.end());
  std::nth_element(middles.begin(), middles.begin() + middles.size() / 2, middles.end());
  *middle2 = middles[middles.size() / 2];
  return sizes[sizes.size() / 2];
}
}  // namespace

_TYRCandInf* DropSpeckCharacters(_TYRCandInf* chain, bool horizontal) {
  _TYRCandInf* head = chain;
  for (_TYRCandInf* first = chain; first != nullptr;) {
    _TYRCandInf* next = NextLine(first);
    int middle2 = 0;
    const int size = CharacterSize(first, horizontal, &middle2);
    for (_TYRCandInf* r = first; size > 0 && r != nullptr && !r->IsCR();) {
      _TYRCandInf* after = Next(r);
      const char16_t c = Code(r);
      const bool round = r->Width() > 0 && r->Width() <= 2 * r->Height() && r->Height() <= 2 * r->Width();
      // (a dot about the middle of the line is a middle dot's to read)
      const int across2 = horizontal ? r->Top() + r->Bottom() : r->Left() + r->Right();
      const bool middle = 3 * std::abs(across2 - middle2) <= size;
      if ((IsHiraLike(c) || IsKata(c) || IsKanji(c)) && c != u'一' && c != u'ー' && r->GetValue(0) > kReadsWell &&
          round && !middle && std::max(r->Width(), r->Height()) * kSpeckPart <= size)
        head = ReplaceRun(head, r, r, nullptr);
      r = after;
    }
    first = next;
  }
  return head;
}
