// Lines of clearly different sizes in one text region: a heading that the
// layout joined to the body under it. A record carries one size, so the
// region becomes one record for each run of lines of about one size, in
// reading order, each measured by itself; a region whose lines share a
// size stays as it is.
#include <algorithm>
#include <cstring>
#include <vector>

#include "region_list.h"

namespace zqcnv {
namespace {

// Sizes that differ by this ratio (percent) or more differ clearly: a
// heading is set a third or more above the body, a note a fifth or more
// below it (9 points under 11, 12.8 under 16); the lines of one size
// measure within about a twentieth of each other, Latin lines against
// Japanese ones within a tenth. Against a run of two lines or more, whose
// median errs less than one line, a line differs clearly from this ratio
// on: a note a fifth smaller whose measure and the body's err a twentieth
// towards each other still stands apart.
constexpr int kClearRatio = 115;
constexpr int kClearOfRunRatio = 112;
// A line with fewer characters than this neither starts a run nor counts
// in its size.
constexpr int kLeastCharacters = 2;

struct LineSize {
  int tenths = 0;  // 0 when the line does not tell
  int characters = 0;
  long from = 0, to = 0;  // its ink across the lines' direction, pixels
};

// The extent of one line and its characters; its size is the chain's
// measure of it.
LineSize Measure(const std::vector<_TYR_CandInf*>& line, bool horizontal, int tenths) {
  LineSize size;
  size.tenths = tenths;
  bool any = false;
  for (const _TYR_CandInf* c : line) {
    if (c->width <= 0 || c->height <= 0 || IsLineEnd(c->cand[0].code) || c->cand[0].code == 0x20 ||
        c->cand[0].code == 0x8140)
      continue;
    const long from = horizontal ? c->y : c->x, to = from + (horizontal ? c->height : c->width);
    size.from = any ? std::min(size.from, from) : from;
    size.to = any ? std::max(size.to, to) : to;
    any = true;
    ++size.characters;
  }
  return size;
}

bool Differ(int a, int b, int ratio) { return a > 0 && b > 0 && std::max(a, b) * 100 >= std::min(a, b) * ratio; }

int Median(std::vector<int> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

void SplitBySize(_APL_REGN* head, const LatinFace& face) {
  for (_APL_REGN* r = head; r != nullptr; r = r->next) {
    if (r->attr.kind != APL_KIND_TEXT || r->recogPr == nullptr) continue;
    const bool horizontal = r->attr.direction != 2;
    const int dpi = horizontal ? r->yRes : r->xRes;
    std::vector<std::vector<_TYR_CandInf*>> lines = ChainLines(static_cast<_TYR_CandInf*>(r->recogPr));
    if (lines.size() < 2 || lines.back().back()->next != nullptr) continue;
    const std::vector<int> tenths = LineFontSizes(static_cast<_TYR_CandInf*>(r->recogPr), horizontal, dpi, face);
    if (tenths.size() != lines.size()) continue;
    std::vector<LineSize> sizes;
    for (size_t i = 0; i < lines.size(); ++i) sizes.push_back(Measure(lines[i], horizontal, tenths[i]));

    // Runs of lines: a line that tells its size clearly apart from the
    // run's starts the next run.
    std::vector<size_t> starts{0};
    std::vector<int> run;
    for (size_t i = 0; i < lines.size(); ++i) {
      const LineSize& s = sizes[i];
      if (s.characters >= kLeastCharacters && Differ(s.tenths, Median(run), run.size() >= 2 ? kClearOfRunRatio : kClearRatio)) {
        starts.push_back(i);
        run.clear();
      }
      if (s.characters >= kLeastCharacters && s.tenths > 0) run.push_back(s.tenths);
    }
    if (starts.size() < 2) continue;
    // The runs must follow one another across the page (down the page, or
    // from right to left in vertical writing) for the region to be cut
    // between them.
    std::vector<long> cuts;
    bool ordered = true;
    for (size_t k = 1; k < starts.size() && ordered; ++k) {
      long endBefore = 0, startAfter = 0;
      bool seenBefore = false, seenAfter = false;
      for (size_t i = starts[k - 1]; i < starts[k]; ++i) {
        if (sizes[i].characters == 0) continue;
        endBefore = seenBefore ? (horizontal ? std::max(endBefore, sizes[i].to) : std::min(endBefore, sizes[i].from))
                               : (horizontal ? sizes[i].to : sizes[i].from);
        seenBefore = true;
      }
      const size_t end = k + 1 < starts.size() ? starts[k + 1] : lines.size();
      for (size_t i = starts[k]; i < end; ++i) {
        if (sizes[i].characters == 0) continue;
        startAfter = seenAfter ? (horizontal ? std::min(startAfter, sizes[i].from) : std::max(startAfter, sizes[i].to))
                               : (horizontal ? sizes[i].from : sizes[i].to);
        seenAfter = true;
      }
      ordered = seenBefore && seenAfter && (horizontal ? endBefore <= startAfter : endBefore >= startAfter);
      cuts.push_back((endBefore + startAfter) / 2);
    }
    if (!ordered) continue;

    // The records of the later runs, made before anything is cut so that a
    // failure leaves the region whole.
    std::vector<_APL_REGN*> pieces{r};
    for (size_t k = 1; k < starts.size(); ++k) {
      auto* piece = static_cast<_APL_REGN*>(AllocGlobal(sizeof(_APL_REGN)));
      if (piece == nullptr) break;
      std::memcpy(piece, r, sizeof *piece);
      pieces.push_back(piece);
    }
    if (pieces.size() != starts.size()) {
      for (size_t k = 1; k < pieces.size(); ++k) FreeGlobal(pieces[k]);
      continue;
    }
    const bool closed = IsLineEnd(lines.back().back()->cand[0].code);
    const long low = horizontal ? r->rect.y : r->rect.x;
    const long high = low + (horizontal ? r->rect.height : r->rect.width);
    _APL_REGN* after = r->next;
    for (size_t k = 0; k < pieces.size(); ++k) {
      _APL_REGN* piece = pieces[k];
      const size_t end = k + 1 < starts.size() ? starts[k + 1] : lines.size();
      piece->recogPr = LinkLines({lines.begin() + starts[k], lines.begin() + end}, closed);
      // Across the lines each piece reaches from the cut before it to the
      // cut after it; along them it keeps the region's extent.
      long from = k == 0 ? (horizontal ? low : high) : cuts[k - 1];
      long to = k + 1 < pieces.size() ? cuts[k] : (horizontal ? high : low);
      if (!horizontal) std::swap(from, to);
      from = std::clamp(from, low, high), to = std::clamp(to, from, high);
      if (horizontal) {
        piece->rect.y = int16_t(from), piece->rect.height = int16_t(to - from);
      } else {
        piece->rect.x = int16_t(from), piece->rect.width = int16_t(to - from);
      }
      MeasureTextSize(piece, face);
      piece->next = k + 1 < pieces.size() ? pieces[k + 1] : after;
    }
    r = pieces.back();
  }
}

}  // namespace zqcnv
