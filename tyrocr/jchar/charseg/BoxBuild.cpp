// Character box construction: the base boxes of a line segment with their
// group links, the splitting of boxes that hold several characters at the
// weakest columns (rows) of their projection, the choice of the box to
// split after a poor reading, and the blank between two boxes.
#include <algorithm>
#include <memory>
#include <vector>

#include "jchar/charseg/RecogLineStr.h"
#include "jchar/table/TableProfiles.h"
#include "velko/core/TYRException.h"

namespace {

// Pixels are packed eight to a byte with the leftmost in the high bit: x = 10 reads byte 1 of the
// row, shifted right by 5. A point outside the image counts as white, so boxes may hang over its
// edge.
bool Black(const tagTYR_IMAGE* im, int x, int y) {
  if (x < 0 || y < 0 || x >= im->width || y >= im->height) return false;
  return (im->bits[static_cast<size_t>(y) * im->bytesPerRow + x / 8] >> (7 - x % 8)) & 1;
}

// Mean number of black runs per row (across == false) or per column of a
// box, integer division.
int MeanRuns(const tagTYR_IMAGE* im, const _BSBOX* b, bool columns) {
  if (im == nullptr) return 0;
  const int lines = columns ? b->right - b->left + 1 : b->bottom - b->top + 1;
  const int length = columns ? b->bottom - b->top + 1 : b->right - b->left + 1;
  if (lines <= 0 || length <= 0) return 0;
  int64_t runs = 0;
  for (int i = 0; i < lines; ++i) {
    bool prev = false;
    for (int j = 0; j < length; ++j) {
      const bool on = columns ? Black(im, b->left + i, b->top + j) : Black(im, b->left + j, b->top + i);
      if (on && !prev) ++runs;
      prev = on;
    }
  }
  // The division rounds down, so 19 runs over 10 lines give 1; SetBox needs a mean of at least 2
  // before it tries a split.
  return static_cast<int>(runs / lines);
}

[[noreturn]] void Jump(int code, const char16_t* where) { throw TYRExceptionJump(code, where, __FILE__, __LINE__); }

}  // namespace

// A group start whose end never comes (a second start, or the list's end,
// is met first) closes with the box before: its link would otherwise keep
// a value of an earlier segment, and the line's groups would overlap.
int RecogLineStr::SetBox(_BSBOX* first) {
  int i = 0, open = -1;
  // This must run before i's own link is written, because the group ends at i - 1. A group of one
  // box ends up linked to itself.
  auto closeOpenGroup = [&] {
    if (open < 0) return;
    m_GroupLink[open] = i - 1;
    m_GroupLink[i - 1] = open;
    open = -1;
  };
  for (_BSBOX* b = first; b != nullptr; b = b->next) {
    m_BaseBox[i] = b;
    if (b->flags & BSBOX_FIRST) closeOpenGroup();
    int c = b->flags & BSBOX_COUNT;
    // Lines across the writing direction's height (or width) that meet about one stroke each
    // suggest a single shape, so the requested split is dropped for this pass.
    if (c != 0 && MeanRuns(m_pImage, b, !m_bHorizontal) <= 1) c = 0;
    // Close to the table's end a box stays whole instead of failing; five slots are kept in
    // reserve.
    if (c > 0 && i + c < m_nBoxCapacity - 5) {
      // The splitter writes its pieces into slots i to j and returns the last one, or i when
      // nothing was cut. The loop still walks the original chain through b, which the pieces do
      // not join.
      const int j = m_bHorizontal ? HorSeparateBaseBox(i) : VerSeparateBaseBox(i);
      if (j >= m_nBoxCapacity) Jump(518, u"RecogLineStr::SetBox");
      for (int m = i + 1; m < j; ++m) m_GroupLink[m] = -1;
      if (b->flags & BSBOX_FIRST) {
        open = i;
        // The last piece is inside the open group for now; the box that closes the group sets the
        // two end links.
        if (j > i) m_GroupLink[j] = -1;
      } else if ((b->flags & BSBOX_LAST) && open >= 0) {
        m_GroupLink[open] = j;
        m_GroupLink[j] = open;
        open = -1;
        if (j > i) m_GroupLink[i] = -1;
      } else if (open < 0) {
        // Outside a group the pieces form one of their own, start and end naming each other: a box
        // at 3 cut in three gives link 3 = 5, link 5 = 3 and link 4 = -1.
        m_GroupLink[i] = j;
        m_GroupLink[j] = i;
      } else {
        m_GroupLink[i] = m_GroupLink[j] = -1;
      }
      // Steps over the pieces, so that the increment below lands on the first free slot.
      i = j;
    } else if (b->flags & BSBOX_FIRST) {
      open = i;
    } else if ((b->flags & BSBOX_LAST) && open >= 0) {
      m_GroupLink[open] = i;
      m_GroupLink[i] = open;
      open = -1;
    } else {
      m_GroupLink[i] = open < 0 ? i : -1;
    }
    if (++i >= m_nBoxCapacity) Jump(516, u"RecogLineStr::SetBox-2");
  }
  closeOpenGroup();
  // The slot after the last box holds null as an end mark, which SetSepaBox later carries along
  // when the boxes move.
  m_BaseBox[i] = nullptr;
  std::fill(m_EndRec.begin(), m_EndRec.begin() + i, nullptr);
  m_nBoxCount = i;
  return i;
}

// The black-pixel counts per column (per row) of a box that may be split,
// or null when the box is single, too short, too long or too faint.
int* RecogLineStr::BoxProfile(const _BSBOX* box, bool columns) {
  const int length = columns ? box->right - box->left + 1 : box->bottom - box->top + 1;
  // At 300 dpi a length of 10 pixels or less is refused. The upper limit also keeps the profile,
  // with one entry to spare, inside the buffer of 4 * m_nMaxCharSize counts.
  if ((box->flags & BSBOX_COUNT) < 2 || length * 300 <= m_nDpi * 10 || length >= 4 * m_nMaxCharSize ||
      m_pImage == nullptr)
    return nullptr;
  const size_t n = static_cast<size_t>(4) * std::max(1, m_nMaxCharSize);
  if (m_Projection.size() != n) m_Projection.assign(n, 0);
  else std::fill(m_Projection.begin(), m_Projection.end(), 0);
  // Box edges are inclusive, hence the + 1 on the right and bottom. The returned pointer is to the
  // shared m_Projection, so the next call overwrites it.
  TYR::ITYRRect rect;
  rect.Set2(box->left, box->top, box->right + 1, box->bottom + 1);
  if (columns) TYRTBF_AddPPv(&rect, m_pImage, m_Projection.data());
  else TYRTBF_AddPPh(&rect, m_pImage, m_Projection.data());
  int* p = m_Projection.data();
  const int peak = *std::max_element(p, p + length + 1);
  return peak * 300 <= m_nDpi * 10 ? nullptr : p;
}

// A piece becomes the bounding box of its components, leaving out a small
// component that only touches its left (or right) edge.
void RecogLineStr::ShrinkToParts(_BSBOX* p, int pitch, bool trimLeft, bool trimRight) const {
  // Small means at most half the pitch, or half the piece if that is less, and at most half the
  // height as well; a tall thin stroke at the edge is therefore kept.
  const int halfPitch = std::min(pitch / 2, (p->right - p->left + 1) / 2);
  const int halfHeight = (p->bottom - p->top + 1) / 2;
  bool any = false;
  int l = 0, t = 0, r = 0, btm = 0;
  for (const _OUTBOX* o = p->parts; o != nullptr; o = o->next) {
    const bool small = o->x1 - o->x0 + 1 <= halfPitch && o->y1 - o->y0 + 1 <= halfHeight;
    if (small && ((trimLeft && o->x0 <= p->left) || (trimRight && o->x1 >= p->right))) continue;
    if (!any) l = o->x0, t = o->y0, r = o->x1, btm = o->y1, any = true;
    l = std::min<int>(l, o->x0), t = std::min<int>(t, o->y0);
    r = std::max<int>(r, o->x1), btm = std::max<int>(btm, o->y1);
  }
  // With no component left the piece keeps the rectangle given by its cuts.
  if (!any) return;
  p->left = static_cast<int16_t>(l), p->top = static_cast<int16_t>(t);
  p->right = static_cast<int16_t>(r), p->bottom = static_cast<int16_t>(btm);
}

int RecogLineStr::HorSeparateBaseBox(int i) {
  _BSBOX* box = m_BaseBox[i];
  const int c = box->flags & BSBOX_COUNT;
  const int w = box->right - box->left + 1;
  int* col = BoxProfile(box, true);
  if (col == nullptr) return i;
  // One more than the expected count makes the pitch narrower and so allows cuts closer together:
  // 90 pixels for 2 characters give 30, not 45.
  const int pitch = w / (c + 1);
  SplitProjection(col, w, pitch, 6);

  std::unique_ptr<TYRLabel> labeller(new TYRLabel(m_pImage, m_pOutBoxes != nullptr ? m_pOutBoxes : &m_PieceParts));
  // The pieces are measured from this copy, while slot i of m_BaseBox is taken over by the first
  // piece.
  const _BSBOX whole = *box;
  int s = 0, n = i;
  _BSBOX* prev = nullptr;
  auto makePiece = [&](int from, int to, bool trimLeft, bool trimRight) {
    _BSBOX* p = m_BaseBoxes.GetNew();
    *p = _BSBOX{static_cast<int16_t>(whole.left + from), whole.top, static_cast<int16_t>(whole.left + to),
                whole.bottom, 0x0100, nullptr, nullptr};
    // For later pieces this overwrites the slots behind i, so a caller that already has boxes
    // there must save them first, as SetSepaBox does.
    m_BaseBox[n] = p;
    TYR::ITYRRect area;
    area.Set2(p->left, p->top, p->right + 1, p->bottom + 1);
    labeller->GetRect(area, &p->parts);
    ShrinkToParts(p, pitch, trimLeft, trimRight);
    if (prev != nullptr) prev->next = p;
    prev = p;
  };
  for (int x = 0; x < w; ++x) {
    // A zero is a cut made by SplitProjection or a column that was blank from the start; both are
    // treated alike.
    if (col[x] != 0) continue;
    // The outer edges of the whole box are not trimmed: the first piece keeps small components on
    // its left, the last one those on its right. At inner edges they are taken for remains of the
    // neighbour.
    makePiece(s, x, n > i, true);
    // The cut column belongs to both pieces.
    s = x;
    if (++n >= m_nBoxCapacity) Jump(516, u"RecogLineStr::HorSeparateBaseBox");
  }
  if (n == i) return i;
  makePiece(s, w - 1, true, false);
  return n;
}

int RecogLineStr::VerSeparateBaseBox(int i) {
  _BSBOX* box = m_BaseBox[i];
  const int c = box->flags & BSBOX_COUNT;
  const int h = box->bottom - box->top + 1;
  int* row = BoxProfile(box, false);
  if (row == nullptr) return i;
  // BoxProfile has already refused counts below 2, so this cannot divide by zero.
  const int pitch = h / c;
  SplitProjection(row, h, pitch, 6);

  const _BSBOX whole = *box;
  int s = 0, n = i, kept = 0;
  _BSBOX* prev = nullptr;
  // A piece of rows from..to trimmed to its black columns; false when blank.
  auto makePiece = [&](int from, int to) {
    // The limits start crossed over, and they stay so when no black pixel is found, which is how a
    // blank piece is recognised.
    int l = whole.right + 1, r = whole.left - 1;
    for (int x = whole.left; x <= whole.right; ++x)
      for (int y = whole.top + from; y <= whole.top + to; ++y)
        if (Black(m_pImage, x, y)) {
          l = std::min(l, x), r = std::max(r, x);
          break;
        }
    if (l > r) return false;
    _BSBOX* p = m_BaseBoxes.GetNew();
    *p = _BSBOX{static_cast<int16_t>(l), static_cast<int16_t>(whole.top + from), static_cast<int16_t>(r),
                static_cast<int16_t>(whole.top + to), 0x0100, nullptr, nullptr};
    m_BaseBox[n] = p;
    if (prev != nullptr) prev->next = p;
    prev = p;
    return true;
  };
  for (int y = 0; y < h; ++y) {
    if (row[y] != 0) continue;
    // Neighbouring zero rows make no piece of their own, since s has then already reached y. A
    // blank piece is skipped without using up a slot.
    if (y > s && makePiece(s, y)) {
      ++kept;
      if (++n >= m_nBoxCapacity) Jump(516, u"RecogLineStr::VerSeparateBaseBox");
    }
    s = y + 1;
  }
  if (kept == 0) return i;
  // n names the next free slot here; if the rest is blank, the last piece is the one before it.
  if (s <= h - 1 && makePiece(s, h - 1)) return n;
  return n - 1;
}

void RecogLineStr::SplitProjection(int* p, int n, int pitch, int depth) const {
  for (;;) {
    // At 300 dpi this ends the search for a pitch under 2 pixels or a stretch of 5 or fewer, and
    // at any resolution for a stretch shorter than the pitch.
    if (pitch * 300 < m_nDpi * 2 || n * 300 <= m_nDpi * 5 || n < pitch) return;
    int peak = 0;
    for (int i = 2; i <= n - 2; ++i) peak = std::max(peak, p[i]);
    // With depth 6 a valley may be at most 60% of the stretch's own peak: peak 50 allows 30. The
    // peak is taken anew after each cut, so a faint part is judged by its own strokes.
    const int threshold = peak * depth / 10;
    int best = -1, bestValue = 10000, start = -1;
    for (int i = 5; i <= n - 6; ++i) {
      if (p[i - 1] >= p[i]) start = i;
      // A valley is a point with no lower neighbour.
      if (start >= 0 && p[i] <= p[i + 1]) {
        const int m = (i + start) / 2;
        // A cut must lie more than 30% of the pitch from both ends, so pitch 20 needs at least 7
        // pixels. Among equal valleys a later one wins if it is farther from the right end than
        // the current one is from the left: with n = 60, 40 replaces 10 but 55 does not.
        if (p[i] <= threshold && 100 * i > 30 * pitch && 100 * (n - i) > 30 * pitch &&
            (p[i] < bestValue || (p[i] == bestValue && best < n - m))) {
          best = m;
          bestValue = p[i];
        }
        start = -1;
      }
    }
    if (best < 0) return;
    // The zero is the mark the separating methods look for. The left part is then searched by
    // recursion and the right part, which begins at the cut, by the loop.
    p[best] = 0;
    SplitProjection(p, best, pitch, depth);
    p += best;
    n -= best;
  }
}

// The next box is much wider than box k (and k's record is not settled).
bool RecogLineStr::NextIsMuchWider(int k) const {
  const Rec* r = m_EndRec[k + 1];
  const _BSBOX* b = m_BaseBox[k];
  if ((r != nullptr && r->IsFix()) || b->next == nullptr || k + 1 >= m_nBoxCount || m_BaseBox[k + 1] == nullptr)
    return false;
  const int wk = b->right - b->left + 1, wn = m_BaseBox[k + 1]->right - m_BaseBox[k + 1]->left + 1;
  // Much wider is over 2.7 times box k, so 28 against 10, or over 1.2 times the character height,
  // so 37 against 30.
  return wn * 10 > wk * 27 || wn * 10 > m_nCharHeight * 12;
}

// Marks box k for a split into n characters, or refuses it (-1).
int RecogLineStr::ClaimSplit(int k, int n) {
  _BSBOX* b = m_BaseBox[k];
  const int w = b->right - b->left + 1, h = b->bottom - b->top + 1;
  if (n == 2) {
    // In a horizontal line two characters are refused for a box over 5 times as wide as high, or
    // one of at most 20 pixels that is over 2.7 times as high as wide. In a vertical line the box
    // may not be over 5 times as high as wide.
    if (m_bHorizontal ? (w > 5 * h || (w <= 20 && 27 * w < 10 * h)) : 5 * w < h) return -1;
    b->flags |= 2;
    return k;
  }
  if (n >= 3 && n <= 15) {
    b->flags |= static_cast<uint16_t>(n);
    return k;
  }
  return -1;
}

int RecogLineStr::HorGetSepaBoxNo(int k) {
  const int half = m_nCharWidth / 2;
  if (half <= 0) return -1;
  if (k < 0 || k >= m_nBoxCapacity || m_BaseBox[k] == nullptr) Jump(516, u"RecogLineStr::HorGetSepaBoxNo");
  // The size is counted in half characters, rounded: with a half width of 20, a box of 50 pixels
  // gives 3. That number becomes the split count, so the pieces can be recombined as parts of
  // characters.
  auto halves = [&](const _BSBOX* b) { return (b->right - b->left + 1 + half / 2) / half; };
  int n = halves(m_BaseBox[k]);
  if (n == 1 && !NextIsMuchWider(k)) return ClaimSplit(k, 2);
  if (n <= 1) {
    const int j = k + 1;
    // Box k is too small to split, so its neighbour is tried, provided it is a group of its own
    // and starts within one character width of k's left edge.
    if (j >= m_nBoxCount || m_BaseBox[j] == nullptr || m_GroupLink[j] != j ||
        m_BaseBox[j]->left - m_BaseBox[k]->left + 5 > m_nCharWidth)
      return -1;
    return ClaimSplit(j, halves(m_BaseBox[j]));
  }
  return ClaimSplit(k, n);
}

int RecogLineStr::VerGetSepaBoxNo(int k) {
  const int h = m_nCharHeight;
  if (h <= 1) return -1;
  if (k < 0 || k >= m_nBoxCapacity || m_BaseBox[k] == nullptr) Jump(516, u"RecogLineStr::VerGetSepaBoxNo");
  const int half = h / 2;
  auto halves = [&](const _BSBOX* b) { return (b->bottom - b->top + 1 + half / 2) / half; };
  const int n = halves(m_BaseBox[k]);
  // Unlike the horizontal case, a box of one half is not split in two here; the search goes
  // straight to the box below.
  if (n <= 1) {
    const int j = k + 1;
    if (j >= m_nBoxCount || m_BaseBox[j] == nullptr || m_GroupLink[j] != j ||
        m_BaseBox[j]->top - m_BaseBox[k]->top + 5 > h)
      return -1;
    return ClaimSplit(j, halves(m_BaseBox[j]));
  }
  return ClaimSplit(k, n);
}

void RecogLineStr::RemoveBaseBoxes(_BSBOX* chain, RecogLineStr* rs) {
  for (_BSBOX* b = chain; b != nullptr; b = b->next) {
    // The slot is emptied but not closed up, so the other boxes keep their numbers.
    auto it = std::find(rs->m_BaseBox.begin(), rs->m_BaseBox.end(), b);
    if (it != rs->m_BaseBox.end()) *it = nullptr;
  }
}

int RecogLineStr::GetBoxGapH(const _BSBOX* next, const _BSBOX* prev) {
  // -1 stands for a missing neighbour, as against 0 for boxes that touch or overlap. Edges are
  // inclusive: 20 and 25 leave a gap of 4.
  if (next == nullptr || prev == nullptr) return -1;
  return std::max(0, next->left - prev->right - 1);
}

int RecogLineStr::GetBoxGapV(const _BSBOX* next, const _BSBOX* prev) {
  if (next == nullptr || prev == nullptr) return -1;
  return std::max(0, next->top - prev->bottom - 1);
}

// Splits box f while the line is being read (k is the box of the record
// that failed): the pieces take new box numbers and every table indexed by
// box number moves up behind them; the pieces join a group, and the record
// ends past f move with them.
void RecogLineStr::SetSepaBox(int start, int f, int k) {
  if (f >= m_nBoxCount) Jump(516, u"RecogLineStr::SetSepaBox");
  _BSBOX* box = m_BaseBox[f];
  if ((box->flags & BSBOX_COUNT) + m_nBoxCount - 1 >= m_nBoxCapacity - 5) {
    // Clearing the count drops the split request, and the box is read whole.
    box->flags &= static_cast<uint16_t>(~BSBOX_COUNT);
    return;
  }
  const int oldCount = m_nBoxCount;
  // The splitter overwrites the slots behind f, so the boxes there and the end mark are copied
  // first.
  std::vector<_BSBOX*> saved(m_BaseBox.begin() + f + 1, m_BaseBox.begin() + oldCount + 1);
  const int e = m_bHorizontal ? HorSeparateBaseBox(f) : VerSeparateBaseBox(f);
  if (e == f) {
    box->flags &= static_cast<uint16_t>(~BSBOX_COUNT);
    return;
  }
  const int d = e - f;
  // The count in the flags is no upper limit on the cuts, so the room is checked again with the
  // real number of added boxes.
  if (oldCount + d > m_nBoxCapacity) Jump(516, u"RecogLineStr::SetSepaBox-2");
  if (start + oldCount + d >= m_nRecordCapacity) Jump(516, u"RecogLineStr::SetSepaBox-3");
  m_nBoxCount = oldCount + d;
  m_BaseBox[oldCount + d] = saved.back();
  // Going from the back keeps a moved entry from overwriting one that has yet to move.
  for (int j = oldCount - 1; j > f; --j) {
    m_BaseBox[j + d] = saved[j - f - 1];
    m_EndRec[j + d] = m_EndRec[j];
    m_RecordTable[start + j + d] = m_RecordTable[start + j];
    m_RecordTable[start + j] = nullptr;
    const int link = m_GroupLink[j];
    if (link == -1 || link > f) {
      m_GroupLink[j + d] = link == -1 ? -1 : link + d;
    } else {
      // The group began at or before f, so its start stays and is pointed to the moved end: with f
      // = 2 and d = 1, group 1 to 4 becomes 1 to 5.
      m_GroupLink[j + d] = link;
      m_GroupLink[link] = j + d;
      for (int m = link + 1; m < j + d; ++m) m_GroupLink[m] = -1;
    }
  }
  // A split piece that was itself a piece leaves the box array.
  bool inList = false;
  for (const _BSBOX* b = m_pLine != nullptr ? m_pLine->baseBoxes : nullptr; b != nullptr && !inList; b = b->next)
    inList = b == box;
  if (!inList && m_pLine != nullptr) {
    // RemoveBaseBoxes follows next, so the box is cut from its chain to remove it alone.
    box->next = nullptr;
    RemoveBaseBoxes(box, this);
  }
  for (int j = f + 1; j <= e; ++j) {
    m_RecordTable[start + j] = nullptr;
    m_EndRec[j] = nullptr;
  }
  for (auto& job : m_RecogQueue.jobs)
    if (job.record != nullptr && job.position > f) job.position += d;

  // The new group is f to e, stretched to the end of a group that already reaches over the pieces,
  // or to the last box if no link follows.
  int g0 = f, g1 = e;
  int after = e + 1;
  while (after < m_nBoxCount && m_GroupLink[after] == -1) ++after;
  if (after >= m_nBoxCount) {
    g1 = m_nBoxCount - 1;
  } else if (m_GroupLink[after] < after) {
    g1 = after;
    g0 = m_GroupLink[after];
  }
  if (start + g1 >= m_nRecordCapacity) Jump(518, u"RecogLineStr::SetSepaBox-3");
  m_GroupLink[g0] = g1;
  m_GroupLink[g1] = g0;
  m_EndRec[g1] = nullptr;
  if (Rec* r = m_RecordTable[start + g1]; r != nullptr && g1 != g0) {
    // Waiting jobs let go of the record before its chain is deleted, or the queue would keep a
    // dangling pointer.
    for (int i = m_RecogQueue.get; i != m_RecogQueue.put; i = (i + 1) % _MergeQueue::kSlots)
      if (m_RecogQueue.jobs[i].record == r) m_RecogQueue.jobs[i].record = nullptr;
    m_RecordTable[start + g1] = nullptr;
    DeleteChain(r);
  }
  for (int m = g0 + 1; m < g1; ++m) m_GroupLink[m] = -1;
  // The box before is inside a group, or starts one, that runs into the new pieces, so both become
  // one: group 3 to 5 with box 5 cut in two ends as 3 to 6.
  if (g0 > 0 && (m_GroupLink[g0 - 1] == -1 || m_GroupLink[g0 - 1] >= g0)) {
    int b = g0 - 1;
    while (b > 0 && m_GroupLink[b] == -1) --b;
    m_GroupLink[b] = g1;
    m_GroupLink[g0] = -1;
    m_GroupLink[g1] = b;
    g0 = b;
  }
  // The same for a following box whose group reaches back; the joined group then runs to that
  // group's end.
  if (g1 + 1 < m_nBoxCount && (m_GroupLink[g1 + 1] == -1 || m_GroupLink[g1 + 1] <= g1)) {
    int b = g1 + 1;
    while (b + 1 < m_nBoxCount && m_GroupLink[b] == -1) ++b;
    m_GroupLink[g0] = b;
    if (g1 != g0) m_GroupLink[g1] = -1;
    m_GroupLink[b] = g0;
    g1 = b;
  }
  // This has to wait for the joins above, since reading goes on after the final end of the group.
  if (f == k) m_nNextBox = g1 + 1;
  // Record ends past f move with the boxes.
  int s = 0;
  for (int m = 0; m < m_nBoxCount; ++m) {
    const bool decided = m_RecordTable[start + s] != nullptr && m_RecordTable[start + s]->GetState() == 5;
    for (Rec* x = m_RecordTable[start + m]; x != nullptr; x = Alt(x)) {
      const int n = NextIndex(x);
      // A decided group's readings hold start + last box + 1, set by SetNextBox, the others the
      // plain last box. With start 10, last box 4 is stored as 15 or as 4. A reading that ended at
      // f itself moves too and so covers the pieces.
      if (decided ? n - start - 1 >= f : n >= f) SetNextIndex(x, n + d);
    }
    if (m_GroupLink[s] == m) s = m + 1;
  }
}
