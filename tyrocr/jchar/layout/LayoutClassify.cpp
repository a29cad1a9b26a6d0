// ClassifyCircumRect: the first half of every layout pass. Traces the boxes,
// builds frames for stacks of aligned long rules, erases specks, runs the
// merges and leaves text lines, diagrams, rules and tiny boxes in the lists.
#include <algorithm>
#include <vector>

#include "jchar/layout/TYRLayout.h"

using namespace layout;

namespace {

bool ByTop(const _BOXLIS* a, const _BOXLIS* b) { return a->top < b->top; }

// Window sums of k bins starting at every bin.
std::vector<int> Windows(const std::vector<int>& h, int k) {
  std::vector<int> w(h.size(), 0);
  for (size_t j = 0; j < h.size(); ++j)
    for (size_t i = j; i < j + static_cast<size_t>(k) && i < h.size(); ++i) w[j] += h[i];
  return w;
}

int64_t OverlapArea(const LayRect& a, const LayRect& b) {
  const int w = std::min(a.right, b.right) - std::max(a.left, b.left);
  const int h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
  return (w > 0 && h > 0) ? static_cast<int64_t>(w) * h : 0;
}

}  // namespace

void TYRLayout::RuleFrames(int w, bool byRight, _BOXLIS*& frames) {
  TYRLayout& lay = *this;
  const int k = std::max(1, lay.Dpi() * 10 / 300);
  const int bins = w / 2 + 1;
  std::vector<_BOXLIS*> rules;
  for (_BOXLIS* r = lay.Lists().list[kListRuleH]; r; r = r->next)
    if (r->width > w / 3) rules.push_back(r);
  auto e1 = [byRight](const _BOXLIS* r) { return (byRight ? r->right : r->left) / 2; };
  auto e2 = [byRight](const _BOXLIS* r) { return (byRight ? r->left : r->right) / 2; };
  auto bin = [bins](int v) { return std::clamp(v, 0, bins - 1); };
  std::vector<int> h(bins, 0);
  for (_BOXLIS* r : rules) ++h[bin(e1(r))];
  const std::vector<int> win = Windows(h, k);
  for (int j = 0; j < bins - k;) {
    if (!(win[j] > 2 && win[j] > win[j + 1])) {
      ++j;
      continue;
    }
    std::vector<_BOXLIS*> col;
    for (_BOXLIS* r : rules)
      if (e1(r) >= j && e1(r) < j + k) col.push_back(r);
    std::sort(col.begin(), col.end(), ByTop);
    size_t start = 0;
    for (size_t i = 0; i < col.size(); ++i) {
      const bool end = i + 1 == col.size() || col[i]->width < 5 * (col[i + 1]->top - col[i]->top);
      if (!end) continue;
      if (i + 1 - start > 4) {
        std::vector<int> h2(bins, 0);
        for (size_t g = start; g <= i; ++g) ++h2[bin(e2(col[g]))];
        const std::vector<int> win2 = Windows(h2, k);
        int best = 0;
        // Every window that starts a full k bins before the end, the last
        // one (ending at the area's last column) included.
        for (int t = 0; t <= bins - k && t < static_cast<int>(win2.size()); ++t)
          if (win2[t] > win2[best]) best = t;
        if (win2[best] > 2) {
          LayRect u{};
          bool any = false;
          for (size_t g = start; g <= i; ++g)
            if (e2(col[g]) >= best && e2(col[g]) < best + k) {
              if (any)
                u.Add(*col[g]);
              else
                u = *col[g];
              any = true;
            }
          _BOXLIS* into = nullptr;
          for (_BOXLIS* f = frames; f; f = f->next)
            if (u.width > 0 && u.height > 0 && OverlapArea(*f, u) * 1000 > static_cast<int64_t>(u.width) * u.height * 250) {
              into = f;
              break;
            }
          if (into) {
            into->Add(u);
          } else if (_BOXLIS* f = lay.SetPixboxData(u.left, u.right, u.top, u.bottom, nullptr)) {
            f->black = static_cast<int32_t>(static_cast<int64_t>(u.width) * u.height / 10);
            f->size = col[start]->size;
            ListPushHead(frames, f);
          }
        }
      }
      start = i + 1;
    }
    j += k;
  }
}

// Table boxes take in the rules near them.
static void TablesTakeRules(TYRLayout& lay) {
  _PIXREC& rec = lay.Lists();
  for (_BOXLIS* d = rec.list[kListDiag]; d; d = d->next) {
    if (d->kind != kKindTable) continue;
    for (int pass = 0; pass < 2; ++pass) {
      const bool vert = pass == 1;
      _BOXLIS*& rules = rec.list[vert ? kListRuleV : kListRuleH];
      for (_BOXLIS* l = rules; l;) {
        LayRect win;
        win.Set2(d->left - (vert ? 30 : 15), d->top - (vert ? 15 : 30), d->right + (vert ? 30 : 15),
                 d->bottom + (vert ? 15 : 30));
        const bool big = vert ? l->height > d->height / 3 : l->width > d->width / 3;
        if (win.Contains(*l) && big && lay.PairTest(win, *l)) {
          TYRLayout::MergeBox(d, l);
          ListUnlink(rules, l);
          l = rules;
        } else {
          l = l->next;
        }
      }
    }
  }
}

// Large glyphs of a horizontal line whose neighbours in the line were cut
// into a top and a bottom part: the parts of a large kanji that stand
// above one another (the roof of 会 over its foot, the strokes of 言 over
// its 口) are each no higher than half the glyph, and at a character size
// taken from smaller text they merge into two half lines, or a glyph stays
// two boxes, while a glyph whole from top to bottom (録), a single piece,
// stands beside them or is taken for a diagram. The anchor is such a
// glyph, square within three to five, at least two and a half times the
// area's character size (two lines of that size run together are not)
// and of at most eight pieces, or a line of them (as high, and longer than
// square). It takes in the boxes beside it (no further than half its
// height from it or from what it took in) that lie within its rows (an
// eighth more above and below), are at least a third of its height and,
// when marked as columns, at least half as wide as high (a glyph's left or
// right part, no column of text); a line takes only the
// parts of a glyph, no higher than two thirds of it and no longer than a
// quarter more than it is high. When these together cover three quarters
// of its rows, anchor and boxes are one line, with every box inside it. A
// text line beside a picture is lower than a third of it, and a line of
// the anchor's height on one side alone covers its rows too.
static void JoinLargeGlyphLines(TYRLayout& lay, int cs) {
  _PIXREC& rec = lay.Lists();
  _BOXLIS*& chars = rec.list[kListChar];
  auto glyph = [cs](const _BOXLIS* g) {
    return g->count <= 8 && 2 * g->height >= 5 * cs && 5 * g->width >= 3 * g->height && 5 * g->height >= 3 * g->width;
  };
  auto line = [cs](const _BOXLIS* g) { return g->kind == kKindHori && 2 * g->height >= 5 * cs && 3 * g->width > 5 * g->height; };
  for (int li : {kListChar, kListDiag}) {
    for (_BOXLIS* g = rec.list[li]; g;) {
      _BOXLIS* const next = g->next;
      const bool isLine = line(g);
      if ((!glyph(g) && !isLine) || g->kind == kKindVert) {
        g = next;
        continue;
      }
      const int slack = g->height / 8;
      std::vector<_BOXLIS*> taken;
      LayRect u = *g;
      for (bool grew = true; grew;) {
        grew = false;
        for (_BOXLIS* x = chars; x; x = x->next) {
          if (x == g || (x->kind == kKindVert && 2 * x->width < x->height)) continue;
          if (std::find(taken.begin(), taken.end(), x) != taken.end()) continue;
          if (x->top < g->top - slack || x->bottom > g->bottom + slack || 3 * x->height < g->height) continue;
          if (isLine && (3 * x->height > 2 * g->height || 4 * x->width > 5 * g->height)) continue;
          const int gap = std::max(x->left - u.right, u.left - x->right);
          if (gap > std::min(g->width, g->height) / 2) continue;
          taken.push_back(x);
          u.Add(*x);
          grew = true;
        }
      }
      // The rows of the glyph that the boxes taken in cover.
      std::vector<char> row(static_cast<size_t>(std::max(g->height, 0)), 0);
      for (const _BOXLIS* x : taken)
        for (int y = std::max(x->top, g->top); y < std::min(x->bottom, g->bottom); ++y) row[y - g->top] = 1;
      const int covered = static_cast<int>(std::count(row.begin(), row.end(), 1));
      if (taken.empty() || 4 * covered < 3 * g->height) {
        g = next;
        continue;
      }
      _BOXLIS* joined = taken.front();
      for (size_t i = 1; i < taken.size(); ++i) {
        TYRLayout::MergeBox(joined, taken[i]);
        ListUnlink(chars, taken[i]);
      }
      ListUnlink(rec.list[li], g);
      TYRLayout::MergeBox(joined, g);
      for (_BOXLIS* x = chars; x;) {
        _BOXLIS* n = x->next;
        if (x != joined && joined->Contains(*x)) {
          TYRLayout::MergeBox(joined, x);
          ListUnlink(chars, x);
        }
        x = n;
      }
      joined->kind = kKindHori;
      g = rec.list[li];  // the lists changed: from their heads again
    }
  }
}

int TYRLayout::ClassifyCircumRect(_DOCINFO** doc, tagTYR_IMAGE* image) {
  for (auto& l : m_rec.list) l = nullptr;
  if (!GetRectOfBlackpix()) return 257;
  if (!m_rec.list[kListChar] && !m_rec.list[kListDiag] && !m_rec.list[kListRuleH] && !m_rec.list[kListRuleV])
    return 256;
  if (m_rec.list[kListRuleH]) {
    _BOXLIS* frames = nullptr;
    RuleFrames(m_nW, false, frames);
    RuleFrames(m_nW, true, frames);
    if (frames) {
      _BOXLIS* tail = frames;
      while (tail->next) tail = tail->next;
      tail->next = m_rec.list[kListDiag];
      if (tail->next) tail->next->prev = tail;
      m_rec.list[kListDiag] = frames;
    }
    for (_BOXLIS* d = m_rec.list[kListDiag]; d; d = d->next)
      for (_BOXLIS* r = m_rec.list[kListRuleH]; r;) {
        _BOXLIS* n = r->next;
        if (d->Contains(*r)) ListUnlink(m_rec.list[kListRuleH], r);
        r = n;
      }
  }
  for (_BOXLIS* t = m_rec.list[kListTiny]; t; t = t->next) ClearRectPix(m_small, *t);
  MergeOverlapCharBox();
  DeleteDiagPixbox(image);
  MergeDiagPixbox();
  TablesTakeRules(*this);
  m_bShapeLines = false;
  *doc = SetDocCharInfo(&m_rec.list[kListChar]);
  // A few lines of large type, found by their shape, are joined before the
  // merges, which would join the top pieces of their glyphs into one line
  // and the bottom pieces into another.
  if (m_bShapeLines) JoinShapeLines(&m_rec.list[kListChar], (*doc)->direction == 1);
  MergeCharacter(&m_rec.list[kListChar], *doc);
  ClassifyOtherAttrBox();
  MergeOverlapDiagBox(&m_rec.list[kListDiag]);
  if (m_bDiagDelete) DeleteBigSizePix(&m_rec.list[kListDiag], 0);
  MergeHoriRuledline(&m_rec.list[kListRuleH]);
  MergeVertRuledline(&m_rec.list[kListRuleV]);
  if (m_bDiagDelete) DeleteBigSizePix(&m_rec.list[kListDiag], 0);
  MergeCharacter2(&m_rec.list[kListChar], *doc);
  JoinLargeGlyphs(*doc, image);
  CombineHoriRubyline(&m_rec.list[kListChar], (*doc)->charSize);
  CombineVertRubyline(&m_rec.list[kListChar], (*doc)->charSize);
  if ((*doc)->direction == 0) JoinLargeGlyphLines(*this, (*doc)->charSize);
  return 0;
}
