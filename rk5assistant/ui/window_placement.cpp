// Placement of the main window.
#include "ui/window_placement.h"

#include <cstdint>

namespace {
// One axis: the edge that passes the far side is pulled back, then the near
// side wins. Arithmetic in 64 bits: saved positions come from a file.
int32_t Fit(int64_t start, int64_t size, int64_t screenStart, int64_t screenSize) {
  if (start + size > screenStart + screenSize) start = screenStart + screenSize - size;
  if (start < screenStart) start = screenStart;
  return static_cast<int32_t>(start);
}
}  // namespace

RECT PlaceWindowRect(const RECT& saved, int width, int height, const ScreenArea& screen) {
  RECT r{};
  r.left = Fit(saved.left, width, screen.left, screen.width);
  r.top = Fit(saved.top, height, screen.top, screen.height);
  r.right = r.left + width;
  r.bottom = r.top + height;
  return r;
}
