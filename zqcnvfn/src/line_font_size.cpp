// The type size of a text region or table cell from the ink of its lines.
// The engine's estimate weighs the characters by their shapes and then
// narrows the size to the line's length by character count, which halves
// it on lines of proportional Latin type. The ink says more: each
// character covers a known part of the em square in the face the records
// name (ＭＳ ゴシック, drawn in IPA Gothic, whose glyph ink boxes the PDF
// writer keeps), so a line's ink extent across the line divided by what
// its characters cover of the em is the size it was printed at, whatever
// its script: figures and capitals cover the cap height, lower case
// without ascenders the x-height, an ideograph most of the em.
#include <algorithm>
#include <vector>

#include "region_list.h"
#include "zq/glyph_boxes.h"

namespace zqcnv {
namespace {

// Characters that cover less of the em than this (percent) say too little
// of the size: full stops, commas, the long vowel mark, 一.
constexpr int kLeastGlyphCover = 50;
// A line whose characters together cover less than this (percent) is left
// out: a line of dashes or dots alone.
constexpr int kLeastLineCover = 30;

bool IsIdeograph(uint16_t code) { return (code >= 0x889F && code <= 0x9FFC) || (code >= 0xE040 && code <= 0xEAA4); }
bool IsKana(uint16_t code) { return (code >= 0x829F && code <= 0x82F1) || (code >= 0x8340 && code <= 0x8396); }
bool IsBlank(uint16_t code) { return code == 0x20 || code == 0x8140 || code == 0x09 || code == 0x0D; }
// Lower-case Latin letters, half and full width: the only characters whose
// tops mark the x-height (a comma or full stop stands as low but says
// nothing of it).
bool IsLowerLatin(uint16_t code) { return (code >= 'a' && code <= 'z') || (code >= 0x8281 && code <= 0x829A); }

// Where a character's ink lies across the line, in percent of the em from
// the em's top (horizontal) or left (vertical); false without a glyph.
bool InkAcross(uint16_t code, bool horizontal, int* from, int* extent) {
  const int index = code > 0xFF ? zqpdf::GlyphIndex(code >> 8, code & 0xFF) : zqpdf::GlyphIndex(code, -1);
  if (index <= 0) return false;
  const zqpdf::GlyphBox box = horizontal ? zqpdf::HorizontalBox(index, false) : zqpdf::VerticalBox(index, false);
  *from = horizontal ? box.top : box.left;
  *extent = horizontal ? box.height : box.width;
  return *extent > 0;
}

// The ink of some characters of a line across it, in pixels, and what the
// same characters cover of the em, in percent.
struct Ink {
  int low = 0, high = 0;
  int coverFrom = 100, coverTo = 0;
  int count = 0;
  void Add(int at, int across, int from, int extent) {
    low = count == 0 ? at : std::min(low, at);
    high = count == 0 ? at + across : std::max(high, at + across);
    coverFrom = std::min(coverFrom, from);
    coverTo = std::max(coverTo, from + extent);
    ++count;
  }
  int Cover() const { return coverTo - coverFrom; }
};

// A point of a character's ink across the line: where it lies on the page
// (pixels) and where the glyph has it in the em (percent).
struct Mark {
  double page, em;
};

// One line's measures: the sizes its Japanese characters give one by one;
// the tops of its tall characters (capitals, figures, ascenders), of its
// short ones (lower case without ascenders) and the feet of those that
// stand on the baseline; and the ink of all its characters. The faces of
// Latin type share the heights of capitals and figures more closely than
// the depths of descenders or the heights of brackets, quotes and signs,
// and a misread character disturbs a median of marks less than it does
// the line's extent.
struct LineMeasure {
  std::vector<double> japanese;  // pixels each
  std::vector<Mark> tallTops, shortTops, feet;
  Ink all;
};

// In IPA Gothic capitals and figures stand from 9 to 13 percent of the em
// down to the baseline at 83 to 85; lower case without ascenders begins at
// 33; descenders reach 97.
constexpr int kTallTop = 15;
constexpr int kShortTop = 30;
constexpr int kFootLow = 78, kFootHigh = 88;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

Mark Median(const std::vector<Mark>& marks) {
  std::vector<double> page, em;
  for (const Mark& m : marks) page.push_back(m.page), em.push_back(m.em);
  return {Median(page), Median(em)};
}

// A tall letter counts only where its ink stands above the short letters'
// tops by this part (percent) of their height: a box that lost a part (an
// i without its dot) or a short letter read as its capital (o as O, s as
// S) stands no higher than they do, and must not make a line of lower case
// a line of capitals. Capitals and ascenders stand 30 to 60 percent of the
// x-height above it in the faces of Latin type.
constexpr int kLeastRise = 15;
// Lines that show the page's lower case against its capitals: at least
// this many tall and short letters each.
constexpr size_t kLeastShapeMarks = 2;

// The tall letters' tops that stand clear of the short letters' tops.
std::vector<Mark> ClearTallTops(const LineMeasure& line) {
  if (line.tallTops.empty() || line.shortTops.empty() || line.feet.empty()) return line.tallTops;
  const double shortTop = Median(line.shortTops).page, foot = Median(line.feet).page;
  const double least = (foot - shortTop) * kLeastRise / 100;
  std::vector<Mark> clear;
  for (const Mark& m : line.tallTops)
    if (shortTop - m.page >= least) clear.push_back(m);
  return clear;
}

// The size, in pixels, from a line's marks across; 0 when they do not tell.
// A line of short letters alone takes their tops where the page's face
// has them (`shortTop`, percent of the em) when that is known.
double LatinSize(const LineMeasure& line, double shortTop) {
  const std::vector<Mark> tall = ClearTallTops(line);
  std::vector<Mark> tops = !tall.empty() ? tall : line.shortTops;
  if (tall.empty() && shortTop > 0)
    for (Mark& m : tops) m.em = shortTop;
  if (!tops.empty() && !line.feet.empty()) {
    const Mark top = Median(tops), foot = Median(line.feet);
    if (foot.em - top.em >= kLeastLineCover && foot.page > top.page) return (foot.page - top.page) * 100 / (foot.em - top.em);
  }
  const Ink& ink = line.all;
  return ink.Cover() >= kLeastLineCover ? (ink.high - ink.low) * 100.0 / ink.Cover() : 0;
}

std::vector<LineMeasure> MeasureLines(const _TYR_CandInf* chain, bool horizontal) {
  std::vector<LineMeasure> lines(1);
  size_t walked = 0;
  for (const _TYR_CandInf* c = chain; c != nullptr && walked < kMaxChainWalk; c = c->next, ++walked) {
    const uint16_t code = c->cand[0].code;
    if (code == 0x0A) {
      if (lines.back().all.count > 0) lines.emplace_back();
      continue;
    }
    int from = 0, extent = 0;
    if (IsBlank(code) || c->width <= 0 || c->height <= 0 || !InkAcross(code, horizontal, &from, &extent)) continue;
    const int across = horizontal ? c->height : c->width;
    const int at = horizontal ? c->y : c->x;
    LineMeasure& line = lines.back();
    line.all.Add(at, across, from, extent);
    if (horizontal) {
      if (from <= kTallTop) line.tallTops.push_back({double(at), double(from)});
      else if (from >= kShortTop && IsLowerLatin(code)) line.shortTops.push_back({double(at), double(from)});
      if (from + extent >= kFootLow && from + extent <= kFootHigh) line.feet.push_back({double(at + across), double(from + extent)});
    }
    if ((IsIdeograph(code) || IsKana(code)) && extent >= kLeastGlyphCover) line.japanese.push_back(across * 100.0 / extent);
  }
  return lines;
}

}  // namespace

int LineHeightFontSize(const _TYR_CandInf* chain, bool horizontal, int dpi, double shortTop) {
  if (dpi <= 0) return 0;
  const std::vector<LineMeasure> lines = MeasureLines(chain, horizontal);
  // Japanese characters tell the size best, each by itself: the faces of
  // Japanese type set Latin letters and figures on baselines and at heights
  // of their own. Lines without them go by their ink as a whole.
  std::vector<double> japanese, others;
  for (const LineMeasure& line : lines) {
    if (!line.japanese.empty())
      japanese.push_back(Median(line.japanese));
    else if (const double size = LatinSize(line, shortTop); size > 0)
      others.push_back(size);
  }
  const std::vector<double>& sizes = !japanese.empty() ? japanese : others;
  if (sizes.empty()) return 0;
  // Pixels to tenths of a point.
  return static_cast<int>(Median(sizes) * 720.0 / dpi + 0.5);
}

double ShortLetterTop(const std::vector<const _TYR_CandInf*>& chains) {
  // Each line of Latin letters with tall and short letters says where the
  // face's short letters begin on the em that its tall letters and feet
  // span: the x-height of the faces of Latin type runs from 45 to 55
  // percent of the em, which no one height serves within a tenth.
  std::vector<double> found;
  for (const _TYR_CandInf* chain : chains) {
    for (const LineMeasure& line : MeasureLines(chain, true)) {
      if (!line.japanese.empty() || line.shortTops.size() < kLeastShapeMarks || line.feet.empty()) continue;
      const std::vector<Mark> tall = ClearTallTops(line);
      if (tall.size() < kLeastShapeMarks) continue;
      const Mark top = Median(tall), low = Median(line.shortTops), foot = Median(line.feet);
      if (!(top.page < low.page && low.page < foot.page)) continue;
      found.push_back(foot.em - (foot.em - top.em) * (foot.page - low.page) / (foot.page - top.page));
    }
  }
  return found.empty() ? 0 : Median(found);
}

}  // namespace zqcnv
