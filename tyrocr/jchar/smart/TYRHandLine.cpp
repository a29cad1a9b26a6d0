// TYRHand::RecogLine: a line of hand-written characters. The connected
// components of the line are sorted along it, the pieces of one character
// are joined (by position, or where the classifier reads the union better
// than the pieces; thin loose strokes to their neighbour; in a line of
// digits, short pieces to theirs, and never two boxes of the line's full
// height together wider than it), and each box is read by RecogOne; a gap
// at least as wide as the tallest box (horizontal lines; the widest,
// vertical) becomes a space, and a line end closes the chain.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <vector>

#include "jchar/smart/TYRHand.h"
#include "velko/cand/TYRCandInf.h"
#include "velko/core/IMem.h"
#include "velko/core/MemoryFailure.h"
#include "velko/core/TYRException.h"

namespace {

constexpr int kWarning = 514;
constexpr int kTooLong = 522;

TYR::ITYRRect BoxRect(const _OUTBOX& b) { return TYR::ITYRRect(b.x0, b.y0, b.x1 + 1, b.y1 + 1); }
int BoxWidth(const _OUTBOX& b) { return b.x1 - b.x0 + 1; }
int BoxHeight(const _OUTBOX& b) { return b.y1 - b.y0 + 1; }
bool ColumnsOverlap(const _OUTBOX& a, const _OUTBOX& b) { return a.x0 < b.x1 && a.x1 > b.x0; }
bool RowsOverlap(const _OUTBOX& a, const _OUTBOX& b) { return !(a.y0 >= b.y1 || a.y1 <= b.y0); }

void Absorb(_OUTBOX& a, const _OUTBOX& b) {
  a.x0 = std::min(a.x0, b.x0);
  a.y0 = std::min(a.y0, b.y0);
  a.x1 = std::max(a.x1, b.x1);
  a.y1 = std::max(a.y1, b.y1);
}

// Unlinks the box after prev (the first box when prev is null).
_OUTBOX* Unlink(_OUTBOX** first, _OUTBOX* prev, _OUTBOX* box) {
  if (prev != nullptr) prev->next = box->next;
  else *first = box->next;
  return box->next;
}

// Links r after last. The engine's records are list elements whose next
// pointer mirrors their list link, so they are linked through the list;
// other records through next.
void Link(TYR::tagITYRCandInf* last, TYR::tagITYRCandInf* r) {
  auto* listedLast = dynamic_cast<_TYRCandInf*>(last);
  auto* listed = dynamic_cast<_TYRCandInf*>(r);
  if (listedLast != nullptr && listed != nullptr) listedLast->AddNext(listed);
  else last->next = r;
}

void DeleteChain(TYR::tagITYRCandInf* chain) {
  while (chain != nullptr) {
    TYR::tagITYRCandInf* next = chain->next;
    delete chain;
    chain = next;
  }
}

// Mean width and height (integer) of a list.
void Means(const _OUTBOX* first, int* width, int* height) {
  long n = 0, w = 0, h = 0;
  for (const _OUTBOX* b = first; b != nullptr; b = b->next, ++n) w += BoxWidth(*b), h += BoxHeight(*b);
  *width = n > 0 ? static_cast<int>(w / n) : 0;
  *height = n > 0 ? static_cast<int>(h / n) : 0;
}

// Removes the boxes at most half as wide and half as high as the means.
void DropSmall(_OUTBOX** first, int meanWidth, int meanHeight) {
  _OUTBOX* prev = nullptr;
  for (_OUTBOX* b = *first; b != nullptr;) {
    if (BoxWidth(*b) <= meanWidth / 2 && BoxHeight(*b) <= meanHeight / 2) {
      b = Unlink(first, prev, b);
    } else {
      prev = b;
      b = b->next;
    }
  }
}

// A thin piece (at most an eighth of the line's character size thick and
// at most 3/5 of it long across the line) that lies within a fifth of that
// size of a neighbour along the line is part of that neighbour: the broken
// strokes of hand-written characters (the loose bar of a 5, slivers of a
// thin stroke, a foot under a loop) that the merging leaves apart would
// otherwise be read as characters of their own. The character size is the
// median of the boxes' sizes across the line.
void JoinThinPieces(_OUTBOX** first, bool horizontal) {
  const auto across = [horizontal](const _OUTBOX& b) { return horizontal ? BoxHeight(b) : BoxWidth(b); };
  const auto start = [horizontal](const _OUTBOX& b) { return horizontal ? b.x0 : b.y0; };
  const auto end = [horizontal](const _OUTBOX& b) { return horizontal ? b.x1 : b.y1; };
  std::vector<int> sizes;
  for (const _OUTBOX* b = *first; b != nullptr; b = b->next) sizes.push_back(across(*b));
  if (sizes.size() < 2) return;
  std::nth_element(sizes.begin(), sizes.begin() + sizes.size() / 2, sizes.end());
  const long size = sizes[sizes.size() / 2];
  const auto thin = [&](const _OUTBOX& b) {
    return 8L * std::min(BoxWidth(b), BoxHeight(b)) <= size && 5L * across(b) <= 3 * size;
  };
  for (bool joined = true; joined;) {
    joined = false;
    _OUTBOX* prev = nullptr;
    for (_OUTBOX* b = *first; b != nullptr; prev = b, b = b->next) {
      if (!thin(*b)) continue;
      const long before = prev != nullptr ? std::max(0, start(*b) - end(*prev) - 1) : LONG_MAX;
      const long after = b->next != nullptr ? std::max(0, start(*b->next) - end(*b) - 1) : LONG_MAX;
      _OUTBOX* into = before <= after ? prev : b->next;
      if (into == nullptr || 5 * std::min(before, after) > size) continue;
      Absorb(*into, *b);
      Unlink(first, prev, b);
      joined = true;
      break;
    }
  }
}

// The line's character size across it: the median size across the line of
// the boxes at least half as large as the largest, so that specks and the
// pieces of broken strokes leave it alone.
long CharSize(const _OUTBOX* first, bool horizontal) {
  const auto across = [horizontal](const _OUTBOX& b) { return horizontal ? BoxHeight(b) : BoxWidth(b); };
  int largest = 0;
  for (const _OUTBOX* b = first; b != nullptr; b = b->next) largest = std::max(largest, across(*b));
  std::vector<int> sizes;
  for (const _OUTBOX* b = first; b != nullptr; b = b->next)
    if (2 * across(*b) >= largest) sizes.push_back(across(*b));
  if (sizes.empty()) return 0;
  std::nth_element(sizes.begin(), sizes.begin() + sizes.size() / 2, sizes.end());
  return sizes[sizes.size() / 2];
}

// A piece of a broken digit: in a line of digits every character is about
// the line's height. A box at most 5/8 of that height across the line, at
// most a sixth of it from a neighbour along the line (or reaching into it),
// whose union with that neighbour is shorter along the line than the
// height, is part of that neighbour: the hook of an open 4, the loop of a 9
// or a 6 beside its stroke. A box at most 2/5 of the height, at most a tenth
// of it from its neighbour, joins it while the union stays shorter than one
// and a half times the height: the bar of a 5, the head of a 7, half of a 2.
// Neither union may be more than half as large again across the line. Two
// digits written close together are each about as large as the line's
// characters; their union is longer than one.
void JoinShortPieces(_OUTBOX** first, bool horizontal) {
  const auto across = [horizontal](const _OUTBOX& b) { return horizontal ? BoxHeight(b) : BoxWidth(b); };
  const auto start = [horizontal](const _OUTBOX& b) { return horizontal ? b.x0 : b.y0; };
  const auto end = [horizontal](const _OUTBOX& b) { return horizontal ? b.x1 : b.y1; };
  const long size = CharSize(*first, horizontal);
  const auto fits = [&](const _OUTBOX& a, const _OUTBOX& b, long gap) {
    _OUTBOX u = a;
    Absorb(u, b);
    const long length = end(u) - start(u) + 1;
    if (2L * across(u) > 3 * size || 6 * gap > size) return false;
    return length < size || (5L * across(b) <= 2 * size && 10 * gap <= size && 2 * length < 3 * size);
  };
  for (bool joined = true; joined && size > 0;) {
    joined = false;
    _OUTBOX* prev = nullptr;
    for (_OUTBOX* b = *first; b != nullptr; prev = b, b = b->next) {
      if (8L * across(*b) > 5 * size) continue;
      const long before = prev != nullptr ? start(*b) - end(*prev) - 1 : LONG_MAX;
      const long after = b->next != nullptr ? start(*b->next) - end(*b) - 1 : LONG_MAX;
      _OUTBOX* into = before <= after ? prev : b->next;
      if (into == nullptr || !fits(*into, *b, std::min(before, after))) continue;
      Absorb(*into, *b);
      Unlink(first, prev, b);
      joined = true;
      break;
    }
  }
}

}  // namespace

TYR::tagITYRCandInf* TYRHand::RecogLine(const TYR::ITYRRect* rect, bool horizontal) {
  const TYR::ITYRRect box = Clip(rect);
  IMem* mem = GetMemory() != nullptr ? GetMemory() : IMem::Create();
  std::unique_ptr<ITYRLabel> labeller(ITYRLabel::CreateLabeler(mem, &m_image));
  TYR::tagITYRCandInf* chain = nullptr;
  TYR::tagITYRCandInf* last = nullptr;
  auto append = [&](TYR::tagITYRCandInf* r) {
    if (last != nullptr) Link(last, r);
    else chain = r;
    last = r;
  };
  try {
    _OUTBOX* first = nullptr;
    labeller->GetRect(box, &first);
    if (first == nullptr) throw TYRWarning(kWarning, u"TYRHand::RecogLine");
    SortBoxes(&first, horizontal);
    if (horizontal) MergeHorizontal(&first);
    else MergeVertical(&first);
    JoinThinPieces(&first, horizontal);
    if (m_pCore->IsMode(kDigitClass)) JoinShortPieces(&first, horizontal);
    int threshold = 0;
    for (const _OUTBOX* b = first; b != nullptr; b = b->next)
      threshold = std::max(threshold, horizontal ? BoxHeight(*b) : BoxWidth(*b));
    for (const _OUTBOX* b = first; b != nullptr; b = b->next) {
      const TYR::ITYRRect r = BoxRect(*b);
      if (TYR::tagITYRCandInf* one = RecogOne(&r)) append(one);
      if (b->next != nullptr && (horizontal ? b->next->x0 - b->x1 : b->next->y0 - b->y1) >= threshold) {
        TYR::tagITYRCandInf* space = NewRecord(u"TYRHand::RecogLine - 2");
        space->cand[0].Set(32, space->cand[0].value);
        append(space);
      }
    }
    TYR::tagITYRCandInf* end = m_pFactory != nullptr ? m_pFactory->Create(char16_t{10}) : nullptr;
    if (end == nullptr) TYR_THROW(1, u"TYRHand::RecogLine - 2");
    end->inf |= TYR::tagITYRCandInf::kHankaku;
    end->cand[0].Set(10, 0);
    append(end);
    return chain;
  } catch (const TYRException& e) {
    DeleteChain(chain);
    if (e.No() == kWarning) return nullptr;
    throw;
  } catch (...) {
    DeleteChain(chain);
    throw;
  }
}

void TYRHand::SortBoxes(_OUTBOX** first, bool horizontal) {
  std::vector<_OUTBOX*> boxes;
  for (_OUTBOX* b = *first; b != nullptr; b = b->next) {
    // A pass over more than kMaxLineBoxes boxes makes too many comparisons.
    if (boxes.size() == static_cast<size_t>(kMaxLineBoxes))
      TYR_THROW(kTooLong, horizontal ? u"TYRHand::SortLabelData" : u"TYRHand::SortLabelData - 2");
    boxes.push_back(b);
  }
  // The bubble sort of the list keeps equal keys in their order.
  std::stable_sort(boxes.begin(), boxes.end(),
                   [horizontal](const _OUTBOX* a, const _OUTBOX* b) { return horizontal ? a->x0 < b->x0 : a->y0 < b->y0; });
  for (size_t i = 0; i < boxes.size(); ++i) boxes[i]->next = i + 1 < boxes.size() ? boxes[i + 1] : nullptr;
  *first = boxes.empty() ? nullptr : boxes[0];
}

int TYRHand::FirstValue(const _OUTBOX& box, bool* missing) {
  const TYR::ITYRRect r = BoxRect(box);
  std::unique_ptr<TYR::tagITYRCandInf> one(RecogOne(&r));
  *missing = one == nullptr;
  return one != nullptr ? one->cand[0].value : 0;
}

bool TYRHand::MergeTest(const _OUTBOX& a, const _OUTBOX& b) {
  try {
    bool missing;
    const int va = FirstValue(a, &missing);
    const int vb = FirstValue(b, &missing);
    _OUTBOX u = a;
    u.y0 = std::min(a.y0, b.y0);
    u.x1 = std::max(a.x1, b.x1);
    u.y1 = std::max(a.y1, b.y1);
    const int vu = FirstValue(u, &missing);
    return !missing && UnionReadsBetter(va, vb, vu);
  } catch (...) {
    TYRRethrowMemoryFailure();
    return false;
  }
}

void TYRHand::MergeHorizontal(_OUTBOX** first) {
  int meanWidth, meanHeight;
  Means(*first, &meanWidth, &meanHeight);
  int top = INT32_MAX, bottom = INT32_MIN;
  for (const _OUTBOX* b = *first; b != nullptr; b = b->next) top = std::min<int>(top, b->y0), bottom = std::max<int>(bottom, b->y1);
  if (bottom - top > kMaxLineDepth) TYR_THROW(kTooLong, u"TYRHand::SortLabelData");
  const int reach = 2 * std::max(meanWidth, meanHeight);
  const long height = CharSize(*first, true);
  const bool digits = m_pCore->IsMode(kDigitClass);

  for (int pass = 0; pass < 2; ++pass) {
    _OUTBOX* previous = nullptr;
    for (_OUTBOX* a = *first; a != nullptr; previous = a, a = a->next) {
      _OUTBOX* beforeB = a;
      for (_OUTBOX* b = a->next; b != nullptr;) {
        if (b->x0 - a->x1 > reach) break;
        bool absorbed = false, dropped = false;
        if (ColumnsOverlap(*a, *b)) {
          if (b->y0 - a->y1 < 25 && a->y0 - b->y1 < 25) {
            Absorb(*a, *b);
            absorbed = true;
          }
        } else if (!RowsOverlap(*a, *b)) {
          const int ix = std::min(a->x1, b->x1) - std::max(a->x0, b->x0) + 1;
          const int iy = std::min(a->y1, b->y1) - std::max(a->y0, b->y0) + 1;
          const long inside = ix > 0 && iy > 0 ? static_cast<long>(ix) * iy : 0;
          const long area = static_cast<long>(BoxWidth(*b)) * BoxHeight(*b);
          dropped = inside * 10 > area * 9 || (inside > 5 && area - inside < 200);
        } else if (const int t = std::abs(a->x1 - b->x0);
                   t < 10 && (b->next == nullptr || !ColumnsOverlap(*b, *b->next))) {
          // (a piece reaching into the columns of the box after it is part
          // of that box, not of A)
          const bool crowded = (previous != nullptr && a->x0 - previous->x1 <= 2 * t) ||
                               (b->next != nullptr && b->next->x0 - a->x1 <= 2 * t);
          // A narrow box beside a wide one is a piece of it (a dot, a short
          // stroke, the stem of an open 4) and joins it unread, unless it is
          // about as tall as the wide one (half to one and a half times):
          // that is a character of its own, a 1 beside a 0, and the merge
          // test decides.
          const int wa = a->x1 - a->x0, wb = b->x1 - b->x0;
          const int ha = a->y1 - a->y0, hb = b->y1 - b->y0;
          const auto asTall = [](int narrow, int wide) { return 2 * narrow >= wide && 2 * narrow <= 3 * wide; };
          const bool unequal = (2 * wa > 5 * wb && !asTall(hb, ha)) || (5 * wa < 2 * wb && !asTall(ha, hb));
          // In a line of digits, two boxes side by side, each at least three
          // quarters of the line's character height and together wider than
          // it, are two digits written close together: the classifier reads
          // two neighbouring digits squeezed into one square about as
          // clearly as the pieces of one.
          const bool twoCharacters = digits && 4L * BoxHeight(*a) >= 3 * height &&
                                     4L * BoxHeight(*b) >= 3 * height && std::max(a->x1, b->x1) - a->x0 + 1 > height;
          if (!twoCharacters && (crowded ? MergeTest(*a, *b) : unequal || MergeTest(*a, *b))) {
            a->x1 = std::max(a->x1, b->x1);
            a->y0 = std::min(a->y0, b->y0);
            a->y1 = std::max(a->y1, b->y1);
            absorbed = true;
          }
        }
        if (absorbed || dropped) {
          b = Unlink(first, beforeB, b);
        } else {
          beforeB = b;
          b = b->next;
        }
      }
    }
  }
  DropSmall(first, meanWidth, meanHeight);
}

void TYRHand::MergeVertical(_OUTBOX** first) {
  for (_OUTBOX* a = *first; a != nullptr; a = a->next) {
    _OUTBOX* beforeB = a;
    for (_OUTBOX* b = a->next; b != nullptr;) {
      bool joined = false;
      if (ColumnsOverlap(*a, *b) && a->y1 < b->y0 && b->y0 - a->y1 < 20) {
        if (MergeTest(*a, *b)) {
          a->x0 = std::min(a->x0, b->x0);
          a->x1 = std::max(a->x1, b->x1);
          a->y1 = std::max(a->y1, b->y1);
          joined = true;
        }
      } else if (ColumnsOverlap(*a, *b) && std::abs(a->x1 - b->x0) < 10 && a->y0 <= b->y0 && a->y1 > b->y1) {
        a->x0 = std::min(a->x0, b->x0);
        a->x1 = std::max(a->x1, b->x1);
        joined = true;
      } else if (RowsOverlap(*a, *b) && (std::abs(a->x1 - b->x0) < 10 || std::abs(a->x0 - b->x1) < 10)) {
        Absorb(*a, *b);
        joined = true;
      }
      if (joined) {
        b = Unlink(first, beforeB, b);
      } else {
        beforeB = b;
        b = b->next;
      }
    }
  }
  int meanWidth, meanHeight;
  Means(*first, &meanWidth, &meanHeight);
  DropSmall(first, meanWidth, meanHeight);
}
