// IEngineImp: the attributes of recognised text blocks: font size and
// line gap (through the estimator of EditText.h), alignment in a
// rectangle, and the cutting of a list into lines.
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/EditText.h"
#include "engine/IEngineImp.h"
#include "engine/TYRCandLine.h"
#include "preproc/mono/CMath.h"
#include "velko/cand/TYRCandInf.h"
#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"
#include "velko/debug/ITYRDebug.h"
#include "velko/geometry/TYRRect.h"
#include "velko/image/ITYRImage.h"

namespace {
// The estimator of the engine's language, on the engine's memory manager.
EditText* MakeEstimator(IEngineImp& engine) {
  // The Japanese engine gets EditTextJP, which is used through the EditText interface; other
  // languages get the base class. The caller owns the object, so wrap it in Estimator at once.
  if (engine.GetLanguage() == TYR_LANG_JAPANESE)
    return new (engine.GetMemory()) EditTextJP(engine.GetImage(), engine.GetCandFactory());
  return new (engine.GetMemory()) EditText(engine.GetImage(), engine.GetCandFactory());
}

struct EstimatorDeleter {
  // Deletes through the base pointer, also when the object is an EditTextJP.
  void operator()(EditText* e) const { delete e; }
};
using Estimator = std::unique_ptr<EditText, EstimatorDeleter>;
}  // namespace

// The estimator may hand back a different head, so callers must go on with the returned pointer
// and not with the one they passed in. A null list returns early and leaves the stored font sizes
// as they were.
_TYRCandInf* IEngineImp::SetAttribute(_TYRCandInf* list, const TYR::ITYRRect& rect, bool variant, bool horizontal,
                                      int slope) {
  if (list == nullptr) return nullptr;
  {
    Estimator estimator(MakeEstimator(*this));
    list = estimator->SetAttribute(list, rect, variant, horizontal, slope);
    // Keeps the three figures in the engine, because the estimator dies at the end of this block
    // and GetFontSize answers from m_nFontSize later.
    estimator->GetFontSize(&m_nFontSize[0], &m_nFontSize[1], &m_nFontSize[2]);
  }
  if (ITYRDebug* log = TYRLoggerAbove(3))
    log->FLog("SetAttribute: %d, %d, %d\n", m_nFontSize[0], m_nFontSize[1], m_nFontSize[2]);
  // The image is asked about reversed text only when it holds a DIB; without one the colours are
  // clustered as not reversed.
  const bool reverse = m_pImage != nullptr && m_pImage->GetDIB() != nullptr && m_pImage->IsReverseRect(rect);
  ClusterCharColors(list, reverse);
  return list;
}

// Measures only: the list stays const and just m_nFontSize changes. Note that horizontal comes
// before variant here, while SetAttribute takes variant first; both are bool, so a swap compiles
// silently.
void IEngineImp::CalcFontSize(const TYR::tagITYRCandInf* chain, const TYR::ITYRRect& rect, bool horizontal,
                              bool variant) {
  CheckImage(u"image is not inited(IEngineImp::CalcFontSize)", u"image is not Seted(IEngineImp::CalcFontSize)");
  Estimator estimator(MakeEstimator(*this));
  estimator->CalcFontSize(dynamic_cast<const _TYRCandInf*>(chain), rect, horizontal, variant);
  estimator->GetFontSize(&m_nFontSize[0], &m_nFontSize[1], &m_nFontSize[2]);
}

// Hands out the figures last stored by SetAttribute or CalcFontSize. Each pointer may be null when
// the caller does not want that figure.
void IEngineImp::GetFontSize(int* size, int* gapMin, int* pitch) {
  if (size != nullptr) *size = m_nFontSize[0];
  if (gapMin != nullptr) *gapMin = m_nFontSize[1];
  if (pitch != nullptr) *pitch = m_nFontSize[2];
}

// --- Alignment -----------------------------------------------------------------

namespace {
// An array of the engine's memory manager, given back on every path.
struct MemArray {
  IMem* mem;
  int* p;
  MemArray(IMem* m, size_t n) : mem(m), p(static_cast<int*>(m->MemAlloc(static_cast<unsigned>(n * sizeof(int))))) {}
  ~MemArray() { mem->MemFree(p); }
  // A copy would free the same block twice, so copying is ruled out.
  MemArray(const MemArray&) = delete;
  MemArray& operator=(const MemArray&) = delete;
};
}  // namespace

_TyrHAlign IEngineImp::DetAlign(const TYR::ITYRRect& rect, const _TYRCandInf* list, _TyrVAlign* valign) {
  // Lines with a character other than a space, and their extents.
  int lines = 0, chars = 0;
  int64_t sum = 0;
  TYRRect all(0, 0, 0, 0);
  std::vector<std::pair<int, int>> extents;  // least left, greatest right of each line
  // Set by the first non-space character after a break, so blank lines and lines of spaces do not
  // add to the count.
  bool lineCounted = false;
  for (const _TYRCandInf* r = list; r != nullptr; r = r->GetNextCand()) {
    if (r->IsCR()) {
      lineCounted = false;
      continue;
    }
    if (r->IsSpace()) continue;
    if (!lineCounted) {
      lineCounted = true;
      ++lines;
      extents.emplace_back(r->Left(), r->Right());
    }
    extents.back().first = std::min(extents.back().first, r->Left());
    extents.back().second = std::max(extents.back().second, r->Right());
    ++chars;
    sum += std::max(r->Width(), r->Height());
    all += static_cast<const TYR::ITYRRect&>(*r);
  }
  // Without this return the divisions by chars and lines below would divide by zero.
  if (lines == 0) {
    if (valign != nullptr) *valign = TYR_VALIGN_TOP;
    return TYR_HALIGN_LEFT;
  }
  // The yardstick is the mean of each character's longer side, capped by the mean line height.
  // Sides of 30, 32 and 34 give 32; if the block is 60 high in two lines, it drops to 30.
  int64_t a = sum / chars;
  if (all.Height() / lines >= a) a = all.Height() / lines;

  if (valign != nullptr) {
    // Sums of edges avoid halving, so d is twice the distance between the centres. With a
    // rectangle from 0 to 100, text from 40 to 64 and a = 24, d is 4 and 2 * 4 < 24 gives centre;
    // text from 0 to 24 gives d = -76, so top.
    const int64_t d = static_cast<int64_t>(all.Top()) + all.Bottom() - (static_cast<int64_t>(rect.Top()) + rect.Bottom());
    *valign = 2 * std::llabs(d) < a ? TYR_VALIGN_CENTER : d < 1 ? TYR_VALIGN_TOP : TYR_VALIGN_BOTTOM;
  }

  if (lines > 1) {
    MemArray lefts(GetMemory(), extents.size()), rights(GetMemory(), extents.size());
    for (size_t i = 0; i < extents.size(); ++i) {
      lefts.p[i] = extents[i].first;
      rights.p[i] = extents[i].second;
    }
    int vl = 0, vr = 0;
    CMath::Average0(GetMemory(), lefts.p, lines, &vl);
    CMath::Average0(GetMemory(), rights.p, lines, &vr);
    const int64_t diff = static_cast<int64_t>(vl) - vr;
    // The two edge figures are compared on the scale of the squared character size. With a = 20
    // the difference must reach 100 to decide: zero or below means left, above means right.
    // Smaller differences fall through.
    if (4 * std::llabs(diff) >= a * a) return diff < 1 ? TYR_HALIGN_LEFT : TYR_HALIGN_RIGHT;
    if (a * a < vl) return TYR_HALIGN_CENTER;
  }
  // Left margin minus right margin. A rectangle from 0 to 200 with text from 20 to 170 gives 20 -
  // 30 = -10, which is centred for a = 24; a larger imbalance picks the side with the smaller
  // margin.
  const int64_t x = (static_cast<int64_t>(all.Left()) - rect.Left()) - (static_cast<int64_t>(rect.Right()) - all.Right());
  if (std::llabs(x) < a) return TYR_HALIGN_CENTER;
  return x < 1 ? TYR_HALIGN_LEFT : TYR_HALIGN_RIGHT;
}

// --- Lines ----------------------------------------------------------------------

IListElm* IEngineImp::CutIntoLines(IListElm** link, TYR::tagITYRCandInf* chain, int type) {
  // Takes the chain apart, so the caller must not use it afterwards: its first record may be a
  // break that gets destroyed. The last line is returned, while the first is stored through link.
  auto* list = dynamic_cast<_TYRCandInf*>(chain);
  if (list == nullptr) return nullptr;
  const unsigned char attribute = type == 3 ? 3 : 6;
  const tagTYRDirection direction = type == 1 ? TYR_DIR_VERTICAL : TYR_DIR_HORIZONTAL;

  // Cut the list into pieces at its breaks, deleting the breaks.
  std::vector<_TYRCandInf*> pieces;
  _TYRCandInf* head = list;
  for (_TYRCandInf* r = list; r != nullptr;) {
    // Read before the record can be destroyed below.
    _TYRCandInf* next = r->GetNextCand();
    if (r->IsCR()) {
      // A break with nothing before it still yields a piece, a null one, so empty lines survive.
      // The chain A B CR CR C becomes AB, null, C; a break at the very end adds no further piece.
      pieces.push_back(head == r ? nullptr : head);
      // Both neighbours are unhooked before the break is destroyed, or they would keep pointers to
      // a dead record.
      if (next != nullptr) next->AddPrev(nullptr);
      if (IListElm* previous = r->GetPrev()) previous->AddNext(nullptr);
      ITYRCandInfBase::DestroyOne(r);
      head = next;
    }
    r = next;
  }
  if (head != nullptr) pieces.push_back(head);

  TYRCandLine* first = nullptr;
  TYRCandLine* last = nullptr;
  for (_TYRCandInf* piece : pieces) {
    auto* line = new (GetMemory()) TYRCandLine(piece, attribute, direction);
    if (last == nullptr) first = line;
    else last->PutNext(line);
    last = line;
  }
  if (first == nullptr) return nullptr;
  if (link != nullptr) {
    // New lines are attached behind the element link already names, then link moves on to the
    // first new line.
    if (*link != nullptr) (*link)->AddNext(first);
    *link = first;
  }
  return last;
}
