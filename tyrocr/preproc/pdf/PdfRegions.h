// The PDF pre-processing's view of the conversion driver's region list: one
// node a region with its rectangle and the engine's region kind (0
// horizontal text, 1 vertical text, 2 picture, 3 table, 4 figure; + 0x80 for
// light-on-dark text). The nodes live for one pre-processing call.
#pragma once
#include <cstdint>
#include <vector>
#include "velko/image/TYRImageDesc.h"
#include "zq/apl_regn.h"

namespace TYRPdf {

inline constexpr int16_t kKindReversed = 0x80;

struct RegionNode {
  int16_t x = 0, y = 0, width = 0, height = 0;
  int16_t kind = 0;
  bool HasMasks() const { return (kind & 0x7F) != 2 && (kind & 0x7F) != 4; }
  bool Reversed() const { return (kind & kKindReversed) != 0; }
};

// Whether a driver region kind gets mask records: all but pictures and
// figures.
inline bool AplKindHasMasks(int16_t kind) { return kind != APL_KIND_PICTURE && kind != APL_KIND_FIGURE; }

// The nodes of the list in order. Text regions whose rectangle on the
// binarised page holds at least 1.25 times as many black pixels as white
// ones are marked light on dark (JudgeReverseRect). A list longer than 100000 regions raises
// code 2 (a cycle in the list).
std::vector<RegionNode> BuildRegionNodes(const _APL_REGN* regions, const tagTYR_IMAGE& binary);

}  // namespace TYRPdf
