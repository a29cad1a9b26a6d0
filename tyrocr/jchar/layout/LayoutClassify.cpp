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
  *doc = SetDocCharInfo(&m_rec.list[kListChar]);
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
  return 0;
}
