// Editing the chain of a text region after it was built: dropping
// characters (and the lines they leave empty), and fitting the region's
// rectangle and size to what is left.
#include <algorithm>

#include "cnv_engine.h"
#include "job_table.h"
#include "region_list.h"

namespace zqcnv {
namespace {

// Line ends never count as boxed, whatever size they carry, so they are neither offered to the
// keep test nor able to stretch a rectangle.
bool HasBox(const _TYR_CandInf* c) { return c->width > 0 && c->height > 0 && !IsLineEnd(c->cand[0].code); }

// Each record is cut from its successor first, so that freeing it can't reach a neighbour that is
// still in use.
void FreeRecords(const std::vector<_TYR_CandInf*>& records) {
  ICnvEngine& engine = CnvEngine();
  TYR::TYREngine* handle = ThreadEngine();
  for (_TYR_CandInf* c : records) {
    c->next = nullptr;
    engine.FreeCand(handle, c);
  }
}

}  // namespace

bool IsLineEnd(uint16_t code) { return code == 0x0A || code == 0x0D; }

// Groups the records without changing the chain. A line starts at the first character after a line
// end, so A, CR, LF, B gives {A, CR, LF} and {B}, and repeated line ends stay with the line before
// them. The walk limit also ends a circular chain.
std::vector<std::vector<_TYR_CandInf*>> ChainLines(_TYR_CandInf* chain) {
  std::vector<std::vector<_TYR_CandInf*>> lines;
  bool closed = true;
  size_t walked = 0;
  for (_TYR_CandInf* c = chain; c != nullptr && walked < kMaxChainWalk; c = c->next, ++walked) {
    const bool end = IsLineEnd(c->cand[0].code);
    if (closed && !end) lines.emplace_back();
    if (lines.empty()) lines.emplace_back();  // a chain that starts with a line end
    lines.back().push_back(c);
    closed = end;
  }
  return lines;
}

// Relinks in vector order and never reads the old next pointers, which may lead to freed records.
// Without closeLast, the line ends of the last line are left out and freed. Returns null when
// nothing remains.
_TYR_CandInf* LinkLines(const std::vector<std::vector<_TYR_CandInf*>>& lines, bool closeLast) {
  _TYR_CandInf* head = nullptr;
  _TYR_CandInf* last = nullptr;
  std::vector<_TYR_CandInf*> unclosed;
  for (size_t i = 0; i < lines.size(); ++i) {
    for (_TYR_CandInf* c : lines[i]) {
      if (!closeLast && i + 1 == lines.size() && IsLineEnd(c->cand[0].code)) {
        unclosed.push_back(c);
        continue;
      }
      (last != nullptr ? last->next : head) = c;
      last = c;
    }
  }
  // The last record may still point at one that was dropped.
  if (last != nullptr) last->next = nullptr;
  FreeRecords(unclosed);
  return head;
}

// Returns true only when something was dropped; recogPr may then be null, if every line went. The
// keep test is asked only about characters with a box.
bool KeepCharacters(_APL_REGN* record, const std::function<bool(const _TYR_CandInf&)>& keep) {
  auto* chain = static_cast<_TYR_CandInf*>(record->recogPr);
  std::vector<std::vector<_TYR_CandInf*>> lines = ChainLines(chain);
  _TYR_CandInf* tail = lines.empty() ? nullptr : lines.back().back();
  // Relinking such a chain would lose the records beyond the limit.
  if (tail != nullptr && tail->next != nullptr) return false;  // a chain cut at the walk's limit stays as it is
  // Read before anything is freed, since the tail itself may be dropped. Dropping B from A, LF, B
  // leaves {A, LF}; as the chain didn't end with a line end, LinkLines removes that LF too.
  const bool closed = tail != nullptr && IsLineEnd(tail->cand[0].code);
  std::vector<std::vector<_TYR_CandInf*>> kept;
  std::vector<_TYR_CandInf*> dropped;
  for (const auto& line : lines) {
    std::vector<_TYR_CandInf*> left;
    bool boxed = false, lost = false;
    for (_TYR_CandInf* c : line) {
      if (HasBox(c) && !keep(*c)) {
        dropped.push_back(c);
        lost = true;
      } else {
        boxed |= HasBox(c);
        left.push_back(c);
      }
    }
    // A line that lost all its characters goes whole.
    if (lost && !boxed) {
      dropped.insert(dropped.end(), left.begin(), left.end());
    } else {
      kept.push_back(std::move(left));
    }
  }
  if (dropped.empty()) return false;
  // The kept records may point at freed ones until LinkLines, on the next line, sets every next
  // pointer anew.
  FreeRecords(dropped);
  record->recogPr = LinkLines(kept, closed);
  return true;
}

// Returns false and leaves rectangle and size alone when no character has a box. Boxes
// (10,20,30,40) and (50,10,20,20), as x, y, width, height, span 10 to 70 and 10 to 60, giving
// (10,10,60,50).
bool RefitTextRecord(_APL_REGN* record) {
  long left = 0, top = 0, right = 0, bottom = 0;
  bool any = false;
  size_t walked = 0;
  for (const auto* c = static_cast<const _TYR_CandInf*>(record->recogPr); c != nullptr && walked < kMaxChainWalk;
       c = c->next, ++walked) {
    if (!HasBox(c)) continue;
    left = any ? std::min<long>(left, c->x) : c->x;
    top = any ? std::min<long>(top, c->y) : c->y;
    right = any ? std::max<long>(right, long(c->x) + c->width) : long(c->x) + c->width;
    bottom = any ? std::max<long>(bottom, long(c->y) + c->height) : long(c->y) + c->height;
    any = true;
  }
  if (!any) return false;
  record->rect = _APL_RECT16{int16_t(left), int16_t(top), int16_t(right - left), int16_t(bottom - top)};
  MeasureTextSize(record);
  return true;
}

// When no size can be measured, the record's present size stays and is still written to the chain,
// so the two agree.
void MeasureTextSize(_APL_REGN* record, const LatinFace& face) {
  const bool horizontal = record->attr.direction != 2;
  auto* chain = static_cast<_TYR_CandInf*>(record->recogPr);
  if (const int size = LineHeightFontSize(chain, horizontal, horizontal ? record->yRes : record->xRes, face); size > 0)
    record->dispAttr.fontSize = size;
  SetChainFontSize(chain, record->dispAttr.fontSize);
}

// Without a positive measure in the face there is nothing to apply, and every record keeps its
// size. Vertical text, other kinds and records without a chain are passed over.
void MeasureLatinFace(_APL_REGN* head, const LatinFace& face) {
  if (face.shortTop <= 0 && face.ascenderTop <= 0) return;
  for (_APL_REGN* r = head; r != nullptr; r = r->next)
    if (r->attr.kind == APL_KIND_TEXT && r->attr.direction != 2 && r->recogPr != nullptr) MeasureTextSize(r, face);
}

}  // namespace zqcnv
