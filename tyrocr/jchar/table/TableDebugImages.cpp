/*
 * Renders a finished table record for inspection, without changing it. The entry function first
 * checks the logger and the table's size, then saves the page area, then draws horizontal,
 * vertical and stray lines onto one in-memory canvas and saves that. The canvas owns the pixels,
 * and its image descriptor points into them, so the canvas has to outlive each use of the
 * descriptor. Engine and standard exceptions end the work silently.
 */
#include "jchar/table/TableDebugImages.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <vector>

#include "velko/core/TYRException.h"
#include "velko/debug/ITYRDebug.h"
#include "velko/image/ITYRImage.h"

namespace tbl {

namespace {

// A white 1-bit image of the table's size on which lines are drawn.
class LineCanvas {
 public:
  // Rows are padded to whole 32-bit words: a width of 33 takes 8 bytes. The buffer starts zeroed,
  // which is white here, and Set turns bits on.
  LineCanvas(int width, int height) : bits_(static_cast<size_t>((width + 31) / 32 * 4) * height) {
    image_.bits = bits_.data();
    image_.width = width;
    image_.height = height;
    image_.bytesPerRow = (width + 31) / 32 * 4;
  }
  // A straight line of the given thickness; what falls outside is dropped.
  void Line(int x1, int y1, int x2, int y2, int thickness) {
    const int half = std::max(thickness, 1) / 2;
    const int steps = std::max(std::abs(x2 - x1), std::abs(y2 - y1));
    // Stepping along the longer axis leaves no holes in a slanting line, and the thickness is laid
    // along the shorter one. Thickness 3 covers offsets -1 to 1, thickness 4 covers -2 to 1. Equal
    // end points draw a single step and skip the division.
    const bool across = std::abs(x2 - x1) >= std::abs(y2 - y1);  // thickness runs in y
    for (int i = 0; i <= steps; ++i) {
      const int x = steps == 0 ? x1 : x1 + (x2 - x1) * i / steps;
      const int y = steps == 0 ? y1 : y1 + (y2 - y1) * i / steps;
      for (int d = -half; d < std::max(thickness, 1) - half; ++d) Set(across ? x : x + d, across ? y + d : y);
    }
  }
  const TYR::tagTYR_IMAGE& Image() const { return image_; }

 private:
  void Set(int x, int y) {
    if (x < 0 || y < 0 || x >= image_.width || y >= image_.height) return;
    // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
    bits_[static_cast<size_t>(y) * image_.bytesPerRow + x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
  }
  std::vector<unsigned char> bits_;
  TYR::tagTYR_IMAGE image_;
};

void DrawLines(LineCanvas& canvas, const _TYR_lineList* list) {
  if (list == nullptr) return;
  // The counts are capped at the array limits, so a count that is too large does not read past the
  // pointers.
  for (int i = 0; i < std::min<int>(list->count, kTYRMaxLines); ++i) {
    const _TYR_lineTable* line = list->line[i];
    if (line == nullptr) continue;
    for (int s = 0; s < std::min<int>(line->count, kTYRMaxSegments); ++s)
      if (const TYR_line* seg = line->seg[s])
        canvas.Line(seg->x1, seg->y1, seg->x2, seg->y2, seg->thickness);
  }
}

}  // namespace

void SaveTableDebugImages(IMem* mem, const TYR::tagTYR_IMAGE& page, const TYR_TABLECTL* table) {
  auto* log = dynamic_cast<ITYRDebugEx*>(TYRLoggerAbove(3));
  if (log == nullptr || (log->GetLevel() & 0x20) == 0 || table == nullptr) return;
  if (table->width <= 0 || table->height <= 0) return;
  // A debug image that cannot be made is skipped; recognition goes on.
  try {
    const TYR::ITYRRect area(table->x, table->y, table->x + table->width, table->y + table->height);
    if (tagTYR_IMAGE* part = ITYRImage::GetPartBinary(mem, &page, &area, 4)) {
      log->Save2(mem, "TblImg", part);
      ITYRImage::FreeCopy(part);
    }
    LineCanvas canvas(table->width, table->height);
    DrawLines(canvas, table->hLines);
    DrawLines(canvas, table->vLines);
    for (int i = 0; table->alone != nullptr && i < std::min<int>(table->aloneCount, kTYRMaxAloneLines); ++i) {
      const TYR_AloneLine& a = table->alone[i];
      canvas.Line(a.mx1, a.my1, a.mx2, a.my2, a.thickness);
    }
    log->Save2(mem, "TblLin", &canvas.Image());
  } catch (const TYR::ITYRException&) {
  } catch (const std::exception&) {
  }
}

}  // namespace tbl
