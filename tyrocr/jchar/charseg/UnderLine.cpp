// Underline removal: base boxes that carry a rule along their lower edge
// (right edge in vertical lines) get the rule blanked in the page image,
// the line is labelled again so that its characters fall apart, the
// blanked bytes are put back and the base boxes are built anew.
#include <algorithm>
#include <memory>
#include <vector>

#include "jchar/charseg/SegWork.h"
#include "jchar/charseg/TYRJCharSeg.h"
#include "velko/core/TYRException.h"

namespace {

bool Pixel(const tagTYR_IMAGE* im, int x, int y) {
  return (im->bits[static_cast<size_t>(y) * im->bytesPerRow + x / 8] >> (7 - x % 8)) & 1;
}

// One analysed row of a box: its segments' black percentages and mean.
struct SegRow {
  std::vector<int> pct;
  std::vector<int> from, to;  // inclusive x of each segment
  int mean = 0;
  bool AnyFull() const { return std::find(pct.begin(), pct.end(), 100) != pct.end(); }
};

// Follows fully black segments from segment `from` on (the lines that
// reach it marked in reach), each step one line aside at most; the last
// segment reached.
int ChainReach(const std::vector<SegRow>& lines, int from, std::vector<bool> reach) {
  const int count = static_cast<int>(lines.size()), n = static_cast<int>(lines[0].pct.size());
  int reached = from;
  for (int i = from + 1; i < n; ++i) {
    std::vector<bool> next(count, false);
    bool any = false;
    for (int k = 0; k < count; ++k) {
      if (lines[k].pct[i] != 100) continue;
      for (int d = -1; d <= 1; ++d)
        if (k + d >= 0 && k + d < count && reach[k + d]) next[k] = true;
      any = any || next[k];
    }
    if (!any) break;
    reach.swap(next);
    reached = i;
  }
  return reached;
}

// The blanked bytes of one line, put back after the relabelling.
struct SpanLog {
  static constexpr int kSpans = 1000, kBytes = 4200;
  struct Span {
    uint8_t* at;
    int count, saved;
  };
  std::vector<Span> spans;
  std::vector<uint8_t> saved;
  // false when the log is full (nothing more blanked).
  bool Blank(tagTYR_IMAGE* im, int y, int x0, int x1) {
    if (static_cast<int>(spans.size()) >= kSpans) return false;
    uint8_t* row = im->bits + static_cast<size_t>(y) * im->bytesPerRow;
    const int b0 = x0 / 8, b1 = std::min(x1 / 8, im->bytesPerRow - 1);
    if (static_cast<int>(saved.size()) + (b1 - b0 + 1) > kBytes) return false;
    spans.push_back({row + b0, b1 - b0 + 1, static_cast<int>(saved.size())});
    for (int b = b0; b <= b1; ++b) saved.push_back(row[b]), row[b] = 0;
    return true;
  }
  void Restore() {
    for (const Span& s : spans)
      for (int i = 0; i < s.count; ++i) s.at[i] = saved[s.saved + i];
    spans.clear();
    saved.clear();
  }
};

class UnderlineBox {
 public:
  UnderlineBox(const tagTYR_IMAGE* im, const _BSBOX* b)
      : m_im(im), m_l(b->left), m_t(b->top), m_r(b->right), m_b(b->bottom), m_w(m_r - m_l + 1), m_h(m_b - m_t + 1) {
    m_seg = m_h <= 8 ? m_h : m_h / 4;
  }

  // Row k counted from the bottom (0 = the bottom row); false when it has
  // more than 101 segments.
  bool Row(int k, SegRow* row) const {
    const int y = m_b - k;
    int n = m_w / m_seg;
    if (n == 0) n = 1;
    if (m_w - n * m_seg >= (m_seg + 1) / 2 && m_w > n * m_seg) ++n;  // a long remainder is a segment
    if (n > 101) return false;
    row->pct.assign(n, 0), row->from.assign(n, 0), row->to.assign(n, 0);
    int64_t total = 0;
    for (int i = 0; i < n; ++i) {
      const int x0 = m_l + i * m_seg, x1 = i == n - 1 ? m_r : x0 + m_seg - 1;
      int black = 0;
      for (int x = x0; x <= x1; ++x) black += Pixel(m_im, x, y);
      row->from[i] = x0, row->to[i] = x1;
      row->pct[i] = black * 100 / (x1 - x0 + 1);
      total += row->pct[i];
    }
    row->mean = static_cast<int>(total / n);
    return true;
  }

  bool HasRuleRow() const {
    for (int r = 3 * m_h / 4; r <= m_h - 2; ++r) {
      int black = 0;
      for (int x = m_l; x <= m_r; ++x) black += Pixel(m_im, x, m_t + r);
      if (black * 100 > 79 * m_w) return true;
    }
    return false;
  }

  // The underline test over the analysed rows (bottom first).
  bool Find(std::vector<SegRow>* rows) const {
    if (!HasRuleRow()) return false;
    const int count = (m_h - 1) / 4 + 1;
    rows->assign(count, SegRow());
    for (int k = 0; k < count; ++k)
      if (!Row(k, &(*rows)[k])) return false;
    bool all = true;
    for (const SegRow& r : *rows)
      for (int p : r.pct) all = all && p == 100;
    if (all) return true;
    const int n = static_cast<int>((*rows)[0].pct.size());
    int leftSeg = -1, leftRow = -1, rightSeg = -1, rightRow = -1;
    for (int k = 0; k < count; ++k)
      for (int i = 0; i < n; ++i)
        if ((*rows)[k].pct[i] == 100) {
          if (leftSeg < 0 || i < leftSeg) leftSeg = i, leftRow = k;
          if (i > rightSeg) rightSeg = i, rightRow = k;
        }
    if (leftSeg < 0 || (leftRow >= 2 && rightRow >= 2) || n < 2) return false;
    // Follow fully black segments rightward, a row up or down per step.
    std::vector<bool> reach(count, false);
    reach[leftRow] = true;
    const int reached = ChainReach(*rows, leftSeg, reach);
    return (reached - leftSeg + 1) * 100 / (n - 1) > 90;
  }

  // Blanks the rule; -1 when the log is full, 0 when the rule is too thick
  // to count, 1 when blanked.
  int Blank(const std::vector<SegRow>& rows, tagTYR_IMAGE* image, SpanLog* log) const {
    int start = 0;
    for (int k = 1; k < static_cast<int>(rows.size()); ++k)
      if (rows[k].mean >= rows[start].mean) start = k;
    std::vector<SegRow> rule(rows.begin(), rows.begin() + start + 1);
    for (int k = start + 1; k < m_h; ++k) {
      SegRow next;
      if (!Row(k, &next)) break;
      const int cur = rule.back().mean;
      if (!next.AnyFull() || next.mean * 100 <= cur * 50 || next.mean > cur) break;
      rule.push_back(next);
    }
    if (static_cast<int>(rule.size()) - 1 > (m_h - 1) / 2) return 0;
    for (int k = 0; k < static_cast<int>(rule.size()); ++k) {
      const SegRow& r = rule[k];
      const int n = static_cast<int>(r.pct.size());
      int f = 0;
      while (f < n && r.pct[f] != 100) ++f;
      if (f == n) continue;
      int l = n - 1;
      while (r.pct[l] != 100) --l;
      int a = f, b = l;
      while (a > 0 && r.pct[a - 1] > 0) --a;
      while (b < n - 1 && r.pct[b + 1] > 0) ++b;
      const int x0 = a > 0 ? r.from[a - 1] : r.from[0];
      const int x1 = b < n - 1 ? r.to[b + 1] : m_r;
      if (!log->Blank(image, m_b - k, x0, x1)) return -1;
    }
    return 1;
  }

  int Height() const { return m_h; }
  int Width() const { return m_w; }

 private:
  const tagTYR_IMAGE* m_im;
  int m_l, m_t, m_r, m_b, m_w, m_h, m_seg;
};

}  // namespace

// Blanks the rules of the line's candidate boxes (Box: UnderlineBox or
// SideLineBox); true when at least one was counted and the line must be
// labelled again. A full log puts everything back and gives false.
template <class Box, class Candidate>
static bool BlankRules(const TYRSegLine* line, tagTYR_IMAGE* image, SpanLog* log, Candidate candidate) {
  int counted = 0;
  for (const _BSBOX* b = line->baseBoxes; b != nullptr; b = b->next) {
    Box box(image, b);
    if (!candidate(box.Width(), box.Height())) continue;
    std::vector<SegRow> lines;
    if (!box.Find(&lines)) continue;
    const int r = box.Blank(lines, image, log);
    if (r < 0) {  // the log is full: the line stays as it was
      log->Restore();
      return false;
    }
    counted += r;
  }
  if (counted == 0) log->Restore();
  return counted > 0;
}

void TYRJCharSeg::CsUnderLine(TYRSegLine* line, int linePitch, int origin, int slope, tagTYR_IMAGE* image) {
  if (line->baseBoxes == nullptr) throw TYRExceptionJump(516, u"TYRJCharSeg::CsUnderLine", __FILE__, __LINE__);
  if (image == nullptr || image->bits == nullptr) return;
  SpanLog log;
  int tallest = 0;
  for (const _BSBOX* b = line->baseBoxes; b != nullptr; b = b->next) tallest = std::max(tallest, b->bottom - b->top + 1);
  const bool found = BlankRules<UnderlineBox>(line, image, &log, [&](int w, int h) {
    return h < m_nMaxCharSize && h >= 8 && w / h >= 2 && h > tallest / 2;
  });
  if (found) RelabelLine(line, linePitch, origin, slope, image, &log, true);
}

// Labels the line's rectangle with the rules blanked, puts the blanked
// bytes back, keeps the fit boxes and builds the base boxes again.
void TYRJCharSeg::RelabelLine(TYRSegLine* line, int linePitch, int origin, int slope, tagTYR_IMAGE* image,
                              void* spanLog, bool hor) {
  SpanLog& log = *static_cast<SpanLog*>(spanLog);
  TYR::ITYRRect rect;
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  for (const _BSBOX* b = line->baseBoxes; b != nullptr; b = b->next) {
    left = std::min<int>(left, b->left), top = std::min<int>(top, b->top);
    right = std::max<int>(right, b->right), bottom = std::max<int>(bottom, b->bottom);
  }
  rect.Set2(left, top, right + 1, bottom + 1);
  const char16_t* failed = hor ? u"TYRJCharSeg::CsUnderLine-2" : u"TYRJCharSeg::CsVUnderLine-2";
  _OUTBOX* chain = nullptr;
  bool ok = false;
  try {
    std::unique_ptr<TYRLabel> label(new (m_pMem) TYRLabel(image, &m_OutBoxes));
    ok = label->GetRect(rect, &chain);
  } catch (...) {
    log.Restore();
    throw;
  }
  log.Restore();
  if (!ok) throw TYRExceptionJump(516, failed, __FILE__, __LINE__);
  // Remnants of the rule and unfit boxes are dropped.
  _OUTBOX* kept = nullptr;
  _OUTBOX** tail = &kept;
  for (_OUTBOX* o = chain; o != nullptr;) {
    _OUTBOX* next = o->next;
    const int ow = o->x1 - o->x0 + 1, oh = o->y1 - o->y0 + 1;
    const bool drop = hor ? (ow * oh <= 3 || (oh <= 2 && ow >= 5 * oh) || ow >= m_nMaxCharSize ||
                             oh >= m_nMaxCharSize || std::min(ow, oh) * 100 / std::max(ow, oh) < 2)
                          : ((oh <= 2 && ow <= 1) || (oh <= 1 && ow <= 2));
    if (!drop) {
      *tail = o;
      tail = &o->next;
    }
    o = next;
  }
  *tail = nullptr;
  if (!hor && kept == nullptr) throw TYRExceptionJump(516, u"TYRJCharSeg::CsVUnderLine", __FILE__, __LINE__);
  line->baseBoxes = nullptr;
  line->outBoxes = kept;
  if (hor)
    Sort_x1_1(&line->outBoxes);
  else
    Sort_y1_1(&line->outBoxes);
  BuildBaseBoxes(line, linePitch, origin, slope, false);
}

namespace {

// The side-line analysis of one base box of a vertical line: columns from
// the byte of the right quarter's start to the right edge, cut into
// segments of 8 pixels down the box.
class SideLineBox {
 public:
  SideLineBox(const tagTYR_IMAGE* im, const _BSBOX* b)
      : m_im(im), m_l(b->left), m_t(b->top), m_r(b->right), m_b(b->bottom), m_w(m_r - m_l + 1), m_h(m_b - m_t + 1) {
    m_seg = m_h <= 8 ? m_h : 8;
    m_c0 = std::max(m_l, (m_l + 3 * m_w / 4) / 8 * 8);
  }

  SegRow Column(int x) const {
    SegRow c;
    int n = std::max(1, m_h / m_seg);
    if (m_h - n * m_seg >= (m_seg + 1) / 2 && m_h > n * m_seg) ++n;
    c.pct.assign(n, 0), c.from.assign(n, 0), c.to.assign(n, 0);
    int64_t total = 0;
    for (int i = 0; i < n; ++i) {
      const int y0 = m_t + i * m_seg, y1 = i == n - 1 ? m_b : y0 + m_seg - 1;
      int black = 0;
      for (int y = y0; y <= y1; ++y) black += Pixel(m_im, x, y);
      c.from[i] = y0, c.to[i] = y1;
      c.pct[i] = black * 100 / (y1 - y0 + 1);
      total += c.pct[i];
    }
    c.mean = static_cast<int>(total / n);
    return c;
  }

  bool Find(std::vector<SegRow>* cols) const {
    bool rule = false;
    for (int x = m_l + 3 * m_w / 4; x <= m_r && !rule; ++x) {
      int black = 0;
      for (int y = m_t; y <= m_b; ++y) black += Pixel(m_im, x, y);
      rule = black * 100 > 94 * m_h;
    }
    if (!rule || m_r - m_c0 + 1 > 100) return false;
    cols->clear();
    for (int x = m_c0; x <= m_r; ++x) cols->push_back(Column(x));
    bool all = true;
    for (const SegRow& c : *cols)
      for (int p : c.pct) all = all && p == 100;
    if (all) return true;
    const int count = static_cast<int>(cols->size()), n = static_cast<int>((*cols)[0].pct.size());
    if (n < 2) return false;
    // The chain of fully black segments from the topmost one down, a column
    // aside per step at most.
    int i0 = -1;
    std::vector<bool> reach(count, false);
    for (int i = 0; i < n && i0 < 0; ++i)
      for (int k = 0; k < count; ++k)
        if ((*cols)[k].pct[i] == 100) reach[k] = true, i0 = i;
    if (i0 < 0) return false;
    const int reached = ChainReach(*cols, i0, reach);
    return (reached - i0 + 1) * 100 / (n - 1) > 90;
  }

  int Blank(const std::vector<SegRow>& cols, tagTYR_IMAGE* image, SpanLog* log) const {
    int start = 0;
    for (int k = 1; k < static_cast<int>(cols.size()); ++k)
      if (cols[k].mean > cols[start].mean) start = k;
    int leftmost = m_c0 + start;
    for (int x = leftmost - 1; x >= m_l; --x) {
      const SegRow c = Column(x), cur = Column(leftmost);
      if (!c.AnyFull() || c.mean * 100 <= cur.mean * 60 || c.mean > cur.mean) break;
      leftmost = x;
    }
    const int ruleColumns = m_r - leftmost + 1;
    if ((m_w - 1) / 2 < ruleColumns) return 0;
    for (int x = leftmost; x <= m_r; ++x) {
      const SegRow c = Column(x);
      for (size_t i = 0; i < c.pct.size(); ++i) {
        if (c.pct[i] != 100) continue;
        for (int y = c.from[i]; y <= c.to[i]; ++y)
          if (!log->Blank(image, y, x, x)) return -1;
      }
    }
    return 1;
  }

  int Height() const { return m_h; }
  int Width() const { return m_w; }

 private:
  const tagTYR_IMAGE* m_im;
  int m_l, m_t, m_r, m_b, m_w, m_h, m_seg, m_c0;
};

}  // namespace

void TYRJCharSeg::CsVUnderLine(TYRSegLine* line, int linePitch, int origin, int slope, tagTYR_IMAGE* image) {
  if (line->baseBoxes == nullptr) throw TYRExceptionJump(516, u"TYRJCharSeg::CsVUnderLine", __FILE__, __LINE__);
  if (image == nullptr || image->bits == nullptr) return;
  SpanLog log;
  int widest = 0;
  for (const _BSBOX* b = line->baseBoxes; b != nullptr; b = b->next) widest = std::max(widest, b->right - b->left + 1);
  const bool found = BlankRules<SideLineBox>(line, image, &log, [&](int w, int h) {
    return w >= 39 && h / w >= 2 && w > widest / 2 && w < m_nMaxCharSize;
  });
  if (found) RelabelLine(line, linePitch, origin, slope, image, &log, false);
}
