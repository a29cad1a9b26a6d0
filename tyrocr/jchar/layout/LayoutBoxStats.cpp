// Box statistics of the layout analyser: character size and gap modes,
// crossing counts, the diagram-likeness test, removal of oversized boxes,
// ruby-line combination, list sorting and the box merge itself.
#include <algorithm>
#include <cmath>
#include <vector>

#include "jchar/layout/LayoutAxis.h"
#include "jchar/layout/TYRLayout.h"
#include "preproc/mono/TYRLabel.h"

using namespace layout;

namespace {

inline void Add16(int16_t* h, int i, int v) {
  int n = h[i] + v;
  h[i] = static_cast<int16_t>(n > 32767 ? 32767 : (n < -32768 ? -32768 : n));
}

}  // namespace

void TYRLayout::MergeBox(_BOXLIS* a, const _BOXLIS* b) {
  a->Add(*b);
  a->size = std::max(a->size, b->size);
  a->hgap = std::max(a->hgap, b->hgap);
  a->count = static_cast<int16_t>(std::min(a->count + b->count, 32767));  // saturates, as the histogram does
  a->black += b->black;
}

bool TYRLayout::PairTest(const LayRect& a, const LayRect& b) const {
  // The first area that holds either box decides: it must hold both.
  for (const LayRect& r : m_reversed) {
    const bool ia = r.Contains(a), ib = r.Contains(b);
    if (ia || ib) return ia && ib;
  }
  return true;
}

int TYRLayout::AverageCharBoxSize(_BOXLIS* list) {
  const int m = m_nMaxChar;
  if (m < 8 || !m_pHist || m + 2 > m_nHist) return 8;
  std::fill(m_pHist, m_pHist + m + 2, 0);
  auto vote = [&](int a, int b) {
    if (a >= m) return;
    int v = 1;
    if (a > 7 && b / a >= 1) v += b / a - 1;
    if (a >= 1) Add16(m_pHist, a - 1, v);
    Add16(m_pHist, a, v);
    Add16(m_pHist, a + 1, v);
  };
  for (_BOXLIS* b = list; b; b = b->next) {
    vote(b->width, b->height);
    vote(b->height, b->width);
  }
  int best = 8;
  for (int i = 8; i <= m; ++i)
    if (m_pHist[i] >= m_pHist[best]) best = i;
  return best;
}

namespace {

bool LessLeft(const _BOXLIS* a, const _BOXLIS* b) { return a->left < b->left; }
bool LessTop(const _BOXLIS* a, const _BOXLIS* b) { return a->top < b->top; }
bool MoreRight(const _BOXLIS* a, const _BOXLIS* b) { return a->right > b->right; }

}  // namespace

// A stroke standing in a row across the measured direction: a box at least
// twice as long along ax as across that has a glyph of about its length
// (three quarters to four thirds) beside it, nearer than its length and
// nearer than any glyph (a third of its length or more) before or after it
// along ax. Such a box is one thin character of a line set across (a lone
// 1, l or I in large type), not characters run together along ax; in a
// column the glyphs of the column lie nearer than those of the next one.
// Only boxes at least 8 across are asked, so the work stays bounded by the
// page's area.
bool TYRLayout::StandsInRowAcross(_BOXLIS* list, const _BOXLIS* b, bool vert) {
  const Ax ax{vert};
  const int along = ax.AL(*b);
  if (along < 2 * ax.CL(*b)) return false;
  int beside = along, before = 0x7FFFFFFF;
  for (const _BOXLIS* c = list; c; c = c->next) {
    if (c == b) continue;
    if (ax.OverlapAcross(*b, *c)) {
      if (3 * ax.AL(*c) < along) continue;  // a dot or a speck, not a glyph
      const int g = std::max(ax.A0(*c) - ax.A1(*b), ax.A0(*b) - ax.A1(*c));
      if (g >= 0) before = std::min(before, g);
    } else if (ax.OverlapAlong(*b, *c) && 4 * ax.AL(*c) >= 3 * along && 3 * ax.AL(*c) <= 4 * along) {
      beside = std::min(beside, std::max(ax.C0(*c) - ax.C1(*b), ax.C0(*b) - ax.C1(*c)));
    }
  }
  return beside < along && beside < before;
}

// Shared by the two gap measures: vert exchanges x and y.
static int CharDis(TYRLayout& lay, _BOXLIS** list, int* peak, int16_t* hist, int len, bool vert) {
  lay.RectQuickSort(list, vert ? LessTop : LessLeft);
  std::fill(hist, hist + len, 0);
  for (_BOXLIS* b = *list; b; b = b->next) {
    const int bw = vert ? b->height : b->width, bh = vert ? b->width : b->height;
    (vert ? b->vgap : b->hgap) = 0;
    // A box long along the direction counts as characters run together,
    // unless it is a thin character of a line set across.
    if (bh > 7 && bw / bh >= 2 && !TYRLayout::StandsInRowAcross(*list, b, vert)) Add16(hist, 0, bw / bh - 1);
    for (_BOXLIS* c = b->next; c; c = c->next) {
      const bool over = vert ? (b->left < c->right && c->left <= b->right - 1)
                             : (b->top < c->bottom && c->top <= b->bottom - 1);
      if (!over) continue;
      const int ch = vert ? c->width : c->height;
      const int g = vert ? c->top - b->bottom : c->left - b->right;
      if (g >= 0 && bh < 2 * ch && ch < 2 * bh) {
        (vert ? b->vgap : b->hgap) = static_cast<int16_t>(std::min(g, 32767));
        if (g > 0 && g - 1 < len) Add16(hist, g - 1, 1);
        if (g < len) Add16(hist, g, 1);
        if (g + 1 < len) Add16(hist, g + 1, 1);
      }
      break;
    }
  }
  int best = 0;
  for (int i = 0; i < len; ++i)
    if (hist[i] >= hist[best]) best = i;
  if (peak) *peak = len > 0 ? hist[best] : 0;
  return best;
}

int TYRLayout::AverageHoriCharDis(_BOXLIS** list, int* peak) { return CharDis(*this, list, peak, m_pHist, m_nM, false); }
int TYRLayout::AverageVertCharDis(_BOXLIS** list, int* peak) { return CharDis(*this, list, peak, m_pHist, m_nM, true); }

void TYRLayout::DeleteBigSizePix(_BOXLIS** list, int size) {
  const int limit = (size ? size : 450) * m_nDpi / 300;
  for (_BOXLIS* b = *list; b;) {
    _BOXLIS* n = b->next;
    if ((b->width >= limit || b->height >= limit) && b->kind != kKindTable) ListUnlink(*list, b);
    b = n;
  }
}

bool TYRLayout::CheckCharToDiag(const _BOXLIS* box, const void*) {
  LayRect r = *box;
  if (r.left - 1 >= 0) r.left -= 1;
  if (r.top - 1 >= 0) r.top -= 1;
  if (r.right + 1 <= m_nW) r.right += 1;
  if (r.bottom + 1 <= m_nH) r.bottom += 1;
  r.right = std::min(r.right, m_small.width);
  r.bottom = std::min(r.bottom, m_small.height);
  r.Set2(r.left, r.top, r.right, r.bottom);
  if (r.width <= 0 || r.height <= 0) return true;
  // The 8-connected components of the rectangle.
  std::vector<int> shorter;
  const int64_t boxArea = static_cast<int64_t>(box->width) * box->height;
  TYRLabel label(&m_small, nullptr);
  _OUTBOX* comps = nullptr;
  label.GetRect(TYR::ITYRRect(r.left, r.top, r.right, r.bottom), &comps);
  bool big = false;
  for (const _OUTBOX* c = comps; c; c = c->next) {
    const int w = c->x1 - c->x0 + 1, h = c->y1 - c->y0 + 1;
    if (static_cast<int64_t>(w) * h * 2 >= boxArea) big = true;
    shorter.push_back(std::min(w, h));
  }
  label.DeleteAll();
  if (big) return true;
  if (shorter.size() <= 1) return true;
  double mean = 0;
  for (int s : shorter) mean += s;
  mean /= static_cast<double>(shorter.size());
  double var = 0;
  for (int s : shorter) var += (s - mean) * (s - mean);
  var /= static_cast<double>(shorter.size());
  return std::sqrt(var) / mean > 0.8;
}

// Ruby combination; vert gives the mirror image for vertical text.
static void CombineRuby(TYRLayout& lay, _BOXLIS** list, short c, bool vert) {
  lay.RectQuickSort(list, vert ? MoreRight : LessTop);
  const int16_t own = vert ? kKindVert : kKindHori;
  const int16_t other = vert ? kKindHori : kKindVert;
  for (_BOXLIS* p = *list; p; p = p->next) {
    if (p->kind == other) continue;
    const int s = p->kind == own ? p->size : (vert ? p->width : p->height);
    for (_BOXLIS* q = p->next; q; q = q->next) {
      const int gap = vert ? p->left - q->right : q->top - p->bottom;
      if (gap > 2) break;
      const bool over = vert ? (p->top < q->bottom && q->top < p->bottom) : (p->left < q->right && q->left < p->right);
      if (!over) continue;
      if (lay.PairTest(*p, *q) && q->kind == own && s < c && q->size + 3 >= 2 * s) {
        TYRLayout::MergeBox(p, q);
        p->kind = own;
        ListUnlink(*list, q);
      }
      break;
    }
  }
}

void TYRLayout::CombineHoriRubyline(_BOXLIS** list, short c) { CombineRuby(*this, list, c, false); }
void TYRLayout::CombineVertRubyline(_BOXLIS** list, short c) { CombineRuby(*this, list, c, true); }

void TYRLayout::RectQuickSort(_BOXLIS** list, BoxLess less) {
  if (!*list || !(*list)->next || !m_ppBoxArray) return;
  int n = 0;
  for (_BOXLIS* b = *list; b && n < kMaxBoxes; b = b->next) m_ppBoxArray[n++] = b;
  std::sort(m_ppBoxArray, m_ppBoxArray + n, less);
  for (int i = 0; i < n; ++i) {
    m_ppBoxArray[i]->prev = i ? m_ppBoxArray[i - 1] : nullptr;
    m_ppBoxArray[i]->next = i + 1 < n ? m_ppBoxArray[i + 1] : nullptr;
  }
  *list = m_ppBoxArray[0];
}

int TYRLayout::RowCrossingCount(const LayRect& box) const {
  int runs = 0, lines = 0;
  const int l = std::max(box.left, 0), r = std::min(box.right, m_small.width);
  for (int y = std::max(box.top, 0); y < std::min(box.bottom, m_small.height); ++y) {
    const unsigned char* row = m_small.bits + static_cast<size_t>(y) * m_small.bytesPerRow;
    int n = 0;
    bool in = false;
    for (int x = l; x < r; ++x) {
      const bool b = (row[x >> 3] >> (7 - (x & 7))) & 1;
      if (b && !in) ++n;
      in = b;
    }
    if (n) ++lines, runs += n;
  }
  return lines ? runs * 10 / lines : 0;
}

int TYRLayout::ColumnCrossingCount(const LayRect& box) const {
  int runs = 0, lines = 0;
  const int t = std::max(box.top, 0), b = std::min(box.bottom, m_small.height);
  for (int x = std::max(box.left, 0); x < std::min(box.right, m_small.width); ++x) {
    const unsigned char* col = m_small.bits + (x >> 3);
    const unsigned char mask = static_cast<unsigned char>(0x80 >> (x & 7));
    int n = 0;
    bool in = false;
    for (int y = t; y < b; ++y) {
      const bool k = col[static_cast<size_t>(y) * m_small.bytesPerRow] & mask;
      if (k && !in) ++n;
      in = k;
    }
    if (n) ++lines, runs += n;
  }
  return lines ? runs * 10 / lines : 0;
}
