// Paper analysis of one scanned page: finds the sheet, straightens it,
// paints what lies outside it and gives the rectangle to cut the page to.
#pragma once
#include <cstdint>

#include "device/qd_im_image.h"
#include "pageproc/page_host.h"
#include "settings/scan_param.h"

// rect (left, top, right, bottom, top-down) comes in as the clip rectangle
// and goes out as the rectangle to cut the page to. The page and the work
// image are mapped over their whole buffers. 0 or a status; after a failure
// the page is unchanged or was only painted.
int32_t ExecPaperAnalize(Rk5PageHost* host, QD_IM_IMAGE* image, QD_IM_IMAGE* work, const RK5_SCAN_PARAM* params,
                         int32_t rect[4], int32_t red, int32_t green, int32_t blue, int32_t level);
