/*
 * Traces connected components while holding only two lines of runs. The calls go BeginLine, Run
 * for the line's black runs in ascending order, then EndLine, with Finish after the last line. A
 * run joins the boxes it touches on the previous line or starts a new one. A box whose run chain
 * empties can no longer grow, and its shape then decides which list it enters, if any.
 */
#include "jchar/layout/LayoutTracer.h"

namespace layout {

RunTracer::RunTracer(TYRLayout& lay, _PIXHEAD* rows, Mode mode)
    : m_lay(lay), m_prev(&rows[0]), m_cur(&rows[1]), m_mode(mode), m_swap(mode == kRulesV) {
  m_prev->count = m_prev->cursor = 0;
  m_cur->count = m_cur->cursor = 0;
}

void RunTracer::BeginLine(int line) {
  _PIXHEAD* t = m_prev;
  m_prev = m_cur;
  m_cur = t;
  m_prev->cursor = 0;
  m_cur->count = 0;
  m_cur->cursor = 0;
  m_line = line;
}

void RunTracer::Widen(_BOXLIS* b, int a0, int a1, int c0, int c1) const {
  LayRect r;
  if (m_swap)
    r.Set2(c0, a0, c1, a1);
  else
    r.Set2(a0, c0, a1, c1);
  b->Add(r);
}

bool RunTracer::Run(int pos, int len) {
  // Short runs are skipped in the rule modes, which is no failure.
  if (m_mode != kChars && len <= 25) return true;
  if (m_prev->cursor < m_prev->count) return Check8Neighbor(pos, pos + len - 1);
  _PIXINF* r = &m_cur->runs[m_cur->count++];
  *r = _PIXINF{nullptr, nullptr, static_cast<int16_t>(pos), static_cast<int16_t>(pos + len - 1), false};
  return NewBox(r);
}

bool RunTracer::NewBox(_PIXINF* run) {
  const int a0 = run->x0, a1 = run->x1 + 1;
  _BOXLIS* b = m_swap ? m_lay.SetPixboxData(m_line, m_line + 1, a0, a1, run)
                      : m_lay.SetPixboxData(a0, a1, m_line, m_line + 1, run);
  if (!b) return false;
  b->black = a1 - a0;
  run->box = b;
  return true;
}

bool RunTracer::Check8Neighbor(int x0, int x1) {
  _PIXINF* r = &m_cur->runs[m_cur->count++];
  *r = _PIXINF{nullptr, nullptr, static_cast<int16_t>(x0), static_cast<int16_t>(x1), false};
  const int len = x1 - x0 + 1;
  int k = 0;
  while (m_prev->cursor < m_prev->count) {
    _PIXINF* p = &m_prev->runs[m_prev->cursor];
    const int plen = p->x1 - p->x0 + 1;
    const bool unlike = m_mode != kChars && (plen > 2 * len || len > 2 * plen);
    // Diagonal contact counts: run 10..20 touches a run starting at 21, not one at 22.
    if (p->x0 > x1 + 1) break;
    // A run of unlike length that reaches past x1 may still suit the next run, so the cursor stays
    // on it.
    if (unlike && p->x1 > x1) break;
    if (p->x1 < x0 - 1 || unlike) {
      if (!p->joined) RemoveRun(p);
      ++m_prev->cursor;
      continue;
    }
    _BOXLIS* pb = Live(p->box);
    if (k == 0) {
      r->box = pb;
      if (!p->joined) {
        // r takes p's place in the chain.
        _PIXINF** link = &pb->runs;
        while (*link && *link != p) link = &(*link)->next;
        if (*link == p) {
          r->next = p->next;
          *link = r;
        } else {
          r->next = pb->runs;
          pb->runs = r;
        }
        p->joined = true;
      } else {
        r->next = pb->runs;
        pb->runs = r;
      }
      Widen(pb, x0, x1 + 1, m_line, m_line + 1);
      pb->black += len;
    } else {
      _BOXLIS* rb = r->box;
      if (!p->joined) {
        _PIXINF** link = &pb->runs;
        while (*link && *link != p) link = &(*link)->next;
        if (*link == p) *link = p->next;
      }
      if (pb != rb) {
        rb->Add(*pb);
        // The new run's own pixels are in rb already, so only those of pb are added.
        rb->black += pb->black;
        // Move the absorbed box's chain to the head of r's box.
        _PIXINF* c = pb->runs;
        while (c) {
          _PIXINF* n = c->next;
          c->box = rb;
          c->next = rb->runs;
          rb->runs = c;
          c = n;
        }
        pb->runs = nullptr;
        // Joined runs of the previous line may still point to pb; Live() follows this link to the
        // surviving box.
        pb->merged = rb;
      }
      p->box = rb;
      p->joined = true;
    }
    ++k;
    // Maximal runs have a white pixel between them, so the next one starts at x1 + 2 or later and
    // cannot touch a run ending by x1.
    if (p->x1 <= x1) {
      ++m_prev->cursor;
      if (m_prev->cursor < m_prev->count && m_prev->runs[m_prev->cursor].x0 <= x1 + 1) continue;
    }
    break;
  }
  if (k == 0) return NewBox(r);
  return true;
}

void RunTracer::RemoveRun(_PIXINF* p) {
  _BOXLIS* b = Live(p->box);
  _PIXINF** link = &b->runs;
  while (*link && *link != p) link = &(*link)->next;
  // A run no longer in the chain must not finish the box again.
  if (*link != p) return;
  *link = p->next;
  p->next = nullptr;
  if (!b->runs) FinishBox(b);
}

void RunTracer::EndLine() {
  for (int i = m_prev->cursor; i < m_prev->count; ++i)
    if (!m_prev->runs[i].joined) RemoveRun(&m_prev->runs[i]);
}

void RunTracer::Finish() {
  // Makes the last line the previous one with no runs after it, so EndLine drops its runs and
  // finishes their boxes.
  BeginLine(m_line);
  EndLine();
}

void RunTracer::FinishBox(_BOXLIS* b) {
  const int w = b->width, h = b->height;
  if (m_mode == kRulesH) {
    // Integer division asks for 12 times the height: 23 by 2 gives 11 and enters no list, 24 by 2
    // is a rule.
    if (static_cast<int16_t>(w) / static_cast<int16_t>(h) > 11) {
      b->kind = kKindRuleH;
      ListPushHead(m_rules, b);
    }
    return;
  }
  if (m_mode == kRulesV) {
    if (static_cast<int16_t>(h) / static_cast<int16_t>(w) > 11) {
      b->kind = kKindRuleV;
      ListPushHead(m_rules, b);
    }
    return;
  }
  const int s = w < h ? w : h;
  const int l = w < h ? h : w;
  const int ratio = l / s;
  b->size = static_cast<int16_t>(s);
  _PIXREC& rec = m_lay.Lists();
  int list;
  // A ratio from 12 to 24 makes a rule only with a long side over 25 and a short side under 6: 60
  // by 5 is one, 72 by 6 is not and is sorted by its long side.
  if (b->black <= 2)
    list = kListTiny;
  else if (ratio >= 25 || (ratio >= 12 && l > 25 && s < 6))
    list = h <= w ? kListRuleH : kListRuleV;
  else
    list = l <= m_lay.MaxChar() ? kListChar : kListDiag;
  ListPushHead(rec.list[list], b);
}

}  // namespace layout
