// Line splitting by character size: the line-record measures shared by the
// box building and the line recogniser (typical box size, character size,
// slope-corrected band) and the steps that cut runs of other-sized boxes
// out of a line into segments of their own.
#pragma once
#include "jchar/charseg/CharSegTypes.h"
#include "platform/export.h"

// 1.5 times the mean width (height) of the boxes at least 11 pixels wide
// (high), raised to the largest when at most 5 count and it lies below 1.5
// times that; 50 when none counts.
DLL_EXPORT int TypicalBoxWidth(const TYRSegLine* line);
DLL_EXPORT int TypicalBoxHeight(const TYRSegLine* line);
// Width and height values: the largest box extents within the typical ones.
DLL_EXPORT void SetLineCharSize(TYRSegLine* line);
// Both pairs of bounds from the boxes within the typical size.
DLL_EXPORT void SetLineBandH(TYRSegLine* line, int x0, int slope);
DLL_EXPORT void SetLineBandV(TYRSegLine* line, int x0, int slope);
// The blank between two boxes along the line (0 when they touch or
// overlap; -1 when either is missing).
DLL_EXPORT int GetBoxGapH(const _BSBOX* next, const _BSBOX* prev);
DLL_EXPORT int GetBoxGapV(const _BSBOX* next, const _BSBOX* prev);
