/*
 * Groups the black pixels of an area into 8-connected boxes in one pass. GetRect reads each row
 * into one of two run buffers that take turns, and ConnectRow matches it with the row above,
 * extending a box, opening a new one or merging two. A box's run list holds the runs that matching
 * may still meet, so that a merge can redirect them to the surviving box. The next row overwrites
 * the older buffer, so its runs must have left the lists by then. Merged boxes stay in the chain,
 * marked, until GetRect's final sweep.
 */
#include "preproc/mono/TYRLabel.h"

#include <algorithm>

#include "preproc/mono/MonoBits.h"

namespace {
// Takes r out of its box's run list (nothing when it is not there).
void Unlink(_BLACKRUN* r) {
  if (r->box == nullptr) return;
  for (_BLACKRUN** p = &r->box->runs; *p != nullptr; p = &(*p)->next) {
    if (*p == r) {
      *p = r->next;
      r->next = nullptr;
      return;
    }
  }
}

// Puts c in p's place in p's box's run list.
void Replace(_BLACKRUN* p, _BLACKRUN* c) {
  for (_BLACKRUN** q = &p->box->runs; *q != nullptr; q = &(*q)->next) {
    if (*q == p) {
      c->next = p->next;
      *q = c;
      p->next = nullptr;
      return;
    }
  }
  c->next = p->box->runs;  // p had left the list already
  p->box->runs = c;
}
}  // namespace

void TyrGetBoxListRect(const _OUTBOX* boxes, TYR::ITYRRect* rect) {
  if (boxes == nullptr) {
    rect->Set(0, 0, 0, 0);
    return;
  }
  int l = boxes->x0, t = boxes->y0, r = boxes->x1, b = boxes->y1;
  for (const _OUTBOX* x = boxes->next; x != nullptr; x = x->next) {
    l = std::min<int>(l, x->x0);
    t = std::min<int>(t, x->y0);
    r = std::max<int>(r, x->x1);
    b = std::max<int>(b, x->y1);
  }
  rect->Set2(l, t, r + 1, b + 1);
}

ITYRLabel* ITYRLabel::CreateLabeler(IMem* mem, const tagTYR_IMAGE* image) {
  return new (mem) TYRLabel(image, nullptr);
}

// A null image gives null bits and a zero size, with which GetRect finds no rows to read and
// returns an empty chain.
TYRLabel::TYRLabel(const tagTYR_IMAGE* image, MemBlk<_OUTBOX>* boxes)
    : m_pBits(image != nullptr ? image->bits : nullptr),
      m_nBytesPerRow(image != nullptr ? image->bytesPerRow : 0),
      m_nWidth(image != nullptr ? image->width : 0),
      m_nHeight(image != nullptr ? image->height : 0),
      m_pBoxes(boxes),
      m_bOwnBoxes(boxes == nullptr) {
  if (m_bOwnBoxes) m_pBoxes = new (GetMemory()) MemBlk<_OUTBOX>();
}

TYRLabel::~TYRLabel() {
  if (m_bOwnBoxes) delete m_pBoxes;
}

void TYRLabel::DeleteAll() {
  m_pBoxes->FreeAll();
  m_pFirst = m_pLast = nullptr;
}

int TYRLabel::FindRuns(int y, int x0, int x1, _BLACKRUN* runs) const {
  int n = 0;
  const uint8_t* row = m_pBits + static_cast<size_t>(y) * m_nBytesPerRow;
  mono::ForEachBlackRun(row, x0, x1, [&](int s, int e) {
    if (n >= kMaxRuns) return;
    _BLACKRUN& r = runs[n++];
    r.sx = static_cast<int16_t>(s);
    r.ex = static_cast<int16_t>(e);
    r.box = nullptr;
    r.next = nullptr;
    r.connected = 0;
  });
  return n;
}

_OUTBOX* TYRLabel::NewBox(_BLACKRUN* c, int y) {
  _OUTBOX* box = m_pBoxes->GetNew();
  box->sx = c->sx;
  box->sy = static_cast<int16_t>(y);
  box->x0 = c->sx;
  box->x1 = c->ex;
  box->y0 = box->y1 = static_cast<int16_t>(y);
  box->runs = c;
  box->next = nullptr;
  c->box = box;
  c->next = nullptr;
  if (m_pLast != nullptr)
    m_pLast->next = box;
  else
    m_pFirst = box;
  m_pLast = box;
  return box;
}

// Leaves y1 alone, as ConnectRow has already set it to the current row in the surviving box. The
// start point stays too: a left arm begun at row 3 that absorbs a right arm begun at row 0 ends
// with y0 = 0 but sy = 3.
void TYRLabel::Merge(_OUTBOX* into, _OUTBOX* from) {
  into->y0 = std::min(into->y0, from->y0);
  into->x0 = std::min(into->x0, from->x0);
  into->x1 = std::max(into->x1, from->x1);
  _BLACKRUN* last = nullptr;
  for (_BLACKRUN* r = from->runs; r != nullptr; r = r->next) {
    r->box = into;
    last = r;
  }
  // The list may be empty, because ConnectRow unlinks p before it merges; then only the extents
  // change.
  if (last != nullptr) {
    last->next = into->runs;
    into->runs = from->runs;
  }
  from->runs = nullptr;
  // Columns start at 0, so -1 cannot be a real start point.
  from->sx = -1;
}

void TYRLabel::ConnectRow(int y, _BLACKRUN* prev, int np, _BLACKRUN* cur, int nc) {
  int j = 0;
  for (int ci = 0; ci < nc; ++ci) {
    _BLACKRUN* c = &cur[ci];
    bool joined = false;
    while (j < np && prev[j].sx <= c->ex + 1) {
      _BLACKRUN* p = &prev[j];
      // With p ending at 4, a run starting at 5 touches it by a corner and one starting at 6 does
      // not.
      if (p->ex + 1 < c->sx) {  // left of c without touching it
        if (!p->connected) Unlink(p);
        ++j;
        continue;
      }
      _OUTBOX* box = c->box;
      if (!joined) {
        box = p->box;
        c->box = box;
        if (p->connected) {
          c->next = box->runs;
          box->runs = c;
        } else {
          p->connected = 1;
          Replace(p, c);
        }
        box->y1 = static_cast<int16_t>(y);
        box->x0 = std::min(box->x0, c->sx);
        box->x1 = std::max(box->x1, c->ex);
        joined = true;
      } else {
        Unlink(p);
        if (p->box != box) Merge(box, p->box);
        p->box = box;  // a later run that meets p joins the surviving box
        p->connected = 1;
      }
      // If c ends at 6 and p at 7, the next run may start at 8 and touch p by a corner. If both
      // end at 6, the next run starts at 8 or later and misses p, so p can be passed.
      if (c->ex < p->ex) break;  // p may still touch the next run
      ++j;
    }
    if (!joined) NewBox(c, y);
  }
  for (; j < np; ++j)
    if (!prev[j].connected) Unlink(&prev[j]);
}

// Starts a new chain without freeing the boxes of earlier calls, which stay usable until
// DeleteAll.
bool TYRLabel::GetRect(const TYR::ITYRRect& area, _OUTBOX** boxes) {
  m_pFirst = m_pLast = nullptr;
  const int x0 = std::max(area.Left(), 0);
  const int x1 = std::min(area.Right(), m_nWidth);
  const int y0 = std::max(area.Top(), 0);
  const int y1 = std::min(area.Bottom(), m_nHeight);
  int np = 0;
  int side = 0;
  if (m_pBits != nullptr && x0 < x1) {
    for (int y = y0; y < y1; ++y) {
      _BLACKRUN* prev = m_Runs[side];
      _BLACKRUN* cur = m_Runs[side ^ 1];
      const int nc = FindRuns(y, x0, x1, cur);
      ConnectRow(y, prev, np, cur, nc);
      np = nc;
      side ^= 1;
    }
  }
  // Drop the merged boxes; the run lists mean nothing once the pass ends.
  _OUTBOX** link = &m_pFirst;
  _OUTBOX* last = nullptr;
  while (*link != nullptr) {
    _OUTBOX* box = *link;
    box->runs = nullptr;
    // Only the link is dropped; the box itself stays in the block array.
    if (box->sx == -1) {
      *link = box->next;
    } else {
      last = box;
      link = &box->next;
    }
  }
  m_pLast = last;
  if (boxes != nullptr) *boxes = m_pFirst;
  return true;
}
