#include "BoxRow.h"

namespace ocrgate {

int LayOutBoxRow(const _TYR_RECT& area, int count, int margin, std::vector<_TYR_RECT>& out) {
  out.clear();
  if (count <= 0 || 2 * margin >= area.height || 2 * margin * count >= area.width) return 2;
  const int boxWidth = (area.width + count / 2) / count;
  for (int i = 0; i < count; ++i) {
    const int left = area.x + i * boxWidth;
    // The last box ends at the area's right edge instead of running past it.
    const int width = i + 1 < count ? boxWidth : area.x + area.width - left;
    const int shrunk = width - 2 * margin;
    if (shrunk <= 0) {
      out.clear();
      return 2;
    }
    out.push_back(_TYR_RECT{static_cast<int16_t>(left + margin), static_cast<int16_t>(area.y + margin),
                            static_cast<int16_t>(shrunk), static_cast<int16_t>(area.height - 2 * margin)});
  }
  return 0;
}

}  // namespace ocrgate
