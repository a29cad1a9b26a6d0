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
// A chain longer than any page holds is cut there.
constexpr size_t kMaxChainWalk = size_t(1) << 20;

bool IsIdeograph(uint16_t code) { return (code >= 0x889F && code <= 0x9FFC) || (code >= 0xE040 && code <= 0xEAA4); }
bool IsKana(uint16_t code) { return (code >= 0x829F && code <= 0x82F1) || (code >= 0x8340 && code <= 0x8396); }
bool IsBlank(uint16_t code) { return code == 0x20 || code == 0x8140 || code == 0x09 || code == 0x0D; }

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

// The size, in pixels, from a line's marks across; 0 when they do not tell.
double LatinSize(const LineMeasure& line) {
  const std::vector<Mark>& tops = !line.tallTops.empty() ? line.tallTops : line.shortTops;
  if (!tops.empty() && !line.feet.empty()) {
    const Mark top = Median(tops), foot = Median(line.feet);
    if (foot.em - top.em >= kLeastLineCover && foot.page > top.page) return (foot.page - top.page) * 100 / (foot.em - top.em);
  }
  const Ink& ink = line.all;
  return ink.Cover() >= kLeastLineCover ? (ink.high - ink.low) * 100.0 / ink.Cover() : 0;
}

}  // namespace

int LineHeightFontSize(const _TYR_CandInf* chain, bool horizontal, int dpi) {
  if (dpi <= 0) return 0;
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
      else if (from >= kShortTop) line.shortTops.push_back({double(at), double(from)});
      if (from + extent >= kFootLow && from + extent <= kFootHigh) line.feet.push_back({double(at + across), double(from + extent)});
    }
    if ((IsIdeograph(code) || IsKana(code)) && extent >= kLeastGlyphCover) line.japanese.push_back(across * 100.0 / extent);
  }
  // Japanese characters tell the size best, each by itself: the faces of
  // Japanese type set Latin letters and figures on baselines and at heights
  // of their own. Lines without them go by their ink as a whole.
  std::vector<double> japanese, others;
  for (const LineMeasure& line : lines) {
    if (!line.japanese.empty())
      japanese.push_back(Median(line.japanese));
    else if (const double size = LatinSize(line); size > 0)
      others.push_back(size);
  }
  const std::vector<double>& sizes = !japanese.empty() ? japanese : others;
  if (sizes.empty()) return 0;
  // Pixels to tenths of a point.
  return static_cast<int>(Median(sizes) * 720.0 / dpi + 0.5);
}

}  // namespace zqcnv
