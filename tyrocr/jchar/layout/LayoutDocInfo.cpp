// Writing-direction statistics: the character size, the line and character
// gaps and, unless the caller gives it, the writing direction of the area;
// and the automatic merge sequences that follow from the direction.
#include <cstdlib>

#include "jchar/layout/TYRLayout.h"

using namespace layout;

namespace {

// The lead (|a - b| * 100 / (a + b)) one gap mode needs over the other to
// decide the direction: 20 is one mode with 1.5 times the other's votes.
constexpr int kGapModeLead = 20;

// Sum of the histogram and of the three bins around the mode.
void ModeShare(const int16_t* h, int len, int mode, int* sum, int* peak) {
  int s = 0;
  for (int i = 0; i < len; ++i) s += h[i];
  int p = 0;
  if (mode >= 1) {
    for (int i = mode - 1; i <= mode + 1; ++i)
      if (i < len) p += h[i];
  } else {
    for (int i = 0; i <= 1 && i < len; ++i) p += h[i];
  }
  *sum = s;
  *peak = p;
}

}  // namespace

_DOCINFO* TYRLayout::SetAutoDocInfo(_BOXLIS** list) {
  _DOCINFO* doc = m_pDoc;
  const int cs = AverageCharBoxSize(*list);
  int hv = 0, vv = 0, hs = 0, hp = 0, vs = 0, vp = 0;
  const int hd = AverageHoriCharDis(list, &hv);
  ModeShare(m_pHist, m_nM, hd, &hs, &hp);
  const int vd = AverageVertCharDis(list, &vv);
  ModeShare(m_pHist, m_nM, vd, &vs, &vp);
  const bool mayH = m_eMode != 2, mayV = m_eMode != 1;
  int nH = 0, nV = 0;
  int cH = 0, cV = 0;  // wider than the 16-bit sums: a dense page holds more pieces
  // A tall box is characters run together down a column only where it is
  // no wider than the area's characters (a quarter more at most): one
  // large Latin glyph of a fixed-pitch face (an E, an H at 36 to 72
  // points) stands twice as high as it is wide, and is no column. (A wide
  // box thicker than that is a large kanji's part, in its line.)
  auto thin = [cs](int across) { return cs <= 0 || 4 * across <= 5 * cs; };
  for (_BOXLIS* b = *list; b; b = b->next) {
    if (b->width >= 2 * b->height && b->height >= 8 && mayH) {
      b->kind = kKindHori;
      ++nH;
      cH += b->count;
    } else if (b->height >= 2 * b->width && b->width >= 8 && thin(b->width) && mayV) {
      b->kind = kKindVert;
      ++nV;
      cV += b->count;
    } else {
      b->kind = kKindNone;
    }
    if (b->hgap == 0) b->hgap = static_cast<int16_t>(hd > 0 ? hd : 3);
  }
  int a, b;
  const bool byPieces = (nH > nV ? nH : nV) > 50;
  if (byPieces)
    a = cH, b = cV;
  else
    a = hv, b = vv;
  int diff = a + b != 0 ? std::abs(a - b) * 100 / (a + b) : 0;
  // Two gap modes of near equal strength say nothing of the direction: on a
  // page set in a square grid the line pitch is as regular as the character
  // pitch, and either mode may win by a few votes. Unless one mode holds half
  // as many votes again as the other, the shorter modal gap (the gap along
  // the lines) decides.
  if (!byPieces && diff < kGapModeLead) diff = 0;
  // With few boxes the lines' shape, where it is clear, goes before the
  // gap modes, which then count the gaps between a large glyph's pieces.
  // (Not in the light-on-dark pass, whose boxes are the white of the page
  // and of its photographs as much as text.)
  const int shape = byPieces || m_eMode != 0 || m_bReversePass ? -1 : DirectionByShape(*list);
  m_bShapeLines = shape >= 0;
  bool hori;
  if (m_eMode == 1)
    hori = true;
  else if (m_eMode == 2)
    hori = false;
  else if (shape >= 0)
    hori = shape == 0;
  else if (diff > 0)
    hori = a > b;
  else
    hori = hd <= vd;
  doc->charSize = static_cast<int16_t>(cs);
  if (hori) {
    doc->direction = 0;
    doc->charGap = static_cast<int16_t>(hd);
    doc->lineGap = static_cast<int16_t>(vd);
    if (vp * 100 / (vs + 1) < 65 && vd < 7) doc->lineGap = 7;
  } else {
    doc->direction = 1;
    doc->charGap = static_cast<int16_t>(vd);
    doc->lineGap = static_cast<int16_t>(hd);
    if (hp * 100 / (hs + 1) < 65 && hd < 7) doc->lineGap = 7;
  }
  return doc;
}

_DOCINFO* TYRLayout::SetHoriDocInfo(_BOXLIS** list) {
  _DOCINFO* doc = m_pDoc;
  doc->direction = 0;
  doc->charSize = static_cast<int16_t>(AverageCharBoxSize(*list));
  doc->charGap = static_cast<int16_t>(AverageHoriCharDis(list, nullptr));
  const int l = AverageVertCharDis(list, nullptr);
  doc->lineGap = static_cast<int16_t>(l < 7 ? 7 : l);
  return doc;
}

_DOCINFO* TYRLayout::SetVertDocInfo(_BOXLIS** list) {
  _DOCINFO* doc = m_pDoc;
  doc->direction = 1;
  doc->charSize = static_cast<int16_t>(AverageCharBoxSize(*list));
  const int l = AverageHoriCharDis(list, nullptr);
  doc->lineGap = static_cast<int16_t>(l < 7 ? 7 : l);
  doc->charGap = static_cast<int16_t>(AverageVertCharDis(list, nullptr));
  return doc;
}

_DOCINFO* TYRLayout::SetDocCharInfo(_BOXLIS** list) {
  if (!(m_nMode2 & kMode2Given)) return SetAutoDocInfo(list);
  return (m_nMode2 & kMode2Vertical) ? SetVertDocInfo(list) : SetHoriDocInfo(list);
}

void TYRLayout::MergeCharAuto(_BOXLIS** list, _DOCINFO* doc) {
  const int s = doc->charSize, l = doc->lineGap;
  if (doc->direction == 1) {
    MergeHoriPixbox(list, 1, s, l);
    MergeVertPixbox(list, 0, s, l);
    MergeVertPixbox(list, 1, s, l);
    MergeHoriPixbox(list, 0, s, l);
  } else {
    MergeHoriPixbox(list, 0, s, l);
    MergeHoriPixbox(list, 1, s, l);
    MergeVertPixbox(list, 0, s, l);
    MergeVertPixbox(list, 1, s, l);
  }
}

void TYRLayout::MergeCharAuto2(_BOXLIS** list, _DOCINFO* doc) {
  const int d = doc->lineGap;
  if (doc->direction == 1) {
    MergeVertOneLine(list, d);
    MergeVertOneLine(list, d);
    MergeHoriOneLine(list, d);
    MergeHoriOneLine(list, d);
  } else {
    MergeHoriOneLine(list, d);
    MergeHoriOneLine(list, d);
    MergeVertOneLine(list, d);
    MergeVertOneLine(list, d);
    MergeHoriOneLine(list, d);
  }
}
