// Line cut-out: the runs of the band profiles, the line pitch and slope,
// the slope-corrected profile cut at empty cells and deep valleys, and the
// grouping of its runs into lines that fit the pitch. Also the segmentation
// steps that run it and the line cursor.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "jchar/charseg/ProfileSplit.h"
#include "jchar/charseg/SegWork.h"
#include "jchar/charseg/TYRJCharSeg.h"
#include "preproc/mono/MonoBits.h"
#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"
#include "velko/param/TYRParam.h"

namespace {

// The two cut-out parameters, read once per process.
struct CutoutParams {
  int slopeTolerance = 0;  // tangent x 10000
  int overlapDot = 0;
};
const CutoutParams& Params() {
  static const CutoutParams p = [] {
    CutoutParams c;
    if (TYRParam* param = g_pParamInstance) {
      const int angle = param->GetParamInt("LineCutoutDontcareSlopeAngle");
      c.slopeTolerance = SlopeTolerance(angle);
      c.overlapDot = param->GetParamInt("LineCutoutOverlapDot");
    }
    return c;
  }();
  return p;
}

int Extent(const _LnCoord* r) { return r->far - r->nearb + 1; }

}  // namespace

int SlopeTolerance(int hundredthsOfDegree) { return static_cast<int>(hundredthsOfDegree * 100 * M_PI / 180); }

// Whether a box's ink is that of a glyph's strokes: a scan along the line
// crosses more than one and a half strokes on average (a blot, such as a
// photograph's moon or a fleck of its dark part, is crossed once), and its
// own ink (the 8-connected pixels from its start point) fills a tenth of it
// (a scratch a pixel or two across holds no more than the characters it
// runs through).
bool InkIsStrokes(const tagTYR_IMAGE& im, const _OUTBOX& b, bool hor) {
  const int w = b.x1 - b.x0 + 1, h = b.y1 - b.y0 + 1;
  if (w <= 0 || h <= 0 || b.sx < b.x0 || b.sx > b.x1 || b.sy < b.y0 || b.sy > b.y1) return false;
  if (b.x1 >= im.width || b.y1 >= im.height || b.x0 < 0 || b.y0 < 0 || !mono::GetPixel(im, b.sx, b.sy)) return false;
  int64_t scans = 0, crossings = 0;
  for (int i = 0, n = hor ? h : w; i < n; ++i) {
    bool prev = false, any = false;
    for (int j = 0, m = hor ? w : h; j < m; ++j) {
      const bool on = hor ? mono::GetPixel(im, b.x0 + j, b.y0 + i) : mono::GetPixel(im, b.x0 + i, b.y0 + j);
      if (on && !prev) ++crossings;
      any = any || on;
      prev = on;
    }
    if (any) ++scans;
  }
  if (2 * crossings <= 3 * scans) return false;
  const int64_t need = static_cast<int64_t>(w) * h / 10;
  std::vector<uint8_t> seen(static_cast<size_t>(w) * h, 0);
  std::vector<int> stack{(b.sy - b.y0) * w + (b.sx - b.x0)};
  seen[stack.back()] = 1;
  int64_t count = 0;
  while (!stack.empty()) {
    const int p = stack.back();
    stack.pop_back();
    if (++count >= need) return true;
    const int x = p % w, y = p / w;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const int nx = x + dx, ny = y + dy;
        if (nx < 0 || ny < 0 || nx >= w || ny >= h || seen[ny * w + nx]) continue;
        if (!mono::GetPixel(im, b.x0 + nx, b.y0 + ny)) continue;
        seen[ny * w + nx] = 1;
        stack.push_back(ny * w + nx);
      }
  }
  return false;
}

int BandShift(int i, int N, int w, int s) {
  return s > 0 ? static_cast<int>((static_cast<int64_t>(w) * (N - 1 - i) * s + 5000) / 10000)
               : -static_cast<int>((5000 + static_cast<int64_t>(w) * i * s) / 10000);
}

int TYRJCharSeg::SegmentByLabels(TYRSegLineSet* lines, bool singleLine) {
  std::unique_ptr<TYRLabel> label(new (m_pMem) TYRLabel(m_pImage, &m_OutBoxes));
  _OUTBOX* chain = nullptr;
  if (!label->GetRect(m_Area, &chain)) return 2;
  chain = ClearAreaDust(chain);
  if (m_bHorizontal) {
    InitBands(m_Area.Width(), m_Area.Height());
    HorSetOutBoxList(chain);
    Sort_y2_1();
  } else {
    InitBands(m_Area.Height(), m_Area.Width());
    VerSetOutBoxList(chain);
    Sort_x2_2();
  }
  label.reset();
  BuildCharList(lines, singleLine);
  return 0;
}

void TYRJCharSeg::BuildCharList(TYRSegLineSet* lines, bool singleLine) {
  FreeLines(lines);
  *lines = TYRSegLineSet{};
  lines->horizontal = m_bHorizontal;
  if (m_nBandCount <= 0) return;
  if (m_pWork->sizeHist.empty()) m_pWork->sizeHist.assign(m_nMaxCharSize, 0);
  const int pitch = LineCutout(lines, singleLine);
  MakeLineBoxes(lines, pitch);
  if (lines->first != nullptr) {
    lines->current = lines->first;
    lines->anchor = nullptr;
    lines->segFirstBox = lines->first->baseBoxes;
    lines->lastSize = lines->nextGap = -1;
    lines->lastFlags = 0;
  }
}

int TYRJCharSeg::LineCutout(TYRSegLineSet* lines, bool singleLine) {
  const int breadth = m_nBreadth, N = m_nBandCount, w = m_nBandWidth;
  const bool hor = m_bHorizontal;
  // 1. The runs of every band.
  std::vector<_LnCoord*> runs(std::max(N, 1), nullptr);
  for (int b = 0; b < N; ++b) {
    _LnCoord* tail = nullptr;
    SplitProfile(BandProjection(b), breadth, !hor, [&](int nearb, int farb) {
      _LnCoord* r = m_LineCoords.GetNew();
      r->nearb = static_cast<int16_t>(nearb);
      r->far = static_cast<int16_t>(farb);
      r->next = nullptr;
      (tail != nullptr ? tail->next : runs[b]) = r;
      tail = r;
    });
  }
  // 2.-4. Pitch and slope.
  int maxExtent = 0;
  const int pitch = EstimateLinePitch(runs.data(), N, &maxExtent);
  int s = hor ? HorEstimateSlope(runs.data(), N, w) : VerEstimateSlope(runs.data(), N, w);
  if (std::abs(s) <= Params().slopeTolerance) s = 0;
  // The combined profile must fit the work store (slopes beyond the 2
  // degrees it allows over the longest side read as level).
  int f = static_cast<int>((static_cast<int64_t>(s) * N * w + 5000) / 10000);
  if (breadth + std::abs(f) > m_nWorkLength) s = 0, f = 0;
  lines->slope = static_cast<int16_t>(s);
  m_LineCoords.FreeAll();
  // 6.-7. The bands shifted into one profile.
  const int cells = breadth + std::abs(f);
  std::fill(m_pProjection, m_pProjection + cells, 0);
  for (int i = 0; i < N; ++i) {
    const int h = BandShift(i, N, w, s);
    const int* band = BandProjection(i);
    for (int j = 0; j < breadth; ++j) m_pProjection[j + h] += band[j];
  }
  // 8. Its runs, in reference coordinates, in scan order.
  const int base = (hor ? m_Area.Top() : m_Area.Left()) - (f > 0 ? f : 0);
  std::vector<_LnCoord> all;
  SplitProfile(m_pProjection, cells, !hor, [&](int nearb, int farb) {
    all.push_back(_LnCoord{static_cast<int16_t>(base + farb), static_cast<int16_t>(base + nearb), nullptr});
  });
  // 9. Lines, the runs that one large glyph spans joined first.
  if (!singleLine && all.size() > 1) {
    std::vector<GlyphSpan> glyphs;
    for (int i = 0; i < N; ++i) {
      const int h = BandShift(i, N, w, s) + base - (hor ? m_Area.Top() : m_Area.Left());
      for (const _OUTBOX* b = BandList(i); b != nullptr; b = b->next) {
        const int lo = hor ? b->y0 : b->x0, hi = hor ? b->y1 : b->x1, a0 = hor ? b->x0 : b->y0, a1 = hor ? b->x1 : b->y1;
        // (the ink is counted only where the size could make a spanning glyph)
        const bool large = 2 * (hi - lo + 1) > 3 * pitch && 2 * (a1 - a0 + 1) >= hi - lo + 1;
        glyphs.push_back(GlyphSpan{lo + h, hi + h, a0, a1, large && InkIsStrokes(*m_pImage, *b, hor)});
      }
    }
    JoinRunsSpannedByGlyphs(all, glyphs, pitch);
  }
  TYRSegLine* tail = nullptr;
  auto append = [&](int nearb, int farb) {
    auto* line = static_cast<TYRSegLine*>(m_pMem->MemAlloc(sizeof(TYRSegLine)));
    line->SetBounds(nearb, farb);
    (tail != nullptr ? tail->nextLine : lines->first) = line;
    tail = line;
    ++lines->count;
  };
  const int n = static_cast<int>(all.size());
  if (singleLine) {
    if (n > 0) {
      if (hor)
        append(all.front().nearb, all.back().far);
      else
        append(all.back().nearb, all.front().far);
    }
  } else {
    GroupRunsIntoLines(all.data(), n, pitch, hor, hor ? Params().overlapDot : 0, append);
  }
  m_LineCoords.FreeAll();
  return pitch;
}

int TYRJCharSeg::EstimateLinePitch(_LnCoord** runs, int bandCount, int* maxOut) {
  std::vector<int>& hist = m_pWork->sizeHist;
  hist.assign(m_nMaxCharSize, 0);
  int maxExt = 0, smallest = m_nMaxCharSize, count = 0;
  auto take = [&](int e) {
    if (e >= m_nMaxCharSize || e < 0) return;
    ++hist[e];
    maxExt = std::max(maxExt, e);
    smallest = std::min(smallest, e);
    ++count;
  };
  for (int b = 0; b < bandCount; ++b) {
    for (const _LnCoord* r = runs[b]; r != nullptr;) {
      if (bandCount != 1) {
        take(Extent(r));
        r = r->next;
        continue;
      }
      // One band: runs closer than 4 pixels are one.
      const _LnCoord* last = r;
      if (m_bHorizontal) {
        while (last->next != nullptr && last->next->nearb <= last->far + 3) last = last->next;
        take(last->far - r->nearb + 1);
      } else {
        while (last->next != nullptr && last->next->far >= last->nearb - 3) last = last->next;
        take(r->far - last->nearb + 1);
      }
      r = last->next;
    }
  }
  if (maxOut != nullptr) *maxOut = maxExt;
  return RepresentativeSize(maxExt, smallest, count / 2, hist.data());
}

int TYRJCharSegJP::EstimateLinePitch(_LnCoord** runs, int bandCount, int* maxOut) {
  int maxExt = 0;
  int pitch = TYRJCharSeg2::EstimateLinePitch(runs, bandCount, &maxExt);
  if (m_pDic != nullptr && m_pDic->IsEnglishMode()) pitch = std::min(pitch * 115 / 100, maxExt);
  if (maxOut != nullptr) *maxOut = maxExt;
  return pitch;
}

bool TYRJCharSeg::SetNextLine(TYRSegLineSet* lines) {
  bool nextLine = false;
  if (lines->current != nullptr && lines->current->nextSeg != nullptr) {
    lines->current = lines->current->nextSeg;
  } else {
    lines->current = lines->current != nullptr ? lines->current->nextLine : nullptr;
    nextLine = true;
  }
  lines->anchor = nullptr;
  lines->segFirstBox = lines->current != nullptr ? lines->current->baseBoxes : nullptr;
  lines->lastSize = lines->nextGap = -1;
  lines->lastFlags = 0;
  return nextLine;
}
