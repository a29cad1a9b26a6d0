// The type size of a text region or table cell from the ink of its lines.
// The engine's estimate weighs the characters by their shapes and then
// narrows the size to the line's length by character count, which halves
// it on lines of proportional Latin type. The ink says more: each
// character covers a known part of the em square in the face the records
// name (ＭＳ ゴシック, drawn in IPA Gothic, whose glyph ink boxes the PDF
// writer keeps), so a line's ink extent across the line divided by what
// its characters cover of the em is the size it was printed at, whatever
// its script: figures and capitals cover the cap height, lower case
// without ascenders the x-height, an ideograph most of the em. What the
// faces of Latin type do otherwise the page tells: where its ascenders and
// short letters stand against its capitals, and, in a face of fixed pitch,
// how far its characters step.
#include <algorithm>
#include <cmath>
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
// A line is measured by its ideographs and kana when they are at least
// this share (percent) of its characters: a Latin line with a letter or
// two misread as kana goes by its Latin letters.
constexpr int kJapaneseShare = 20;

bool IsIdeograph(uint16_t code) { return (code >= 0x889F && code <= 0x9FFC) || (code >= 0xE040 && code <= 0xEAA4); }
bool IsKana(uint16_t code) { return (code >= 0x829F && code <= 0x82F1) || (code >= 0x8340 && code <= 0x8396); }
bool IsBlank(uint16_t code) { return code == 0x20 || code == 0x8140 || code == 0x09 || code == 0x0D; }
// Lower-case Latin letters, half and full width: the only characters whose
// tops mark the x-height (a comma or full stop stands as low but says
// nothing of it).
bool IsLowerLatin(uint16_t code) { return (code >= 'a' && code <= 'z') || (code >= 0x8281 && code <= 0x829A); }
// Capitals and figures, half and full width: their tops stand at the cap
// height, which the faces of Latin type share more closely than the
// heights of ascenders, brackets and signs.
bool IsCapitalOrFigure(uint16_t code) {
  return (code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9') || (code >= 0x8260 && code <= 0x8279) ||
         (code >= 0x824F && code <= 0x8258);
}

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

// A character of a horizontal line along it: the middle of its ink and
// the ink's width, pixels.
struct Glyph {
  double middle, width;
};

// One line's measures: the sizes its Japanese characters give one by one;
// the tops of its capitals and figures, of its other tall characters
// (ascenders), of its short ones (lower case without ascenders) and the
// feet of those that stand on the baseline; its characters along it; and
// the ink of all its characters. A misread character disturbs a median of
// marks less than it does the line's extent.
struct LineMeasure {
  std::vector<double> japanese;  // pixels each
  std::vector<Mark> capitalTops, ascenderTops, shortTops, feet;
  std::vector<Glyph> glyphs;
  Ink all;
  bool Japanese() const { return !japanese.empty() && japanese.size() * 100 >= size_t(all.count) * kJapaneseShare; }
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
// Lines that show the page's lower case against its capitals, and a line
// that goes by its capitals alone: at least this many marks of each kind.
constexpr size_t kLeastShapeMarks = 2;

// The tall letters' tops that stand clear of the short letters' tops.
std::vector<Mark> ClearOf(const LineMeasure& line, const std::vector<Mark>& tops) {
  if (tops.empty() || line.shortTops.empty() || line.feet.empty()) return tops;
  const double shortTop = Median(line.shortTops).page, foot = Median(line.feet).page;
  const double least = (foot - shortTop) * kLeastRise / 100;
  std::vector<Mark> clear;
  for (const Mark& m : tops)
    if (shortTop - m.page >= least) clear.push_back(m);
  return clear;
}

// The tops a line of Latin type is measured by: its capitals and figures
// where it has enough of them, else those with its ascenders (which the
// faces set from a little below the capitals to a tenth above them) at
// the face's own height where the page tells it.
std::vector<Mark> TallTops(const LineMeasure& line, const LatinFace& face) {
  std::vector<Mark> tops = ClearOf(line, line.capitalTops);
  if (tops.size() >= kLeastShapeMarks) return tops;
  for (Mark m : ClearOf(line, line.ascenderTops)) {
    if (face.ascenderTop > 0) m.em = face.ascenderTop;
    tops.push_back(m);
  }
  return tops;
}

// The size, in pixels, from a line's marks across; 0 when they do not tell.
// A line of short letters alone takes their tops where the page's face
// has them when that is known.
double LatinSize(const LineMeasure& line, const LatinFace& face) {
  const std::vector<Mark> tall = TallTops(line, face);
  std::vector<Mark> tops = !tall.empty() ? tall : line.shortTops;
  if (tall.empty() && face.shortTop > 0)
    for (Mark& m : tops) m.em = face.shortTop;
  if (!tops.empty() && !line.feet.empty()) {
    const Mark top = Median(tops), foot = Median(line.feet);
    if (foot.em - top.em >= kLeastLineCover && foot.page > top.page) return (foot.page - top.page) * 100 / (foot.em - top.em);
  }
  const Ink& ink = line.all;
  return ink.Cover() >= kLeastLineCover ? (ink.high - ink.low) * 100.0 / ink.Cover() : 0;
}

// A line set at a fixed pitch has its characters' middles on a grid of
// one advance (two or three across a space), each within a part of the
// advance of its point where the glyph's ink does not sit in the middle
// of its cell: at least this many characters, this share (percent) of
// them within this part (percent) of the advance; and a space stepped
// over, or at least two narrow characters (ink under half the advance:
// an i, a full stop) on the grid. A proportional face sets a space a third
// of an em and narrow letters closer, and its characters leave the grid:
// only a word of wide letters alone could pass for fixed pitch there.
constexpr size_t kLeastPitchGlyphs = 6;
constexpr int kPitchFit = 85;
constexpr int kPitchSlack = 15;
constexpr size_t kLeastNarrow = 2;
// The faces of fixed pitch advance half an em (the Latin of the Japanese
// faces, whose capitals stand as high as IPA Gothic's, so that the height
// gives their size) or three fifths of one (those of Latin type, whose
// capitals stand lower: a tenth lower in the sans faces, a quarter in the
// typewriter faces). A line whose height gives less than this share
// (percent) of what a pitch of half an em does is of the second kind, and
// takes its size from the pitch.
constexpr double kLatinPitchEm = 0.6;
constexpr int kHalfEmHeight = 88;

// The advance of a line set at a fixed pitch, pixels; 0 when it is not.
double FixedPitch(const std::vector<Glyph>& glyphs) {
  const size_t n = glyphs.size();
  if (n < kLeastPitchGlyphs) return 0;
  std::vector<double> steps;
  for (size_t i = 1; i < n; ++i) steps.push_back(glyphs[i].middle - glyphs[i - 1].middle);
  double pitch = Median(steps), origin = glyphs[0].middle;
  if (!(pitch > 0)) return 0;
  // Each character's cell on the grid, and the grid fitted to the middles
  // (least squares), twice.
  std::vector<double> cells(n);
  for (int round = 0; round < 2; ++round) {
    double sk = 0, sm = 0, skk = 0, skm = 0;
    for (size_t i = 0; i < n; ++i) {
      cells[i] = std::round((glyphs[i].middle - origin) / pitch);
      sk += cells[i], sm += glyphs[i].middle, skk += cells[i] * cells[i], skm += cells[i] * glyphs[i].middle;
    }
    const double spread = n * skk - sk * sk;
    if (!(spread > 0)) return 0;
    pitch = (n * skm - sk * sm) / spread;
    origin = (sm - pitch * sk) / n;
    if (!(pitch > 0)) return 0;
  }
  size_t fitting = 0, narrow = 0;
  bool space = false;
  for (size_t i = 0; i < n; ++i) {
    space |= i > 0 && cells[i] >= cells[i - 1] + 2;
    // Two characters in one cell (a letter cut in two) do not fit.
    const bool fits = (i == 0 || cells[i] > cells[i - 1]) &&
                      std::abs(glyphs[i].middle - origin - pitch * cells[i]) * 100 <= pitch * kPitchSlack;
    fitting += fits;
    narrow += fits && glyphs[i].width * 2 < pitch;
  }
  return fitting * 100 >= n * kPitchFit && (space || narrow >= kLeastNarrow) ? pitch : 0;
}

// The lines of a chain as ChainLines cuts them (a line runs to the line
// ends that close it), measured.
std::vector<LineMeasure> MeasureLines(const _TYR_CandInf* chain, bool horizontal) {
  std::vector<LineMeasure> lines;
  bool closed = true;
  size_t walked = 0;
  for (const _TYR_CandInf* c = chain; c != nullptr && walked < kMaxChainWalk; c = c->next, ++walked) {
    const uint16_t code = c->cand[0].code;
    const bool end = IsLineEnd(code);
    if ((closed && !end) || lines.empty()) lines.emplace_back();
    closed = end;
    int from = 0, extent = 0;
    if (end || IsBlank(code) || c->width <= 0 || c->height <= 0 || !InkAcross(code, horizontal, &from, &extent)) continue;
    const int across = horizontal ? c->height : c->width;
    const int at = horizontal ? c->y : c->x;
    LineMeasure& line = lines.back();
    line.all.Add(at, across, from, extent);
    if (horizontal) {
      if (from <= kTallTop) (IsCapitalOrFigure(code) ? line.capitalTops : line.ascenderTops).push_back({double(at), double(from)});
      else if (from >= kShortTop && IsLowerLatin(code)) line.shortTops.push_back({double(at), double(from)});
      if (from + extent >= kFootLow && from + extent <= kFootHigh) line.feet.push_back({double(at + across), double(from + extent)});
      line.glyphs.push_back({c->x + c->width / 2.0, double(c->width)});
    }
    if ((IsIdeograph(code) || IsKana(code)) && extent >= kLeastGlyphCover) line.japanese.push_back(across * 100.0 / extent);
  }
  return lines;
}

// The size of each line in pixels (0 when it tells nothing), and whether
// it goes by its Japanese characters. Lines of a face of Latin type set at
// a fixed pitch take their size from the pitch; the other Latin lines of a
// chain most of whose Latin lines are, from their height by the ratio the
// pitch showed on those, but only where they are too short to show a
// pitch of their own: a line long enough to show one that shows none is
// set in a proportional face (capitals, a note beside a code in a
// typewriter face), whose height gives its size.
std::vector<std::pair<double, bool>> LineSizes(const std::vector<LineMeasure>& lines, const LatinFace& face) {
  std::vector<std::pair<double, bool>> sizes;
  std::vector<double> ratios;
  std::vector<bool> pitched;
  size_t latin = 0;
  for (const LineMeasure& line : lines) {
    if (line.Japanese()) {
      sizes.emplace_back(Median(line.japanese), true);
      pitched.push_back(false);
      continue;
    }
    double size = LatinSize(line, face);
    double pitch = size > 0 ? FixedPitch(line.glyphs) : 0;
    if (size * 100 >= pitch / 0.5 * kHalfEmHeight) pitch = 0;  // half an em, or no fixed pitch
    if (pitch > 0) {
      ratios.push_back(pitch / kLatinPitchEm / size);
      size = pitch / kLatinPitchEm;
    }
    latin += size > 0;
    sizes.emplace_back(size, false);
    pitched.push_back(pitch > 0);
  }
  if (!ratios.empty() && ratios.size() * 2 >= latin) {
    const double ratio = Median(ratios);
    for (size_t i = 0; i < sizes.size(); ++i)
      if (!sizes[i].second && !pitched[i] && lines[i].glyphs.size() < kLeastPitchGlyphs) sizes[i].first *= ratio;
  }
  return sizes;
}

int Tenths(double pixels, int dpi) { return static_cast<int>(pixels * 720.0 / dpi + 0.5); }

}  // namespace

int LineHeightFontSize(const _TYR_CandInf* chain, bool horizontal, int dpi, const LatinFace& face) {
  if (dpi <= 0) return 0;
  // Japanese characters tell the size best, each by itself: the faces of
  // Japanese type set Latin letters and figures on baselines and at heights
  // of their own. Lines without them go by their Latin letters.
  std::vector<double> japanese, others;
  for (const auto& [size, isJapanese] : LineSizes(MeasureLines(chain, horizontal), face))
    if (size > 0) (isJapanese ? japanese : others).push_back(size);
  const std::vector<double>& sizes = !japanese.empty() ? japanese : others;
  return sizes.empty() ? 0 : Tenths(Median(sizes), dpi);
}

std::vector<int> LineFontSizes(const _TYR_CandInf* chain, bool horizontal, int dpi, const LatinFace& face) {
  std::vector<int> tenths;
  for (const auto& [size, isJapanese] : LineSizes(MeasureLines(chain, horizontal), face))
    tenths.push_back(dpi > 0 && size > 0 ? Tenths(size, dpi) : 0);
  return tenths;
}

LatinFace PageLatinFace(const std::vector<const _TYR_CandInf*>& chains) {
  // Each line of Latin letters with capitals (or other tall letters) and
  // short letters says where the face's short letters begin on the em that
  // its capitals and feet span, and a line with capitals and ascenders
  // where its ascenders do (the median of such lines outvotes a letter
  // misread): the x-height of the faces of Latin type runs
  // from 45 to 55 percent of the em and their ascenders from the cap
  // height to a tenth above it, which no one height serves within a tenth.
  // Lines with capitals tell first.
  std::vector<double> shortByCapitals, shortByTall, ascenders;
  auto at = [](const Mark& top, const Mark& foot, const Mark& mark) {
    return foot.em - (foot.em - top.em) * (foot.page - mark.page) / (foot.page - top.page);
  };
  for (const _TYR_CandInf* chain : chains) {
    for (const LineMeasure& line : MeasureLines(chain, true)) {
      if (line.Japanese() || line.feet.empty()) continue;
      const Mark foot = Median(line.feet);
      const std::vector<Mark> capitals = ClearOf(line, line.capitalTops), rising = ClearOf(line, line.ascenderTops);
      if (!capitals.empty() && !rising.empty()) {
        const Mark top = Median(capitals);
        if (top.page < foot.page) ascenders.push_back(at(top, foot, Median(rising)));
      }
      if (capitals.size() >= kLeastShapeMarks) {
        const Mark top = Median(capitals);
        if (!(top.page < foot.page)) continue;
        if (line.shortTops.size() >= kLeastShapeMarks) {
          const Mark low = Median(line.shortTops);
          if (top.page < low.page && low.page < foot.page) shortByCapitals.push_back(at(top, foot, low));
        }
      } else if (capitals.size() + rising.size() >= kLeastShapeMarks && line.shortTops.size() >= kLeastShapeMarks) {
        std::vector<Mark> tall = capitals;
        tall.insert(tall.end(), rising.begin(), rising.end());
        const Mark top = Median(tall), low = Median(line.shortTops);
        if (top.page < low.page && low.page < foot.page) shortByTall.push_back(at(top, foot, low));
      }
    }
  }
  LatinFace face;
  if (!shortByCapitals.empty()) face.shortTop = Median(shortByCapitals);
  else if (!shortByTall.empty()) face.shortTop = Median(shortByTall);
  if (!ascenders.empty()) face.ascenderTop = Median(ascenders);
  return face;
}

double ShortLetterTop(const std::vector<const _TYR_CandInf*>& chains) { return PageLatinFace(chains).shortTop; }

}  // namespace zqcnv
