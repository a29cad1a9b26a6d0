// Edge points of the sheet in a scanned page: the first sheet pixel seen
// from each border of the page, cleaned of stray points, and the outline
// that joins the four sides. Point lists are in stored row order (y = 0 is
// the bottom row).
#pragma once
#include <cstdint>
#include <vector>

#include "device/qd_im_image.h"
#include "pageproc/qd_im_geometry.h"

inline constexpr int32_t QDIM_SIDE_TOP = 0;
inline constexpr int32_t QDIM_SIDE_RIGHT = 1;
inline constexpr int32_t QDIM_SIDE_BOTTOM = 2;
inline constexpr int32_t QDIM_SIDE_LEFT = 3;

// Resolution-scaled constants of the paper analysis, from the x resolution.
int32_t EdgeStep(double resolution);    // sampling distance: 8 px at 300 dpi
int32_t EdgeRun(double resolution);     // sheet pixels in a row that make an edge: 12 at 300 dpi
int32_t EdgeSpread(double resolution);  // distance of neighbouring samples: 3 at 300 dpi

// The most points a side's list can hold.
int32_t EdgeListCapacity(const QD_IM_IMAGE* image, int32_t side);
// A pixel (top-down x, y) belongs to the sheet when at least 3 of 5 samples
// spread along the edge are lighter than the level or coloured.
bool IsSheetPixel(const QD_IM_IMAGE* image, int32_t x, int32_t y, int32_t side, int32_t level, int32_t spread);
// Samples the side every step pixels and keeps the first sheet pixel of
// each sample line after run sheet pixels in a row; then cleans the list.
// points must hold EdgeListCapacity points.
int32_t QdIm_ExtractEdgePoint(const QD_IM_IMAGE* image, int32_t side, int32_t level, QD_IM_POINT* points,
                              int32_t* count);
// Trims stray points at both ends of the list and drops isolated jumps.
int32_t DeletePeculiarPoint(int32_t side, int32_t* count, QD_IM_POINT* points, double resolution);
// The first and last index of the list's steady middle part.
void DeletePeculiarSidePoint(int32_t side, int32_t count, const QD_IM_POINT* points, int32_t step, int32_t* first,
                             int32_t* last);
// Drops points that leave the band between their neighbours w apart.
int32_t DeleteJumpPoint(int32_t side, int32_t window, std::vector<QD_IM_POINT>* points);
// Index of the point nearest the sheet's middle on each side: the largest y
// on top, largest x on the right, smallest y at the bottom, smallest x on
// the left.
int32_t QdIm_CalcMaxMinNumber(const QD_IM_POINT* const lists[4], const int32_t counts[4], int32_t indexes[4]);
// Joins the four lists into one closed outline running round the sheet.
// An outline whose steps are mostly longer than 3 steps is no sheet.
int32_t QdIm_MargeEdgePoint(const QD_IM_POINT* const lists[4], const int32_t counts[4], double resolution,
                            QD_IM_POINT* outline, int32_t* count);
bool IsEdgeJagged(const QD_IM_POINT* outline, int32_t count, int32_t step);
