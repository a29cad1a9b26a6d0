// Diagram handling: the rules inside every diagram, page-edge bands, frames
// drawn around text, character-like diagrams, and diagram and leftover boxes
// turned into regions.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "jchar/layout/TYRLayout.h"

using namespace layout;

namespace {

int64_t AreaOf(const LayRect& r) { return static_cast<int64_t>(r.width) * r.height; }

// Drops from rules every rule inside a box of boxes.
void DropInside(_BOXLIS*& rules, const _BOXLIS* boxes) {
  for (_BOXLIS* r = rules; r;) {
    _BOXLIS* n = r->next;
    for (const _BOXLIS* b = boxes; b; b = b->next)
      if (b->Contains(*r)) {
        ListUnlink(rules, r);
        break;
      }
    r = n;
  }
}

// Whether the page's pixels under a reduced box (reduction factor f) look
// like a line of characters: 15 to 75 percent black, and one column in
// twenty or more (one row, down a column of text) white across the whole
// line, as the gaps between characters are.
bool GlyphRunOnThePage(const tagTYR_IMAGE& page, const LayRect& box, int f) {
  const int l = std::clamp(box.left * f, 0, page.width), r = std::clamp(box.right * f, 0, page.width);
  const int t = std::clamp(box.top * f, 0, page.height), b = std::clamp(box.bottom * f, 0, page.height);
  if (r <= l || b <= t || !page.bits) return false;
  const bool across = r - l >= b - t;  // a horizontal line: columns are the gaps
  std::vector<uint8_t> inked(static_cast<size_t>(across ? r - l : b - t), 0);
  int64_t black = 0;
  for (int y = t; y < b; ++y) {
    const unsigned char* row = page.bits + static_cast<size_t>(y) * page.bytesPerRow;
    for (int x = l; x < r; ++x)
      if ((row[x >> 3] >> (7 - (x & 7))) & 1) {
        ++black;
        inked[across ? x - l : y - t] = 1;
      }
  }
  const int64_t area = static_cast<int64_t>(r - l) * (b - t);
  const int64_t white = std::count(inked.begin(), inked.end(), 0);
  return black * 100 >= area * 15 && black * 100 <= area * 75 && white * 20 >= static_cast<int64_t>(inked.size());
}

}  // namespace

namespace layout {

// Whether the page's ink under a reduced box (reduction factor f) lies
// mostly in broad masses, as in a photograph, rather than in strokes: a
// glyph's ink is within a stroke's width of white across or down, so for
// most of its black pixels the shorter of the two black runs through the
// pixel is well under a fifth of the glyph's size (part, 5). A thresholded
// photograph holds wide dark areas where both runs are long.
bool InkInBroadMasses(const tagTYR_IMAGE& page, const LayRect& box, int f, int part) {
  const int l = std::clamp(box.left * f, 0, page.width), r = std::clamp(box.right * f, 0, page.width);
  const int t = std::clamp(box.top * f, 0, page.height), b = std::clamp(box.bottom * f, 0, page.height);
  if (r <= l || b <= t || !page.bits) return false;
  const int w = r - l, h = b - t;
  const int broad = std::min(w, h) / part;
  auto at = [&](int x, int y) {
    const unsigned char* row = page.bits + static_cast<size_t>(y + t) * page.bytesPerRow;
    return ((row[(x + l) >> 3] >> (7 - ((x + l) & 7))) & 1) != 0;
  };
  // Length of the horizontal black run through each pixel, then, column by
  // column, the vertical runs of the pixels whose horizontal run is broad.
  std::vector<int> across(static_cast<size_t>(w) * h, 0);
  int64_t black = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w;) {
      if (!at(x, y)) {
        ++x;
        continue;
      }
      int e = x;
      while (e < w && at(e, y)) ++e;
      for (int k = x; k < e; ++k) across[static_cast<size_t>(y) * w + k] = e - x;
      black += e - x;
      x = e;
    }
  int64_t massed = 0;
  for (int x = 0; x < w; ++x)
    for (int y = 0; y < h;) {
      if (!across[static_cast<size_t>(y) * w + x]) {
        ++y;
        continue;
      }
      int e = y;
      while (e < h && across[static_cast<size_t>(e) * w + x]) ++e;
      if (e - y > broad)
        for (int k = y; k < e; ++k) massed += across[static_cast<size_t>(k) * w + x] > broad;
      y = e;
    }
  return black > 0 && massed * 2 > black;
}

namespace {
// Whether the photograph's ink meets side `side` of its own box (0 left,
// 1 top, 2 right, 3 bottom; reduced image) along a cut: in a quarter of
// the side's rows (columns) or more, the ink reaches the side's outermost
// column (row). A photograph's frame is cut straight; where its edge is
// light (a sky thresholded white), only its shapes touch the side here and
// there, and a piece of it may lie beyond.
bool CutSide(const tagTYR_IMAGE& small, const LayRect& own, int side) {
  const bool across = side == 0 || side == 2;  // a left or right side: rows
  const int n = across ? own.height : own.width;
  int met = 0;
  for (int i = 0; i < n; ++i) {
    if (across) {
      const int x = side == 0 ? own.left : own.right - 1;
      met += CheckBlackPixInRect(x, small, own.top + i, x + 1, own.top + i + 1) ? 1 : 0;
    } else {
      const int y = side == 1 ? own.top : own.bottom - 1;
      met += CheckBlackPixInRect(own.left + i, small, y, own.left + i + 1, y + 1) ? 1 : 0;
    }
  }
  return n > 0 && 4 * met >= n;
}
}  // namespace

}  // namespace layout

extern "C" void TYRLayMoveCharBoxToDiagram(_PIXREC* lists, short size) {
  if (!lists) return;
  for (_BOXLIS* b = lists->list[kListChar]; b;) {
    _BOXLIS* n = b->next;
    if (std::min(b->width, b->height) > size) {
      ListUnlink(lists->list[kListChar], b);
      b->kind = kKindDiagram;
      ListPushHead(lists->list[kListDiag], b);
    }
    b = n;
  }
}

bool TYRLayout::HasDarkBand(const _BOXLIS* d, bool horizontal) const {
  // Along: the band's length (D's width for a horizontal band); across: the
  // rows (columns) looked at.
  const int len = horizontal ? d->width : d->height;
  const int depth = horizontal ? d->height : d->width;
  auto line = [&](int i) {  // black pixels of row (column) i of D
    LayRect r;
    if (horizontal)
      r.Set2(d->left, d->top + i, d->right, d->top + i + 1);
    else
      r.Set2(d->left + i, d->top, d->left + i + 1, d->bottom);
    return CountBlackPixInRect(m_small, r);
  };
  auto scan = [&](int from, int to) {
    int run = 0;
    for (int i = from; i < to; ++i) {
      if (static_cast<int64_t>(line(i)) * 100 > static_cast<int64_t>(len) * 90) {
        if (++run > 30) return true;
      } else {
        run = 0;
      }
    }
    return false;
  };
  if (depth <= 100) return scan(0, depth);
  return scan(0, 100) || scan(depth - 100, depth);
}

bool TYRLayout::FrameTest(const _BOXLIS* d, _BOXLIS* h, _BOXLIS* v, int fill, int dens) {
  const int nh = ListCount(h), nv = ListCount(v);
  if (nh == 1 && nv == 0 && static_cast<int64_t>(h->black) * 100 > static_cast<int64_t>(d->black) * 90) return true;
  if (nv == 1 && nh == 0 && static_cast<int64_t>(v->black) * 100 > static_cast<int64_t>(d->black) * 90) return true;
  if (!(fill * 2 < dens)) return false;
  bool frame = false;
  auto near = [](const LayRect& a, const LayRect& b) {
    LayRect x = a, y = b;
    x.Set2(x.left - 25, x.top - 25, x.right + 25, x.bottom + 25);
    y.Set2(y.left - 25, y.top - 25, y.right + 25, y.bottom + 25);
    return x.Overlaps(y);
  };
  for (int pass = 0; pass < 2; ++pass) {
    _BOXLIS* longs = pass == 0 ? h : v;
    _BOXLIS* shorts = pass == 0 ? v : h;
    for (_BOXLIS* l = longs; l; l = l->next) {
      if (l->kind != 1) continue;
      frame = true;
      for (_BOXLIS* s = shorts; s; s = s->next)
        if (s->kind == 0 && near(*l, *s)) s->kind = 2;
    }
  }
  return frame;
}

bool TYRLayout::CheckTableBoxInDiag(_BOXLIS* d, _BOXLIS** h, _BOXLIS** v, tagTYR_IMAGE*) {
  *h = *v = nullptr;
  for (_BOXLIS* r = d->rules; r;) {
    _BOXLIS* n = r->next;
    ListAppend(r->kind == kKindRuleH ? *h : *v, r);
    r = n;
  }
  d->rules = nullptr;
  MergeHoriRuledline(h);
  MergeVertRuledline(v);
  return false;
}

void TYRLayout::DeleteDiagPixbox(tagTYR_IMAGE* image) {
  _BOXLIS*& diags = m_rec.list[kListDiag];
  _BOXLIS* hr = GetHoriRuledLine();
  _BOXLIS* vr = GetVertRuledLine();
  DropInside(hr, m_rec.list[kListRuleH]);
  DropInside(hr, m_rec.list[kListRuleV]);
  DropInside(vr, m_rec.list[kListRuleH]);
  DropInside(vr, m_rec.list[kListRuleV]);
  for (_BOXLIS* d = diags; d; d = d->next) {
    d->kind = kKindDiagram;
    d->rules = nullptr;
  }
  for (int pass = 0; pass < 2; ++pass) {
    _BOXLIS* rules = pass == 0 ? hr : vr;
    for (_BOXLIS* r = rules; r;) {
      _BOXLIS* n = r->next;
      _BOXLIS* best = nullptr;
      for (_BOXLIS* d = diags; d; d = d->next)
        if (d->Contains(*r) && (!best || (pass == 0 ? d->width < best->width : d->height < best->height))) best = d;
      if (best) ListPushHead(best->rules, r);
      r = n;
    }
  }
  if (!image) return;
  for (_BOXLIS* d = diags; d;) {
    _BOXLIS* n = d->next;
    if ((d->left == m_area.left && d->right == m_area.right) || (d->top == m_area.top && d->bottom == m_area.bottom)) {
      ListUnlink(diags, d);
      d = n;
      continue;
    }
    _BOXLIS* h = nullptr;
    _BOXLIS* v = nullptr;
    if (CheckTableBoxInDiag(d, &h, &v, image)) {
      d = n;
      continue;
    }
    const int64_t a = std::max<int64_t>(AreaOf(*d), 1);
    const int fill = static_cast<int>(d->black * 100 / a);
    const int dens = static_cast<int>(CountBlackPixInRect(m_small, *d) * 100 / a);
    const int aw = m_area.width;
    const int ah = m_area.height;
    const bool wide = d->left <= m_area.left + aw / 5 && d->right >= m_area.left + aw - aw / 5;
    const bool tall = d->top <= m_area.top + ah / 5 && d->bottom >= m_area.top + ah - ah / 5;
    if ((wide && HasDarkBand(d, true)) || (tall && HasDarkBand(d, false))) {
      ListUnlink(diags, d);
      d = n;
      continue;
    }
    if (FrameTest(d, h, v, fill, dens)) {
      ListUnlink(diags, d);
      for (int pass = 0; pass < 2; ++pass)
        for (_BOXLIS* r = pass == 0 ? h : v; r;) {
          _BOXLIS* rn = r->next;
          if (r->kind != 0) ListPushHead(m_rec.list[pass == 0 ? kListRuleH : kListRuleV], r);
          r = rn;
        }
      d = n;
      continue;
    }
    // A big glyph returns to the characters (not a photograph of its size,
    // whose ink lies in broad masses); so does a run of glyphs that
    // touch in the reduced image (bold type set close): as thick as a line
    // of text and four times as long or more, whatever its length. Dense
    // kanji run together black the reduced run almost wholly; the page
    // itself then tells them from a bar or a strip of picture.
    const int s = std::min(d->width, d->height), l = std::max(d->width, d->height);
    const bool run = s > 0 && s < 51 && l >= 4 * s && fill >= 15 &&
                     (fill <= 75 || GlyphRunOnThePage(*image, *d, m_nFactor));
    const bool glyphSized = fill >= 15 && fill <= 75 && s <= m_nMaxChar && s >= 51 && l / s == 1;
    const bool photo = glyphSized && InkInBroadMasses(*image, *d, m_nFactor, 5);
    if (photo) TakeInPieces(*d, *image);
    if (run || (fill >= 15 && fill <= 75 && s > 0 && ((glyphSized && !photo) || (s < 51 && l <= m_nW / 2)))) {
      ListUnlink(diags, d);
      d->kind = kKindNone;
      ListPushHead(m_rec.list[kListChar], d);
    }
    d = n;
  }
}

void TYRLayout::TakeInPieces(_BOXLIS& photo, const tagTYR_IMAGE& image) {
  // The photograph's own box, not the one it grows to: text set close
  // beside it stays out. Within a quarter of its size around it, a solid
  // blob (a dark shape cut off by a light sky) is a piece of it too: ink
  // massed across a third of its size, as no stroke of a bold glyph is,
  // and no character of its size beside it or under it, as a bullet
  // beside the photograph has in its line; never one beyond a side where
  // the photograph's frame cuts it.
  const LayRect own = photo;
  const int reach = std::min(own.width, own.height) / 4;
  LayRect near;
  near.Set2(own.left - reach, own.top - reach, own.right + reach, own.bottom + reach);
  _BOXLIS*& chars = m_rec.list[kListChar];
  auto inLine = [&](const _BOXLIS& c) {
    for (const _BOXLIS* o = chars; o; o = o->next) {
      if (o == &c || o->Overlaps(own)) continue;
      for (int across = 0; across < 2; ++across) {
        // across: side by side in a line; otherwise one over the other in a column.
        const int cs = across ? c.height : c.width, os = across ? o->height : o->width;
        const int shared = across ? std::min(c.bottom, o->bottom) - std::max(c.top, o->top)
                                  : std::min(c.right, o->right) - std::max(c.left, o->left);
        const int gap = across ? std::max(c.left, o->left) - std::min(c.right, o->right)
                               : std::max(c.top, o->top) - std::min(c.bottom, o->bottom);
        if (os * 2 >= cs && os <= cs * 2 && shared * 2 >= std::min(cs, os) && gap <= std::max(cs, os)) return true;
      }
    }
    return false;
  };
  // (a box wholly beyond a side where the photograph is cut lies outside
  // its frame: a sign printed beside it)
  bool cut[4];
  for (int side = 0; side < 4; ++side) cut[side] = CutSide(m_small, own, side);
  auto outside = [&](const _BOXLIS& c) {
    return (cut[0] && c.right <= own.left) || (cut[1] && c.bottom <= own.top) || (cut[2] && c.left >= own.right) ||
           (cut[3] && c.top >= own.bottom);
  };
  std::vector<_BOXLIS*> pieces;
  for (_BOXLIS* c = chars; c; c = c->next) {
    if (!PairTest(*c, own) || (!c->Overlaps(own) && outside(*c))) continue;
    const int cs = std::min(c->width, c->height), cl = std::max(c->width, c->height);
    if (c->Overlaps(own) || (c->Overlaps(near) && cs >= 5 && cl <= 2 * cs &&
                             InkInBroadMasses(image, *c, m_nFactor, 3) && !inLine(*c)))
      pieces.push_back(c);
  }
  for (_BOXLIS* c : pieces) {
    ListUnlink(chars, c);
    MergeBox(&photo, c);
  }
}

_REGN* TYRLayout::GetDiagRegion(_BOXLIS** list, _REGN* parent) {
  _REGN* out = nullptr;
  for (_BOXLIS* b = *list; b;) {
    _BOXLIS* n = b->next;
    _REGN* g = NewRegion(*b, parent);
    if (!g) break;
    g->kind = b->kind == kKindTable ? kKindTable : kKindNone;
    ListPushHead(out, g);
    ListUnlink(*list, b);
    b = n;
  }
  return out;
}

_REGN* TYRLayout::GetGeneralRegion(_BOXLIS** list, _REGN* parent, int kind) {
  _REGN* out = nullptr;
  for (_BOXLIS* b = *list; b;) {
    _BOXLIS* n = b->next;
    _REGN* g = NewRegion(*b, parent);
    if (!g) break;
    g->kind = static_cast<int16_t>(kind);
    ListPushHead(out, g);
    ListUnlink(*list, b);
    b = n;
  }
  return out;
}
