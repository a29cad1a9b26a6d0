// Estimating a text block's character size and line gap. All divisions
// truncate toward zero; lengths are hundredths of a pixel.
#include "engine/EditText.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "velko/cand/ICandFactory.h"
#include "velko/cand/TYRCandInf.h"
#include "velko/core/TYRException.h"
#include "velko/image/ITYRImage.h"

namespace {
constexpr char16_t kBreak = 0x000A;
constexpr char16_t kSpace = 0x0020;
// At most this many empty line records go in front of one line.
constexpr int64_t kMaxEmptyLines = 1000;
// A page without a resolution counts as 300 dpi.
constexpr int kDefaultResolution = 11811;

_TYRCandInf* Next(const _TYRCandInf* r) { return r->GetNextCand(); }
bool IsBreak(const _TYRCandInf* r) { return r->GetCode(0) == kBreak; }
bool IsSpace(const _TYRCandInf* r) { return r->GetCode(0) == kSpace; }

// Codes weighed by their larger side only when nothing else was counted.
bool IsPunctuation(char16_t c) {
  switch (c) {
    case 0x0020: case 0x002C: case 0x002D: case 0x002E: case 0x002F: case 0x005C: case 0x005E: case 0x0060:
    case 0x00A8: case 0x00B4: case 0x00B7: case 0x201D: case 0x3001: case 0x3002: case 0x300C: case 0x300D:
    case 0x309B: case 0x309C:
      return true;
    default:
      return false;
  }
}

bool IsSmallKana(char16_t c) {
  switch (c) {
    case 0x3041: case 0x3043: case 0x3045: case 0x3047: case 0x3049: case 0x3063: case 0x3083: case 0x3085:
    case 0x3087: case 0x308E: case 0x30A1: case 0x30A3: case 0x30A5: case 0x30A7: case 0x30A9: case 0x30C3:
    case 0x30E3: case 0x30E5: case 0x30E7: case 0x30EE: case 0x30F5: case 0x30F6:
      return true;
    default:
      return false;
  }
}

// The extent of one line (or column) across the writing direction, pixels.
struct Band {
  int64_t lo = INT64_MAX;
  int64_t hi = INT64_MIN;
  bool Empty() const { return lo > hi; }
};

// One line of the list: its first record (after the previous break) and
// its band.
struct Line {
  _TYRCandInf* head;
  Band band;
};
}  // namespace

// --- Weighing ---------------------------------------------------------------

int64_t EditText::BaseWeight(char16_t c, int, int h) const {
  if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z')) return 125LL * h;
  if (c >= u'a' && c <= u'z') return 135LL * h;
  return 0;
}

int64_t EditText::CodeWeight(char16_t c, int, int h) const {
  switch (c) {
    case u'a': case u'c': case u'e': case u'm': case u'n': case u'o': case u'r': case u's': case u'u': case u'v':
    case u'w': case u'x': case u'z':
      return 170LL * h;
    case u'i': case u't': return 133LL * h;
    case u'j': return 115LL * h;
    default: return -1;
  }
}

int64_t EditTextJP::BaseWeight(char16_t c, int w, int h) const {
  if ((c >= 0x3041 && c <= 0x3093) || (c >= 0x30A1 && c <= 0x30F6)) return 110LL * std::max(w, h);
  return EditText::BaseWeight(c, w, h);
}

int64_t EditTextJP::CodeWeight(char16_t c, int w, int h) const {
  if (IsSmallKana(c)) return 170LL * h;
  if (c == 0x3005) return 130LL * h;
  return EditText::CodeWeight(c, w, h);
}

// Limit 0 counts every weight, -1 also weighs punctuation by its larger
// side, any other limit counts only weights below it.
void EditText::Weigh(const _TYRCandInf* r, int* count, int64_t* sum, int64_t limit) const {
  const char16_t c = r->GetCode(0);
  const int w = r->Width(), h = r->Height();
  int64_t v = BaseWeight(c, w, h);
  if (IsPunctuation(c)) {
    if (limit == -1) v = 100LL * std::max(w, h);
  } else if (const int64_t named = CodeWeight(c, w, h); named >= 0) {
    v = named;
  } else if (v == 0) {
    v = 100LL * std::max(w, h);
  }
  if (v == 0) return;
  if (limit == 0 || limit == -1 || v < limit) {
    *sum += v;
    ++*count;
  }
}

// --- Measuring ----------------------------------------------------------------

int EditText::Resolution() const {
  const int r = m_pImage != nullptr ? m_pImage->Resolution() : 0;
  return r > 0 ? r : kDefaultResolution;
}

int64_t EditText::PointsToSize(int tenths) const { return (static_cast<int64_t>(Resolution()) * tenths * 10 + 1417) / 2835; }

void EditText::Begin(const _TYRCandInf* list, const TYR::ITYRRect& rect, bool horizontal, int slope) {
  m_pList = const_cast<_TYRCandInf*>(list);
  m_rect.Set(rect);
  m_bHorizontal = horizontal;
  m_nSlope = slope;
  m_nA = horizontal ? -1 : rect.Left();
  m_nB = -1;
  m_nS = 0;
  m_nG = INT_MAX;
  m_nM = INT_MAX;
  m_bBreakSeen = false;
}

namespace {
// The slope correction of a character at an offset along its line.
int64_t Drift(int64_t slope, int64_t offset) { return (slope * (offset + 1) + 5000) / 10000; }

// The band of one character: top and bottom row (horizontal) or left and
// right column (vertical), corrected for the slope.
Band CharBand(const _TYRCandInf* r, const TYR::ITYRRect& rect, bool horizontal, int slope) {
  Band b;
  if (horizontal) {
    const int64_t d = Drift(slope, r->Left() - rect.Left());
    b.lo = r->Top() - d;
    b.hi = r->Bottom() - d - 1;
  } else {
    const int64_t d = Drift(slope, r->Top() - rect.Top());
    b.lo = r->Left() + d;
    b.hi = r->Right() + d - 1;
  }
  return b;
}

void Grow(Band& band, const Band& b) {
  band.lo = std::min(band.lo, b.lo);
  band.hi = std::max(band.hi, b.hi);
}

// The lines of a list, cut at its break records.
std::vector<Line> LinesOf(_TYRCandInf* list, const TYR::ITYRRect& rect, bool horizontal, int slope) {
  std::vector<Line> lines;
  Line current{list, Band{}};
  for (_TYRCandInf* r = list; r != nullptr; r = Next(r)) {
    if (IsBreak(r)) {
      lines.push_back(current);
      current = Line{Next(r), Band{}};
      continue;
    }
    if (!IsSpace(r)) Grow(current.band, CharBand(r, rect, horizontal, slope));
  }
  if (current.head != nullptr) lines.push_back(current);
  return lines;
}
}  // namespace

void EditText::Measure() {
  int64_t leastLeft = INT64_MAX;
  for (_TYRCandInf* r = m_pList; r != nullptr; r = Next(r)) {
    if (IsBreak(r)) {
      m_bBreakSeen = true;
      continue;
    }
    if (IsSpace(r)) continue;
    const Band b = CharBand(r, m_rect, m_bHorizontal, m_nSlope);
    if (m_bHorizontal) {
      const int64_t d = Drift(m_nSlope, r->Left() - m_rect.Left());
      m_nA = std::max(m_nA, b.hi);
      m_nB = std::max(m_nB, r->Right() + (m_nSlope * d + 5000) / 10000 - 1);
    } else {
      const int64_t d = Drift(m_nSlope, r->Top() - m_rect.Top());
      leastLeft = std::min(leastLeft, b.lo);
      m_nB = std::max(m_nB, r->Bottom() + (m_nSlope * d + 5000) / 10000 - 1);
    }
  }
  if (!m_bHorizontal && leastLeft != INT64_MAX) m_nA = leastLeft;

  // The smallest positive gap between neighbouring lines.
  const Band* previous = nullptr;
  const std::vector<Line> lines = LinesOf(m_pList, m_rect, m_bHorizontal, m_nSlope);
  for (const Line& line : lines) {
    if (line.band.Empty()) continue;
    if (previous != nullptr) {
      const int64_t gap = 100 * (m_bHorizontal ? line.band.lo - previous->hi + 1 : previous->lo - line.band.hi + 1);
      if (gap > 0 && gap < m_nG) m_nG = gap;
    }
    previous = &line.band;
  }

  // Two weighing passes: the second drops what is far above the mean.
  int count = 0;
  int64_t sum = 0;
  for (const _TYRCandInf* r = m_pList; r != nullptr; r = Next(r)) Weigh(r, &count, &sum, 0);
  const int64_t limit = count > 0 ? 3 * (sum / count) / 2 : -1;
  count = 0;
  sum = 0;
  for (const _TYRCandInf* r = m_pList; r != nullptr; r = Next(r)) Weigh(r, &count, &sum, limit);
  m_nS = count > 0 ? sum / count : PointsToSize(105);

  const int64_t s7 = m_nS * 71 / 100;
  if (!m_bBreakSeen || m_nS == 0) {
    m_nG = s7;
  } else if (m_nG > m_nS) {
    // The smallest gap spans k empty lines: take the lines out.
    const int64_t k = ((m_nS + s7) / 2 - s7 + m_nG) / (m_nS + s7);
    const int64_t previousG = m_nG;
    m_nG = (m_nG - k * m_nS) / (k + 1);
    if (m_nG < 0) {
      if (k != 0) m_nS = previousG / k;
      m_nG = 0;
    }
  }
  m_nM = 0;
}

// --- Empty lines ----------------------------------------------------------------

namespace {
// The first record of a line that is neither a space nor a break (null
// when the line has none).
_TYRCandInf* FirstChar(_TYRCandInf* head) {
  for (_TYRCandInf* r = head; r != nullptr && !IsBreak(r); r = Next(r))
    if (!IsSpace(r)) return r;
  return nullptr;
}

// The band of a line from its first record to its break.
Band BandFrom(_TYRCandInf* head, const TYR::ITYRRect& rect, int slope) {
  Band band;
  for (_TYRCandInf* r = head; r != nullptr && !IsBreak(r); r = Next(r))
    if (!IsSpace(r)) Grow(band, CharBand(r, rect, true, slope));
  return band;
}

// Links r in front of `before` (taking it out of its place first).
void MoveBefore(_TYRCandInf* r, _TYRCandInf* before) {
  r->RemoveMe();
  if (IListElm* previous = before->GetPrev()) previous->PutNext(r);
  r->PutNext(before);
}

// A line the walk has passed: its first record, its band, where it begins.
struct Passed {
  _TYRCandInf* head;
  Band band;
  int begin;
};

// A tall first character that reaches up beside earlier lines (an initial
// letter) belongs to the earliest line its top reaches into: the leading
// characters that end left of where the previous line begins go to the
// front of that line, marked with the doubled-size bit (0x100).
void MoveLeadingCharacters(Line& line, std::vector<Passed>& passed, _TYRCandInf*& list, const TYR::ITYRRect& rect,
                           int slope) {
  if (passed.empty()) return;
  const Passed& above = passed.back();
  _TYRCandInf* lead = FirstChar(line.head);
  if (lead == nullptr) return;
  const int quarter = lead->Width() / 4;
  if (!(lead->Right() - quarter < above.begin && 3 * line.band.lo < above.band.lo + 2 * above.band.hi &&
        line.band.hi - line.band.lo > above.band.hi - above.band.lo))
    return;
  Passed* target = nullptr;
  for (Passed& p : passed)
    if (p.band.hi >= line.band.lo) {
      target = &p;
      break;
    }
  if (target == nullptr) return;
  _TYRCandInf* r = lead;
  _TYRCandInf* firstMoved = nullptr;
  while (r != nullptr && !IsBreak(r) && r->Right() - quarter < above.begin && r->Top() > 0 &&
         r->Top() < target->band.hi) {
    _TYRCandInf* following = Next(r);
    if (r == line.head) line.head = following;
    MoveBefore(r, target->head);
    r->eff |= 0x100;
    if (firstMoved == nullptr) firstMoved = r;
    r = following;
  }
  if (firstMoved == nullptr) return;
  if (target->head == list) list = firstMoved;
  target->head = firstMoved;
  line.band = line.head != nullptr && !IsBreak(line.head) ? BandFrom(line.head, rect, slope) : Band{};
}
}  // namespace

void EditText::InsertEmptyLines() {
  const int64_t pitch = m_nS + m_nG;
  if (pitch <= 0 || m_pFactory == nullptr) return;
  std::vector<Line> lines = LinesOf(m_pList, m_rect, m_bHorizontal, m_nSlope);
  std::vector<Passed> passed;
  int64_t previous = m_bHorizontal ? 0 : m_rect.Right() - 1;
  bool first = true;
  for (Line& line : lines) {
    if (line.band.Empty()) break;
    int64_t gap;
    if (m_bHorizontal) {
      if (!first) MoveLeadingCharacters(line, passed, m_pList, m_rect, m_nSlope);
      if (line.band.Empty()) continue;
      gap = first ? (line.band.lo - m_rect.Top() - 1) * 100 : (line.band.lo - previous - 1) * 100 - m_nG;
      previous = line.band.hi;
      passed.push_back(Passed{line.head, line.band, FirstChar(line.head)->Left()});
    } else {
      gap = (previous - line.band.hi - 1) * 100 - (first ? 0 : m_nG);
      previous = line.band.lo;
    }
    first = false;
    const int64_t n = std::min<int64_t>((pitch + 5 * gap) * 2 / (10 * pitch), kMaxEmptyLines);
    for (int64_t i = 0; i < n; ++i) {
      auto* empty = dynamic_cast<_TYRCandInf*>(m_pFactory->Create(kBreak));
      if (empty == nullptr) TYR_THROW(1, u"EditText::SetAttribute");
      if (IListElm* before = line.head->GetPrev()) before->PutNext(empty);
      empty->PutNext(line.head);
      if (line.head == m_pList) m_pList = empty;
    }
  }
}

// --- Refining -------------------------------------------------------------------

void EditText::Refine(bool variant) {
  if (m_nA == -1 || m_nB == -1) return;
  m_nS = std::max(m_nS, PointsToSize(60));
  if (variant) RefineVariant();
  else RefineFixed();
}

namespace {
// Lines for refining: the characters of each (records other than breaks),
// their cells (2 each, 1 for half-width printable ASCII) and tenths (10
// each, 5 half-width), and L: breaks + 1 - breaks at the end of the list.
struct LineCounts {
  std::vector<std::pair<int64_t, int64_t>> lines;  // characters, cells or tenths
  int64_t count = 0;                                // L
};

LineCounts CountLines(const _TYRCandInf* list, bool tenths) {
  LineCounts out;
  int64_t breaks = 0, trailing = 0, n = 0, units = 0;
  for (const _TYRCandInf* r = list; r != nullptr; r = Next(r)) {
    if (IsBreak(r)) {
      out.lines.emplace_back(n, units);
      n = units = 0;
      ++breaks;
      ++trailing;
      continue;
    }
    trailing = 0;
    ++n;
    const char16_t c = r->GetCode(0);
    if (tenths) units += r->IsHankaku() ? 5 : 10;
    else units += r->IsHankaku() && c >= 0x20 && c <= 0x7E ? 1 : 2;
  }
  if (n > 0) out.lines.emplace_back(n, units);
  out.count = breaks + 1 - trailing;
  return out;
}
}  // namespace

void EditText::RefineFixed() {
  const int64_t D = 100 * (m_bHorizontal ? m_nB - m_rect.Left() + 1 : m_nB - m_rect.Top() + 1);
  const int64_t E = 100 * (m_bHorizontal ? m_nA - m_rect.Top() + 1 : m_rect.Right() - m_nA);
  m_nS = m_nS * 5 / 4;
  const LineCounts lines = CountLines(m_pList, false);
  for (const auto& [n, c] : lines.lines) {
    if (n > 1) {
      const int64_t x = 5 * (2 * D - m_nS * c) / (10 * n - 10);
      if (x < 100) {
        m_nM = 0;
        if (c > 0) m_nS = std::min(m_nS, 2 * D / c);
      } else {
        m_nM = std::min(m_nM, x);
      }
    } else if (m_nS * c > 2 * D && m_nS > D) {
      m_nS = D;
    }
  }
  const int64_t L = lines.count;
  if (L > 1) {
    const int64_t x = (E - m_nS * L) / (L - 1);
    if (x >= 100) {
      m_nG = x;
    } else {
      m_nG = 0;
      m_nS = std::min(m_nS, E / L);
    }
  } else if (m_nS * L > E && m_nS > E) {
    m_nS = E;
  }
}

void EditText::RefineVariant() {
  const int64_t D = 100 * (m_bHorizontal ? m_nB - m_rect.Left() + 1 : m_nB - m_rect.Top() + 1);
  const int64_t E = 100 * (m_bHorizontal ? m_nA - m_rect.Top() + 1 : m_rect.Right() - m_nA);
  m_nS = m_nS * 105 / 100;
  const LineCounts lines = CountLines(m_pList, true);
  for (const auto& [n, t] : lines.lines) {
    if (t <= 0) continue;
    const int64_t h = m_bHorizontal ? 5 * D / (10 * t) + 100LL * m_rect.Width() : D;
    if (n > 1) {
      const int64_t x = (10 * h - m_nS * t) / (10 * n - 10);
      if (x < 100) {
        m_nM = 0;
        m_nS = std::min(m_nS, 10 * h / t);
      } else {
        m_nM = std::min(m_nM, x);
      }
    } else if (m_nS * t > 10 * h && m_nS > h) {
      m_nS = h;
    }
  }
  const int64_t L = lines.count;
  const int64_t E2 = m_bHorizontal && L > 0 ? E + 5 * E / (100 * L) : E;
  if (L > 1) {
    const int64_t x = (E2 - m_nS * L) / (L - 1);
    if (x < 100) {
      m_nG = 0;
      m_nS = std::min(m_nS, E2 / L);
    } else if (!m_bHorizontal) {
      m_nG = x;
    } else {
      const int64_t R = Resolution();
      const int64_t rounded = (m_nS + R - 1) / R * R;
      m_nG = std::max<int64_t>(0, (E - rounded * L) / (L - 1));
    }
  } else if (m_nS * L > E2 && m_nS > E2) {
    m_nS = E2;
  }
}

// --- The operations -------------------------------------------------------------

_TYRCandInf* EditText::SetAttribute(_TYRCandInf* list, const TYR::ITYRRect& rect, bool variant, bool horizontal,
                                    int slope) {
  Begin(list, rect, horizontal, slope);
  Measure();
  InsertEmptyLines();
  Refine(variant);
  const int32_t size = static_cast<int32_t>(std::clamp<int64_t>(m_nS, INT32_MIN, INT32_MAX));
  for (_TYRCandInf* r = m_pList; r != nullptr; r = Next(r)) r->sz = size;
  return m_pList;
}

void EditText::CalcFontSize(const _TYRCandInf* list, const TYR::ITYRRect& rect, bool horizontal, bool variant) {
  Begin(list, rect, horizontal, 0);
  Measure();
  Refine(variant);
}

void EditText::GetFontSize(int* size, int* gapMin, int* pitch) {
  const int64_t R = Resolution();
  if (size != nullptr) *size = static_cast<int>(std::clamp<int64_t>(((m_nS / 10) * 2835 + R / 2) / R, INT_MIN, INT_MAX));
  if (gapMin != nullptr) *gapMin = m_nM > 40000 ? 400 : static_cast<int>((m_nM + 50) / 100);
  if (pitch != nullptr) *pitch = m_nG > 40000 ? 400 : static_cast<int>((m_nG + 50) / 100);
}
