// Out-box lists: the bands of an area, the filters and filing of the
// labeller's boxes into band lists and band profiles (with the speck test
// that smears dotted print), the sorts of band lists and chains, and the
// assignment of the band boxes to the cut-out lines.
#include <algorithm>
#include <memory>
#include <vector>

#include "jchar/charseg/SegWork.h"
#include "jchar/charseg/TYRJCharSeg.h"
#include "jchar/layout/TYRLayout.h"
#include "preproc/mono/MonoBits.h"
#include "preproc/mono/PtrQuickSort.h"
#include "preproc/mono/RowHelpers.h"
#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"

namespace {
// Box corners are inclusive, hence the + 1: x0 = 5 with x1 = 5 is one pixel wide.
int W(const _OUTBOX* b) { return b->x1 - b->x0 + 1; }
int H(const _OUTBOX* b) { return b->y1 - b->y0 + 1; }
// True when the short side is under 2 % of the long one in whole numbers: 1 by 51 gives 1 and is
// slim, 1 by 50 gives 2 and is not. Callers check first that both sides are positive, since the
// longer one is the divisor.
bool Slim(int w, int h) { return std::min(w, h) * 100 / std::max(w, h) < 2; }
}  // namespace

// Covers the length with bands of m_nBandLength, lowers their count to what the profile cells and
// list heads can hold, then widens the bands to make up for it. Length 1000 at band length 100
// gives 10 bands; if only 8 fit, the width becomes 999 / 8 + 1 = 125. With a count of 0 the filing
// methods file nothing.
void TYRJCharSeg::InitBands(int length, int breadth) {
  m_nBreadth = std::max(breadth, 0);
  if (length <= 0 || breadth <= 0) {
    m_nBandCount = 0;
    m_nBandWidth = m_nBandLength;
    return;
  }
  m_nBandCount = (length - 1) / m_nBandLength + 1;
  m_nBandWidth = m_nBandLength;
  if (static_cast<int64_t>(breadth) * m_nBandCount > m_nProjCapacity) m_nBandCount = m_nProjCapacity / breadth;
  // Areas longer than the work length get wider bands.
  m_nBandCount = std::min(m_nBandCount, m_nBandCapacity);
  // A breadth above m_nProjCapacity leaves no room for even one profile; returning here also keeps
  // the zero count out of the division below.
  if (m_nBandCount <= 0) {
    m_nBandCount = 0;
    return;
  }
  m_nBandWidth = std::max(m_nBandWidth, (length - 1) / m_nBandCount + 1);
  // Filing pushes onto the lists and counts up the cells, so both must start empty for each area.
  std::fill(m_pBandLists, m_pBandLists + m_nBandCount, nullptr);
  std::fill(m_pBandProj, m_pBandProj + static_cast<int64_t>(breadth) * m_nBandCount, 0);
}

// Whether more than 0.5 % of the components of the area, at a quarter of
// the scale, are isolated specks.
bool TYRJCharSeg::SpeckTest() {
  if (m_pImage == nullptr || m_pImage->bits == nullptr) return false;
  tagTYR_IMAGE small;
  small.width = (m_pImage->width + 3) / 4;
  small.height = (m_pImage->height + 3) / 4;
  small.bytesPerRow = (small.width + 31) / 32 * 4;
  std::vector<unsigned char> bits(static_cast<size_t>(small.bytesPerRow) * small.height, 0);
  small.bits = bits.data();
  TYRSmallQuarterFixed(&small, m_pImage);
  std::unique_ptr<TYRLabel> label(new (m_pMem) TYRLabel(&small, nullptr));
  TYR::ITYRRect q;
  // Near edges round down and far edges up, so the small rectangle still covers the area: 5 to 9
  // becomes 1 to 3.
  q.Set2(m_Area.Left() / 4, m_Area.Top() / 4, (m_Area.Right() + 3) / 4, (m_Area.Bottom() + 3) / 4);
  _OUTBOX* chain = nullptr;
  if (!label->GetRect(q, &chain)) return false;
  std::vector<const _OUTBOX*> boxes;
  for (const _OUTBOX* b = chain; b != nullptr; b = b->next) boxes.push_back(b);
  int64_t specks = 0;
  for (const _OUTBOX* b : boxes) {
    // The differences are one less than the sizes, so only boxes of 1 by 1, 2 by 1 and 1 by 2 go
    // on as possible specks.
    if ((b->x1 - b->x0) + (b->y1 - b->y0) >= 2) continue;
    bool inside = false;
    for (const _OUTBOX* o : boxes)
      if (o != b && o->x0 <= b->x0 && b->x1 <= o->x1 && o->y0 <= b->y0 && b->y1 <= o->y1) {
        inside = true;
        break;
      }
    if (!inside) ++specks;
  }
  const int64_t n = static_cast<int64_t>(boxes.size());
  // The comparison is strict: among 200 boxes one speck is not enough, two are.
  return n >= 1 && specks * 1000 > n * 5;
}

namespace {

// Files one box into its band: pushed at the front (unless it heads the
// list already) and added to the band's profile over its rows (horizontal)
// or columns (vertical) when asked.
struct Filer {
  TYRJCharSeg* seg;
  _OUTBOX** lists;
  int bandCount, bandWidth, breadth, origin, cross;
  // The near edge along the line picks the band, and the clamp sends a box that starts outside the
  // area to the first or last one. With origin 100 and band width 50, a box at 230 goes to band 2.
  void File(_OUTBOX* b, int along, int from, int to, bool project, bool pushAlways) {
    const int band = std::clamp((along - origin) / bandWidth, 0, bandCount - 1);
    if (pushAlways || lists[band] != b) {
      b->next = lists[band];
      lists[band] = b;
    }
    if (!project) return;
    int* cells = seg->BandProjection(band);
    // The profile counts boxes per row or column, measured from the area's edge; the parts of a
    // box beyond the area are cut off to stay within this band's cells.
    for (int p = std::max(from - cross, 0); p <= std::min(to - cross, breadth - 1); ++p) ++cells[p];
  }
};

}  // namespace

#define TYR_FILER \
  Filer { this, m_pBandLists, m_nBandCount, m_nBandWidth, m_nBreadth, m_bHorizontal ? m_Area.Left() : m_Area.Top(), \
          m_bHorizontal ? m_Area.Top() : m_Area.Left() }

// Saves whole image rows over the height of the area. A second call must not save again, or the
// copy would hold pixels already changed.
void TYRJCharSeg::KeepAreaRows() {
  if (m_bSmeared) return;  // kept before the first change
  const size_t from = static_cast<size_t>(m_Area.Top()) * m_pImage->bytesPerRow;
  const size_t bytes = static_cast<size_t>(m_Area.Height()) * m_pImage->bytesPerRow;
  m_SmearSave.assign(m_pImage->bits + from, m_pImage->bits + from + bytes);
  m_bSmeared = true;
}

// Blanks the whole rectangle of the speck. A speck reaching above or below the area is left alone,
// because only the area's rows are kept for putting back.
void TYRJCharSeg::ClearDust(const _OUTBOX& speck) {
  if (m_pImage == nullptr || m_pImage->bits == nullptr || speck.y0 < m_Area.Top() || speck.y1 >= m_Area.Bottom())
    return;
  KeepAreaRows();
  for (int y = speck.y0; y <= speck.y1; ++y)
    for (int x = std::max<int>(0, speck.x0); x <= speck.x1 && x < m_pImage->width; ++x) mono::ClearPixel(*m_pImage, x, y);
}

void TYRJCharSeg::HorSetOutBoxList(_OUTBOX* chain) {
  if (SpeckTest()) {
    // The rows of the area are kept, so that the caller's page comes back
    // unsmeared when the recognition ends.
    KeepAreaRows();
    TyrSmearRectHori(m_pMem, m_pImage, &m_Area);
  }
  if (m_nBandCount <= 0) return;
  Filer f = TYR_FILER;
  int n = 0;
  for (_OUTBOX* b = chain; b != nullptr;) {
    // File overwrites b->next, so the follower has to be read first.
    _OUTBOX* next = b->next;
    if (++n >= kMaxBoxes) throw TYRExceptionJump(518, u"TYRJCharSeg::HorSetOutBoxList", __FILE__, __LINE__);
    const int w = W(b), h = H(b);
    // Single pixels, slim rules and boxes as high as m_nMaxCharSize are dropped, while the width
    // has no limit, as joined characters can run along the line. A box of up to 3 by 3 is listed
    // but stays out of the profile.
    if (w > 0 && h > 0 && w * h > 1 && h < m_nMaxCharSize && !Slim(w, h))
      f.File(b, b->x0, b->y0, b->y1, h > 3 || w > 3, false);
    b = next;
  }
}

void TYRJCharSeg::VerSetOutBoxList(_OUTBOX* chain) {
  if (m_nBandCount <= 0) return;
  Filer f = TYR_FILER;
  int n = 0;
  for (_OUTBOX* b = chain; b != nullptr;) {
    _OUTBOX* next = b->next;
    if (++n >= kMaxBoxes) throw TYRExceptionJump(518, u"TYRJCharSeg::VerSetOutBoxList", __FILE__, __LINE__);
    const int w = W(b), h = H(b);
    // Drops boxes of one or two pixels in a row, but keeps 2 by 2. Unlike the horizontal form it
    // limits both sides, and each box it keeps counts in the profile.
    if (w > 0 && h > 0 && !(h <= 2 && w <= 1) && !(h <= 1 && w <= 2) && h < m_nMaxCharSize && w < m_nMaxCharSize &&
        !Slim(w, h))
      f.File(b, b->y0, b->x0, b->x1, true, false);
    b = next;
  }
}

void TYRJCharSeg::HorSetOutBoxListInCell(_OUTBOX* chain) {
  if (m_nBandCount <= 0) return;
  Filer f = TYR_FILER;
  int n = 0;
  for (_OUTBOX* b = chain; b != nullptr;) {
    _OUTBOX* next = b->next;
    // The first box that starts before the area or has reversed corners ends the filing; the boxes
    // after it are not filed either.
    if (b->x0 < m_Area.Left() || b->y0 < m_Area.Top() || b->x1 < b->x0 || b->y1 < b->y0) break;
    if (++n >= kMaxBoxes) throw TYRExceptionJump(518, u"TYRJCharSeg::HorSetOutBoxListInCell", __FILE__, __LINE__);
    f.File(b, b->x0, b->y0, b->y1, true, true);
    b = next;
  }
}

void TYRJCharSeg::VerSetOutBoxListInCell(_OUTBOX* chain) {
  if (m_nBandCount <= 0) return;
  Filer f = TYR_FILER;
  int n = 0;
  for (_OUTBOX* b = chain; b != nullptr;) {
    _OUTBOX* next = b->next;
    if (++n >= kMaxBoxes) throw TYRExceptionJump(518, u"TYRJCharSeg::VerSetOutBoxListInCell", __FILE__, __LINE__);
    f.File(b, b->y0, b->x0, b->x1, b->x1 >= b->x0, true);
    b = next;
  }
}
#undef TYR_FILER

namespace {
bool ByBottom(_OUTBOX* const* a, _OUTBOX* const* b) { return (*a)->y1 < (*b)->y1; }
bool ByRight(_OUTBOX* const* a, _OUTBOX* const* b) { return (*a)->x1 < (*b)->x1; }
bool ByLeft(_OUTBOX* const* a, _OUTBOX* const* b) { return (*a)->x0 < (*b)->x0; }
bool ByTop(_OUTBOX* const* a, _OUTBOX* const* b) { return (*a)->y0 < (*b)->y0; }

// Sorts one chain through the scratch array and relinks it ascending (or
// descending); false for an empty chain.
bool SortChain(_OUTBOX** head, std::vector<_OUTBOX*>& scratch, bool (*before)(_OUTBOX* const*, _OUTBOX* const*),
               bool descending, const char16_t* where) {
  int n = 0;
  for (_OUTBOX* b = *head; b != nullptr; b = b->next) {
    // The limit is tested before the store, so at most kMaxBoxes - 1 pointers are written to the
    // scratch array.
    if (n + 1 >= TYRJCharSeg::kMaxBoxes) throw TYRExceptionJump(518, where, __FILE__, __LINE__);
    scratch[n++] = b;
  }
  if (n == 0) return false;
  PtrQuickSort(scratch.data(), 0, n - 1, before);
  if (descending) std::reverse(scratch.begin(), scratch.begin() + n);
  for (int i = 0; i + 1 < n; ++i) scratch[i]->next = scratch[i + 1];
  // The last box may still point to its old follower, which would turn the list into a loop.
  scratch[n - 1]->next = nullptr;
  *head = scratch[0];
  return true;
}
}  // namespace

// Horizontal bands are put in order of rising bottom edge, vertical ones of falling right edge,
// the order in which the assignment to lines walks them. If every band is empty the count drops to
// 0, so later passes have nothing to visit.
void TYRJCharSeg::SortBands(bool byBottom, const char16_t* where) {
  bool any = false;
  for (int b = 0; b < m_nBandCount; ++b)
    if (SortChain(&m_pBandLists[b], m_pWork->sortScratch, byBottom ? ByBottom : ByRight, !byBottom, where)) any = true;
  if (!any) m_nBandCount = 0;
}

void TYRJCharSeg::Sort_y2_1() { SortBands(true, u"TYRJCharSeg::Sort_y2_1"); }
void TYRJCharSeg::Sort_x2_2() { SortBands(false, u"TYRJCharSeg::Sort_x2_2"); }
bool TYRJCharSeg::Sort_x1_1(_OUTBOX** head) {
  return SortChain(head, m_pWork->sortScratch, ByLeft, false, u"TYRJCharSeg::Sort_x1_1");
}
bool TYRJCharSeg::Sort_y1_1(_OUTBOX** head) {
  return SortChain(head, m_pWork->sortScratch, ByTop, false, u"TYRJCharSeg::Sort_y1_1");
}

// The order is fixed: InitBands clears the bands, filing fills them, and sorting comes before the
// lines are built. For vertical text the height is the length and the width the breadth.
void TYRJCharSeg::SegmentInCell(TYRSegLineSet* lines, _OUTBOX* chain) {
  if (m_bHorizontal) {
    InitBands(m_Area.Width(), m_Area.Height());
    HorSetOutBoxListInCell(chain);
    Sort_y2_1();
  } else {
    InitBands(m_Area.Height(), m_Area.Width());
    VerSetOutBoxListInCell(chain);
    Sort_x2_2();
  }
  BuildCharList(lines, false);
}

// Walks the lines once per band with two neighbours, prev and cur. The boxes come by rising bottom
// edge, so the pair only moves forward. Returns how many boxes found a line; with no lines at all
// the bands are emptied and the result is 0.
int TYRJCharSeg::HorAssignBoxesToLines(TYRSegLineSet* lines) {
  int assigned = 0;
  for (int band = 0; band < m_nBandCount; ++band) {
    TYRSegLine* prev = lines->first;
    TYRSegLine* cur = lines->first;
    for (_OUTBOX* b = m_pBandLists[band]; b != nullptr;) {
      _OUTBOX* next = b->next;
      if (cur != nullptr) {
        // Takes the slope out at the box's left edge, so that it can be compared with the bounds
        // of the line.
        const int o = SlopeShift(b->x0 - m_Area.Left(), lines->slope);
        const int t = b->y0 - o, bt = b->y1 - o;
        while (bt > prev->far1 && cur->nextLine != nullptr && bt > cur->far1) {
          prev = cur;
          cur = cur->nextLine;
        }
        // A box of up to 3 by 3 whose bottom lies more than 3 above cur is dropped and joins no
        // line.
        if (!(W(b) <= 3 && H(b) <= 3 && cur->near1 - bt > 3)) {
          // The nearer line wins, and cur on a tie. With prev ending at 40, cur starting at 60 and
          // a box from 44 to 50, the gaps are 10 to cur and 4 to prev, so prev takes it.
          TYRSegLine* to = cur->near1 - bt > t - prev->far1 ? prev : cur;
          b->next = to->outBoxes;
          to->outBoxes = b;
          ++assigned;
        }
      }
      b = next;
    }
    m_pBandLists[band] = nullptr;
  }
  return assigned;
}

// The mirror of the horizontal form for lines running from right to left: the pair moves on while
// the box's left edge lies left of both lines. Small boxes are not dropped here, and without lines
// the bands stay as they are.
void TYRJCharSeg::VerAssignBoxesToLines(TYRSegLineSet* lines) {
  if (lines->first == nullptr) return;
  for (int band = 0; band < m_nBandCount; ++band) {
    TYRSegLine* prev = lines->first;
    TYRSegLine* cur = lines->first;
    for (_OUTBOX* b = m_pBandLists[band]; b != nullptr;) {
      _OUTBOX* next = b->next;
      const int o = SlopeShift(b->y0 - m_Area.Top(), lines->slope);
      const int l = b->x0 - o, r = b->x1 - o;
      while (l < prev->near1 && cur->nextLine != nullptr && l < cur->near1) {
        prev = cur;
        cur = cur->nextLine;
      }
      // With prev starting at 100, cur ending at 80 and a box from 88 to 96, the gaps are 4 and 8,
      // so prev takes it; a tie goes to cur.
      TYRSegLine* to = prev->near1 - r < l - cur->far1 ? prev : cur;
      b->next = to->outBoxes;
      to->outBoxes = b;
      b = next;
    }
    m_pBandLists[band] = nullptr;
  }
}
