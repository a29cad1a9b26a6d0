// Component labelling (the engine's labeller) and the run tracing of one
// component's own pixels.
#include "preproc/pdf/PdfComponents.h"

#include <algorithm>
#include <memory>

#include "preproc/mono/TYRLabel.h"
#include "velko/geometry/ITYRRect.h"

namespace TYRPdf {

namespace {

// A horizontal stretch of black pixels on one row; a single pixel has start equal to end.
struct Run {
  int start;
  int end;  // inclusive
  int y;
};

// The black runs of one row between two columns (inclusive).
void RowRuns(const tagTYR_IMAGE& image, int y, int left, int right, std::vector<Run>* out) {
  int x = left;
  while (x <= right) {
    while (x <= right && !BlackAt(image, x, y)) ++x;
    if (x > right) break;
    const int start = x;
    while (x <= right && BlackAt(image, x, y)) ++x;
    out->push_back({start, x - 1, y});
  }
}

}  // namespace

std::vector<Component> LabelComponents(IMem* mem, const tagTYR_IMAGE& image, int left, int top, int right,
                                       int bottom) {
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, image.width - 1);
  bottom = std::min(bottom, image.height - 1);
  std::vector<Component> result;
  if (image.bits == nullptr || left > right || top > bottom) return result;
  std::unique_ptr<ITYRLabel> labeller(ITYRLabel::CreateLabeler(mem, &image));
  _OUTBOX* boxes = nullptr;
  // The inclusive bounds become exclusive right and bottom edges. Clipping came first, so right +
  // 1 is at most the image width.
  labeller->GetRect(TYR::ITYRRect(left, top, right + 1, bottom + 1), &boxes);
  for (const _OUTBOX* b = boxes; b != nullptr; b = b->next) result.push_back({b->sx, b->sy, b->x0, b->y0, b->x1, b->y1});
  return result;
}

PixelMask TraceComponent(const tagTYR_IMAGE& image, const Component& c) {
  constexpr int kMaxRows = 400;
  constexpr size_t kMaxStored = 1250;
  constexpr size_t kMaxWaiting = 2000;
  PixelMask mask;
  const int w = c.Width();
  const int h = c.Height();
  if (h > kMaxRows) return mask;
  // Rows are rounded up to whole 16-bit words: a width of 17 gives 32 / 16 * 2 = 4 bytes.
  const int bytesPerRow = (w + 15) / 16 * 2;
  std::vector<uint8_t> bits(static_cast<size_t>(bytesPerRow) * static_cast<size_t>(h + 16), 0);
  std::vector<Run> stored;
  std::vector<Run> waiting;
  // Row and start identify a run only because each run is widened to its full extent within the
  // box before it is stored.
  auto isStored = [&](const Run& r) {
    return std::any_of(stored.begin(), stored.end(), [&](const Run& s) { return s.y == r.y && s.start == r.start; });
  };
  // The run that holds the start point.
  {
    // The start pixel is taken as black without a test, so the component must come from this same
    // image.
    int s = c.startX;
    int e = c.startX;
    while (s > c.x0 && BlackAt(image, s - 1, c.startY)) --s;
    while (e < c.x1 && BlackAt(image, e + 1, c.startY)) ++e;
    waiting.push_back({s, e, c.startY});
  }
  std::vector<Run> rowRuns;
  while (!waiting.empty()) {
    const Run run = waiting.back();
    waiting.pop_back();
    // Two stored runs can queue the same neighbour before it is stored, so duplicates are dropped
    // here too.
    if (isStored(run)) continue;
    if (stored.size() >= kMaxStored) return mask;
    stored.push_back(run);
    for (int dy : {1, -1}) {
      const int y = run.y + dy;
      if (y < c.y0 || y > c.y1) continue;
      rowRuns.clear();
      // Looking one column past each end lets diagonal pixels connect: a run over columns 5 to 8
      // meets neighbours in 4 to 9, unless the box cuts that range.
      RowRuns(image, y, std::max(run.start - 1, c.x0), std::min(run.end + 1, c.x1), &rowRuns);
      for (Run r : rowRuns) {
        // Extend to the whole run within the box.
        while (r.start > c.x0 && BlackAt(image, r.start - 1, y)) --r.start;
        while (r.end < c.x1 && BlackAt(image, r.end + 1, y)) ++r.end;
        if (isStored(r)) continue;
        // The mask has no bits yet, so giving up returns an empty mask and not a partial one.
        if (waiting.size() >= kMaxWaiting) return mask;
        waiting.push_back(r);
      }
    }
  }
  for (const Run& r : stored)
    for (int x = r.start; x <= r.end; ++x) {
      const int u = x - c.x0;
      // The leftmost pixel is the highest bit: u = 10 sets 0x20 in byte 1 of its row.
      bits[static_cast<size_t>(r.y - c.y0) * bytesPerRow + (u >> 3)] |= static_cast<uint8_t>(0x80 >> (u & 7));
    }
  mask.bits = std::move(bits);
  mask.bytesPerRow = bytesPerRow;
  return mask;
}

}  // namespace TYRPdf
