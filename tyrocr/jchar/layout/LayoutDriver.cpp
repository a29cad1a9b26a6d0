// The layout driver: RecogLayout with its reduction of the page, the two
// passes of reverse mode, the work area and the conversion of the internal
// regions into the public list.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "jchar/layout/TYRLayout.h"
#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"
#include "jchar/layout/TYRRegn.h"

using namespace layout;

namespace {

// Rounds up to the next multiple of 8, so each array carved from the work block starts aligned.
// The five int16_t counts take 10 bytes, (10 + 7) & ~7 gives 16, and the _DOCINFO after them
// starts at 16.
size_t Align8(size_t n) { return (n + 7) & ~static_cast<size_t>(7); }

// Throws instead of returning null, so callers use the result untested. MemAlloc takes an
// unsigned, and the size test keeps the cast from cutting a larger size_t down to a small block.
void* AllocZero(IMem* mem, size_t size) {
  if (size > 0xFFFFFFF0u) throw TYRException(1, u"layout work area too large", __FILE__, __LINE__);
  void* p = mem ? mem->MemAlloc(static_cast<unsigned>(size)) : std::calloc(1, size);
  if (!p) throw TYRException(1, u"no memory for the layout", __FILE__, __LINE__);
  return p;
}

// The block must go back to the allocator it came from, so mem has to be the same pointer, null or
// not, that AllocZero was given.
void FreeBlock(IMem* mem, void* p) {
  if (!p) return;
  if (mem)
    mem->MemFree(p);
  else
    std::free(p);
}

// Rounds to the nearest for v of zero or more: with f = 4, 5 gives 1 and 6 gives 2.
int Div(int v, int f) { return (v + f / 2) / f; }

}  // namespace

TYRLayout::TYRLayout(tagTYRLayoutMode mode, bool cancelLine, int maxChar, bool)
    : m_eMode(mode), m_bCancelLine(cancelLine), m_nMaxChar(maxChar) {}

TYRLayout::~TYRLayout() = default;

// Sums the offsets of all arrays first, then allocates one block and sets the pointers into it.
// m_area must be set before, as its right and bottom size the arrays.
void TYRLayout::InitialLayout() {
  m_nW = m_area.right;
  m_nH = m_area.bottom;
  m_nM = std::max(m_nW, m_nH);
  // Box sizes and box indexes are kept as int16_t, so a longer side would not fit.
  if (m_nM > 32767) throw TYRException(2, u"layout area too large", __FILE__, __LINE__);
  m_nRegions = m_nBoxes = m_nCharInfs = m_nOrders = 0;
  m_nHist = m_nM + std::max(m_nMaxChar, 0) + 21;
  const size_t runs = static_cast<size_t>(std::max(m_nM, 1));
  size_t off = 0;
  const size_t oCounts = off;
  off = Align8(off + 5 * sizeof(int16_t));
  const size_t oDoc = off;
  off = Align8(off + sizeof(_DOCINFO));
  const size_t oRegn = off;
  off = Align8(off + kMaxRegions * sizeof(_REGN));
  const size_t oHead = off;
  off = Align8(off + 2 * sizeof(_PIXHEAD));
  const size_t oRuns = off;
  // Two rows of runs lie in one array. The second row starts `runs` entries in, and an empty area
  // still gets one entry per row.
  off = Align8(off + 2 * runs * sizeof(_PIXINF));
  const size_t oBox = off;
  off = Align8(off + kMaxBoxes * sizeof(_BOXLIS));
  const size_t oArr = off;
  off = Align8(off + kMaxBoxes * sizeof(_BOXLIS*));
  const size_t oOrder = off;
  off = Align8(off + kMaxOrders * sizeof(_ORDER));
  const size_t oChar = off;
  off = Align8(off + kMaxCharInfs * sizeof(_CHARINF));
  const size_t oPairs = off;
  // Two int16_t per slot of the box array: the line walk keeps the two neighbours of slot i at 2 *
  // i and 2 * i + 1.
  off = Align8(off + kMaxPairs * 2 * sizeof(int16_t));
  const size_t oHist = off;
  off = Align8(off + static_cast<size_t>(m_nHist) * sizeof(int16_t));
  FreeBlock(GetMemory(), m_pWork);
  m_pWork = static_cast<unsigned char*>(AllocZero(GetMemory(), off));
  m_pRegionCounts = reinterpret_cast<int16_t*>(m_pWork + oCounts);
  m_pDoc = reinterpret_cast<_DOCINFO*>(m_pWork + oDoc);
  m_pRegions = reinterpret_cast<_REGN*>(m_pWork + oRegn);
  m_pRows = reinterpret_cast<_PIXHEAD*>(m_pWork + oHead);
  _PIXINF* r = reinterpret_cast<_PIXINF*>(m_pWork + oRuns);
  m_pRows[0].runs = r;
  m_pRows[1].runs = r + runs;
  m_pBoxes = reinterpret_cast<_BOXLIS*>(m_pWork + oBox);
  m_ppBoxArray = reinterpret_cast<_BOXLIS**>(m_pWork + oArr);
  m_pOrders = reinterpret_cast<_ORDER*>(m_pWork + oOrder);
  m_pCharInfs = reinterpret_cast<_CHARINF*>(m_pWork + oChar);
  m_pPairs = reinterpret_cast<int16_t*>(m_pWork + oPairs);
  m_pHist = reinterpret_cast<int16_t*>(m_pWork + oHist);
  for (auto& l : m_rec.list) l = nullptr;
}

// Sizes are rounded up so the last partial block of pixels counts: 1001 pixels at factor 4 give
// 251, and rows are padded to 32 bits, here 32 bytes. The second pass of reverse mode finds
// m_small.bits set and writes into the same buffer.
void TYRLayout::Reduce(const tagTYR_IMAGE& page) {
  const int f = m_nFactor;
  const int w = (page.width + f - 1) / f, h = (page.height + f - 1) / f;
  const int bpr = ((w + 31) / 32) * 4;
  if (!m_small.bits) {
    m_small.bits = static_cast<unsigned char*>(AllocZero(GetMemory(), static_cast<size_t>(bpr) * (h + 1) + 4));
    m_bOwnSmall = true;
  }
  if (f == 4)
    TYRSmallQuarterFixed(&m_small, &page);
  else
    TYRSmallHalfFixed(&m_small, &page);
}

// The array pointers all point into m_pWork, so one free covers them and the rest are only
// cleared. The reduced image is freed only when Reduce allocated it; one handed to PrepareWork
// stays the caller's.
void TYRLayout::FreeWork() {
  FreeBlock(GetMemory(), m_pWork);
  m_pWork = nullptr;
  m_pDoc = nullptr;
  m_pRegions = nullptr;
  m_pBoxes = nullptr;
  m_ppBoxArray = nullptr;
  m_pCharInfs = nullptr;
  m_pOrders = nullptr;
  m_pRegionCounts = nullptr;
  m_pRows = nullptr;
  m_pHist = nullptr;
  m_pPairs = nullptr;
  m_reversed.clear();
  if (m_bOwnSmall) FreeBlock(GetMemory(), m_small.bits);
  m_small = tagTYR_IMAGE();
  m_bOwnSmall = false;
}

// Runs the classification alone on an already reduced image and returns its code, 0 for success.
// The work area stays allocated for the caller until EndWork.
int TYRLayout::BeginWork(const tagTYR_IMAGE& small, const LayRect& area, int dpi, int factor) {
  PrepareWork(small, area, dpi, factor);
  _DOCINFO* doc = nullptr;
  return ClassifyCircumRect(&doc, nullptr);
}

// FreeWork must come before m_small is overwritten, or a reduced image owned by this object would
// be lost. The area is in reduced pixels and is cut to the image.
void TYRLayout::PrepareWork(const tagTYR_IMAGE& small, const LayRect& area, int dpi, int factor) {
  FreeWork();
  m_small = small;
  m_bOwnSmall = false;
  m_nDpi = dpi;
  m_nFactor = factor;
  m_area.Set2(std::max(area.left, 0), std::max(area.top, 0), std::min(area.right, small.width),
              std::min(area.bottom, small.height));
  InitialLayout();
}

void TYRLayout::EndWork() { FreeWork(); }

// True when the region, scaled back to page pixels, is exactly as wide or as high as the area. The
// clamping matters: at factor 4 a region from 0 to 250 on a page 998 wide ends at 998, not 1000,
// and so still matches.
bool TYRLayout::CheckRegionLength(const _REGN* r, const LayRect& area, const tagTYR_IMAGE& image) const {
  const int f = m_nFactor, pad = f == 2 ? 2 : 0;
  const int l = std::clamp(r->left * f, 0, image.width), rr = std::clamp((r->right + pad) * f, 0, image.width);
  const int t = std::clamp(r->top * f, 0, image.height), b = std::clamp((r->bottom + pad) * f, 0, image.height);
  return rr - l == area.width || b - t == area.height;
}

void TYRLayout::ChangeAttribute(_REGN* list) {
  if (!(m_nMode2 & kMode2ChangeAttr)) return;
  for (_REGN* r = list; r; r = r->next) {
    if (r->kind == kKindHori || r->kind == kKindVert)
      r->kind = kKindText2;
    else if (r->kind == kKindTable)
      r->kind = kKindTable2;
    ChangeAttribute(r->child);
  }
}

// *list is input and output: on entry it holds the regions of an earlier pass or null, on return
// the new ones. A failure sets it to null, so a caller that still needs the earlier regions must
// keep its own pointer.
int TYRLayout::AnalyzeLayout(_REGN** list, tagTYR_IMAGE* image) {
  _DOCINFO* doc = nullptr;
  const int code = ClassifyCircumRect(&doc, image);
  if (code) {
    *list = nullptr;
    return code;
  }
  _REGN* found = DiscriminateRegion(doc, nullptr);
  if (*list && found) RemoveReversedDuplicates(&found, *list);
  NestRegions(&found);
  DeleteWrongCharReagion(found);
  CombCharRegion(found);
  CombMidashiCharRegion(found);
  found = SetOrderRegion(found);
  TakeInEndMarks(found);
  // The white-on-black pass keeps its kinds 0 and 1: the driver marks them
  // 128 and 129 afterwards, and those kinds are never changed.
  if (!m_bReversePass) ChangeAttribute(found);
  *list = found;
  return 0;
}

// Converts one level of siblings and calls itself for the children. Code 257 means a level was
// full; *out then still holds a usable partial list, which the caller owns. On an exception *out
// is not written.
int TYRLayout::ConvertLayoutInfo(_REGN* regions, TYR::tagTYRRegn* parent, const tagTYR_IMAGE& image,
                                 TYR::tagTYRRegn** out) {
  const int f = m_nFactor, pad = f == 2 ? 2 : 0;
  TYR::tagTYRRegn* head = nullptr;
  TYR::tagTYRRegn* tail = nullptr;
  int n = 0;
  auto scale = [&](const LayRect& r, int p, TYR::ITYRRect& dst) {
    // The padding is added before scaling: at factor 2 a region with left 5 and width 10 covers 10
    // to 34 on the page. The body rectangle is scaled without padding.
    const int x = f * r.left, y = f * r.top, w = f * (r.width + p), h = f * (r.height + p);
    dst.Set2(std::clamp(x, 0, image.width), std::clamp(y, 0, image.height), std::clamp(x + w, 0, image.width),
             std::clamp(y + h, 0, image.height));
  };
  for (_REGN* r = regions; r; r = r->next) {
    // An undecided region is dropped together with its children, which are not visited.
    if (r->kind == kKindNone) continue;
    // The limit holds for each level of siblings, since n starts at 0 in each call.
    if (n == kMaxPublicRegions) {
      // The level is full: the regions made so far are delivered.
      *out = head;
      return 257;
    }
    TYRRegnImp* g = nullptr;
    try {
      g = new (GetMemory()) TYRRegnImp(GetMemory());
    } catch (...) {
      // The regions made so far are nobody's yet.
      TYR2FreeRegionInf(head);
      throw;
    }
    ++n;
    if (tail)
      tail->next = g;
    else
      head = g;
    tail = g;
    g->kind = r->kind;
    g->flat = nullptr;  // the flat interface attaches its copy later (TYRMakeFlatRegions)
    g->parent = parent;
    scale(*r, pad, *g);
    scale(r->body, 0, *g->body);
    if (r->child) {
      int code = 0;
      try {
        code = ConvertLayoutInfo(r->child, g, image, &g->child);
      } catch (...) {
        // The failed call has freed its own level and left g->child unwritten, so freeing from
        // head releases nothing twice.
        TYR2FreeRegionInf(head);
        throw;
      }
      if (code) {
        *out = head;
        return code;
      }
    }
  }
  *out = head;
  return 0;
}

// Works on a copy of the page: reduce, analyse, convert to public regions, release everything. In
// reverse mode the analysis runs first on the reversed area and then on the restored page.
void TYRLayout::RecogLayout(int dpi, const tagTYR_IMAGE& page, const TYR::ITYRRect& area, TYR::tagTYRRegn** out,
                            const std::vector<LayRect>* reversedAreas) {
  if (!out) throw TYRException(2, u"no output for the regions", __FILE__, __LINE__);
  if (!page.bits || page.width <= 0 || page.height <= 0 || page.bytesPerRow < (page.width + 7) / 8)
    throw TYRException(2, u"bad 1-bit image", __FILE__, __LINE__);
  // Also clears m_small, so that Reduce allocates a buffer of the right size for this page.
  FreeWork();
  m_nDpi = dpi;
  // Below 300 dpi the page is halved, otherwise quartered: 200 dpi becomes 100, 300 becomes 75 and
  // 400 becomes 100.
  m_nFactor = dpi < 300 ? 2 : 4;
  const int f = m_nFactor;
  // The working copy: the caller's bits are never changed.
  tagTYR_IMAGE work = page;
  work.bits = static_cast<unsigned char*>(AllocZero(GetMemory(), page.ImageBytes()));
  std::memcpy(work.bits, page.bits, page.ImageBytes());
  const int al = std::clamp(area.Left(), 0, page.width), at = std::clamp(area.Top(), 0, page.height);
  const int ar = std::clamp(area.Right(), 0, page.width), ab = std::clamp(area.Bottom(), 0, page.height);
  LayRect fullArea;
  fullArea.Set2(al, at, ar, ab);
  int code = 0;
  TYR::tagTYRRegn* result = nullptr;
  try {
    if (m_bReverse) ReverseRect(work, al, at, ar, ab);
    Reduce(work);
    // Has to follow Reduce, which supplies the size of m_small used as the limit here.
    m_area.Set2(Div(al, f), Div(at, f), std::min(Div(ar, f), m_small.width), std::min(Div(ab, f), m_small.height));
    if (reversedAreas)
      for (const LayRect& r : *reversedAreas) {
        // Rounded outwards, as the rectangle lists reduce.
        LayRect s;
        // With f = 4 a rectangle from 5 to 9 becomes 1 to 3, so no part of it is lost.
        s.Set2(r.left / f, r.top / f, (r.right + f - 1) / f, (r.bottom + f - 1) / f);
        m_reversed.push_back(s);
      }
    InitialLayout();
    _REGN* list = nullptr;
    m_bReversePass = m_bReverse;
    if (m_area.width > 0 && m_area.height > 0)
      code = AnalyzeLayout(&list, nullptr);
    else
      code = 256;
    m_bReversePass = false;
    if (code == 0 && m_bReverse) {
      // Of the first pass only text lines that do not span the whole area stay, marked as
      // reversed. The next pointer is read first because ListUnlink may take r out.
      for (_REGN* r = list; r;) {
        _REGN* n = r->next;
        if ((r->kind == kKindHori || r->kind == kKindVert) && !CheckRegionLength(r, fullArea, work))
          r->kind = static_cast<int16_t>(r->kind + kKindReversed);
        else
          ListUnlink(list, r);
        r = n;
      }
      // Reversing the same rectangle again restores the copy for the second pass. InitialLayout is
      // not repeated, as it would free the work block while the first pass's regions are still
      // needed.
      ReverseRect(work, al, at, ar, ab);
      Reduce(work);
      // When the second pass fails or finds nothing of its own, the regions
      // of the first pass are kept rather than lost.
      _REGN* kept = list;
      if (AnalyzeLayout(&list, &work) != 0 || !list) list = kept;
    }
    // A failure of the second pass never reaches code, so the kept regions are converted as usual.
    if (code == 0) code = list ? ConvertLayoutInfo(list, nullptr, work, &result) : 256;
    // A list of undecided (dropped) regions only is no region either.
    if (code == 0 && !result) code = 256;
  } catch (...) {
    m_bReversePass = false;
    FreeBlock(GetMemory(), work.bits);
    FreeWork();
    throw;
  }
  FreeBlock(GetMemory(), work.bits);
  FreeWork();
  // With 257 the partial list is handed over before the warning is thrown, so a caller catching it
  // must still take and free the regions. For other failures *out is left as it was.
  if (code == 0 || (code == 257 && result)) *out = result;
  if (code == 256 || code == 257) throw TYRWarning(code, code == 256 ? u"no region" : u"too many boxes or regions");
  if (code) throw TYRException(code, u"layout analysis failed", __FILE__, __LINE__);
}
