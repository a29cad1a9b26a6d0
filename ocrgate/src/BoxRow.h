// The boxes of a box-row request: n boxes side by side over the area, each
// shrunk by the margin on every side. The last box takes the width that
// remains, so the row covers the area exactly.
#pragma once
#include <vector>

#include "velko/geometry/ITYRRect.h"

namespace ocrgate {

// 2 when the row cannot be laid out (no boxes, or the margins leave
// nothing), else 0 with the shrunk boxes in out.
int LayOutBoxRow(const _TYR_RECT& area, int count, int margin, std::vector<_TYR_RECT>& out);

}  // namespace ocrgate
