// The page steps of the scan engine's image thread: stored order of a raw
// page, the page settings (paper analysis, blank-page and colour judgement,
// clipping, quarter turns, binarisation), the reduction of black-and-white
// pages to 1 bit and the duplex merge of a sheet's two sides.
#pragma once
#include <cstdint>

#include "device/qd_im_image.h"
#include "pageproc/page_host.h"
#include "settings/scan_param.h"

inline constexpr int32_t RK5_PAGE_PROCESSED = 0;
inline constexpr int32_t RK5_PAGE_BLANK = 2;

// Reverses the bytes of the pixel area (first byte to the last pixel byte
// of the last row): the page turns half a turn and R, G, B become B, G, R.
// Always 0.
int32_t ExecReverse(QD_IM_IMAGE* image);
// The page settings for one side (0 front, 1 back). Page and work image are
// mapped over their whole buffers. 0 processed, 2 blank, else the status of
// the step that failed (the page stays as far as it was processed;
// 0x20320300 ends the run). Writes params->nColorJudge (2) for a coloured
// page.
int32_t ExecScanMode(Rk5PageHost* host, QD_IM_IMAGE* image, QD_IM_IMAGE* work, int32_t side, RK5_SCAN_PARAM* params);
// An 8-bit black-and-white page to 1 bit (other depths stay).
int32_t PostProcessScanMode(Rk5PageHost* host, QD_IM_IMAGE* image);
// Joins the two sides into the front record. Front, back and work are
// unmapped on entry and on return.
int32_t ExecUniteImage(Rk5PageHost* host, const RK5_SCAN_PARAM* params, QD_IM_IMAGE* front, QD_IM_IMAGE* back,
                       QD_IM_IMAGE* work);
// The quarter-turn code ExecScanMode applies to a side: nRotation (4,
// automatic, gives none), 1 and 3 swapped on the back without page join,
// and the front half a turn more with page join type 1. Codes outside 0..4
// are passed on and refused by the turn.
int32_t SideRotationCode(const RK5_SCAN_PARAM* params, int32_t side);
